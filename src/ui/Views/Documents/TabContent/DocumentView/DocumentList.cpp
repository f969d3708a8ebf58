/*
 * Loads one page of a collection's documents and shows it as cards, or an error text in their
 * place. Showing the widget runs loadDocumentsIfNeeded, which keeps or reuses the cached page or
 * else calls loadDocuments; each outcome passes through setViewState, which rebuilds the scroll
 * area and refreshes the bar. A card's save travels the other way, through the scroll view to the
 * list, which patches its cached page. The list can be destroyed while a query is running, so the
 * coroutines and callbacks hold it by QPointer and test it before use.
 */
#include "Views/Documents/TabContent/DocumentView/DocumentList.h"

#include "Views/Documents/DocumentLabel.h"
#include "Views/Documents/FloatingActionBar/FloatingActionBar.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentRowView.h"

#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include "Concurrency/TaskHandle.h"
#include "Database/FilterCondition.h"
#include "Database/FilterConjunction.h"
#include "Database/FilterOperator.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Platform/NotificationCenter.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Cards built per step: a page of 30 rows takes steps of 12, 12 and 6.
constexpr int cardBatch = 12;

// Every list alive, so that closing a tab, a window or the program can learn of open edits.
std::vector<DocumentList *> &liveLists()
{
    // Holds plain pointers and owns nothing: the list's constructor adds an entry and its
    // destructor must take it out.
    static std::vector<DocumentList *> lists;
    return lists;
}

QLabel *centredLabel(const QString &text, const QFont &font, NamedColor colour)
{
    QLabel *label = makeLabel(text, font, colour);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

DocumentListScrollView::DocumentListScrollView(QueryResult queryResult, std::function<QCoro::Task<>()> onRefresh,
                                               std::shared_ptr<ConnectionInstance> instance,
                                               std::function<void(int, const QueryRow &)> onSaved, QWidget *parent)
    : QScrollArea(parent), queryResult_(std::move(queryResult)), onRefresh_(std::move(onRefresh)), instance_(std::move(instance)),
      onSaved_(std::move(onSaved))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *page = new QWidget;
    stack_ = new QVBoxLayout(page);
    // The bottom margin of 64 leaves empty space after the last card, where the floating bar lies
    // over the view.
    stack_->setContentsMargins(10, 2, 2, 24 + 40);
    stack_->setSpacing(10);
    // The stretch stays the last item, since cards are inserted before it; it takes up spare
    // height so that a few cards sit at the top.
    stack_->addStretch(1);
    setWidget(page);
    if (queryResult_.rows.isEmpty()) {
        // A child of the viewport rather than of the scrolled page, so no layout places it;
        // resizeEvent centres it.
        emptyState_ = new QWidget(viewport());
        auto *column = new QVBoxLayout(emptyState_);
        column->setSpacing(8);
        auto *icon = new QLabel;
        Symbol("tray").showIn(icon, QSize(28, 28), NamedColor::secondaryLabel);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        column->addWidget(centredLabel(QStringLiteral("No Documents Available"), TextStyles::font(TextStyle::title2), NamedColor::label));
        column->addWidget(centredLabel(QStringLiteral("This collection doesn't contain any documents yet.\nAdd your first document or import data to get started."),
                                       TextStyles::font(TextStyle::body), NamedColor::secondaryLabel));
        auto *refresh = new StyledButton(QStringLiteral("Refresh"), OutlineButtonStyle());
        refresh->setObjectName(QStringLiteral("refresh"));
        connect(refresh, &QAbstractButton::clicked, this, [callback = onRefresh_] {
            if (callback)
                detach([callback]() -> QCoro::Task<> { co_await callback(); });
        });
        column->addWidget(refresh, 0, Qt::AlignHCenter);
        emptyState_->adjustSize();
    }
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &DocumentListScrollView::makeCardsNearView);
    appendCards(cardBatch);
}

// The number of cards made is also the index of the next row, so each call resumes where the last
// one stopped. A count beyond the remaining rows ends at the last row.
void DocumentListScrollView::appendCards(int count)
{
    const auto &rows = queryResult_.rows;
    for (int made = 0; made < count && cards_.size() < rows.size(); ++made) {
        const int index = int(cards_.size());
        auto *card = new DocumentRowView(rows.at(index), index, onRefresh_, instance_);
        // Updates this view's own copy of the page first, then passes the save on to the list.
        card->setOnSaved([this](int at, const QueryRow &row) {
            if (at < queryResult_.rows.size())
                queryResult_.rows[at] = row;
            if (onSaved_)
                onSaved_(at, row);
        });
        stack_->insertWidget(index, card);
        cards_.append(card);
    }
}

void DocumentListScrollView::makeAllCards()
{
    // Asks for the whole page even when some cards exist; the bound in appendCards stops it at the
    // end.
    appendCards(int(queryResult_.rows.size()));
}

void DocumentListScrollView::makeCardsNearView()
{
    // Cards are made one batch ahead of the visible end.
    const QScrollBar *bar = verticalScrollBar();
    // With a viewport 500 high and a maximum of 3000, the next batch is made from a value of 2000
    // on, while up to 1000 pixels are still hidden below. A page that does not fill the view has a
    // maximum of 0 and passes at once.
    if (cards_.size() < queryResult_.rows.size() && bar->value() + viewport()->height() * 2 >= bar->maximum())
        appendCards(cardBatch);
}

void DocumentListScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (emptyState_) {
        emptyState_->adjustSize();
        emptyState_->move((viewport()->width() - emptyState_->width()) / 2, (viewport()->height() - emptyState_->height()) / 2);
    }
    // Deferred to the event loop, so the layout and the scroll bar's range can follow the new size
    // before they are measured.
    QTimer::singleShot(0, this, &DocumentListScrollView::makeCardsNearView);
}

// Builds the widgets without querying: the first load starts in showEvent, so a list that is never
// shown costs no query.
DocumentList::DocumentList(std::shared_ptr<DatabaseTab> selectedTab, std::shared_ptr<ConnectionInstance> instance, QWidget *parent)
    : QWidget(parent), selectedTab_(std::move(selectedTab)), instance_(std::move(instance))
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    errorLabel_ = centredLabel(QString(), TextStyles::font(TextStyle::body), NamedColor::secondaryLabel);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLabel_->setContentsMargins(24, 24, 24, 24);
    errorLabel_->hide();
    layout_->addWidget(errorLabel_);
    mountActionBar();
    liveLists().push_back(this);
}

DocumentList::~DocumentList()
{
    // Leaves the registry before the teardown, so editedCardsOf cannot reach a list that is being
    // destroyed.
    std::erase(liveLists(), this);
    // The bar reads this list's tracker: it goes first, before the members it points to.
    delete bar_;
}

// Tabs are matched by address, and more than one list may match. Only cards already made are
// looked at, which is enough because a row without a card cannot be in edit mode. The QPointers
// turn null if a card is deleted while the caller holds the result.
std::vector<QPointer<DocumentRowView>> DocumentList::editedCardsOf(const DatabaseTab &tab)
{
    std::vector<QPointer<DocumentRowView>> edited;
    for (const DocumentList *list : liveLists()) {
        if (list->selectedTab_.get() != &tab || !list->scrollView_)
            continue;
        for (DocumentRowView *card : list->scrollView_->cards()) {
            if (card->hasUnsavedEdit())
                edited.emplace_back(card);
        }
    }
    return edited;
}

// Empty while loading or after a failure, even if cachedDocuments_ still holds an earlier page.
std::optional<QueryResult> DocumentList::currentQueryResult() const
{
    if (viewState_.kind() == TableListViewState::Kind::loaded)
        return viewState_.result();
    return std::nullopt;
}

QString DocumentList::shownError() const
{
    // isVisibleTo ignores whether the list itself is on screen, so an error is also reported for a
    // tab in the background.
    return errorLabel_->isVisibleTo(this) ? errorLabel_->text() : QString();
}

// The state is stored first and the signal comes last, so a listener finds the cards, the error
// text and the bar already matching the new state.
void DocumentList::setViewState(TableListViewState state)
{
    viewState_ = std::move(state);
    // The cards exist only while loaded: every load starts the list again at the top.
    if (scrollView_ && viewState_.kind() != TableListViewState::Kind::loaded) {
        // The QPointer becomes null by itself here, which later tests of scrollView_ rely on.
        delete scrollView_.data();
    }
    errorLabel_->setVisible(viewState_.kind() == TableListViewState::Kind::error);
    if (viewState_.kind() == TableListViewState::Kind::error)
        errorLabel_->setText(QStringLiteral("Failed to load documents: ") + viewState_.message());
    if (viewState_.kind() == TableListViewState::Kind::loaded) {
        // Needed when one loaded state follows another directly, as the check above removes cards
        // only for other states; deleting null does nothing.
        delete scrollView_.data();
        QPointer<DocumentList> self(this);
        scrollView_ = new DocumentListScrollView(
            viewState_.result(),
            [self]() -> QCoro::Task<> {
                // A refresh from a card or the empty state returns to page 1; passing no filter
                // keeps the remembered one.
                if (self)
                    co_await self->loadDocuments(1, pageSize, std::nullopt);
            },
            instance_,
            [self](int index, const QueryRow &row) {
                if (self)
                    self->rememberSavedRow(index, row);
            });
        layout_->addWidget(scrollView_);
        scrollView_->show();
    }
    updateBarInputs();
    Q_EMIT viewStateChanged();
}

void DocumentList::rememberSavedRow(int index, const QueryRow &row)
{
    // The shown page is the cached one; without this, coming back to the tab shows the
    // document as it was before the save.
    if (!cachedDocuments_ || index < 0 || index >= cachedDocuments_->rows.size())
        return;
    cachedDocuments_->rows[index] = row;
    // Assigned directly instead of through setViewState, which would delete and rebuild every
    // card, including the one reporting its save, and lose the scroll position.
    if (viewState_.kind() == TableListViewState::Kind::loaded)
        viewState_ = TableListViewState::loaded(*cachedDocuments_, schemaToUse_);
}

void DocumentList::mountActionBar()
{
    QPointer<DocumentList> self(this);
    FloatingActionBar::Inputs inputs{
        .tabID = selectedTab_->id(),
        .tableName = selectedTab_->name(),
        .databaseType = instance_->databaseType(),
        .instance = instance_,
        .modificationTracker = &modificationTracker_,
        .schemaModificationTracker = nullptr,
        .setTabViewMode = [tab = std::weak_ptr(selectedTab_)](DatabaseTab::ViewMode mode) {
            // The weak pointer keeps the bar from prolonging the tab's life; once the tab is gone
            // the call does nothing.
            if (const auto t = tab.lock())
                t->setViewMode(mode);
        },
        .onRefresh = [self](qint64 page, qint64 perPage, bool force) {
            if (self)
                self->onRefresh(int(page), perPage, force);
        },
        .onLoadDocuments = [self](std::optional<QString> filter) {
            if (self)
                self->onLoadDocuments(std::move(filter));
        },
        // Documents are saved and deleted by their cards and inserted by the bar's own editor:
        // nothing is ever tracked here to commit or discard.
        .onCommitModifications = []() -> QCoro::Task<> { co_return; },
        .onNewRecord = [] {},
        .onDiscardChanges = [] {},
        .onCommitSchemaModifications = {},
        .onNewField = {},
        .notificationCenter = &NotificationCenter::shared(),
    };
    bar_ = new FloatingActionBar(std::move(inputs), this);
    connect(selectedTab_.get(), &DatabaseTab::viewModeChanged, this, [this] { updateBarInputs(); });
    updateBarInputs();
}

void DocumentList::updateBarInputs()
{
    if (!bar_)
        return;
    bar_->setViewState(viewState_);
    bar_->setTabViewMode(selectedTab_->viewMode());
    bar_->setIsProcessingUpdates(false);
    bar_->setCurrentQueryResult(currentQueryResult());
    // Above the cards, which are made after it.
    bar_->raise();
}

// Pages count from 1. The filter is taken by value because the coroutine still runs after its
// caller has moved on.
QCoro::Task<> DocumentList::loadDocuments(int page, qint64 limit, std::optional<QString> filter)
{
    QPointer<DocumentList> self(this);
    // Numbers each load so that a late answer can be recognised: if load 1 returns after load 2
    // has started, 1 no longer equals loadID_ and its result is dropped.
    const quint64 id = ++loadID_;
    ++queryCount_;
    // Loads the bar did not ask for (a card's delete, a new filter) go to page 1: the bar's
    // arrows must step from the page on screen.
    if (bar_)
        bar_->setCurrentPage(page);
    setViewState(TableListViewState::loading());
    const auto service = instance_->databaseService();
    const QString collection = selectedTab_->name();
    // No filter means the remembered one, while an empty text overrides it and loads everything.
    // The argument is not stored here; callers set currentActiveFilter_.
    const QString filterText = filter ? *filter : currentActiveFilter_.value_or(QString());
    // Page 3 with a limit of 300 skips 600 documents. The cast comes first so the product is
    // computed in 64 bits.
    const qint64 skip = qint64(page - 1) * limit;
    std::optional<QueryResult> result;
    QString failure;
    try {
        // Thrown inside the try, so a missing service takes the same path to the error label as a
        // failed query.
        if (!service)
            throw DatabaseError::operationFailed(QStringLiteral("No active database connection"));
        result = co_await service->findDocuments(collection, std::nullopt, filterText, skip, limit);
    } catch (...) {
        // Only the text is kept here; the state is set after the check below, so a superseded load
        // cannot show its error over a newer one.
        failure = localizedDescription(std::current_exception());
    }
    // A newer load supersedes this one.
    if (!self || id != loadID_)
        co_return;
    if (result) {
        // Written on success only: a failed load leaves the previous cached page as it was.
        cachedDocuments_ = *result;
        cachedTabName_ = collection;
        setViewState(TableListViewState::loaded(std::move(*result), schemaToUse_));
    } else {
        setViewState(TableListViewState::error(failure));
    }
}

QCoro::Task<> DocumentList::loadDocumentsIfNeeded()
{
    // The cache counts only for the same collection name and while the tab does not demand a fresh
    // load.
    if (cachedTabName_ && *cachedTabName_ == selectedTab_->name() && cachedDocuments_ && !selectedTab_->forceFetch()) {
        // The page on screen is the cached one: it stays, with its scroll position and cards.
        if (scrollView_ && viewState_.kind() == TableListViewState::Kind::loaded)
            co_return;
        setViewState(TableListViewState::loaded(*cachedDocuments_, schemaToUse_));
        co_return;
    }
    QPointer<DocumentList> self(this);
    // Holds the tab itself, since the list may be gone once the load returns and the flag is still
    // to be cleared.
    const auto tab = selectedTab_;
    const std::optional<QString> filter = generateInitialFilter();
    // Remembered before loading, so that later pages and refreshes, which pass no filter, keep to
    // it.
    currentActiveFilter_ = filter;
    co_await loadDocuments(1, pageSize, filter);
    // Cleared after failed loads too, because loadDocuments turns a query's exception into the
    // error state instead of letting it out.
    tab->setForceFetch(false);
}

std::optional<QString> DocumentList::generateInitialFilter() const
{
    const auto &column = selectedTab_->filterColumn();
    const auto &value = selectedTab_->filterValue();
    // A filter needs both the column and the value, and the service to write it in its query
    // language; otherwise the whole collection is loaded.
    if (!column || !value || !instance_->databaseService())
        return std::nullopt;
    const FilterCondition condition(FilterConjunction::whereClause, *column, FilterOperator::equals, *value);
    return instance_->databaseService()->generateFilterQuery({condition}, selectedTab_->name(), selectedTab_->databaseSchema());
}

// Passes no filter, so paging and refreshing stay within the remembered one.
void DocumentList::onRefresh(int page, qint64 limit, bool)
{
    QPointer<DocumentList> self(this);
    detach([self, page, limit]() -> QCoro::Task<> {
        if (self)
            co_await self->loadDocuments(page, limit, std::nullopt);
    });
}

void DocumentList::onLoadDocuments(std::optional<QString> filter)
{
    // Stored before the load starts: when no filter is given, loadDocuments falls back to this
    // value and must find it already cleared.
    currentActiveFilter_ = filter && !filter->isEmpty() ? filter : std::nullopt;
    QPointer<DocumentList> self(this);
    detach([self, filter]() -> QCoro::Task<> {
        if (self)
            co_await self->loadDocuments(1, pageSize, filter);
    });
}

// Runs at every return to the tab, not just the first; the cache check in loadDocumentsIfNeeded
// keeps the repeats from querying.
void DocumentList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<DocumentList> self(this);
    detach([self]() -> QCoro::Task<> {
        if (self)
            co_await self->loadDocumentsIfNeeded();
    });
}

} // namespace vorn

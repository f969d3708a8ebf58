/*
 * Runs the page shown for a connection without tabs: a quick search over the cached collections of
 * the connected database, or its recent entries while the search is empty. Typing, clearing, a
 * database change, an appearance change and showing the page all end in reloadContent, which
 * throws the rows away and builds them anew from the query. The match rows, the filtered list and
 * activeIndex_ share one numbering, which lets the key handler move the highlight and open a match
 * by index. Clicks and the Enter key meet in openCollection, which chooses between a table tab and
 * a function editor.
 */
#include "Views/Documents/EmptyState/EmptyStateViewController.h"

#include "Views/Documents/DocumentLabel.h"
#include "Views/Documents/EmptyState/ClickableRowView.h"
#include "Views/Documents/PageKeyScope.h"

#include "Core/KeyDownMonitor.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"

#include "Concurrency/TaskHandle.h"
#include "Database/UnicodeText.h"
#include "Drivers/PostgreSQL/PostgreSQLCollectionWrapper.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/RecentTableEntry.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Services/RecentTablesService.h"
#include "Utilities/DebugLog.h"
#include "Utilities/NotificationNames.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

namespace {

// The rounded boxes of the search bar and the match list.
class RoundedContainer final : public QWidget {
public:
    RoundedContainer(double borderWidth) : borderWidth_(borderWidth) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        painter.setPen(QPen(Palette::shared().color(NamedColor::separator), borderWidth_));
        painter.setBrush(dark ? Palette::white(0.06) : Palette::white());
        // A stroke is centred on its path, so half its width is taken off each side to keep it
        // from being clipped.
        const double inset = borderWidth_ / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 14, 14);
    }

private:
    double borderWidth_;
};

bool isRoutine(const QString &type)
{
    return type == u"function" || type == u"procedure";
}

} // namespace

// The order matters: setupLayout places the widgets that the three calls before it create, and the
// first reload needs both row stacks and the layout.
EmptyStateViewController::EmptyStateViewController(std::shared_ptr<ConnectionInstance> instance, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance))
{
    setupSearchBar();
    setupRecentArea();
    setupDropdownArea();
    setupLayout();
    setupEventMonitor();
    setupConnectedDatabaseObservation();
    reloadContent();
}

EmptyStateViewController::~EmptyStateViewController()
{
    tearDown();
}

// The destructor calls this again after the holder has done so, which is why the monitor and both
// tokens are emptied here.
void EmptyStateViewController::tearDown()
{
    eventMonitor_.reset();
    NotificationCenter::shared().remove(connectedDatabaseObserver_);
    NotificationCenter::shared().remove(appearanceObserver_);
    connectedDatabaseObserver_ = {};
    appearanceObserver_ = {};
}

void EmptyStateViewController::setupSearchBar()
{
    searchContainer_ = new RoundedContainer(1);
    searchContainer_->setFixedHeight(48);
    auto *row = new QHBoxLayout(searchContainer_);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(8);
    searchIcon_ = new QLabel;
    searchIcon_->setFixedSize(16, 16);
    row->addWidget(searchIcon_);
    searchField_ = new QLineEdit;
    searchField_->setPlaceholderText(QStringLiteral("Open Quickly"));
    searchField_->setFont(TextStyles::systemFont(17));
    searchField_->setFrame(false);
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    row->addWidget(searchField_, 1);
    clearButton_ = new StyledButton(HoverActionButtonStyle());
    clearButton_->setSymbol(Symbol("xmark.circle.fill"));
    clearButton_->setAccessibleName(QStringLiteral("Clear"));
    clearButton_->setFixedSize(20, 20);
    clearButton_->hide();
    row->addSpacing(-4);
    row->addWidget(clearButton_);
    // textEdited reports the user's edits only, not changes made by code. That lets clearSearch
    // empty the field without running textChanged.
    connect(searchField_, &QLineEdit::textEdited, this, &EmptyStateViewController::textChanged);
    connect(clearButton_, &QAbstractButton::clicked, this, &EmptyStateViewController::clearSearch);
}

void EmptyStateViewController::setupRecentArea()
{
    recentHeader_ = new QWidget;
    auto *header = new QHBoxLayout(recentHeader_);
    header->setContentsMargins(16, 14, 16, 10);
    header->addWidget(makeLabel(QStringLiteral("Recent Files"), TextStyles::systemFont(15, QFont::DemiBold), NamedColor::label));
    recentList_ = new QWidget;
    recentStackView_ = new QVBoxLayout(recentList_);
    recentStackView_->setContentsMargins(0, 0, 0, 0);
    recentStackView_->setSpacing(4);
}

void EmptyStateViewController::setupDropdownArea()
{
    dropdownContainer_ = new RoundedContainer(0.5);
    auto *box = new QVBoxLayout(dropdownContainer_);
    box->setContentsMargins(8, 18, 2, 8);
    box->setSpacing(8);
    auto *title = makeLabel(QStringLiteral("Top matches"), TextStyles::font(TextStyle::callout), NamedColor::secondaryLabel);
    title->setContentsMargins(8, 0, 0, 0);
    box->addWidget(title);
    dropdownScrollView_ = new QScrollArea;
    dropdownScrollView_->setFrameShape(QFrame::NoFrame);
    dropdownScrollView_->setWidgetResizable(true);
    dropdownScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dropdownScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    dropdownScrollView_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *stack = new QWidget;
    dropdownStackView_ = new QVBoxLayout(stack);
    dropdownStackView_->setContentsMargins(0, 0, 6, 0);
    dropdownStackView_->setSpacing(4);
    // The stretch stays last and pushes a short list to the top. Rows are inserted before it, and
    // clearRows leaves it in place.
    dropdownStackView_->addStretch(1);
    dropdownScrollView_->setWidget(stack);
    box->addWidget(dropdownScrollView_);
    dropdownContainer_->hide();
}

void EmptyStateViewController::setupLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(searchContainer_);
    root->addSpacing(8);
    root->addWidget(recentHeader_);
    root->addWidget(recentList_);
    // The match box takes the recent area's place; only one of the two shows.
    root->addSpacing(4);
    root->addWidget(dropdownContainer_);
    // Takes up the free height, so the search bar stays at the top when neither area is shown.
    root->addStretch(1);
    updateContainerAppearance();
}

// The icon is a pixmap with its colour baked in, so it must be rendered again after an appearance
// change. The two boxes read the palette while painting and need only a repaint.
void EmptyStateViewController::updateContainerAppearance()
{
    searchIcon_->setPixmap(Symbol("magnifyingglass").pixmap(QSize(16, 16), Palette::shared().color(NamedColor::secondaryLabel),
                                                            devicePixelRatioF()));
    searchField_->setPalette(Palette::widgetPalette(Palette::shared().isDarkMode()));
    searchContainer_->update();
    dropdownContainer_->update();
}

void EmptyStateViewController::setupEventMonitor()
{
    // The guarded pointer turns null once the page is destroyed, and the callback then answers
    // false, as for a key it does not want.
    QPointer<EmptyStateViewController> self(this);
    eventMonitor_ = std::make_unique<KeyDownMonitor>([self](const QKeyEvent &event, QObject *target) {
        return self && self->handleKey(event, target);
    });
}

void EmptyStateViewController::setupConnectedDatabaseObservation()
{
    QPointer<EmptyStateViewController> self(this);
    auto &center = NotificationCenter::shared();
    connectedDatabaseObserver_ = center.addObserver(NotificationNames::connectedDatabaseChanged, instance_.get(), this,
                                                    [self](const auto &) {
                                                        // The reload waits for the next turn of the event
                                                        // loop, so rows are not replaced in the middle of
                                                        // the code that posted the change.
                                                        QTimer::singleShot(0, self, [self] {
                                                            if (self)
                                                                self->reloadContent();
                                                        });
                                                    });
    appearanceObserver_ = center.addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [self](const auto &) {
        if (!self)
            return;
        self->updateContainerAppearance();
        self->reloadContent();
    });
}

// Gives a null handle when there is no service, so callers need a single test for "not connected".
DatabaseHandle EmptyStateViewController::connectedDatabase() const
{
    return instance_->databaseService() ? instance_->databaseService()->connectedDatabase() : DatabaseHandle();
}

QString EmptyStateViewController::currentSearchQuery() const
{
    return searchField_->text();
}

// Rows are built from this result, and handleKey calls it again and indexes it with activeIndex_.
// The order must therefore be the same for the same query and cache, or Enter would open another
// entry than the highlighted one.
QList<CollectionHandle> EmptyStateViewController::filteredCollections(const QString &query) const
{
    if (query.isEmpty())
        return {};
    const DatabaseHandle database = connectedDatabase();
    // The cache is keyed by database name; without a connected database the lookup uses an empty
    // key.
    const QString key = database ? database->name() : QString();
    const auto found = instance_->collections().constFind(key);
    if (found == instance_->collections().constEnd())
        return {};
    QList<CollectionHandle> matches;
    for (const auto &collection : *found) {
        if (UnicodeText::localizedStandardContains(collection->name(), query))
            matches << collection;
    }
    UnicodeText::moveExactMatchesFirst(matches, query, [](const CollectionHandle &c) { return c->name(); });
    return matches;
}

// A missing and an empty schema count as the same thing and become the default of the database
// type. On PostgreSQL an entry without a schema thus equals one stored with "public". Types
// without a default give nullopt.
std::optional<QString> EmptyStateViewController::normalizedSchemaName(const std::optional<QString> &schema) const
{
    if (schema && !schema->isEmpty())
        return schema;
    switch (instance_->databaseType()) {
    case DatabaseType::postgres:
    case DatabaseType::supabase: return QStringLiteral("public");
    case DatabaseType::convex: return QStringLiteral("app");
    default: return std::nullopt;
    }
}

// A nullopt here means that recents are not filtered by schema, which holds for the types in the
// default branch.
std::optional<QString> EmptyStateViewController::currentRecentSchemaName() const
{
    switch (instance_->databaseType()) {
    case DatabaseType::postgres:
    case DatabaseType::supabase:
    case DatabaseType::convex:
        return normalizedSchemaName(instance_->databaseService() ? instance_->databaseService()->currentSchema() : std::nullopt);
    default: return std::nullopt;
    }
}

// The database must match first, then the normalised schemas. With "public" current on PostgreSQL,
// an entry without a schema passes and one from "sales" does not.
bool EmptyStateViewController::recentEntryMatchesCurrentSelection(const RecentTableEntry &entry) const
{
    const DatabaseHandle database = connectedDatabase();
    if (!database || entry.databaseName() != database->name())
        return false;
    const auto current = currentRecentSchemaName();
    return !current || normalizedSchemaName(entry.schemaName()) == current;
}

std::vector<std::shared_ptr<RecentTableEntry>> EmptyStateViewController::shownRecents() const
{
    const DatabaseHandle database = connectedDatabase();
    const auto &service = instance_->recentTablesService();
    if (!database || database->name().isEmpty() || !service)
        return {};
    std::vector<std::shared_ptr<RecentTableEntry>> shown;
    // The schema test runs after the fetch, so fewer than 6 rows can appear even if more matching
    // entries lie beyond the 50 fetched.
    for (auto &entry : service->fetchRecent(50, database->name())) {
        if (!recentEntryMatchesCurrentSelection(*entry))
            continue;
        shown.push_back(std::move(entry));
        if (shown.size() == 6)
            break;
    }
    return shown;
}

void EmptyStateViewController::clearRows(QVBoxLayout *stack)
{
    // Walking backwards keeps the indexes still to be visited valid while items are taken out.
    // Items without a widget, such as the stretch, are skipped.
    for (int i = stack->count() - 1; i >= 0; --i) {
        QLayoutItem *item = stack->itemAt(i);
        if (QWidget *w = item->widget()) {
            stack->takeAt(i);
            // The row is deleted at once, not later, so a row's own click handler may still be on
            // the call stack. takeAt hands over the layout item, which has to be deleted
            // separately.
            delete w;
            delete item;
        }
    }
}

// Both stacks are emptied whatever the query, so no row of the other mode survives. An empty query
// selects the recents, any other text the matches.
void EmptyStateViewController::reloadContent()
{
    clearRows(recentStackView_);
    clearRows(dropdownStackView_);
    const QString query = currentSearchQuery();
    if (!query.isEmpty()) {
        const auto matches = filteredCollections(query);
        recentHeader_->hide();
        recentList_->hide();
        dropdownContainer_->setVisible(!matches.isEmpty());
        // The list may have shrunk since the last build: index 4 with 3 matches left goes back to
        // 0.
        if (activeIndex_ >= matches.size())
            activeIndex_ = 0;
        int position = 0;
        QPointer<EmptyStateViewController> self(this);
        for (const auto &match : matches) {
            auto *row = new ClickableRowView(match->name(), match->type(), match->schema(), position == activeIndex_, [self, match] {
                if (self)
                    self->openCollection(match);
            });
            // Inserting at the running position puts row i at layout index i, ahead of the
            // stretch, which keeps the rows aligned with activeIndex_.
            dropdownStackView_->insertWidget(position++, row);
        }
        dropdownHeight_ = dropdownHeight(int(matches.size()));
        dropdownScrollView_->setFixedHeight(std::max(dropdownHeight_, 0));
    } else {
        dropdownContainer_->hide();
        const auto recents = shownRecents();
        recentHeader_->setVisible(!recents.empty());
        recentList_->setVisible(!recents.empty());
        QPointer<EmptyStateViewController> self(this);
        for (const auto &entry : recents) {
            // Recent rows are never marked active, because the arrow keys work only on matches.
            auto *row = new ClickableRowView(entry->tableName(), entry->tableType(), entry->schemaName(), false, [self, entry] {
                if (self)
                    self->openRecentEntry(*entry);
            });
            recentStackView_->addWidget(row);
        }
    }
    if (layout())
        layout()->activate();
}

// Three matches need 3 x 38 + 2 x 4 = 122 px and seven need 290. Eight would need 332, so from
// there on the list stays at 320 and scrolls.
int EmptyStateViewController::dropdownHeight(int matches)
{
    if (matches <= 0)
        return 0;
    return std::min(matches * ClickableRowView::rowHeight + (matches - 1) * 4, 320);
}

int EmptyStateViewController::dropdownHeight() const
{
    return dropdownHeight_;
}

QList<ClickableRowView *> EmptyStateViewController::recentRows() const
{
    QList<ClickableRowView *> rows;
    for (int i = 0; i < recentStackView_->count(); ++i)
        if (auto *row = qobject_cast<ClickableRowView *>(recentStackView_->itemAt(i)->widget()))
            rows << row;
    return rows;
}

QList<ClickableRowView *> EmptyStateViewController::matchRows() const
{
    QList<ClickableRowView *> rows;
    for (int i = 0; i < dropdownStackView_->count(); ++i)
        if (auto *row = qobject_cast<ClickableRowView *>(dropdownStackView_->itemAt(i)->widget()))
            rows << row;
    return rows;
}

bool EmptyStateViewController::isRecentAreaShown() const
{
    // Visibility is asked relative to this page, so the answer is right even while the page itself
    // is not on screen.
    return recentList_->isVisibleTo(this);
}

bool EmptyStateViewController::isMatchAreaShown() const
{
    return dropdownContainer_->isVisibleTo(this);
}

// The highlight returns to the first match before the rows are built, as each row receives its
// active state on construction.
void EmptyStateViewController::textChanged()
{
    clearButton_->setVisible(!currentSearchQuery().isEmpty());
    activeIndex_ = 0;
    reloadContent();
    scrollToActiveRow();
    // Scrolls once more after pending events, when the new rows have had a chance to get their
    // final geometry.
    QTimer::singleShot(0, this, &EmptyStateViewController::scrollToActiveRow);
}

// Does by itself what textChanged would do, because clearing the field from code does not emit
// textEdited. It also resets the index before the reload reads it.
void EmptyStateViewController::clearSearch()
{
    searchField_->clear();
    activeIndex_ = 0;
    clearButton_->hide();
    reloadContent();
}

// Returns true for a key it has used up. The two shortcuts come before the query test because they
// must work with an empty search, whereas Enter and the arrows need at least one match. Everything
// else returns false, so typing still reaches the field.
bool EmptyStateViewController::handleKey(const QKeyEvent &event, QObject *target)
{
    if (!isKeyEventForPage(this, target))
        return false;
    if (Keymap::matches(&event, KeyCommand::emptyStateSwitchDatabase)) {
        NotificationCenter::shared().post(NotificationNames::switchDatabaseShortcut, windowOf(this));
        return true;
    }
    // Ctrl+T with any other modifiers as well.
    if (event.key() == Qt::Key_T && (event.modifiers() & Qt::ControlModifier)) {
        instance_->createSQLEditorTab(std::nullopt);
        return true;
    }
    const QString query = currentSearchQuery();
    if (query.isEmpty())
        return false;
    const auto matches = filteredCollections(query);
    if (matches.isEmpty())
        return false;
    const int n = int(matches.size());
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (activeIndex_ >= 0 && activeIndex_ < n)
            openCollection(matches.at(activeIndex_));
        return true;
    case Qt::Key_Up:
        // The index stops at the ends and does not wrap. On the first row Up changes nothing, yet
        // the key still counts as handled.
        if (const int to = std::max(0, activeIndex_ - 1); to != activeIndex_)
            updateActiveIndex(activeIndex_, to);
        return true;
    case Qt::Key_Down:
        if (const int to = std::min(n - 1, activeIndex_ + 1); to != activeIndex_)
            updateActiveIndex(activeIndex_, to);
        return true;
    default:
        return false;
    }
}

// Changes just the two rows concerned instead of rebuilding the list. Both indexes are checked
// against the rows that exist, so a stale one is ignored.
void EmptyStateViewController::updateActiveIndex(int from, int to)
{
    const auto rows = matchRows();
    if (from >= 0 && from < rows.size())
        rows.at(from)->setActive(false);
    activeIndex_ = to;
    if (to >= 0 && to < rows.size())
        rows.at(to)->setActive(true);
    scrollToActiveRow();
}

void EmptyStateViewController::scrollToActiveRow()
{
    const auto rows = matchRows();
    if (!dropdownContainer_->isVisibleTo(this) || activeIndex_ < 0 || activeIndex_ >= rows.size())
        return;
    // Pending layout work is finished first, because scrolling relies on the row's current
    // position.
    if (layout())
        layout()->activate();
    dropdownScrollView_->ensureWidgetVisible(rows.at(activeIndex_), 0, 0);
}

void EmptyStateViewController::openCollection(const CollectionHandle &collection)
{
    // A function tab needs the oid, which only the PostgreSQL wrapper offers here. A routine of
    // another wrapper class therefore opens through createNewTab like a table.
    const auto *routine = dynamic_cast<const PostgreSQLCollectionWrapper *>(collection.get());
    if (isRoutine(collection->type()) && routine)
        openFunction(collection->name(), routine->oid(), collection->schema());
    else
        instance_->createNewTab(collection->name(), std::nullopt, std::nullopt, collection->schema());
    // Comes last because it rebuilds the list and so deletes the row that was clicked.
    clearSearch();
}

void EmptyStateViewController::openRecentEntry(const RecentTableEntry &entry)
{
    const DatabaseHandle database = connectedDatabase();
    // The connected database may have changed since the row was built, and an entry of another
    // database is then ignored.
    if (!database || entry.databaseName() != database->name())
        return;
    if (isRoutine(entry.tableType())) {
        const auto found = instance_->collections().constFind(database->name());
        if (found == instance_->collections().constEnd())
            return;
        for (const auto &collection : *found) {
            // A recent entry stores no oid that is used here, so the routine is looked up in the
            // cache by name and schema. The schemas are compared as stored, without the defaults
            // of normalizedSchemaName, and the first hit ends the search.
            if (collection->name() != entry.tableName() || collection->schema() != entry.schemaName())
                continue;
            if (const auto *routine = dynamic_cast<const PostgreSQLCollectionWrapper *>(collection.get()))
                openFunction(collection->name(), routine->oid(), collection->schema());
            return;
        }
        return;
    }
    instance_->createNewTab(entry.tableName(), std::nullopt, std::nullopt, entry.schemaName());
}

void EmptyStateViewController::openFunction(const QString &name, const QString &oid, const std::optional<QString> &schema)
{
    // The tab opens even when the empty state has gone meanwhile.
    detach([instance = instance_, name, oid, schema]() -> QCoro::Task<> {
        const auto service = instance->databaseService();
        // The editor tab is created only once the definition has arrived. A failure in either call
        // is logged and opens no tab.
        try {
            const QString definition = co_await service->getFunctionDefinition(oid);
            instance->createFunctionEditorTab(name, definition, oid, schema);
        } catch (...) {
            debugLog(QStringLiteral("Failed to open function: ") + localizedDescription(std::current_exception()));
        }
    });
}

// Refreshes colours and rows on each showing, and gives the search field the focus so that typing
// can start at once.
void EmptyStateViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateContainerAppearance();
    searchField_->setFocus();
    reloadContent();
    // Without a recents service the reload above had nothing to list, so one more attempt follows
    // on the next turn of the event loop.
    if (!instance_->recentTablesService())
        QTimer::singleShot(0, this, &EmptyStateViewController::reloadContent);
}

} // namespace vorn

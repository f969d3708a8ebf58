/*
 * Floats a bar at the bottom centre of a host widget and builds its contents from a small set of
 * state: the current action, the tab's view mode and two show flags. Setters store a value, then
 * either push it into the live child or call rebuildRow for the row itself and rebuildAbove for
 * the pill, editors and collections list stacked over it; place then fits the whole to the host. A
 * change of action also animates the row's glass from the old look to the new. Keys, notifications
 * and clicks outside end in the same setters and operations, and the pill reads its text and stage
 * back from the bar.
 */
#include "Views/Documents/FloatingActionBar/FloatingActionBar.h"

#include "Views/Documents/FloatingActionBar/AISearchView.h"
#include "Views/Documents/FloatingActionBar/ContentModeActionBar.h"
#include "Views/Documents/FloatingActionBar/CreateEditor.h"
#include "Views/Documents/FloatingActionBar/QueryEditor.h"
#include "Views/Documents/FloatingActionBar/DefinitionModeActionBar.h"
#include "Views/Documents/FloatingActionBar/Pagination.h"
#include "Views/Documents/FloatingActionBar/SchemaModeActionBar.h"
#include "Views/Documents/FloatingActionBar/SpringCurve.h"
#include "Views/Documents/FloatingActionBar/TwoPhaseLoader.h"
#include "Views/Documents/TabContent/TableListView/Components/TextCellView.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/SchemaModificationTracker.h"
#include "Models/TableModificationTracker.h"
#include "Services/AnalyticsService.h"
#include "Services/Bedrock/BedrockService.h"
#include "Services/DatabaseService.h"
#include "Shared/ButtonStyles.h"
#include "Shared/CustomTooltip.h"
#include "Shared/GlassBackgroundStyle.h"
#include "Shared/Keymap.h"
#include "Shared/Motion.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/TapOutsideTracker.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/FloatingActionBar/ModeBarControls.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTextEdit>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vorn {

// --- the bar row: the chrome around the shown child -------------------------------------------

class FloatingActionBar::BarRow final : public QWidget {
public:
    explicit BarRow(FloatingActionBar *bar) : QWidget(bar), bar_(bar)
    {
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        Palette::repaintOnAppearanceChange(this);
    }

    // The old child leaves the layout and is hidden at once, so the two never share the row, but
    // is deleted later because the swap can be started from inside it: the search view's onBack
    // calls setAction, which ends here. A null child leaves the row empty.
    void setChild(QWidget *child)
    {
        if (child_) {
            layout_->removeWidget(child_);
            child_->hide();
            child_->deleteLater();
        }
        child_ = child;
        if (child_)
            layout_->addWidget(child_, 0, Qt::AlignHCenter);
    }
    QWidget *child() const { return child_; }

    // The row as it stands, for a change of action to start from.
    struct Look {
        double width = 0;
        double radius = 0;
        QPixmap content;
    };
    // Has to be read before the child is replaced. During a running transition it returns the
    // width and radius reached so far, so a new change starts from what is on screen. With no
    // visible child the pixmap stays null and the cover draws nothing.
    Look look() const
    {
        Look look{shapeWidth(), shapeRadius(), {}};
        if (child_ && child_->isVisible())
            look.content = child_->grab();
        return look;
    }
    // Goes over from `from` to the current child: the glass takes the new width and corners,
    // the old content fades out over the new, and the new content shows within the glass only.
    void beginTransition(Look from)
    {
        from_ = std::move(from);
        // The target comes from the new child's size hint because the layout may not have resized
        // the row yet. The corner radius is already the new one, as setAction stores the action
        // before it gets here.
        to_ = {double(child_ ? child_->sizeHint().width() : width()), bar_->actionBarCornerRadius(), {}};
        // The widget keeps the larger of the two widths for the whole transition, so the glass can
        // grow or shrink inside it. Going from 500 to 300, the row stays at least 500 wide and
        // only the painted shape narrows.
        setMinimumWidth(int(std::ceil(std::max(from_.width, to_.width))));
        if (!cover_) {
            cover_ = new Cover(this);
            // The cover lies over the new child, so it lets the mouse through and the new controls
            // work while the old picture fades.
            cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        cover_->setGeometry(rect());
        cover_->show();
        // The child was added after a cover kept from an earlier transition and would otherwise
        // stack above it.
        cover_->raise();
        transitionDidStep();
    }
    void transitionDidStep()
    {
        // Reaching 1 ends the transition: the old pixmap is released, and the minimum width and
        // the child's mask are lifted. Left in place, they would hold the row too wide and keep
        // cutting off the child.
        const double p = bar_->rowTransition_;
        if (p >= 1) {
            from_ = {};
            setMinimumWidth(0);
            if (cover_)
                cover_->hide();
            if (child_)
                child_->clearMask();
            update();
            return;
        }
        if (child_) {
            // The new content shows within the glass only while the glass is narrower.
            const QRectF glass = shapeRect();
            // A mask is in the child's own coordinates, hence the subtraction of its x. In a row
            // 500 wide with glass 300 wide, the glass starts at 100; a child at x 100 gets a mask
            // from 0, 300 wide.
            child_->setMask(QRect(int(glass.left()) - child_->x(), 0, int(std::ceil(glass.width())), child_->height()));
        }
        if (cover_) {
            cover_->setGeometry(rect());
            cover_->update();
        }
        update();
    }
    bool isInTransition() const { return bar_->rowTransition_ < 1; }

    // The width of the painted glass, which differs from the widget's width only during a
    // transition. From 400 to 300 at progress 0.25 it is 375.
    double shapeWidth() const
    {
        if (!isInTransition())
            return width();
        const double p = bar_->rowTransition_;
        return std::max(0.0, from_.width + (to_.width - from_.width) * p);
    }
    double shapeRadius() const
    {
        if (!isInTransition())
            return bar_->actionBarCornerRadius();
        const double p = bar_->rowTransition_;
        return std::max(0.0, from_.radius + (to_.radius - from_.radius) * p);
    }
    // The glass is centred in the row and never wider than the widget, since anything beyond it
    // could not be painted.
    QRectF shapeRect() const
    {
        const double w = std::min<double>(shapeWidth(), width());
        return QRectF((width() - w) / 2, 0, w, height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        const double radius = shapeRadius();
        // The inset leaves room for the shadow, which grows the shape by 1 again and so still ends
        // half a pixel inside the widget.
        const QRectF shape = shapeRect().adjusted(1.5, 1.5, -1.5, -1.5);
        // A faint shadow, the same in both appearances.
        QPainterPath shadow;
        shadow.addRoundedRect(shape.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
        painter.fillPath(shadow, Palette::black(0.05));
        GlassBackgroundStyle{radius}.paint(painter, shape, dark);
        // Painted over the glass and under the outline. During a transition the loader follows the
        // animated radius; at rest it has a radius of its own, which can differ from the glass.
        bar_->loader_->paint(painter, shape, isInTransition() ? radius : bar_->loaderCornerRadius());
        painter.setPen(QPen(Palette::color(NamedColor::separator, dark), dark ? 1.0 : 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape, radius, radius);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (cover_)
            cover_->setGeometry(rect());
        // The pill and the loader follow the row's width after its first measure; a change of
        // action reports the width it ends at.
        const int measured = isInTransition() ? int(to_.width) : width();
        // The first resize only sets the flag, so containerWidth_ keeps its starting value until a
        // later one. The comparison in whole pixels skips a rebuild when the width has not really
        // changed.
        if (bar_->measuredRowWidth_ && measured != int(bar_->containerWidth_)) {
            // Stored now and not in the queued call, so further resizes to the same width queue
            // nothing more. With the bar as context object, the call is dropped if the bar is
            // destroyed first.
            bar_->containerWidth_ = measured;
            // Not from inside a layout pass of the bar.
            QMetaObject::invokeMethod(bar_, [bar = bar_] { bar->rebuildAbove(); }, Qt::QueuedConnection);
        }
        bar_->measuredRowWidth_ = true;
    }

private:
    // The old content fading out on top of the new.
    class Cover final : public QWidget {
    public:
        explicit Cover(BarRow *row) : QWidget(row), row_(row) { setObjectName(QStringLiteral("BarRowOutgoingContent")); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            const QPixmap &content = row_->from_.content;
            const double opacity = 1 - row_->bar_->rowTransition_;
            if (content.isNull() || opacity <= 0)
                return;
            QPainter painter(this);
            // The old content may be wider than the glass has become, so it is cut to the shape
            // just as the mask cuts the new content.
            painter.setClipRect(row_->shapeRect());
            painter.setOpacity(std::min(1.0, opacity));
            // A grabbed pixmap holds device pixels. On a display with a scale of 2, one 600 pixels
            // wide covers 300 units, and centring by the raw size would shift it.
            const QSizeF size = content.deviceIndependentSize();
            painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), content);
        }

    private:
        BarRow *row_;
    };

    FloatingActionBar *bar_;
    QHBoxLayout *layout_;
    QWidget *child_ = nullptr;
    // Both ends of the transition. from_ holds the old child's picture only until the transition
    // ends.
    Look from_;
    Look to_;
    Cover *cover_ = nullptr;
};

// --- the bar --------------------------------------------------------------------------------

FloatingActionBar::FloatingActionBar(Inputs inputs, QWidget *host) : QWidget(host), inputs_(std::move(inputs)), host_(host)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        screenWidth_ = screen->geometry().width();
    // The loader is created before the row, whose painting calls it and whose repaint is connected
    // to its change signal.
    loader_ = new TwoPhaseLoader(this);
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    row_ = new BarRow(this);
    stack_->addWidget(row_, 0, Qt::AlignHCenter);
    connect(loader_, &TwoPhaseLoader::changed, row_, qOverload<>(&QWidget::update));
    if (inputs_.modificationTracker)
        connect(inputs_.modificationTracker, &TableModificationTracker::rowModificationsChanged, this, [this] { place(); });
    // A click in the window outside the bar returns it to its main row, except from AI search.
    onTapOutside(this, [this] {
        if (action_ != ActionBar::search)
            setAction(ActionBar::main);
    });
    if (host_)
        host_->installEventFilter(this);
    // Starting width from which rebuildAbove sizes the pill until the row reports its own.
    if (inputs_.databaseType == DatabaseType::mongodb && filter_.isEmpty())
        containerWidth_ = 308;
    observeNotifications();
    rebuildRow();
    rebuildAbove();
    loader_->setLoading(isLoading_);
    place();
}

FloatingActionBar::~FloatingActionBar()
{
    // The handlers capture this, so they must not outlive the bar. center() resolves to the same
    // centre that observeNotifications registered them with.
    center().remove(refreshObserver_);
    center().remove(newRecordObserver_);
}

NotificationCenter &FloatingActionBar::center() const
{
    return inputs_.notificationCenter ? *inputs_.notificationCenter : NotificationCenter::shared();
}

QWidget *FloatingActionBar::barRow() const
{
    return row_;
}

// Differs from the glass radius for create only, where the loader uses 20 and the glass 14.
double FloatingActionBar::loaderCornerRadius() const
{
    return action_ == ActionBar::search || action_ == ActionBar::create ? 20 : 14;
}

double FloatingActionBar::actionBarCornerRadius() const
{
    return action_ == ActionBar::search ? 20 : 14;
}

QSize FloatingActionBar::sizeHint() const
{
    return stack_->sizeHint();
}

// The bar sets its own geometry, so when a child's size hint changes it has to fit and centre
// itself again here.
bool FloatingActionBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

// On a screen 1440 wide the share is 864. A host only 800 wide gives 800 less the margin on both
// sides, and a host narrower than the two margins gives 0, not a negative width.
int FloatingActionBar::createEditorWidth() const
{
    // 0.6 of the screen, but never wider than the document area it floats over: a window
    // narrower than the screen would otherwise put the panel's Save button out of reach.
    const int share = int(0.6 * screenWidth_);
    return host_ ? std::max(0, std::min(share, host_->width() - 2 * createEditorMargin)) : share;
}

void FloatingActionBar::place()
{
    if (!host_)
        return;
    // Has to come before the size hint is read, which includes this width.
    if (createEditor_)
        createEditor_->setFixedWidth(createEditorWidth());
    QSize size = stack_->sizeHint();
    size.setWidth(std::min(size.width(), host_->width()));
    const int x = (host_->width() - size.width()) / 2;
    const int y = host_->height() - size.height() - bottomPadding;
    // With a host of 1000 by 700 and a hint of 400 by 60, x is 300 and y is 640 less
    // bottomPadding. A stack taller than the host is pinned to its top edge and does not start
    // above it.
    setGeometry(x, std::max(0, y), size.width(), size.height());
    raise();
}

// Only watches: the base class result is returned, so the host still handles its own resize and
// show events.
bool FloatingActionBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QWidget::eventFilter(watched, event);
}

// The key monitor lives only while the bar is shown, so a bar that is hidden handles no keys.
void FloatingActionBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setupEventMonitor();
}

void FloatingActionBar::hideEvent(QHideEvent *event)
{
    removeEventMonitor();
    QWidget::hideEvent(event);
}

// --- inputs ---------------------------------------------------------------------------------

void FloatingActionBar::setViewState(const TableListViewState &state)
{
    // An error counts as not loading; the bar shows no error of its own.
    const bool loading = state.kind() == TableListViewState::Kind::loading;
    // The count changes only with a loaded state, so the previous total stays up during a reload.
    // Without a mode bar the value is just kept, and makeModeBar hands it to the next one.
    if (state.kind() == TableListViewState::Kind::loaded) {
        totalCount_ = state.result().totalCount;
        if (modeBar_)
            modeBar_->setTotalCount(totalCount_);
    }
    // Comes before the early return below, because a new total has to reach the query editor even
    // when the loading flag has not changed.
    if (queryEditor_) {
        queryEditor_->setTotalCount(totalCount_);
        queryEditor_->setIsLoading(loading);
    }
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    loader_->setLoading(loading);
    if (modeBar_)
        modeBar_->setIsLoading(loading);
}

void FloatingActionBar::setTabViewMode(DatabaseTab::ViewMode mode)
{
    if (tabViewMode_ == mode)
        return;
    tabViewMode_ = mode;
    // The search and palette rows do not depend on the view mode. Rebuilding them would lose their
    // widgets' state for nothing; the next mode bar is built with the mode stored here.
    if (action_ == ActionBar::main || action_ == ActionBar::create)
        rebuildRow();
    rebuildAbove();
}

void FloatingActionBar::setIsProcessingUpdates(bool processing)
{
    isProcessingUpdates_ = processing;
    if (modeBar_)
        modeBar_->setIsProcessingUpdates(processing);
}

void FloatingActionBar::setCurrentQueryResult(const std::optional<QueryResult> &result)
{
    totalCount_ = result ? result->totalCount : 0;
    if (modeBar_)
        modeBar_->setTotalCount(totalCount_);
}

void FloatingActionBar::setSchema(const std::optional<DatabaseSchemaResult> &schema)
{
    columnCount_ = schema ? schema->columns.size() : 0;
    if (modeBar_)
        modeBar_->setColumnCount(columnCount_);
}

// --- state ----------------------------------------------------------------------------------

void FloatingActionBar::setAction(ActionBar action)
{
    if (action_ == action)
        return;
    const bool animated = row_->isVisible() && !Motion::prefersReducedMotion();
    // Taken before rebuildRow replaces the child and before rowTransition_ is reset, as both feed
    // the look.
    BarRow::Look from = animated ? row_->look() : BarRow::Look();
    const bool leavesSearch = action_ == ActionBar::search;
    // The row about to go may hold the focus; it goes back to where it was first, or Qt would
    // pass it along the window's chain into the sidebar.
    QWidget *focused = QApplication::focusWidget();
    // Suppose the table has the focus when the palette opens: it is remembered here. Once the
    // palette's field has the focus, leaving the palette takes the other branch and gives it back,
    // provided the table is still visible, enabled and in this window.
    if (!focused || !row_->isAncestorOf(focused))
        focusBeforeRow_ = focused;
    else if (focusBeforeRow_ && focusBeforeRow_->isVisible() && focusBeforeRow_->isEnabled() && focusBeforeRow_->window() == window())
        focusBeforeRow_->setFocus(Qt::OtherFocusReason);
    action_ = action;
    // Cleared directly, since setCommandFilter would also refresh the palette and list that the
    // rebuilds below take away.
    if (action != ActionBar::commandPalette)
        commandFilter_.clear();
    // Leaving AI search drops its request, so its progress ends with it.
    if (leavesSearch)
        setProcessingStage(ProcessingStage::idle);
    rebuildRow();
    rebuildAbove();
    if (animated) {
        // The row's width, corners and content go over on the chrome's bouncier spring, from
        // wherever a change still going over has got to.
        if (auto *running = Motion::animationOf(this, "rowTransition"))
            running->stop();
        // The reset must come before beginTransition, which steps at once. With the 1 left from
        // the last transition it would take this one as finished and show no animation.
        rowTransition_ = 0;
        row_->beginTransition(std::move(from));
        Motion::animate(this, "rowTransition", 1.0, springDuration(0.3, 0.7), springCurve(0.7));
    }
    row_->update();
    // Emitted last, so listeners find the new row and panels in place.
    Q_EMIT actionChanged();
}

void FloatingActionBar::setRowTransition(double progress)
{
    rowTransition_ = progress;
    row_->transitionDidStep();
}

void FloatingActionBar::setCurrentPage(qint64 page)
{
    if (currentPage_ == page)
        return;
    currentPage_ = page;
    if (modeBar_)
        modeBar_->currentPageDidChange();
}

// Stores the filter and tells the pill, the binding and listeners, but loads nothing. Callers that
// want new rows call onLoadDocuments themselves, as the Clear button and the clearFilter key do.
void FloatingActionBar::setFilter(const QString &filter)
{
    if (filter_ == filter)
        return;
    filter_ = filter;
    if (pill_)
        pill_->refresh();
    filterBinding_.notifyChanged();
    place();
    Q_EMIT filterChanged();
}

// Stored before the palette and list are told, because both read the text back through a callback.
// The early return also stops an echo of the same text from going round again.
void FloatingActionBar::setCommandFilter(const QString &text)
{
    if (commandFilter_ == text)
        return;
    commandFilter_ = text;
    if (palette_)
        palette_->searchTextDidChange();
    if (list_)
        list_->reload(true);
    place();
}

void FloatingActionBar::setProcessingStage(ProcessingStage stage)
{
    if (processingStage_ == stage)
        return;
    processingStage_ = stage;
    if (aiSearch_)
        aiSearch_->processingStageDidChange();
    handleProcessingStageChange();
}

void FloatingActionBar::setDebouncedIsLoading(bool busy)
{
    debouncedIsLoading_ = busy;
    if (modeBar_)
        modeBar_->setDebouncedIsLoading(busy);
}

void FloatingActionBar::setShowQueryEditor(bool show)
{
    if (showQueryEditor_ == show)
        return;
    showQueryEditor_ = show;
    rebuildAbove();
    Q_EMIT showQueryEditorChanged();
}

void FloatingActionBar::setShowCreateDocumentSheet(bool show)
{
    if (showCreateDocumentSheet_ == show)
        return;
    showCreateDocumentSheet_ = show;
    rebuildAbove();
    Q_EMIT showCreateDocumentSheetChanged();
}

// --- the rows -------------------------------------------------------------------------------

ModeBar *FloatingActionBar::makeModeBar()
{
    // The current page is passed as a getter, while counts, flags and the view mode are copies.
    // That is why the setters above push later changes into modeBar_, and why a new copied input
    // needs a push of its own.
    ModeBarInputs bar{
        .currentPage = [this] { return currentPage_; },
        .setCurrentPage = [this](qint64 page) { setCurrentPage(page); },
        .tabViewMode = tabViewMode_,
        .setTabViewMode = inputs_.setTabViewMode,
        .totalCount = totalCount_,
        .totalPerPage = totalPerPage(),
        .columnCount = columnCount_,
        .modificationTracker = inputs_.modificationTracker,
        .schemaModificationTracker = inputs_.schemaModificationTracker,
        .isProcessingUpdates = isProcessingUpdates_,
        .tableName = inputs_.tableName,
        .isLoading = isLoading_,
        .debouncedIsLoading = debouncedIsLoading_,
        .databaseType = inputs_.databaseType,
        .onRefresh = inputs_.onRefresh,
        .onCommitModifications = inputs_.onCommitModifications,
        .onNewRecord = [this] { newRecordAction(); },
        .onOpenAISearch = [this] {
            if (action_ == ActionBar::create)
                setAction(ActionBar::search);
            else
                openAISearch();
        },
        .onToggleFilterBuilder = [this] { toggleFilterBuilder(); },
        .onDebounceLoadingChange = [this](bool busy) { setDebouncedIsLoading(busy); },
        .onDiscardChanges = inputs_.onDiscardChanges,
        .onCommitSchemaModifications = inputs_.onCommitSchemaModifications,
        .onNewField = inputs_.onNewField,
        .notificationCenter = inputs_.notificationCenter,
        .clock = &clock_,
    };
    switch (tabViewMode_) {
    case DatabaseTab::ViewMode::content: return new ContentModeActionBar(std::move(bar), row_);
    case DatabaseTab::ViewMode::schema: return new SchemaModeActionBar(std::move(bar), row_);
    case DatabaseTab::ViewMode::definition: return new DefinitionModeActionBar(std::move(bar), row_);
    }
    // Reached only for a mode outside the cases above. The row accepts the null and stands empty.
    return nullptr;
}

void FloatingActionBar::rebuildRow()
{
    // The old views live on until their deferred deletion. With the pointers cleared first, no
    // setter reaches a view that is on its way out.
    modeBar_ = nullptr;
    aiSearch_ = nullptr;
    palette_ = nullptr;
    QWidget *child = nullptr;
    switch (action_) {
    case ActionBar::main:
    case ActionBar::create: modeBar_ = makeModeBar(); child = modeBar_; break;
    case ActionBar::search:
        aiSearch_ = new AISearchView(
            {.filter = [this] { return filter_; },
             .setFilter = [this](const QString &text) { setFilter(text); },
             .tableName = inputs_.tableName,
             .setIsSubmitAnimating = [this](bool on) { isSubmitAnimating_ = on; },
             .processingStage = [this] { return processingStage_; },
             .setProcessingStage = [this](ProcessingStage stage) { setProcessingStage(stage); },
             .onBack = [this] { setAction(ActionBar::main); },
             .onLoadDocuments = [this](const QString &text) {
                 if (inputs_.onLoadDocuments)
                     inputs_.onLoadDocuments(text);
             },
             .onRefresh = [this] {
                 // Refresh from the search view is ignored while a load is running; otherwise it
                 // asks for the current page again.
                 if (!isLoading_ && inputs_.onRefresh)
                     inputs_.onRefresh(currentPage_, totalPerPage(), true);
             },
             .instance = inputs_.instance,
             .chatService = inputs_.chatService,
             .clock = &clock_},
            row_);
        aiSearch_->focusSearchField();
        child = aiSearch_;
        break;
    case ActionBar::commandPalette:
        palette_ = new CommandPalette({.searchText = [this] { return commandFilter_; },
                                       .setSearchText = [this](const QString &text) { setCommandFilter(text); },
                                       .onBack = [this] { setAction(ActionBar::main); },
                                       .isBackButtonEnabled = true},
                                      row_);
        child = palette_;
        break;
    }
    row_->setChild(child);
    place();
}

// Can be called at any time: each part compares what the state wants with what exists, and builds
// or removes only on a difference. Sizes are renewed on every full pass.
void FloatingActionBar::rebuildAbove()
{
    // Building a panel can re-enter through a resize of the row; one pass builds each once.
    if (rebuildingAbove_)
        return;
    rebuildingAbove_ = true;
    // Resets the flag however the function is left, so that no exit can block later passes.
    const auto done = qScopeGuard([this] { rebuildingAbove_ = false; });
    const bool wantsPill = !showQueryEditor_ && !showCreateDocumentSheet_ && action_ != ActionBar::commandPalette
                           && tabViewMode_ == DatabaseTab::ViewMode::content;
    // The pill comes back as the query editor or the create sheet closes, fading in on their
    // spring; it leaves at once, as the editor opens in its place.
    const bool editorShown = showQueryEditor_ || showCreateDocumentSheet_;
    const bool editorClosed = pillEditorShown_ && !editorShown;
    // Remembers the last pass, so editorClosed is true only on the first pass after a close. A
    // pill that returns because the palette closed therefore appears without a fade.
    pillEditorShown_ = editorShown;
    if (wantsPill && !pill_) {
        pill_ = new QueryEditorPill(this);
        stack_->insertWidget(0, pill_, 0, Qt::AlignHCenter);
        if (editorClosed && isVisible() && !Motion::prefersReducedMotion()) {
            // The new pill starts at full opacity, so it is first made transparent in no time;
            // otherwise the fade to 1 would have nothing to cover.
            Motion::fadeTo(pill_, 0, 0, false);
            Motion::fadeTo(pill_, 1, springDuration(0.5, 1));
        }
    } else if (!wantsPill && pill_) {
        stack_->removeWidget(pill_);
        pill_->deleteLater();
        pill_ = nullptr;
    }
    if (pill_) {
        // The pill is narrower than the row by the padding on both sides: with a container width
        // of 308 it is 288 on the main action and 276 on others.
        const int padding = action_ == ActionBar::main ? 10 : 16;
        pill_->setShapeWidth(std::max(0, int(containerWidth_) - 2 * padding));
        pill_->refresh();
    }
    // The create sheet takes precedence. showQueryEditor_ stays set meanwhile, so the query editor
    // is built again, as a new widget, when the sheet closes.
    const bool wantsQueryEditor = showQueryEditor_ && !showCreateDocumentSheet_;
    if (wantsQueryEditor && !queryEditor_) {
        // An explicit type wins, then the connection's, then postgres. The argument of value_or is
        // evaluated even when a type is set, so the check for an instance is needed in either
        // case.
        const DatabaseType type = inputs_.databaseType.value_or(
            inputs_.instance ? inputs_.instance->connection()->databaseType() : DatabaseType::postgres);
        // The loading flag and total are copies that setViewState keeps up to date; the filter
        // goes through the binding, which setFilter notifies.
        queryEditor_ = new QueryEditor({.filter = filterBinding_,
                                        .isLoading = isLoading_,
                                        .totalCount = totalCount_,
                                        .onLoadDocuments = inputs_.onLoadDocuments,
                                        .databaseType = type,
                                        .onClosed = [this] { setShowQueryEditor(false); },
                                        .clock = &clock_},
                                       this);
        // Placed by the row's index, so the panel lands directly above the row whatever else is in
        // the stack.
        stack_->insertWidget(stack_->indexOf(row_), queryEditor_);
    } else if (!wantsQueryEditor && queryEditor_) {
        stack_->removeWidget(queryEditor_);
        queryEditor_->hide();
        // Deferred because the panel's own onClosed callback can be what leads here, with the
        // panel still running.
        queryEditor_->deleteLater();
        queryEditor_ = nullptr;
    }
    // With a row of 500, a host of 1200 gives 1040, while a host of 600 would give 440 and the
    // row's 500 is used.
    if (queryEditor_ && host_)
        queryEditor_->setFixedWidth(std::max(int(containerWidth_), host_->width() - 160));
    if (showCreateDocumentSheet_ && !createEditor_) {
        createEditor_ = new CreateEditor({.instance = inputs_.instance,
                                          .onClosed = [this] { setShowCreateDocumentSheet(false); },
                                          .notificationCenter = inputs_.notificationCenter,
                                          .clock = &clock_},
                                         this);
        createEditor_->setFixedWidth(createEditorWidth());
        stack_->insertWidget(stack_->indexOf(row_), createEditor_, 0, Qt::AlignHCenter);
    } else if (!showCreateDocumentSheet_ && createEditor_) {
        stack_->removeWidget(createEditor_);
        createEditor_->hide();
        createEditor_->deleteLater();
        createEditor_ = nullptr;
    }
    const bool wantsList = action_ == ActionBar::commandPalette;
    if (wantsList && !list_) {
        list_ = new CommandPalette::CollectionsList({.instance = inputs_.instance,
                                                     .tabID = inputs_.tabID,
                                                     .searchText = [this] { return commandFilter_; },
                                                     .setSearchText = [this](const QString &text) { setCommandFilter(text); },
                                                     .onBack = [this] { setAction(ActionBar::main); }},
                                                    this);
        stack_->insertWidget(pill_ ? 1 : 0, list_, 0, Qt::AlignHCenter);
        list_->setMinimumWidth(500);
    } else if (!wantsList && list_) {
        stack_->removeWidget(list_);
        list_->hide();
        list_->deleteLater();
        list_ = nullptr;
    }
    place();
}

// --- operations -----------------------------------------------------------------------------

void FloatingActionBar::openAISearch()
{
    // Warming up ahead of the switch gives the credentials a head start on the first request. The
    // callback, when given, replaces the shared service.
    if (inputs_.warmUpCredentials)
        inputs_.warmUpCredentials();
    else
        BedrockService::shared().warmUpCredentials();
    ++searchFocusRequest_;
    // setAction does nothing when search is already the action, so the field is focused here. On a
    // real switch rebuildRow focuses the new view.
    if (action_ == ActionBar::search) {
        if (aiSearch_)
            aiSearch_->focusSearchField();
        return;
    }
    setAction(ActionBar::search);
}

void FloatingActionBar::toggleFilterBuilder()
{
    // Addressed to the page the tab is on, the window the filter bar compares with; the
    // top-level window holds every page of its group.
    QWidget *hosting = windowOf(this);
    if (!hosting || !isVisible())
        return;
    // Carries the tab's id under the same key that isForThisTab reads, so a receiver can tell tabs
    // in one window apart.
    center().post(NotificationNames::toggleFilterBuilder, hosting, {{QStringLiteral("tabID"), QVariant::fromValue(inputs_.tabID)}});
}

void FloatingActionBar::newRecordAction()
{
    // An unset database type compares unequal to mongodb and so takes the callback below.
    if (inputs_.databaseType == DatabaseType::mongodb) {
        setShowCreateDocumentSheet(true);
        return;
    }
    if (inputs_.onNewRecord)
        inputs_.onNewRecord();
}

// The early return keeps a second press from being counted as another opening. Tracking needs an
// instance with analytics; the editor opens without either.
void FloatingActionBar::openQueryEditor()
{
    if (showQueryEditor_)
        return;
    if (const auto instance = inputs_.instance) {
        const DatabaseType type = inputs_.databaseType.value_or(instance->connection()->databaseType());
        if (const auto analytics = instance->databaseService()->analytics())
            analytics->trackQueryEditorOpened(type, QStringLiteral("floating_action_bar"));
    }
    setShowQueryEditor(true);
}

void FloatingActionBar::handleProcessingStageChange()
{
    // A change from one active stage to another leaves the running timer and its dots alone, so
    // the rhythm does not stumble. Only the step out of idle starts it, showing the first dot at
    // once.
    if (processingStage_ == ProcessingStage::idle) {
        animationTask_.cancel();
        animationDots_.clear();
    } else if (!animationTask_.isPending()) {
        stepProcessingAnimation();
    }
    if (pill_)
        pill_->refresh();
}

void FloatingActionBar::stepProcessingAnimation()
{
    if (processingStage_ == ProcessingStage::idle)
        return;
    // Runs through one, two and three dots and then none, a cycle of four steps or two seconds.
    animationDots_ = animationDots_.size() < 3 ? animationDots_ + u'.' : QString();
    if (pill_)
        pill_->refresh();
    // Each step arms the next, so the chain ends at the first step that finds the stage idle, or
    // when the task is cancelled.
    animationTask_.start(500, [this] { stepProcessingAnimation(); });
}

// --- notifications --------------------------------------------------------------------------

bool FloatingActionBar::isForThisTab(const NotificationCenter::Notification &notification) const
{
    // Scoped by the tab's id: a same-named table of another tab, window or connection is not this one.
    const QVariant id = notification.userInfo.value(QStringLiteral("tabID"));
    // The id may arrive as a QUuid or as its text. A missing id gives an invalid variant, which
    // matches neither type, so an unaddressed notification is ignored.
    if (id.metaType() == QMetaType::fromType<QUuid>())
        return id.value<QUuid>() == inputs_.tabID;
    if (id.metaType() == QMetaType::fromType<QString>())
        return QUuid::fromString(id.toString()) == inputs_.tabID;
    return false;
}

void FloatingActionBar::observeNotifications()
{
    refreshObserver_ = center().addObserver(NotificationNames::tableRefresh, nullptr, this, [this](const auto &notification) {
        if (!isForThisTab(notification))
            return;
        // Queued so that the reload starts after the sender's delivery has returned. The page is
        // read at that point, not when the notification came in, and the call is dropped if the
        // bar is gone.
        QMetaObject::invokeMethod(this, [this] {
            if (inputs_.onRefresh)
                inputs_.onRefresh(currentPage_, totalPerPage(), true);
        }, Qt::QueuedConnection);
    });
    newRecordObserver_ = center().addObserver(NotificationNames::addNewRecord, nullptr, this, [this](const auto &notification) {
        if (isForThisTab(notification))
            QMetaObject::invokeMethod(this, [this] { newRecordAction(); }, Qt::QueuedConnection);
    });
}

// --- keys -----------------------------------------------------------------------------------

void FloatingActionBar::setupEventMonitor()
{
    // A second show without a hide in between keeps the existing monitor, so a key is not handled
    // twice.
    if (!eventMonitor_)
        eventMonitor_ = std::make_unique<KeyDownMonitor>([this](const QKeyEvent &event, QObject *target) {
            return handleKeyDown(event, target);
        });
}

void FloatingActionBar::removeEventMonitor()
{
    eventMonitor_.reset();
}

// The bar reacts only to keys aimed at a widget in its own active window, which leaves out
// dialogs, as they are windows of their own. The type check has to precede the static_cast.
bool FloatingActionBar::isKeyboardEventForHostingWindow(const QKeyEvent &, QObject *target) const
{
    QWidget *hosting = window();
    if (!hosting || hosting == this || !target || !target->isWidgetType())
        return false;
    if (static_cast<QWidget *>(target)->window() != hosting || !hosting->isActiveWindow())
        return false;
    const auto instance = inputs_.instance;
    // Several tabs may have a bar in one window; only that of the selected tab answers.
    return instance && instance->selectedTab() && instance->selectedTab()->id() == inputs_.tabID;
}

namespace {

bool isTextInput(QObject *target)
{
    return qobject_cast<QLineEdit *>(target) || qobject_cast<QTextEdit *>(target)
           || qobject_cast<QPlainTextEdit *>(target) || qobject_cast<QAbstractSpinBox *>(target);
}

} // namespace

// Returns true when the key was handled here. Cases that do not apply return false, so that the
// key stays available to others.
bool FloatingActionBar::handleKeyDown(const QKeyEvent &event, QObject *target)
{
    if (!isKeyboardEventForHostingWindow(event, target))
        return false;
    if (event.key() == Qt::Key_Escape) {
        // Any modifiers; the event goes on to the rest of the application.
        setAction(ActionBar::main);
        return false;
    }
    const KeyBinding *binding = Keymap::find(&event, KeyScope::tableTab);
    if (!binding)
        return false;
    switch (binding->command) {
    case KeyCommand::commit: {
        // Ends the edit in progress so that what is being typed is part of the commit.
        TextCellView::exitCurrentEditMode();
        if (QWidget *focused = QApplication::focusWidget(); focused && focused->window() == window() && isTextInput(focused))
            focused->clearFocus();
        auto *schema = inputs_.schemaModificationTracker;
        // Schema changes are committed only from the schema view. If there are none, the second
        // branch still commits pending row changes, even in that view.
        if (tabViewMode_ == DatabaseTab::ViewMode::schema && schema && schema->hasModifications()) {
            if (inputs_.onCommitSchemaModifications)
                inputs_.onCommitSchemaModifications();
        } else if (auto *rows = inputs_.modificationTracker; rows && (rows->hasPendingDeletions() || rows->hasModifications())) {
            // The coroutine captures a copy of the callback and does not read inputs_, since the
            // commit can outlast this call.
            if (auto commit = inputs_.onCommitModifications)
                detach([commit]() -> QCoro::Task<> { co_await commit(); });
        }
        // The key counts as handled even with nothing to commit.
        return true;
    }
    case KeyCommand::toggleFilter: toggleFilterBuilder(); return true;
    case KeyCommand::refresh:
        if (inputs_.onRefresh)
            inputs_.onRefresh(currentPage_, totalPerPage(), true);
        return true;
    case KeyCommand::newRecord: newRecordAction(); return true;
    case KeyCommand::commandPalette: setAction(ActionBar::commandPalette); return true;
    case KeyCommand::aiSearch: openAISearch(); return true;
    case KeyCommand::newField:
        if (tabViewMode_ != DatabaseTab::ViewMode::schema)
            return false;
        if (inputs_.onNewField)
            inputs_.onNewField();
        return true;
    case KeyCommand::clearFilter:
        if (filter_.isEmpty())
            return false;
        setFilter(QString());
        if (inputs_.onLoadDocuments)
            inputs_.onLoadDocuments(QString());
        return true;
    case KeyCommand::previousPage:
    case KeyCommand::nextPage: {
        // The page keys of the pagination control; a focused text input moves by word instead.
        auto *content = qobject_cast<ContentModeActionBar *>(modeBar_);
        // The cast gives null for the other mode bars and also when modeBar_ is null, as in search
        // or the palette, so page keys work only in the content view.
        if (!content || isTextInput(target))
            return false;
        if (binding->command == KeyCommand::previousPage)
            content->pagination()->requestPreviousPage();
        else
            content->pagination()->requestNextPage();
        return true;
    }
    default: return false;
    }
}

// --- the query editor pill ------------------------------------------------------------------

QueryEditorPill::QueryEditorPill(FloatingActionBar *bar) : QWidget(bar), bar_(bar)
{
    // Top margin, text line and bottom margin. placeClear and paintEvent use the same 6 and 16, so
    // a change here has to be made there too.
    setFixedHeight(6 + 16 + 5);
    setAttribute(Qt::WA_Hover);
    ButtonStyle clearStyle = ActionButtonStyle({.padding = QMarginsF(6, 2, 6, 2)});
    clearStyle.stack = false;
    clearStyle.fontSize = TextStyles::pointSize(TextStyle::caption2);
    clearStyle.labelColor = [](const ButtonState &s) { return std::optional(Palette::color(NamedColor::secondaryLabel, s.dark)); };
    auto *clear = new StyledButton(QStringLiteral("Clear"), clearStyle, this);
    // Clicking Clear leaves the keyboard focus where it was.
    clear->setFocusPolicy(Qt::NoFocus);
    customHelp(clear, QStringLiteral("Clear filter"),
               {.delay = 1.5, .position = TooltipPosition::top,
                .shortcut = KeyboardShortcut::from(Keymap::sequence(KeyCommand::clearFilter)), .spacing = 10});
    connect(clear, &QAbstractButton::clicked, this, [this] {
        bar_->setFilter(QString());
        if (bar_->inputs().onLoadDocuments)
            bar_->inputs().onLoadDocuments(QString());
    });
    clear_ = clear;
    clear_->hide();
    Palette::repaintOnAppearanceChange(this);
    refresh();
}

// A running stage hides the filter, and a filter hides the default label.
QString QueryEditorPill::statusText() const
{
    if (bar_->processingStage() != ProcessingStage::idle)
        return description(bar_->processingStage()) + bar_->animationDots();
    if (bar_->filter().isEmpty())
        return QStringLiteral("Query Editor");
    return bar_->filter();
}

bool QueryEditorPill::showsGlow() const
{
    return !bar_->filter().isEmpty() || bar_->processingStage() != ProcessingStage::idle;
}

void QueryEditorPill::setShapeWidth(int width)
{
    // The row's width and the action's padding change the pill's on the chrome's spring; the
    // first width, and any while the pill is out of sight, apply at once.
    const bool animates = shapeWidth_ >= 0 && isVisible();
    Motion::animate(this, "shapeWidth", double(width), animates ? springDuration(0.3, 0.7) : 0, springCurve(0.7));
}

// Called on each step of the width animation. For a shown width of 480 and a scale of, say, 1.02,
// the room is 4.8 rounded up to 5 and the widget is 490 wide. A spring that dips below zero is
// held at 0.
void QueryEditorPill::applyShapeWidth(double width)
{
    shapeWidth_ = width;
    const int shown = std::max(0, int(std::lround(width)));
    // The widget is wider than the pill by the room its hover enlargement needs on each side.
    hoverRoom_ = int(std::ceil(shown * (hoveredScale - 1) / 2));
    setFixedWidth(shown + 2 * hoverRoom_);
    placeClear();
    update();
}

QRectF QueryEditorPill::shapeRect() const
{
    return QRectF(rect()).adjusted(hoverRoom_, 0, -hoverRoom_, 0);
}

// Only repaints. The widget already has the room, so hovering does not disturb the bar's layout.
void QueryEditorPill::setHoverScale(double scale)
{
    hoverScale_ = scale;
    update();
}

void QueryEditorPill::refresh()
{
    // "Clear" comes in from the trailing edge and fades in on a critically damped spring, and
    // goes the same way.
    const bool showClear = !bar_->filter().isEmpty();
    // refresh runs on every step of the dots, so the animation starts only when the wanted state
    // differs from the last one.
    if (showClear != clearShown_) {
        clearShown_ = showClear;
        if (showClear)
            clear_->show();
        // While it slides out, the button ignores the mouse and a click there reaches the pill
        // instead.
        clear_->setAttribute(Qt::WA_TransparentForMouseEvents, !showClear);
        Motion::animate(this, "clearReveal", showClear ? 1.0 : 0.0, isVisible() ? springDuration(0.2, 1) : 0, springCurve(1));
    }
    // A new stage pushes its line in from the bottom and the last stage's line out at the top
    // on a soft spring; a filter or "Query Editor" line fades.
    if (bar_->processingStage() != shownStage_) {
        // The line as it read before this change.
        const bool wasProcessing = shownStage_ != ProcessingStage::idle;
        // Rebuilt from shownStage_ and lastDots_, because the bar already holds the new stage and
        // has cleared its dots if that stage is idle. Has to come before shownStage_ is
        // overwritten below.
        outgoing_ = {wasProcessing ? description(shownStage_) + lastDots_
                     : bar_->filter().isEmpty() ? QStringLiteral("Query Editor")
                                                : bar_->filter(),
                     wasProcessing, wasProcessing || !bar_->filter().isEmpty()};
        shownStage_ = bar_->processingStage();
        const Spring push = Spring::interpolating(1, 50, 10);
        if (auto *running = Motion::animationOf(this, "stageTransition"))
            running->stop();
        stageTransition_ = 0;
        // A pill out of sight gets a duration of 0, which takes it straight to the new line.
        Motion::animate(this, "stageTransition", 1.0, isVisible() ? push.settlingMs() : 0, push.curve());
    }
    if (bar_->processingStage() != ProcessingStage::idle)
        lastDots_ = bar_->animationDots();
    placeClear();
    update();
}

void QueryEditorPill::setClearReveal(double reveal)
{
    clearReveal_ = reveal;
    static_cast<StyledButton *>(clear_)->setOpacity(std::clamp(reveal, 0.0, 1.0));
    // Both conditions are needed: a reveal that is just starting from 0 must not hide the button
    // again. The clamp above covers values a spring may take outside 0 to 1.
    if (reveal <= 0 && !clearShown_)
        clear_->hide();
    placeClear();
    update();
}

void QueryEditorPill::placeClear()
{
    const QSize hint = clear_->sizeHint();
    const int restX = width() - hoverRoom_ - 10 - hint.width();
    // Out of sight it stands just past the pill's trailing edge.
    const int outX = width() - hoverRoom_;
    // In a widget 490 wide with a hover room of 5 and a button 40 wide, it rests at 435 and is out
    // at 485; half revealed it stands at 460. The vertical term centres it on the text line.
    clear_->setGeometry(int(std::lround(restX + (outX - restX) * (1 - clearReveal_))), 6 + (16 - hint.height()) / 2, hint.width(),
                        hint.height());
}

void QueryEditorPill::setStageTransition(double progress)
{
    stageTransition_ = progress;
    // An empty outgoing line tells paintEvent that nothing is being replaced, so the current line
    // is drawn at rest and fully opaque.
    if (progress >= 1)
        outgoing_ = Line();
    update();
}

QueryEditorPill::Line QueryEditorPill::currentLine() const
{
    const bool processing = bar_->processingStage() != ProcessingStage::idle;
    return {statusText(), processing, showsGlow()};
}

void QueryEditorPill::drawLine(QPainter &painter, const Line &line, const QRectF &area, double offset, double opacity, bool dark) const
{
    if (line.text.isEmpty() || opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
    painter.translate(0, offset);
    const QColor secondary = Palette::color(NamedColor::secondaryLabel, dark);
    // The plain label has no symbol and starts at the left edge. Lines with the glow make room for
    // the symbol: 10 for its width and 4 for the gap.
    if (!line.glow) {
        painter.setFont(TextStyles::systemFont(11));
        painter.setPen(secondary);
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, line.text);
        painter.restore();
        return;
    }
    Symbol("sparkles").draw(painter, QRectF(area.left(), area.center().y() - 5, 10, 10), Palette::color(NamedColor::systemOrange, dark));
    const QRectF rest = area.adjusted(14, 0, 0, 0);
    if (line.processing) {
        painter.setFont(TextStyles::systemFont(11));
        painter.setPen(secondary);
    } else {
        painter.setFont(TextStyles::monospacedFont(11));
        painter.setPen(Palette::withOpacity(Palette::color(NamedColor::label, dark), 0.75));
    }
    // A filter may span several lines; simplified() folds its whitespace so it fits on one. The
    // metrics come from the painter, so the font has to be set before the text is cut.
    painter.drawText(rest, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(line.text.simplified(), Qt::ElideRight, int(rest.width())));
    painter.restore();
}

void QueryEditorPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const QRectF body = shapeRect();
    // Moving the centre to the origin, scaling and moving back makes the pill grow evenly to all
    // sides. All painting below happens in this scaled space.
    painter.translate(body.center());
    painter.scale(hoverScale_, hoverScale_);
    painter.translate(-body.center());
    const QRectF shape = body.adjusted(0.5, 0.5, -0.5, 0);
    GlassBackgroundStyleRoundedTop{}.paint(painter, shape, dark);
    if (showsGlow()) {
        // The glow is centred on the leading edge and has run out after 50, so filling the whole
        // shape tints only its start.
        QRadialGradient glow(QPointF(shape.left(), shape.center().y()), 50);
        const QColor orange = Palette::color(NamedColor::systemOrange, dark);
        glow.setColorAt(0, Palette::withOpacity(orange, 0.3));
        glow.setColorAt(0.8, Palette::withOpacity(orange, 0.09));
        glow.setColorAt(1, Qt::transparent);
        painter.fillRect(shape, glow);
    }
    // Runs from the bottom left over the top to the bottom right and is left open below, where the
    // pill meets the row.
    QPainterPath outline;
    outline.moveTo(shape.bottomLeft());
    outline.lineTo(shape.left(), shape.top() + 10);
    outline.quadTo(shape.topLeft(), QPointF(shape.left() + 10, shape.top()));
    outline.lineTo(shape.right() - 10, shape.top());
    outline.quadTo(shape.topRight(), QPointF(shape.right(), shape.top() + 10));
    outline.lineTo(shape.bottomRight());
    painter.setPen(QPen(Palette::color(NamedColor::separator, dark), dark ? 1.0 : 0.5));
    painter.drawPath(outline);
    // A body 480 wide leaves 460 for the text, or 414 with a visible Clear button 40 wide and its
    // gap of 6.
    const QRectF text(body.left() + 10, 6, body.width() - 20 - (clear_->isVisible() ? clear_->width() + 6 : 0), 16);
    // Lines that push travel the status area's height and are cut off at the pill's edges.
    painter.setClipRect(QRectF(body.left(), 0, body.width(), height()));
    const double p = stageTransition_;
    const double travel = text.height();
    const Line line = currentLine();
    // With a travel of 16 and progress 0.25, an outgoing stage line is 4 up at opacity 0.75, while
    // the incoming one is 12 below its place at 0.25. A line that is not a stage keeps an offset
    // of 0 and only fades.
    drawLine(painter, outgoing_, text, outgoing_.processing ? -travel * p : 0, 1 - p, dark);
    drawLine(painter, line, text, line.processing && !outgoing_.text.isEmpty() ? travel * (1 - p) : 0, outgoing_.text.isEmpty() ? 1 : p, dark);
}

// Hovering enlarges the pill about its centre with a quick critically damped spring.
void QueryEditorPill::enterEvent(QEnterEvent *)
{
    hovering_ = true;
    Motion::animate(this, "hoverScale", hoveredScale, springDuration(0.15, 1), springCurve(1));
}

void QueryEditorPill::leaveEvent(QEvent *)
{
    hovering_ = false;
    Motion::animate(this, "hoverScale", 1.0, springDuration(0.15, 1), springCurve(1));
}

void QueryEditorPill::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from passing on to the parent and makes the release arrive
    // here.
    event->accept();
}

void QueryEditorPill::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release and only inside the pill, so dragging off it before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        bar_->openQueryEditor();
}

} // namespace vorn

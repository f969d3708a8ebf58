/*
 * Builds and rearranges the widgets of one table tab and passes changes between them and the tab's
 * data controller. Changes in the controller, tab and connection instance arrive through the loops
 * of startObservationLoops and the observers of observeNotifications, and the controller's current
 * state is then copied into whatever view is mounted. User actions go the other way: callbacks
 * given to the grid and the filter bar write the new sort or filter to the controller first and
 * then schedule a load. hasAppeared_ gates loading and alerts, and filterLayoutGeneration_ drops
 * outdated layout passes. A mode change replaces the content view, while the filter bar and the
 * floating bar stay.
 */
#include "Core/ViewControllers/TableContentViewController.h"

#include "Core/KeyDownMonitor.h"
#include "Core/ViewControllers/FloatingBarContainer.h"
#include "Shared/Alert.h"
#include "Shared/Keymap.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/RoundedCorners.h"
#include "Shared/WindowEnvironment.h"
#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderWidget.h"
#include "Views/Documents/TabContent/SchemaMode/DefinitionModeView.h"
#include "Views/Documents/TabContent/SchemaMode/SchemaModeView.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Services/TabManager.h"
#include "Services/TableDataController.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vorn {

namespace {

// Shared by the mask and the painted background, which must follow the same outline.
constexpr double cornerRadius = 10;
// Wait before the last layout pass that scheduleFilterBarLayout makes when asked to follow an
// animation.
constexpr int filterLayoutSettleMs = 250;

// A condition counts once it has a field and a value that is more than whitespace: field "age"
// with value "  " does not count, with "3" it does. An empty list gives false.
bool hasActiveCondition(const QList<FilterCondition> &conditions)
{
    return std::any_of(conditions.begin(), conditions.end(), [](const FilterCondition &condition) {
        return !condition.field.isEmpty() && !condition.value.trimmed().isEmpty();
    });
}

// The first call gives the area its layout and later calls find and reuse it. Views would stack in
// that layout, so callers take the previous one out first with removeCurrentContentView. Adding
// the view also makes it a child of the area, which then owns it.
void pinToEdges(QWidget *area, QWidget *view)
{
    auto *layout = qobject_cast<QVBoxLayout *>(area->layout());
    if (!layout) {
        layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(view);
    view->show();
}

} // namespace

// Tab and instance must not be null, as both are used at once. The body reads the members because
// the shared_ptr parameters have been moved from, and the data controller has to be set before
// loadView, whose steps all build on it.
TableContentViewController::TableContentViewController(std::shared_ptr<DatabaseTab> tab, std::shared_ptr<ConnectionInstance> instance,
                                                       AppViewModel *appViewModel, SidebarViewModel *sidebarViewModel,
                                                       std::shared_ptr<TabManager> tabManager, ModelContainer *modelContainer,
                                                       QWidget *parent)
    : QWidget(parent), tab_(std::move(tab)), instance_(std::move(instance)), appViewModel_(appViewModel),
      sidebarViewModel_(sidebarViewModel), tabManager_(std::move(tabManager)), modelContainer_(modelContainer)
{
    // The instance owns the tab's data controller; a host only borrows it.
    dataController_ = instance_->tableDataController(tab_);
    setObjectName(QStringLiteral("tableContent:") + tab_->id().toString(QUuid::WithoutBraces));
    loadView();
}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares them forward.
TableContentViewController::~TableContentViewController()
{
    dataController_->cancel();
    ++filterLayoutGeneration_;
    NotificationCenter &center = NotificationCenter::shared();
    for (const NotificationCenter::Token &token :
         {markRowObserver_, pasteObserver_, filterToggleObserver_, appearanceObserver_, connectedDatabaseObserver_})
        center.remove(token);
    removeViewModeShortcutMonitor();
    // The grid's model goes before its view, which the content area still owns.
    coordinator_.reset();
}

// Reading a QPointer casts to the widget's type, which must be complete for that. The header only
// forward-declares it, so this getter and the next are not inline there.
FilterBuilderWidget *TableContentViewController::filterBarView() const
{
    return filterBarView_;
}

FloatingBarContainer *TableContentViewController::floatingBarHostingView() const
{
    return floatingBarHostingView_;
}

// ---- Building and layout ----

void TableContentViewController::loadView()
{
    // The host fills its own rounded background in paintEvent.
    setAttribute(Qt::WA_StyledBackground, false);
    // Must exist before showContentMode, which pins the grid into it.
    contentArea_ = new QWidget(this);
    contentArea_->setObjectName(QStringLiteral("contentArea"));
    // Content mode whatever the tab's mode: the others come only with a later change of it.
    showContentMode();
    layoutContentViews();
    observeNotifications();
    startObservationLoops();
    applyBackgroundColor();
    // These two calls bring the views to the state the controller already holds, for instance when
    // it kept conditions or rows from before this host was made.
    updateFilterBarFromData();
    updateTableFromData();
}

// Can be called at any time, since each piece is placed only if it exists. With a 600 pixel high
// host and a bar height of 41.2, the bar gets 42 pixels and the content starts at y 42 with 558
// left. A host lower than its bar gives the content height 0, not a negative one.
void TableContentViewController::layoutContentViews()
{
    const int width = this->width();
    const int height = this->height();
    int barHeight = 0;
    if (filterBarView_) {
        // The new width is applied before the height is asked for, so a height that depends on the
        // width fits the current one.
        filterBarView_->resize(width, filterBarView_->height());
        // The height the bar reported wins over the one it resolves itself. value_or evaluates its
        // argument either way, so resolvedHeight is called even when a measured height is set.
        barHeight = int(std::ceil(measuredFilterBarHeight_.value_or(filterBarView_->resolvedHeight())));
        filterBarView_->setGeometry(0, 0, width, barHeight);
        filterBarView_->setVisible(barHeight > 0);
    }
    const QRect content(0, barHeight, width, std::max(height - barHeight, 0));
    if (contentArea_)
        contentArea_->setGeometry(content);
    if (floatingBarHostingView_) {
        floatingBarHostingView_->setGeometry(content);
        floatingBarHostingView_->raise();
    }
}

void TableContentViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rounded corners clip everything the tab shows.
    const QPainterPath outline = RoundedCorners{cornerRadius, cornerRadius, cornerRadius, cornerRadius}.path(QRectF(rect()));
    // A widget's mask also clips its children, so the grid and the bars need no rounding of their
    // own. It is built from whole-pixel points and has to be made again for each size.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    layoutContentViews();
}

// A repaint is enough, because paintEvent reads the palette each time and no colour is stored.
void TableContentViewController::applyBackgroundColor()
{
    update();
}

void TableContentViewController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The dark fill is black at a quarter opacity: 255 * 0.25 is 63.75, rounded to an alpha of 64.
    const QColor fill = Palette::shared().isDarkMode() ? QColor(0, 0, 0, qRound(255 * 0.25)) : QColor(Qt::white);
    painter.fillPath(RoundedCorners{cornerRadius, cornerRadius, cornerRadius, cornerRadius}.path(QRectF(rect())), fill);
}

// Gives a view the instance's environment completed with this host's models. They are passed as
// raw pointers, so the view borrows them; the tab manager is kept alive by the host's own
// shared_ptr.
void TableContentViewController::injectEnvironments(QWidget *view) const
{
    WindowEnvironment environment = WindowEnvironment::forInstance(instance_);
    environment.appViewModel = appViewModel_;
    environment.sidebarViewModel = sidebarViewModel_;
    environment.tabManager = tabManager_.get();
    environment.modelContainer = modelContainer_;
    WindowEnvironment::set(view, std::move(environment));
}

// ---- Lifecycle ----

void TableContentViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from the dock is no new appearance of the tab.
    if (!event->spontaneous() && !hasAppeared_)
        viewDidAppear();
}

void TableContentViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimising the window sends a spontaneous hide, which neither cancels a running load nor
    // removes the shortcut.
    if (!event->spontaneous() && hasAppeared_)
        viewWillDisappear();
}

void TableContentViewController::viewDidAppear()
{
    // Set before the calls below, since scheduleLoadWhenConnectionIsReady returns at once while it
    // is false.
    hasAppeared_ = true;
    scheduleFilterBarLayout(true);
    scheduleLoadWhenConnectionIsReady(true);
    installViewModeShortcutMonitor();
    // Put off to the next turn of the event loop, as is the alert check after it. With the host as
    // context, neither timer fires once the host is destroyed.
    QTimer::singleShot(0, this, [this] { mountFloatingBarIfNeeded(); });
    // Alerts raised while the tab was away are shown now rather than lost.
    QTimer::singleShot(0, this, [this] { handleErrorFlags(); });
}

// Undoes what viewDidAppear started. With the flag down, a later readiness change loads nothing,
// and raising the generation turns the layout passes still waiting into no-ops. The floating bar
// stays mounted for the next appearance.
void TableContentViewController::viewWillDisappear()
{
    hasAppeared_ = false;
    ++filterLayoutGeneration_;
    dataController_->cancel();
    removeViewModeShortcutMonitor();
}

void TableContentViewController::scheduleLoadWhenConnectionIsReady(bool appearing)
{
    // On a lost connection only an appearance asks, and only a tab that is not showing a failure
    // already (its refresh asks again): the load reconnects first, and the readiness changes of
    // that reconnect must not ask again.
    const bool asksLostConnection = appearing && instance_->isConnectionLost()
                                    && dataController_->viewState().kind() != TableListViewState::Kind::error;
    // Shown and ready always passes. Shown on a lost connection passes once, for the appearance
    // itself; the status changes that follow come with `appearing` false and are turned away until
    // the instance is ready.
    if (!hasAppeared_ || !(instance_->isReady() || asksLostConnection))
        return;
    // The conditions are refreshed first so that the bar, updated next, is given the current ones.
    dataController_->updateFilterConditions();
    updateFilterBarFromData();
    dataController_->scheduleLoadDocumentsIfNeeded();
}

// ---- Observation ----

void TableContentViewController::startObservationLoops()
{
    // Raw pointers are enough for tracking, as the host holds a shared_ptr to each of the three
    // for its whole life.
    TableDataController *data = dataController_.get();
    DatabaseTab *tab = tab_.get();
    ConnectionInstance *instance = instance_.get();

    (new ObservationLoop(this, [this] { scheduleLoadWhenConnectionIsReady(); }))
        ->track(instance, &ConnectionInstance::connectionStatusChanged)
        .track(instance, &ConnectionInstance::connectionGenerationChanged)
        .track(instance, &ConnectionInstance::databaseServiceChanged)
        .track(tab, &DatabaseTab::nameChanged)
        .track(tab, &DatabaseTab::databaseSchemaChanged);
    // Readiness also follows the connected database, which the instance announces by notification.
    connectedDatabaseObserver_ = NotificationCenter::shared().addObserver(
        NotificationNames::connectedDatabaseChanged, instance, this, [guard = QPointer(this)](const NotificationCenter::Notification &) {
            // Runs after the sender of the notification has finished its own work. The guard is
            // tested again because the host may be gone by then.
            QTimer::singleShot(0, guard, [guard] {
                if (guard)
                    guard->scheduleLoadWhenConnectionIsReady();
            });
        });

    (new ObservationLoop(this, [this] { updateTableFromData(); }))
        ->track(data, &TableDataController::viewStateChanged)
        .track(data, &TableDataController::cachedDocumentsChanged)
        .track(data, &TableDataController::cachedSchemaChanged)
        .track(data, &TableDataController::needsToSelectLastRowChanged);

    (new ObservationLoop(this, [this] { switchToViewMode(tab_->viewMode()); }))->track(tab, &DatabaseTab::viewModeChanged);

    // Schema mode is made with what is cached when it opens; the indexes it asks for, and the
    // description read again after a saved structure change, come later.
    (new ObservationLoop(this, [this] {
        // The cast gives null for the grid and the definition view, so this loop only touches
        // schema mode. The grid gets its schema through updateTableFromData.
        if (auto *schemaView = qobject_cast<SchemaModeView *>(currentContentView_.data()))
            schemaView->setSchema(dataController_->cachedSchema(), dataController_->cachedIndexes());
    }))
        ->track(data, &TableDataController::cachedSchemaChanged)
        .track(data, &TableDataController::cachedIndexesChanged);

    // The header shows the sort the controller loads with, also when something else changed it.
    (new ObservationLoop(this, [this] {
        // There is no coordinator outside content mode. A change made meanwhile is not lost,
        // because showContentMode passes the current sort to each grid it builds.
        if (coordinator_)
            coordinator_->showSort(dataController_->sortColumn(), dataController_->sortAscending());
    }))
        ->track(data, &TableDataController::sortColumnChanged)
        .track(data, &TableDataController::sortAscendingChanged);

    (new ObservationLoop(this, [this] {
        // The same holds for highlights, which a new grid receives in its options.
        if (coordinator_)
            coordinator_->updateHighlighting(dataController_->updatedFields(), dataController_->updatedRows());
    }))
        ->track(data, &TableDataController::updatedFieldsChanged)
        .track(data, &TableDataController::updatedRowsChanged);

    (new ObservationLoop(this, [this] { updateFilterBarFromData(); }))
        ->track(data, &TableDataController::filterConditionsChanged)
        .track(data, &TableDataController::cachedSchemaChanged)
        .track(data, &TableDataController::viewStateChanged)
        .track(data, &TableDataController::cachedDocumentsChanged)
        .track(tab, &DatabaseTab::nameChanged)
        .track(tab, &DatabaseTab::databaseSchemaChanged);

    (new ObservationLoop(this, [this] { handleErrorFlags(); }))
        ->track(data, &TableDataController::showingErrorAlertChanged)
        .track(data, &TableDataController::showingViewStateErrorChanged);
}

void TableContentViewController::observeNotifications()
{
    NotificationCenter &center = NotificationCenter::shared();
    pasteObserver_ = center.addObserver(NotificationNames::didRequestPaste, nullptr, this, [this](const NotificationCenter::Notification &n) {
        // Only a paste from this tab's own grid adds rows here.
        const auto *sender = n.userInfo.value(QStringLiteral("tableView")).value<QObject *>();
        // Each open table tab has a host listening for this notification, so the grid that sent it
        // is compared with this host's own. In schema and definition mode there is no coordinator
        // and the paste is ignored.
        if (!coordinator_ || !sender || sender != coordinator_->tableView())
            return;
        QTimer::singleShot(0, this, [this] {
            // The clipboard is read when the timer fires, not when the notification is sent.
            // Without text in it nothing is added.
            const QString text = QGuiApplication::clipboard()->text();
            if (!text.isEmpty())
                dataController_->handlePasteRows(text);
        });
    });
    markRowObserver_ = center.addObserver(NotificationNames::markRowAsDeleted, nullptr, this, [this](const NotificationCenter::Notification &n) {
        const QVariant row = n.userInfo.value(QStringLiteral("rowIndex"));
        const QVariant table = n.userInfo.value(QStringLiteral("tableName"));
        // A QVariant holding a string also claims to convert to a number, so strings are ruled out
        // by type: row 12 passes, row "12" does not. A missing key yields an invalid variant and
        // fails here too.
        if (!row.canConvert<qint64>() || row.typeId() == QMetaType::QString || table.typeId() != QMetaType::QString)
            return;
        // Both values are copied into the timer's closure, as the notification does not outlive
        // this handler. The table name goes along for the controller, since no comparison with
        // this tab is made here.
        QTimer::singleShot(0, this, [this, index = row.toLongLong(), name = table.toString()] {
            dataController_->handleMarkRowAsDeleted(index, name);
        });
    });
    filterToggleObserver_ =
        center.addObserver(NotificationNames::toggleFilterBuilder, nullptr, this, [this](const NotificationCenter::Notification &n) {
            // Once the bar exists it answers the toggle itself.
            if (filterBarView_)
                return;
            const QVariant tabID = n.userInfo.value(QStringLiteral("tabID"));
            // The id must be a real QUuid; its text form is refused. Toggles meant for other tabs
            // end here as well.
            if (tabID.typeId() != QMetaType::QUuid || tabID.toUuid() != tab_->id())
                return;
            // Leaves filterBarView_ set, which the next line relies on.
            ensureFilterBarMounted();
            filterBarView_->showBuilder();
        });
    // After a saved structure change the schema mode reads the table's indexes again; its
    // columns come with the tab's reload.
    schemaRefreshObserver_ = dataController_->notificationCenter().addObserver(NotificationNames::schemaTableRefresh, nullptr, this,
        [this](const NotificationCenter::Notification &) {
            if (tab_->viewMode() == DatabaseTab::ViewMode::schema)
                dataController_->loadIndexesIfNeeded(true);
        });
    appearanceObserver_ = center.addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { applyBackgroundColor(); });
}

// ---- Errors ----

void TableContentViewController::handleErrorFlags()
{
    // A host that is not on screen keeps the flags raised and shows them on its next appearance,
    // so a commit failing after the user switched tabs is still reported.
    if (!hasAppeared_ || !isVisible())
        return;
    if (dataController_->showingErrorAlert() && dataController_->currentError()) {
        // Each flag is lowered only after its alert was put up, so a failure is reported once.
        // Both alerts can appear in the same call, the failed operation first.
        showAlert(QStringLiteral("Operation Failed"), localizedDescription(dataController_->currentError()));
        dataController_->setShowingErrorAlert(false);
    }
    if (dataController_->showingViewStateError()) {
        showAlert(QStringLiteral("Error"), dataController_->viewStateErrorMessage());
        dataController_->setShowingViewStateError(false);
    }
}

void TableContentViewController::showAlert(const QString &title, const QString &message)
{
    if (!window() || !isVisible())
        return;
    // The title leads the alert and the reason follows it, as the platform's warnings read.
    QMessageBox *alert = presentAlert(this, title, message, QMessageBox::Warning);
    alert->setText(title);
    alert->setInformativeText(message);
    Q_EMIT alertShown(title, message);
}

// ---- Command-E ----

void TableContentViewController::installViewModeShortcutMonitor()
{
    // Keeps a single monitor per host, even if the host appears again without the old one having
    // been removed.
    if (viewModeShortcutMonitor_)
        return;
    viewModeShortcutMonitor_ = std::make_unique<KeyDownMonitor>([guard = QPointer(this)](const QKeyEvent &event, QObject *) {
        // The monitor can see keys meant for other widgets, so only a visible host in the active
        // window reacts. That leaves hidden tabs and other windows unchanged by the same key
        // press.
        if (!guard || !guard->window() || !guard->isActiveWindow() || !guard->isVisible())
            return false;
        if (!Keymap::matches(&event, KeyCommand::switchViewMode))
            return false;
        // Definition mode is left with the shortcut but never entered by it.
        const auto mode = guard->tab_->viewMode() == DatabaseTab::ViewMode::schema ? DatabaseTab::ViewMode::content
                                                                                    : DatabaseTab::ViewMode::schema;
        // Only the tab's mode is set here. Its viewModeChanged signal then reaches
        // switchToViewMode through the observation loop, the same path as any other change of
        // mode. From content the shortcut leads to schema, from schema to content, and from
        // definition to schema.
        guard->tab_->setViewMode(mode);
        return true;
    });
}

void TableContentViewController::removeViewModeShortcutMonitor()
{
    viewModeShortcutMonitor_.reset();
}

// ---- View modes ----

void TableContentViewController::switchToViewMode(DatabaseTab::ViewMode mode)
{
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a mode is added.
    switch (mode) {
    case DatabaseTab::ViewMode::content: showContentMode(); return;
    case DatabaseTab::ViewMode::schema: showSchemaMode(); return;
    case DatabaseTab::ViewMode::definition: showDefinitionMode(); return;
    }
}

void TableContentViewController::removeCurrentContentView()
{
    if (!currentContentView_)
        return;
    QWidget *view = currentContentView_;
    // Cleared before the view is taken apart, so nothing reached from the calls below finds the
    // old view as the current one.
    currentContentView_ = nullptr;
    view->hide();
    // Losing its parent also takes the view out of the area's layout, so it shares no space with
    // its successor.
    view->setParent(nullptr);
    // Deferred because the change of mode may have been started from the view's own event
    // handling.
    view->deleteLater();
}

void TableContentViewController::focusContent()
{
    // The grid itself takes the focus rather than the widget that setupTableView returned for
    // mounting. With nothing mounted the call does nothing.
    QWidget *target = coordinator_ && coordinator_->tableView() ? coordinator_->tableView() : currentContentView_.data();
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Builds a new coordinator and grid on each call, filled from the controller's cache, so returning
// to content mode starts no load by itself. The callbacks hold a QPointer to the host instead of
// `this` and do nothing once it is gone.
void TableContentViewController::showContentMode()
{
    removeCurrentContentView();
    const QPointer guard(this);
    // Stays empty without a connection, in which case the grid gets an empty cacheNamespace.
    const std::optional<PersistentIdentifier> connectionID =
        instance_->connection() ? std::optional(instance_->connection()->id()) : std::nullopt;
    auto coordinator = std::make_unique<TableCoordinator>(TableCoordinator::Options{
        .schema = dataController_->cachedSchema(),
        .queryResult = dataController_->currentQueryResult(),
        .tableName = tab_->name(),
        .onSort =
            [guard](const QString &column, bool ascending) {
                if (!guard)
                    return;
                const auto &data = guard->dataController_;
                // The sort is stored before the load is scheduled because the request below
                // carries page, limit and filter but no sort. An empty column clears it: ("age",
                // false) sorts by age descending, while an empty name removes the sort column.
                data->setSortColumn(column.isEmpty() ? std::nullopt : std::optional(column));
                data->setSortAscending(ascending);
                QTimer::singleShot(0, guard, [guard] {
                    if (guard)
                        AnalyticsService::shared()->trackSortApplied(guard->instance_->databaseType());
                });
                // Sorting always returns to the first page.
                data->scheduleLoadOrSubscribe({.forceFetch = true, .fetchSchema = false, .page = 1,
                                               .limit = TableDataController::pageSize, .filter = data->currentActiveFilter()},
                                              true);
            },
        .modificationTracker = &dataController_->modificationTracker(),
        .onDeleteNewRow =
            [guard](qint64 index) {
                if (!guard)
                    return;
                guard->dataController_->deleteNewlyAddedRecord(index);
                // Lowered after the removal, so the next updateTableFromData does not ask the grid
                // to select its last row.
                guard->dataController_->setNeedsToSelectLastRow(false);
            },
        .onForeignKeyNavigation =
            [guard](const QString &table, const QString &column, const QString &value) {
                if (guard)
                    guard->instance_->createNewTab(table, column, value, guard->tab_->databaseSchema());
            },
        .highlightedFields = dataController_->updatedFields(),
        .highlightedRows = dataController_->updatedRows(),
        .cacheNamespace = connectionID && connectionID->isValid() ? QString::number(connectionID->storeIdentifier) : QString(),
        .onRowSelected =
            [guard](const QueryRow *row) {
                if (!guard)
                    return;
                // A null row means that nothing is selected any more, so the tab's copy is cleared
                // too.
                if (!row) {
                    guard->tab_->setSelectedRowData(std::nullopt);
                    return;
                }
                // The cells are copied out, so the tab keeps no pointer into the grid's rows.
                DatabaseTab::RowData cells;
                for (auto it = row->begin(); it != row->end(); ++it)
                    cells.insert(it.key(), it.value());
                guard->tab_->setSelectedRowData(std::move(cells));
            },
        .onUndoRowInsert =
            [guard](qint64 index) {
                if (guard)
                    guard->dataController_->undoRowInsert(index);
            },
        .showPaddingRows = true,
        .isReadOnly = false,
        .databaseType = [type = instance_->databaseType()] { return std::optional(type); }});
    coordinator->currentTab = tab_.get();
    QWidget *grid = coordinator->setupTableView();
    coordinator->showSort(dataController_->sortColumn(), dataController_->sortAscending());
    // Stored only when fully set up. If an older coordinator is still held it is destroyed here,
    // ahead of its grid, whose deletion waits for the event loop.
    coordinator_ = std::move(coordinator);
    pinToEdges(contentArea_, grid);
    currentContentView_ = grid;
}

void TableContentViewController::showSchemaMode()
{
    // Asked for before the view is built. Indexes that arrive later reach the view through the
    // loop on cachedIndexesChanged.
    dataController_->loadIndexesIfNeeded(false);
    // Built with the values of now; the schema view refreshes its own data afterwards.
    auto *view = new SchemaModeView(dataController_->cachedSchema(), dataController_->cachedIndexes(), tab_->name(),
                                    tab_->databaseSchema(), &dataController_->schemaModificationTracker(), instance_->databaseType());
    // A committed rename renames the tab: the header and later renames start from the new name.
    connect(tab_.get(), &DatabaseTab::nameChanged, view, [view, tab = tab_.get()] { view->setTableName(tab->name()); });
    showHostedContent(view);
}

void TableContentViewController::showDefinitionMode()
{
    showHostedContent(new DefinitionModeView(dataController_->cachedSchema(), tab_->name(), instance_->databaseType()));
}

// Common end of schema and definition mode. The environment is set before the view is pinned and
// shown, so it is in place by the time the view first appears. Dropping the coordinator here also
// turns updateTableFromData and the grid's loops into no-ops.
void TableContentViewController::showHostedContent(QWidget *view)
{
    removeCurrentContentView();
    // Pending edits live in the controller's trackers, so dropping the grid loses none.
    coordinator_.reset();
    injectEnvironments(view);
    pinToEdges(contentArea_, view);
    currentContentView_ = view;
}

void TableContentViewController::updateTableFromData()
{
    if (!coordinator_)
        return;
    // Only ever raised here, never lowered: a false on the controller does not take back a request
    // the grid already has.
    if (dataController_->needsToSelectLastRow())
        coordinator_->needsToSelectLastRow = true;
    coordinator_->currentTab = tab_.get();
    coordinator_->updateRows(dataController_->currentQueryResult(), dataController_->cachedSchema());
    coordinator_->updateHighlighting(dataController_->updatedFields(), dataController_->updatedRows());
    // While a load is running or has failed, the rows on screen are still the previous ones, so
    // the remembered page is left alone until the new rows are in.
    if (dataController_->viewState().kind() == TableListViewState::Kind::loaded) {
        auto shown = std::make_tuple(dataController_->loadedPage(), dataController_->sortColumn(),
                                     dataController_->sortAscending(), dataController_->currentActiveFilter());
        // Going from page 1 to page 2, or changing the sort or filter, gives a different tuple and
        // scrolls to the top. Reloading the same page gives an equal one and keeps the scroll
        // position. The first load has nothing to compare with, and a pending selection of the
        // last row must not be scrolled away from.
        if (shownPage_ && *shownPage_ != shown && !coordinator_->needsToSelectLastRow)
            coordinator_->tableView()->scrollToTop();
        shownPage_ = std::move(shown);
    }
    // Comes last, when the grid already shows the rows that belong to this state.
    dataController_->handleViewStateChange();
}

// ---- Filter bar ----

void TableContentViewController::setupFilterBar()
{
    filterBarView_ = new FilterBuilderWidget(this);
    giveFilterBarData();
}

// Creates the bar on first need. After it returns filterBarView_ is set, whether or not it was
// before.
void TableContentViewController::ensureFilterBarMounted()
{
    if (filterBarView_)
        return;
    setupFilterBar();
    // A child added to a parent that is already visible stays hidden until shown. The layout that
    // follows hides it again if its height comes out as 0.
    filterBarView_->show();
    layoutContentViews();
}

// Blank conditions only keep the bar from being created. Once mounted it stays, and it is still
// updated when its conditions are emptied.
void TableContentViewController::updateFilterBarFromData()
{
    if (!filterBarView_) {
        // No bar, and no empty strip, for blank conditions.
        if (!hasActiveCondition(dataController_->filterConditions()))
            return;
        ensureFilterBarMounted();
    }
    giveFilterBarData();
}

// Hands the bar its columns, conditions and callbacks in one update, so it can be called again
// after any change of the data.
void TableContentViewController::giveFilterBarData()
{
    // A Convex table without validators declares only the fields it makes itself: the filter
    // offers the fields its documents hold, as the grid shows them.
    const auto schema = instance_->databaseType() == DatabaseType::convex ? dataController_->fieldSchema()
                                                                            : dataController_->cachedSchema();
    // Without a schema the list is empty. For Convex the columns of the loaded page then go in as
    // the fallback; for other databases both lists stay empty.
    QList<DatabaseSchemaInfo> columns = schema ? schema->columns : QList<DatabaseSchemaInfo>();
    // Convex tables declare no schema: their fields come from the loaded page.
    QList<QueryColumnInfo> fallback;
    if (!schema && instance_->databaseType() == DatabaseType::convex)
        if (const auto page = dataController_->currentQueryResult())
            fallback = page->columns;
    const QPointer guard(this);
    FilterBuilderWidget::Callbacks callbacks{
        .onConditionsChange =
            [guard](QList<FilterCondition> conditions) {
                if (guard)
                    guard->dataController_->setFilterConditions(std::move(conditions));
            },
        .generateFilterQuery = [guard](QList<FilterCondition> conditions) -> QString {
            // Without a database service no query can be generated, and the bar receives an empty
            // string.
            if (!guard || !guard->instance_->databaseService())
                return {};
            return guard->instance_->databaseService()->generateFilterQuery(conditions, guard->tab_->name(), guard->tab_->databaseSchema());
        },
        .onApplyFilter =
            [guard](const QString &text) {
                if (!guard)
                    return;
                const auto &data = guard->dataController_;
                const std::optional<QString> filter = text.isEmpty() ? std::nullopt : std::optional(text);
                // Stored before the load is scheduled, because a later sort takes its filter from
                // here and updateTableFromData compares it to decide whether to scroll up.
                data->setCurrentActiveFilter(filter);
                if (filter)
                    QTimer::singleShot(0, guard, [guard] {
                        if (guard)
                            AnalyticsService::shared()->trackFilterApplied(guard->instance_->databaseType());
                    });
                // Applying, also an empty filter to clear it, returns to the first page.
                data->scheduleLoadOrSubscribe(
                    {.forceFetch = true, .fetchSchema = false, .page = 1, .limit = TableDataController::pageSize, .filter = filter},
                    true);
            },
        .onLayoutInvalidated =
            [guard] {
                if (guard)
                    guard->scheduleFilterBarLayout(false);
            },
        .onHeightChanged =
            [guard](double height) {
                if (guard)
                    guard->updateMeasuredFilterBarHeight(height);
            },
    };
    filterBarView_->update(std::move(columns), std::move(fallback), dataController_->tab()->id(), dataController_->filterConditions(),
                           std::move(callbacks));
}

// Heights are rounded up before they are compared, so 41.2 and then 41.9 both give 42 and the
// second causes no layout. A height of 0 or less forgets the measurement, and layoutContentViews
// falls back to the bar's resolvedHeight.
void TableContentViewController::updateMeasuredFilterBarHeight(double height)
{
    const double x = std::max(std::ceil(height), 0.0);
    if (x == 0) {
        if (!measuredFilterBarHeight_)
            return;
        measuredFilterBarHeight_.reset();
    } else {
        // Stored heights are whole numbers, so this is an equality test that tolerates floating
        // point. It also stops a layout that makes the bar report the same height from starting
        // another one.
        if (measuredFilterBarHeight_ && std::abs(*measuredFilterBarHeight_ - x) < 0.5)
            return;
        measuredFilterBarHeight_ = x;
    }
    layoutContentViews();
}

// Lays the bar out on the next turn of the event loop, again one turn later, and with
// `afterAnimation` once more after filterLayoutSettleMs. Each step first checks that its pass is
// still the current one.
void TableContentViewController::scheduleFilterBarLayout(bool afterAnimation)
{
    // A new pass replaces the pending one.
    const quint64 generation = ++filterLayoutGeneration_;
    const QPointer guard(this);
    // Returns whether the pass was still valid, which decides if the chain goes on.
    const auto pass = [guard, generation] {
        if (!guard || guard->filterLayoutGeneration_ != generation)
            return false;
        if (guard->filterBarView_)
            guard->filterBarView_->updateGeometry();
        guard->layoutContentViews();
        return true;
    };
    QTimer::singleShot(0, this, [this, pass, afterAnimation] {
        if (!pass())
            return;
        // Once more after the current work of this turn, and after the bar's animation.
        QTimer::singleShot(0, this, [this, pass, afterAnimation] {
            if (pass() && afterAnimation)
                QTimer::singleShot(filterLayoutSettleMs, this, [pass] { pass(); });
        });
    });
}

// ---- Action bar ----

void TableContentViewController::mountFloatingBarIfNeeded()
{
    if (floatingBarHostingView_)
        return;
    // A child of the host rather than of the content area, so it survives changes of mode. It is
    // created once, after the first appearance.
    auto *container = new FloatingBarContainer(dataController_, tab_, this);
    injectEnvironments(container);
    floatingBarHostingView_ = container;
    container->show();
    // Gives the bar its place and raises it above the content before the entrance animation
    // starts.
    layoutContentViews();
    // The desktop's animation switch stands for the reduce-motion setting.
    container->playEntranceAnimation(!QApplication::isEffectEnabled(Qt::UI_General));
}

} // namespace vorn

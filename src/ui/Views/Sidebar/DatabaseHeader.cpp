/*
 * Runs the database and schema pickers at the head of a sidebar, with the refresh and visualizer
 * buttons beside them. Signals from the connection instance and its current service lead to three
 * reactions: render() rebuilds the pickers, updateButtons() restyles refresh, and
 * loadAvailableSchemas() fetches the schema list. A schema pick is only written to the service;
 * the service's change signal then starts the table load through the shared collection loader,
 * which also runs manual refreshes. Asynchronous steps hold a weak pointer to the header and check
 * it after each wait, because the widget can be destroyed meanwhile.
 */
#include "Views/Sidebar/DatabaseHeader.h"

#include "Concurrency/TaskHandle.h"
#include "Core/Windows/WindowController.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/ConnectionService.h"
#include "Services/ErrorDescription.h"
#include "Shared/Alert.h"
#include "Shared/CustomTooltip.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/CreateDatabase/CreateDatabase.h"
#include "Views/Sidebar/ConvexHeaderView.h"
#include "Views/Sidebar/SidebarCollectionLoadCoordinator.h"
#include "Views/Sidebar/TraditionalDatabaseHeaderView.h"

#include <QAbstractButton>
#include <QCollator>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace vorn {

Q_LOGGING_CATEGORY(lcDatabaseHeader, "vorn.sidebar.header")

namespace {

// The refresh and visualizer buttons: a symbol over a soft tile while hovered or active.
class SidebarHeaderIconButton final : public QAbstractButton {
public:
    SidebarHeaderIconButton(Symbol symbol, QWidget *parent) : QAbstractButton(parent), symbol_(symbol)
    {
        setFixedSize(24, 20);
        setFocusPolicy(Qt::NoFocus);
        setMouseTracking(true);
        Palette::repaintOnAppearanceChange(this);
    }
    void setSymbol(Symbol symbol)
    {
        symbol_ = symbol;
        update();
    }
    Symbol symbol() const { return symbol_; }
    void setActive(bool active)
    {
        active_ = active;
        update();
    }
    // Painted here rather than through a graphics effect, which breaks painting when an
    // ancestor (the sidebar while it fades) has one too.
    double opacity() const { return opacity_; }
    void setOpacity(double opacity)
    {
        opacity_ = opacity;
        update();
    }

protected:
    // paintEvent() reads underMouse() to decide on the tile, so entering and leaving each need a
    // repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void paintEvent(QPaintEvent *) override
    {
        if (opacity_ <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity_);
        if ((underMouse() && isEnabled()) || active_) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 5, 5);
            painter.fillPath(shape, Palette::withOpacity(Palette::shared().color(NamedColor::separator), 0.5));
        }
        const QColor ink = Palette::shared().color(isEnabled() ? NamedColor::secondaryLabel : NamedColor::tertiaryLabel);
        // Centres an 11-point symbol: in the 24 by 20 button its corner lands at (6.5, 4.5).
        symbol_.draw(painter, QRectF((width() - 11) / 2.0, (height() - 11) / 2.0, 11, 11), ink);
    }

private:
    Symbol symbol_;
    bool active_ = false;
    double opacity_ = 1;
};

} // namespace

DatabaseHeader::DatabaseHeader(std::shared_ptr<ConnectionInstance> instance, SidebarViewModel *viewModel,
                               SidebarCollectionLoadCoordinator *collectionLoader, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), viewModel_(viewModel), collectionLoader_(collectionLoader)
{
    setObjectName(QStringLiteral("DatabaseHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    pickersHost_ = new QHBoxLayout;
    pickersHost_->setContentsMargins(0, 0, 0, 0);
    pickersHost_->setSpacing(0);
    row->addLayout(pickersHost_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    auto *refresh = new SidebarHeaderIconButton("arrow.clockwise", this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    // One button both starts and stops a reload. The loading state is read at click time, the same
    // state updateButtons() uses to choose the symbol and tooltip.
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        if (collectionLoader_ && collectionLoader_->isLoading())
            collectionLoader_->cancel();
        else
            refreshSidebarItems();
    });
    refreshButton_ = refresh;
    buttons->addWidget(refresh);
    auto *visualizer = new SidebarHeaderIconButton("rectangle.connected.to.line.below", this);
    visualizer->setObjectName(QStringLiteral("visualizerButton"));
    customHelp(visualizer, QStringLiteral("Schema Visualizer"));
    connect(visualizer, &QAbstractButton::clicked, this, [this] { instance_->createCanvasTab(); });
    visualizerButton_ = visualizer;
    buttons->addWidget(visualizer);
    row->addLayout(buttons);

    connect(collectionLoader_, &SidebarCollectionLoadCoordinator::isLoadingChanged, this, [this] { updateButtons(); });
    connect(instance_.get(), &ConnectionInstance::connectionStatusChanged, this, [this] {
        updateButtons();
        readinessMayHaveChanged();
    });
    connect(instance_.get(), &ConnectionInstance::databasesChanged, this, [this] { render(); });
    // The instance can swap its service object, so the signal connections have to be moved to the
    // new one before readiness is looked at again.
    connect(instance_.get(), &ConnectionInstance::databaseServiceChanged, this, [this] {
        observeService();
        readinessMayHaveChanged();
    });
    observeService();
    // Records the starting readiness as the baseline, so a later signal that leaves it unchanged
    // causes no reload. The first schema load comes from showEvent().
    lastReadiness_ = instance_->readiness();

    // Ctrl+K is posted with the window it was pressed in; only that window's header answers.
    QPointer<DatabaseHeader> weak(this);
    shortcutObserver_ = NotificationCenter::shared().addObserver(
        NotificationNames::switchDatabaseShortcut, nullptr, this, [weak](const NotificationCenter::Notification &notification) {
            if (!weak || !notification.object)
                return;
            QWidget *window = windowOf(weak);
            if (window && notification.object == static_cast<const void *>(window))
                weak->showShortcutDatabaseMenu(weak);
        });
    // The signals above report only later changes, so the initial pickers and button state are set
    // up by hand.
    render();
    updateButtons();
}

DatabaseHeader::~DatabaseHeader()
{
    NotificationCenter::shared().remove(shortcutObserver_);
}

// Drops the connections to the previous service before making new ones; otherwise an old service
// still alive could go on driving this header, and repeated calls would stack up handlers. With no
// service there is nothing to watch.
void DatabaseHeader::observeService()
{
    for (const auto &connection : serviceConnections_)
        disconnect(connection);
    serviceConnections_.clear();
    auto *service = instance_->databaseService().get();
    if (!service)
        return;
    lastCurrentSchema_ = service->currentSchema();
    // render() is called on its own as well, because readinessMayHaveChanged() returns early when
    // readiness compares equal, and the new database name would then not be shown.
    serviceConnections_ << connect(service, &DatabaseService::connectedDatabaseChanged, this, [this] {
        readinessMayHaveChanged();
        render();
    });
    serviceConnections_ << connect(service, &DatabaseService::currentSchemaChanged, this, [this] {
        // The previous value is taken before it is overwritten. Going from "public" to "sales"
        // starts a load; "sales" to "sales" does not, and neither does going from no schema to
        // "public", which only records the new value.
        const std::optional<QString> old = lastCurrentSchema_;
        const std::optional<QString> now = instance_->databaseService()->currentSchema();
        lastCurrentSchema_ = now;
        if (old == now || !old || !collectionLoader_)
            return;
        QPointer<DatabaseHeader> weak(this);
        collectionLoader_->start([weak, now](CancellationToken token) -> QCoro::Task<> {
            if (weak)
                co_await weak->loadCollectionsForSchemaChange(now, token);
        });
    });
}

// Loads schemas on the first show only. Hiding and showing the sidebar again does not query the
// server; later loads come from readiness changes, refreshes and schema creation.
void DatabaseHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (hasAppeared_)
        return;
    hasAppeared_ = true;
    loadAvailableSchemas();
}

// The new readiness is stored before anything reacts to it, so a nested call with the same value
// stops at the check. When the connection is ready the load finishes later, and render() shows the
// present list until then.
void DatabaseHeader::readinessMayHaveChanged()
{
    const ConnectionReadiness readiness = instance_->readiness();
    if (lastReadiness_ && *lastReadiness_ == readiness)
        return;
    lastReadiness_ = readiness;
    loadAvailableSchemas();
    render();
}

bool DatabaseHeader::supportsCreateDatabase() const
{
    return TraditionalDatabaseHeaderView::supportsCreateDatabase(*instance_);
}

// Keeps the current schema if it still exists, then tries the usual default, then the first in the
// list. With "audit" and "public" available and "sales" current, a non-Convex connection gets
// "public"; with only "audit" and "billing" it gets "audit". An empty list gives an empty string,
// which callers treat as no schema.
QString DatabaseHeader::defaultSchema(const QStringList &schemas, const QString &current, bool convex)
{
    if (!current.isEmpty() && schemas.contains(current))
        return current;
    const QString preferred = convex ? QStringLiteral("app") : QStringLiteral("public");
    if (schemas.contains(preferred))
        return preferred;
    return schemas.isEmpty() ? QString() : schemas.front();
}

void DatabaseHeader::setSidebarHovered(bool hovered)
{
    if (isSidebarHovered_ == hovered)
        return;
    isSidebarHovered_ = hovered;
    updateButtons();
}

void DatabaseHeader::updateButtons()
{
    // The cast relies on the constructor, which stores a SidebarHeaderIconButton in
    // refreshButton_. Another widget type there would make this undefined behaviour.
    auto *refresh = static_cast<SidebarHeaderIconButton *>(refreshButton_);
    const bool loading = collectionLoader_ && collectionLoader_->isLoading();
    refresh->setSymbol(loading ? Symbol("xmark") : Symbol("arrow.clockwise"));
    refresh->setActive(loading);
    customHelp(refresh, loading ? QStringLiteral("Stop Refresh") : QStringLiteral("Refresh Tables"));
    // A lost connection's refresh is its way back: it reconnects first.
    refresh->setEnabled(loading || instance_->connectionStatus() == ConnectionStatus::connected || instance_->isConnectionLost());
    // Shown while the sidebar is hovered or a reload runs; otherwise transparent and not hit.
    const bool shown = isSidebarHovered_ || loading;
    refresh->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // One fade at a time, from wherever the last one got to.
    delete refresh->findChild<QVariantAnimation *>(QStringLiteral("refreshFade"), Qt::FindDirectChildrenOnly);
    // The starting point is the opacity on screen: if the pointer leaves when a fade-in has
    // reached 0.4, the new fade runs from 0.4 to 0 without a jump. A new button starts at opacity
    // 1, so the constructor's call fades it out unless it should be shown.
    const double target = shown ? 1.0 : 0.0;
    if (refresh->opacity() == target)
        return;
    auto *fade = new QVariantAnimation(refresh);
    fade->setObjectName(QStringLiteral("refreshFade"));
    fade->setDuration(120);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(refresh->opacity());
    fade->setEndValue(target);
    QObject::connect(fade, &QVariantAnimation::valueChanged, refresh,
                     [refresh](const QVariant &value) { refresh->setOpacity(value.toDouble()); });
    // The animation deletes itself at its end, so the lookup by name above finds a fade only while
    // one is in progress.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Replaces the whole picker view from the current lists and selection instead of updating it. The
// old view is removed with deleteLater() because a render can be reached from a signal or callback
// that is still running inside it.
void DatabaseHeader::render()
{
    if (pickers_)
        pickers_->deleteLater();
    QPointer<DatabaseHeader> weak(this);
    QWidget *view = nullptr;
    if (instance_->connection()->databaseType() == DatabaseType::convex) {
        // No render follows a Convex pick: the picker has already updated its own text and width
        // before it calls back.
        view = new ConvexHeaderView(availableSchemas_, selectedSchema_, [weak](const QString &name) {
            if (weak) {
                weak->selectedSchema_ = name;
                weak->handleSchemaSelection(name);
            }
        });
    } else {
        view = new TraditionalDatabaseHeaderView(
            instance_, availableSchemas_, selectedSchema_,
            {.onSchemaChange =
                 [weak](const QString &name) {
                     if (!weak)
                         return;
                     weak->selectedSchema_ = name;
                     weak->handleSchemaSelection(name);
                     // Waits for the event loop so that the view is not replaced while its own
                     // callback is still on the stack. The header may be gone by then, hence the
                     // second check.
                     QTimer::singleShot(0, weak, [weak] {
                         if (weak)
                             weak->render();
                     });
                 },
             .onDatabaseChange = [weak](const QString &name) { if (weak) weak->handleDatabaseSelection(name); },
             .onSchemaCreated = [weak](const QString &name) { if (weak) weak->handleSchemaCreated(name); },
             .onCreateDatabase = [weak] { if (weak) weak->showCreateDatabasePopover(); },
             .onCreateSchema = [weak] { if (weak) weak->showCreateSchemaPopover(); }});
    }
    pickers_ = view;
    pickersHost_->addWidget(view);
}

// Asks for no table load itself. That follows from the service's currentSchemaChanged signal,
// handled in observeService(), so changes made elsewhere take the same path.
void DatabaseHeader::handleSchemaSelection(const QString &name)
{
    instance_->databaseService()->setCurrentSchema(name);
}

// Shows the new schema at once, before the reloaded list arrives. The selection is set after
// loadAvailableSchemas() because that call clears it when the connection is not ready. When a
// fetch completes later, defaultSchema() sees the new name as current and keeps it if the list
// contains it.
void DatabaseHeader::handleSchemaCreated(const QString &name)
{
    loadAvailableSchemas();
    selectedSchema_ = name;
    instance_->databaseService()->setCurrentSchema(name);
    render();
}

void DatabaseHeader::loadAvailableSchemas()
{
    if (instance_->readiness().kind() != ConnectionReadiness::Kind::ready) {
        // A lost connection still shows the database it was on, and its reconnect returns
        // there: the schema stays beside it, rather than the path reading as one of no schemas.
        if (instance_->isConnectionLost() && instance_->connectedDatabase())
            return;
        // With no usable connection the old names would be misleading, so both list and selection
        // are emptied and the pickers redrawn.
        availableSchemas_.clear();
        selectedSchema_.clear();
        render();
        return;
    }
    QPointer<DatabaseHeader> weak(this);
    // Runs in the background with nobody waiting for it, so an exception has to end here. A manual
    // refresh calls reloadAvailableSchemas() directly instead, and there a failure reaches the
    // user as an alert.
    detach([weak]() -> QCoro::Task<> {
        try {
            if (weak)
                co_await weak->reloadAvailableSchemas();
        } catch (...) {
            // The list and the pick stay as they were.
            qCDebug(lcDatabaseHeader) << "Failed to load schemas:" << localizedDescription(std::current_exception());
        }
    });
}

// Returns an empty list, not an error, for database types that do not list schemas. The local
// service handle is used across the wait, so the coroutine does not go back to the header's
// members after it resumes.
QCoro::Task<QStringList> DatabaseHeader::fetchSchemas()
{
    QStringList names;
    // The MySQL driver refuses to list schemas: asking would fail every refresh of the sidebar
    // before the tables are read.
    if (listsSchemas(instance_->connection()->databaseType())) {
        auto service = instance_->databaseService();
        for (const auto &schema : co_await service->getInformationSchema())
            names << schema.name;
    }
    co_return names;
}

// Nothing is assigned until the fetch has succeeded: if it throws, the old list and selection
// remain and the exception goes to the caller. The weak check comes before any member is touched
// after the wait.
QCoro::Task<> DatabaseHeader::reloadAvailableSchemas()
{
    QPointer<DatabaseHeader> weak(this);
    const QStringList schemas = co_await fetchSchemas();
    if (!weak)
        co_return;
    availableSchemas_ = schemas;
    selectedSchema_ = defaultSchema(schemas, selectedSchema_, instance_->connection()->databaseType() == DatabaseType::convex);
    // An empty selection is not sent on, so a database without schemas leaves the service's
    // current schema as it is.
    if (!selectedSchema_.isEmpty())
        instance_->databaseService()->setCurrentSchema(selectedSchema_);
    render();
}

// Loads the tables of a newly chosen schema. The local copy of the instance pointer keeps the
// connection alive through the wait even if the header is destroyed.
QCoro::Task<> DatabaseHeader::loadCollectionsForSchemaChange(std::optional<QString> schema, CancellationToken token)
{
    if (instance_->readiness().kind() != ConnectionReadiness::Kind::ready)
        co_return;
    QPointer<DatabaseHeader> weak(this);
    auto instance = instance_;
    // Empties the connected database's entry first, so that tables of the previous schema are not
    // listed under the new one while the load runs. Entries of other databases are kept.
    if (auto db = instance->connectedDatabase()) {
        auto collections = instance->collections();
        collections[db->name()] = {};
        instance->setCollections(std::move(collections));
    }
    try {
        co_await instance->loadCollectionsForCurrentDatabase(schema, token);
    } catch (...) {
        // A cancelled load is not a failure to report, and without a header there is no widget to
        // attach an alert to.
        if (token.isCancelled() || !weak)
            co_return;
        weak->presentRefreshError(localizedDescription(std::current_exception()));
    }
}

void DatabaseHeader::refreshSidebarItems()
{
    if (!collectionLoader_)
        return;
    QPointer<DatabaseHeader> weak(this);
    collectionLoader_->start([weak](CancellationToken token) -> QCoro::Task<> {
        if (weak)
            co_await weak->performSidebarRefresh(token);
    });
}

// Refreshes in dependency order: connection, databases, schemas, then tables. After each wait it
// stops quietly if the token was cancelled or the header is gone, so a stopped refresh does not go
// on to the next query or raise an alert.
QCoro::Task<> DatabaseHeader::performSidebarRefresh(CancellationToken token)
{
    QPointer<DatabaseHeader> weak(this);
    auto instance = instance_;
    if (instance->isConnectionLost()) {
        // A reconnect started elsewhere (a table's refresh, the header) is this one's too.
        std::exception_ptr failure;
        // The exception is kept rather than reported in the handler, so the one cancellation check
        // below covers both outcomes; a reconnect that fails because it was cancelled shows no
        // alert.
        try {
            co_await instance->reconnectAndWait(token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (token.isCancelled() || !weak)
            co_return;
        if (failure) {
            weak->presentRefreshError(localizedDescription(failure));
            co_return;
        }
    }
    if (instance->readiness().kind() != ConnectionReadiness::Kind::ready)
        co_return;
    try {
        co_await instance->loadDatabases(token);
        if (token.isCancelled() || !weak)
            co_return;
        // Must come before the tables: it may choose a different schema and set it on the service,
        // and the next load reads currentSchema() from there.
        co_await weak->reloadAvailableSchemas();
        if (token.isCancelled() || !weak)
            co_return;
        co_await instance->loadCollectionsForCurrentDatabase(instance->databaseService()->currentSchema(), token);
    } catch (...) {
        if (token.isCancelled() || !weak)
            co_return;
        weak->presentRefreshError(localizedDescription(std::current_exception()));
    }
}

void DatabaseHeader::presentRefreshError(const QString &description)
{
    presentAlert(this, QStringLiteral("Refresh Error"), description, QMessageBox::Warning);
}

// There are three cases. Picking the connected database does nothing; with none connected, the
// switch happens in this tab; with another one connected, the pick opens in a new tab and this tab
// keeps its database.
void DatabaseHeader::handleDatabaseSelection(const QString &name)
{
    auto instance = instance_;
    const DatabaseHandle connected = instance->connectedDatabase();
    if (connected && connected->name() == name)
        return;
    QPointer<DatabaseHeader> weak(this);
    if (!connected) {
        detach([weak, instance, name]() -> QCoro::Task<> {
            DatabaseHandle target;
            for (const auto &database : instance->databases()) {
                if (database->name() == name) {
                    target = database;
                    break;
                }
            }
            // The name is looked up in the instance's present list, so one that is no longer there
            // ends the switch without a message.
            if (!target)
                co_return;
            try {
                co_await instance->databaseService()->switchActiveDatabase(target);
                // Runs after the switch has completed, so that the schema read from the service
                // belongs to the new database.
                co_await instance->loadCollectionsForCurrentDatabase(instance->databaseService()->currentSchema());
            } catch (...) {
                // The service keeps the database it was on; the user learns why the switch failed.
                if (weak)
                    presentAlert(weak, QStringLiteral("Error"),
                                 QStringLiteral("Failed to switch to ") + name + QStringLiteral(": ") +
                                     localizedDescription(std::current_exception()),
                                 QMessageBox::Warning);
            }
        });
        return;
    }
    detach([instance, name]() -> QCoro::Task<> {
        auto *service = ConnectionService::shared();
        if (!service)
            co_return;
        // An empty result means there is no tab to go to, so the window stays where it is.
        const std::optional<QUuid> id = co_await service->openEnvironmentInNewTab(instance, name);
        if (id)
            WindowController::switchToTab(TabType::connection(*id));
    });
}

// Builds the menu anew on each call, so the names and the check mark match the instance at that
// moment. A menu left from an earlier call is discarded first.
void DatabaseHeader::showShortcutDatabaseMenu(QWidget *anchor)
{
    if (shortcutMenu_)
        shortcutMenu_->deleteLater();
    auto *menu = new QMenu(QStringLiteral("Switch Database"), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("switchDatabaseMenu"));
    shortcutMenu_ = menu;
    QList<DatabaseHandle> databases = instance_->databases();
    if (databases.isEmpty()) {
        QAction *none = menu->addAction(QStringLiteral("No databases available"));
        none->setEnabled(false);
    } else {
        // Sorts by locale and without regard to case, giving "alpha", "Beta", "gamma" where plain
        // character order would put "Beta" first. The sort is stable, so names that compare equal
        // keep the instance's order.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(databases.begin(), databases.end(),
                         [&collator](const DatabaseHandle &a, const DatabaseHandle &b) { return collator.compare(a->name(), b->name()) < 0; });
        const DatabaseHandle connected = instance_->connectedDatabase();
        QPointer<DatabaseHeader> weak(this);
        for (const auto &database : databases) {
            QAction *item = menu->addAction(database->name());
            item->setCheckable(true);
            item->setChecked(connected && connected->name() == database->name());
            item->setData(database->name());
            // Goes through the same handler as the pickers, so choosing the checked database does
            // nothing and choosing another follows the same tab rules.
            connect(item, &QAction::triggered, this, [weak, item] {
                if (weak && item->data().typeId() == QMetaType::QString)
                    weak->handleDatabaseSelection(item->data().toString());
            });
        }
    }
    if (supportsCreateDatabase()) {
        menu->addSeparator();
        QAction *create = menu->addAction(QStringLiteral("New Database..."));
        connect(create, &QAction::triggered, this, [this] { showCreateDatabasePopover(); });
    }
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// Both creation forms share createPopover_, so opening one closes the other. The dismiss callback
// reads that member when it is called, because the popover does not exist yet when the form is
// built.
void DatabaseHeader::showCreateDatabasePopover()
{
    if (createPopover_)
        createPopover_->close();
    QPointer<DatabaseHeader> weak(this);
    auto *form = new CreateDatabaseForm({.instance = instance_, .dismiss = [weak] {
                                             if (weak && weak->createPopover_)
                                                 weak->createPopover_->close();
                                         }});
    createPopover_ = CreateSheetFrame::presentAsPopover(form, pickers_ ? pickers_.data() : this);
}

void DatabaseHeader::showCreateSchemaPopover()
{
    if (createPopover_)
        createPopover_->close();
    QPointer<DatabaseHeader> weak(this);
    auto *form = new CreateSchemaForm({.instance = instance_,
                                       .dismiss = [weak] {
                                           if (weak && weak->createPopover_)
                                               weak->createPopover_->close();
                                       },
                                       .onCreated = [weak](const QString &name) {
                                           if (weak)
                                               weak->handleSchemaCreated(name);
                                       }});
    // The popover points at the schema dropdown, found by object name inside the current pickers.
    // If there are no pickers or no such child, it is attached to the header itself.
    auto *anchor = pickers_ ? pickers_->findChild<QWidget *>(QStringLiteral("schemaDropdown")) : nullptr;
    createPopover_ = CreateSheetFrame::presentAsPopover(form, anchor ? anchor : this);
}

} // namespace vorn

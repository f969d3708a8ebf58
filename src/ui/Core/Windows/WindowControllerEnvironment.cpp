// The environment menu of a Convex connection window: its deployments, opening another one in
// its own window, and refreshing the list from the management interface.
#include "Core/Windows/WindowController.h"

#include "Concurrency/Sleep.h"
#include "Concurrency/TaskHandle.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/ConnectionService.h"
#include "Services/ErrorDescription.h"
#include "Shared/CustomSplitView/EnvironmentMenuLabel.h"
#include "Utilities/NotificationNames.h"

#include <QCollator>
#include <QDebug>
#include <QMenu>
#include <QTimer>
#include <QHBoxLayout>

namespace vorn {

QString WindowController::currentEnvironmentTitle(const ConnectionInstance &instance)
{
    // Both links are checked on each call: with no connected database the label falls back to the
    // prompt below, so it is never blank for want of a connection.
    if (const auto database = instance.databaseService()->connectedDatabase())
        return database->name();
    return QStringLiteral("Select Environment");
}

// Returns null when the connection has already gone, so a caller must cope with having no item.
// The menu is a child of the item and goes with it.
QWidget *WindowController::makeEnvironmentItem()
{
    if (!connectionInstance())
        return nullptr;
    auto *item = new QWidget;
    item->setAccessibleName(QStringLiteral("Environment"));
    item->setToolTip(QStringLiteral("Switch Environment"));
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    environmentMenu_ = new QMenu(item);
    // Stored before the refresh below, which returns at once while this pointer is null and would
    // leave the item without a label or menu entries.
    environmentToolbarItem_ = item;
    refreshEnvironmentMenu();
    return item;
}

// Rebuilds label and menu together from the instance's present state. It runs when the item is
// made, after a posted connection change, and at the start and end of a deployment refresh, so it
// has to be repeatable: the old label is deleted first and the menu is cleared before it is
// filled.
void WindowController::refreshEnvironmentMenu()
{
    const auto instance = connectionInstance();
    if (!instance || !environmentToolbarItem_)
        return;
    // The label is made again with the current title and loading state.
    delete environmentMenuLabel_;
    environmentMenuLabel_ = new EnvironmentMenuLabel(currentEnvironmentTitle(*instance), isRefreshingDeployments_);
    environmentToolbarItem_->layout()->addWidget(environmentMenuLabel_);
    // Shown now: a layout counts no hidden widget, and a child added to a shown item waits for a
    // later show, so the strip (sized by hand, not by a layout) kept the width of no label.
    environmentMenuLabel_->show();
    // Guarded pointers, because the label lives only until the next rebuild. Deleting a label also
    // drops its click connection, so rebuilds don't pile up handlers.
    QPointer<QMenu> menu = environmentMenu_;
    QPointer<EnvironmentMenuLabel> label = environmentMenuLabel_;
    connect(environmentMenuLabel_, &QAbstractButton::clicked, this, [menu, label] {
        if (menu && label)
            menu->popup(label->mapToGlobal(QPoint(0, label->height() + 2)));
    });
    // The item is sized before the toolbar that holds it, so that the toolbar measures the new
    // label's width and not the old one's.
    environmentToolbarItem_->adjustSize();
    if (toolbar_)
        toolbar_->adjustSize();
    populateEnvironmentMenu();
}

// Fills the menu from scratch. Clearing it deletes the actions it owns along with their
// connections, so no handler from an earlier list can fire with an outdated database.
void WindowController::populateEnvironmentMenu()
{
    const auto instance = connectionInstance();
    QMenu *menu = environmentMenu_;
    if (!instance || !menu)
        return;
    menu->clear();
    menu->addSection(QStringLiteral("SWITCH ENVIRONMENT"));
    // A local copy, so the sort below leaves the instance's own order alone.
    auto databases = instance->databases();
    if (databases.isEmpty()) {
        menu->addAction(QStringLiteral("No environments available"))->setEnabled(false);
    } else {
        // Names are compared by the locale's rules and without case, and the stable sort keeps the
        // given order for names that compare equal, such as "dev" and "Dev".
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(databases.begin(), databases.end(), [&](const DatabaseHandle &a, const DatabaseHandle &b) {
            return collator.compare(a->name(), b->name()) < 0;
        });
        const auto connected = instance->databaseService()->connectedDatabase();
        for (const auto &database : std::as_const(databases)) {
            QAction *toggle = menu->addAction(database->name());
            toggle->setCheckable(true);
            // The tick goes by name, so databases sharing the connected one's name would all be
            // ticked. It is set before the signal is connected, so building the menu opens
            // nothing.
            const bool isOn = connected && connected->name() == database->name();
            toggle->setChecked(isOn);
            // Held weakly, so that an open menu doesn't keep a closed connection alive; once it
            // has gone, a choice does nothing.
            std::weak_ptr<ConnectionInstance> weak = instance;
            connect(toggle, &QAction::toggled, this, [this, weak, database, toggle, isOn](bool on) {
                if (!on) {
                    // Switching the window's own deployment off changes nothing.
                    const QSignalBlocker blocker(toggle);
                    // With the signal blocked, restoring the tick of the connected deployment
                    // doesn't come back here as toggled(true), which would open that deployment in
                    // another tab.
                    toggle->setChecked(isOn);
                    return;
                }
                if (auto source = weak.lock())
                    openEnvironmentInNewTab(source, database);
            });
        }
    }
    menu->addSeparator();
    QAction *refresh = menu->addAction(QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("Refresh"));
    std::weak_ptr<ConnectionInstance> weak = instance;
    connect(refresh, &QAction::triggered, this, [this, weak] {
        if (auto source = weak.lock()) {
            // The controller may be destroyed before the task gets to run, so it is checked again
            // there, while the connection is held strongly until the refresh is done.
            QPointer<WindowController> self(this);
            detach([self, source]() -> QCoro::Task<> {
                if (self)
                    co_await self->refreshDeployments(source);
            });
        }
    });
}

// The window can close while the request is under way. After the await, members are therefore
// reached only through the guarded pointer, while the shared instance stays valid by itself. On
// failure the earlier list is kept and only the loading state is cleared.
QCoro::Task<> WindowController::refreshDeployments(std::shared_ptr<ConnectionInstance> instance)
{
    QPointer<WindowController> self(this);
    // Set before the rebuild, which passes the flag to the new label. Both ways out below clear it
    // and rebuild again, or the label would go on showing the loading state.
    isRefreshingDeployments_ = true;
    refreshEnvironmentMenu();
    QList<DatabaseHandle> deployments;
    try {
        deployments = co_await instance->databaseService()->refreshConvexDeployments();
    } catch (...) {
        qWarning().noquote() << "Failed to refresh deployments: " + localizedDescription(std::current_exception());
        if (self) {
            isRefreshingDeployments_ = false;
            refreshEnvironmentMenu();
        }
        co_return;
    }
    // Stored even if the window has gone, since the instance may outlive it, and before the
    // rebuild, which reads the list from the instance.
    instance->setDatabases(deployments);
    if (self) {
        isRefreshingDeployments_ = false;
        refreshEnvironmentMenu();
    }
    // Runs on its own, so the refresh finishes without waiting for it. When no value comes back,
    // the stored password stays as it was.
    detach([instance]() -> QCoro::Task<> {
        if (const auto token = co_await instance->databaseService()->buildUpdatedConvexEmbeddedToken())
            instance->connection()->setPassword(*token);
    });
}

void WindowController::openEnvironmentInNewTab(std::shared_ptr<ConnectionInstance> instance, DatabaseHandle database)
{
    // Captures the instance and the database but not the controller, so the opening carries on if
    // this window closes meanwhile.
    detach([instance, database]() -> QCoro::Task<> {
        auto *service = ConnectionService::shared();
        if (!service)
            co_return;
        const auto id = co_await service->openEnvironmentInNewTab(instance, database->name());
        if (!id)
            co_return;
        // A connection named "Shop" and a deployment named "dev" give "Shop – dev".
        const QString title = instance->connection()->name() + QStringLiteral(" \u2013 ") + database->name();
        switchToTab(TabType::connection(*id));
        // A false result means the title was not taken; it is tried once more after 100 ms, and
        // that second result is ignored. The service is fetched again because it may have gone
        // during the wait.
        if (!service->updateTabTitle(*id, title)) {
            co_await sleepFor(std::chrono::milliseconds(100));
            if (auto *again = ConnectionService::shared())
                again->updateTabTitle(*id, title);
        }
    });
}

// Listens only to notifications posted for this window's own instance. The tokens are kept in the
// controller, and a second call would add a second set of observers.
void WindowController::setupConnectionObservation()
{
    const auto instance = connectionInstance();
    if (!instance)
        return;
    for (const QStringView name : {NotificationNames::databasesUpdated, NotificationNames::connectedDatabaseChanged}) {
        connectionObservers_.push_back(NotificationCenter::shared().addObserver(
            name, instance.get(), this, [this](const NotificationCenter::Notification &) {
                // A rebuild deletes the label and the menu's actions, so it waits for the event
                // loop instead of running inside whatever posted the change. With the controller
                // as context, a pending rebuild is dropped if the controller is destroyed.
                QTimer::singleShot(0, this, &WindowController::refreshEnvironmentMenu);
            }));
    }
}

} // namespace vorn

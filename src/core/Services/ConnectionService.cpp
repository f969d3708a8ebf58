/*
 * Keeps the list of open connection instances and which one is active, and keeps the sidebar
 * registry and the windows in step with it. createNewConnectionInstance adds an instance and
 * activates it; removeConnectionInstance takes it out, chooses a successor and disconnects it
 * last. Instances are shared pointers, so one taken off the list lives on while a coroutine still
 * holds it.
 */
#include "Services/ConnectionService.h"

#include "Models/Connection.h"
#include "Services/SidebarItemRegistry.h"
#include "Services/WindowShell.h"

namespace vorn {

namespace {
// Not owned: shared() answers null until setShared() is called, and whoever sets a service must
// clear it before that service is destroyed.
ConnectionService *sharedService = nullptr;
} // namespace

ConnectionService *ConnectionService::shared()
{
    return sharedService;
}

void ConnectionService::setShared(ConnectionService *service)
{
    sharedService = service;
}

ConnectionService::ConnectionService(Dependencies dependencies, QObject *parent)
    : QObject(parent), dependencies_(std::move(dependencies))
{
    // The registry is used without a null check later, so it gets a fallback here. The window
    // shell gets none and is tested at each use.
    if (!dependencies_.sidebarItemRegistry)
        dependencies_.sidebarItemRegistry = &SidebarItemRegistry::shared();
}

void ConnectionService::setActiveConnectionInstanceId(std::optional<QUuid> id)
{
    // Setting the same id again emits nothing; otherwise the id is stored before the signal, so
    // listeners read the new value.
    if (activeConnectionInstanceId_ == id)
        return;
    activeConnectionInstanceId_ = id;
    Q_EMIT activeConnectionInstanceIdChanged();
}

std::shared_ptr<ConnectionInstance> ConnectionService::activeConnectionInstance() const
{
    if (connectionInstances_.isEmpty())
        return nullptr;
    // The first instance stands in only when no id is set. An id that is no longer listed gives
    // null.
    return getInstance(activeConnectionInstanceId_.value_or(connectionInstances_.front()->id()));
}

QUuid ConnectionService::createNewConnectionInstance(std::shared_ptr<Connection> connection)
{
    auto instance = std::make_shared<ConnectionInstance>(std::move(connection), dependencies_.instance);
    const QUuid id = instance->id();
    // Listed before it is activated, so that listeners to the active id can already find the
    // instance.
    connectionInstances_.push_back(std::move(instance));
    Q_EMIT connectionInstancesChanged();
    setActiveConnectionInstanceId(id);
    dependencies_.sidebarItemRegistry->addConnection(id);
    return id;
}

std::shared_ptr<ConnectionInstance> ConnectionService::getInstance(const QUuid &id) const
{
    for (const auto &instance : connectionInstances_) {
        if (instance->id() == id)
            return instance;
    }
    return nullptr;
}

bool ConnectionService::sameSavedConnection(const Connection &a, const Connection &b)
{
    // Objects never inserted have no stored row yet; only the object itself is the same then.
    if (&a == &b)
        return true;
    const auto idA = a.persistentModelID();
    // The validity test keeps two different unsaved connections, both without a valid id, from
    // counting as the same.
    return idA.isValid() && idA == b.persistentModelID();
}

std::shared_ptr<ConnectionInstance> ConnectionService::getExistingInstance(const Connection &connection) const
{
    for (const auto &instance : connectionInstances_) {
        if (sameSavedConnection(*instance->connection(), connection))
            return instance;
    }
    return nullptr;
}

// Nothing is awaited before the final disconnect, so list, active id and sidebar are already
// updated while it runs. An unknown id does nothing, which makes a repeated call harmless.
QCoro::Task<> ConnectionService::removeConnectionInstance(QUuid id, bool closeWindow)
{
    auto instance = getInstance(id);
    if (!instance)
        co_return;
    instance->prepareForDisconnect();

    // Taken before the removal, as it selects the successor below.
    const qsizetype position = connectionInstances_.indexOf(instance);
    connectionInstances_.removeIf([&](const auto &listed) { return listed->id() == id; });
    Q_EMIT connectionInstancesChanged();
    dependencies_.sidebarItemRegistry->removeConnection(id);

    // The instance that moves into the freed place becomes active, or the new last one. With A, B,
    // C, removing B (position 1) activates C; removing C gives min(2, 1) = 1, which is B.
    if (!activeConnectionInstanceId_ || *activeConnectionInstanceId_ == id) {
        if (connectionInstances_.isEmpty())
            setActiveConnectionInstanceId(std::nullopt);
        else
            setActiveConnectionInstanceId(connectionInstances_.at(std::min(position, connectionInstances_.size() - 1))->id());
    }
    if (closeWindow)
        closeNativeTab(id);

    co_await disconnectDBInstance(std::move(instance));
}

// The instance is held by value, so it outlives the await and its status can be read afterwards.
QCoro::Task<ConnectionStatus> ConnectionService::disconnectDBInstance(std::shared_ptr<ConnectionInstance> instance)
{
    co_await instance->disconnect();
    co_return instance->connectionStatus();
}

QCoro::Task<std::optional<QUuid>> ConnectionService::openEnvironmentInNewTab(std::shared_ptr<ConnectionInstance> source,
                                                                            QString databaseName)
{
    // A match needs both the same saved connection and the same connected database. Its id is only
    // returned, not made active, whereas a new instance becomes active on creation.
    for (const auto &instance : std::as_const(connectionInstances_)) {
        const auto database = instance->databaseService()->connectedDatabase();
        if (sameSavedConnection(*instance->connection(), *source->connection()) && database
            && database->name() == databaseName)
            co_return instance->id();
    }
    const QUuid id = createNewConnectionInstance(source->connection());
    const auto created = getInstance(id);
    if (!created)
        co_return std::nullopt;
    // If the source does not list the name, the new instance is still returned, with no database
    // set on it here.
    for (const auto &database : source->databases()) {
        if (database->name() == databaseName) {
            // The first connect then opens on this database.
            created->databaseService()->setConnectedDatabase(database);
            break;
        }
    }
    co_return id;
}

void ConnectionService::closeNativeTab(const QUuid &id)
{
    if (!dependencies_.windowShell)
        return;
    for (const auto &window : dependencies_.windowShell->controlledWindows()) {
        if (window->tabType() == TabType::connection(id)) {
            // The flag goes off before close(), because removeConnectionInstance does the
            // disconnecting itself.
            window->setShouldTeardownConnectionOnClose(false);
            window->close();
            return;
        }
    }
}

// False means no window shows this connection, or there is no window shell.
bool ConnectionService::updateTabTitle(const QUuid &id, const QString &title)
{
    if (!dependencies_.windowShell)
        return false;
    for (const auto &window : dependencies_.windowShell->controlledWindows()) {
        if (window->tabType() == TabType::connection(id)) {
            window->setTitle(title);
            return true;
        }
    }
    return false;
}

} // namespace vorn

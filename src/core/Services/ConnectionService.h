#pragma once

#include "Models/ConnectionInstance.h"
#include "Models/ConnectionStatus.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vorn {

class Connection;
class SidebarItemRegistry;
class WindowShell;

// The registry of open connections, oldest first, and which one is active. Creates instances
// for saved connections (it never connects them), finds, removes and disconnects them, opens a
// second instance of a saved connection on another database, and reaches the window showing
// an instance. An observable model on the main thread; no operation throws.
class ConnectionService final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // What every instance it makes is given.
        ConnectionInstance::Dependencies instance;
        // The process-wide registry when not set.
        SidebarItemRegistry *sidebarItemRegistry = nullptr;
        // The application's windows; without a shell no window is found.
        WindowShell *windowShell = nullptr;
    };

    explicit ConnectionService(Dependencies dependencies, QObject *parent = nullptr);

    // The process's service, installed by the application at start-up; null before.
    static ConnectionService *shared();
    static void setShared(ConnectionService *service);

    const QList<std::shared_ptr<ConnectionInstance>> &connectionInstances() const { return connectionInstances_; }
    const std::optional<QUuid> &activeConnectionInstanceId() const { return activeConnectionInstanceId_; }
    void setActiveConnectionInstanceId(std::optional<QUuid> id);
    // The instance the active id names, or the first when none is set; null when the id names
    // no open instance.
    std::shared_ptr<ConnectionInstance> activeConnectionInstance() const;

    QUuid createNewConnectionInstance(std::shared_ptr<Connection> connection);
    std::shared_ptr<ConnectionInstance> getInstance(const QUuid &id) const;
    // The first instance of the same saved connection (same stored row).
    std::shared_ptr<ConnectionInstance> getExistingInstance(const Connection &connection) const;

    // Everything but the final disconnect happens before the first wait.
    QCoro::Task<> removeConnectionInstance(QUuid id, bool closeWindow);
    // The id of an instance of the source's saved connection on that database: an open one, or
    // a new one set to open there; absent when none could be made.
    QCoro::Task<std::optional<QUuid>> openEnvironmentInNewTab(std::shared_ptr<ConnectionInstance> source,
                                                              QString databaseName);
    // Whether a window showing the instance was found and retitled.
    bool updateTabTitle(const QUuid &id, const QString &title);
    QCoro::Task<ConnectionStatus> disconnectDBInstance(std::shared_ptr<ConnectionInstance> instance);

Q_SIGNALS:
    void connectionInstancesChanged();
    void activeConnectionInstanceIdChanged();

private:
    void closeNativeTab(const QUuid &id);
    static bool sameSavedConnection(const Connection &a, const Connection &b);

    Dependencies dependencies_;
    QList<std::shared_ptr<ConnectionInstance>> connectionInstances_;
    std::optional<QUuid> activeConnectionInstanceId_;
};

} // namespace vorn

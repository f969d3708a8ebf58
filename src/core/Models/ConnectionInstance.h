#pragma once

#include "Concurrency/CancellationToken.h"
#include "Models/CachedCollectionWrapper.h"
#include "Models/ConnectionReadiness.h"
#include "Models/ConnectionStatus.h"
#include "Models/DatabaseTab.h"
#include "Models/DatabaseType.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseWrapper.h"
#include "Services/DatabaseService.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>

namespace vorn {

class AnalyticsService;
class Connection;
class ModelContainer;
class QueryHistoryService;
class RecentTablesService;
class TableDataController;

// One open connection: the live counterpart of a saved Connection. Owns the connection's
// database service and drives it through connecting, reconnecting and disconnecting; holds the
// server's databases, the collections per database, and the window's tabs. An observable model
// on the main thread, made with std::make_shared (a running operation keeps it alive).
//
// Every connect or reconnect is an attempt with its own identifier; after each wait an attempt
// goes on only while its identifier is current and its token is not cancelled, so a superseded
// or cancelled attempt never changes state. connectionGeneration grows by one with every
// successful connect and reconnect and every prepareForDisconnect(); table caches compare it.
class ConnectionInstance final : public QObject, public std::enable_shared_from_this<ConnectionInstance> {
    Q_OBJECT
public:
    struct Dependencies {
        // The store the query history and recent tables live in; none: neither service exists.
        ModelContainer *modelContainer = nullptr;
        DatabaseService::Dependencies databaseService;
    };

    ConnectionInstance(std::shared_ptr<Connection> connection, Dependencies dependencies);
    ~ConnectionInstance() override;

    const QUuid &id() const { return id_; }
    const std::shared_ptr<Connection> &connection() const { return connection_; }
    const std::shared_ptr<DatabaseService> &databaseService() const { return databaseService_; }
    void setDatabaseService(std::shared_ptr<DatabaseService> service);
    const std::shared_ptr<QueryHistoryService> &queryHistoryService() const { return queryHistoryService_; }
    const std::shared_ptr<RecentTablesService> &recentTablesService() const { return recentTablesService_; }

    const QHash<QString, QList<CollectionHandle>> &collections() const { return collections_; }
    void setCollections(QHash<QString, QList<CollectionHandle>> collections);
    bool isLoadingCollections() const { return isLoadingCollections_; }
    const QList<DatabaseHandle> &databases() const { return databases_; }
    void setDatabases(QList<DatabaseHandle> databases);
    ConnectionStatus connectionStatus() const { return connectionStatus_; }
    qint64 connectionGeneration() const { return connectionGeneration_; }
    const std::optional<QString> &connectionVersion() const { return connectionVersion_; }
    const std::exception_ptr &lastError() const { return lastError_; }

    ConnectionReadiness readiness() const;
    bool isReady() const { return readiness().kind() == ConnectionReadiness::Kind::ready; }
    DatabaseType databaseType() const;
    DatabaseHandle connectedDatabase() const;

    // Lifecycle. `token` is the cancellation of the task that runs the operation.
    QCoro::Task<> connect(std::optional<QString> targetDatabaseName = std::nullopt, CancellationToken token = {});
    QCoro::Task<> reconnect(CancellationToken token = {});
    // Reconnects, or waits for the attempt already running (another caller's); throws its
    // failure.
    QCoro::Task<> reconnectAndWait(CancellationToken token = {});
    QCoro::Task<> disconnect();
    // Invalidates a running attempt and marks the instance disconnected, at once.
    void prepareForDisconnect();
    // Work on a connected instance failed because the server can no longer be reached: the
    // instance shows the error until a reconnect or a new connect succeeds. Nothing while an
    // attempt runs or when not connected.
    void connectionLost(std::exception_ptr error);
    // Errored by connectionLost() and not connected since: a reconnect may bring it back.
    bool isConnectionLost() const { return connectionLost_; }
    // Whether a failure means the connection itself is gone (not a refused statement).
    static bool isConnectionLoss(const std::exception_ptr &error);

    // Databases and collections.
    QCoro::Task<> loadDatabases(CancellationToken token = {});
    // Fails with databaseNotSelected without a connected database; a cancelled load ends quietly,
    // and so does one that a later load overtook: the latest load started is the one that lands.
    QCoro::Task<> loadCollectionsForCurrentDatabase(std::optional<QString> schema = std::nullopt,
                                                    CancellationToken token = {});

    // A table of the connected database now has a new name: its recent entries take it.
    void renameRecentTable(const std::optional<QString> &schema, const QString &from, const QString &to);

    // Tabs.
    const QList<std::shared_ptr<DatabaseTab>> &tabs() const { return tabs_; }
    const std::shared_ptr<DatabaseTab> &selectedTab() const { return selectedTab_; }
    // The data controller of each table tab, by tab id; the document area adds the ones it makes.
    std::map<QUuid, std::shared_ptr<TableDataController>> &tableDataControllers() { return tableDataControllers_; }
    // The tab's data controller, made and kept here when it has none yet.
    std::shared_ptr<TableDataController> tableDataController(const std::shared_ptr<DatabaseTab> &tab);

    void createNewTab(const QString &name, std::optional<QString> filterColumn = std::nullopt,
                      std::optional<QString> filterValue = std::nullopt,
                      std::optional<QString> databaseSchema = std::nullopt);
    void createSQLEditorTab(std::optional<QString> query = std::nullopt);
    void createFunctionEditorTab(const QString &name, const QString &definition, const QString &oid,
                                 std::optional<QString> schema);
    void createCanvasTab();
    void selectTab(const std::shared_ptr<DatabaseTab> &tab);
    void removeTab(const std::shared_ptr<DatabaseTab> &tab);
    void nextTab(const std::shared_ptr<DatabaseTab> &tab);
    void previousTab(const std::shared_ptr<DatabaseTab> &tab);
    void selectTabByIndex(qsizetype index);
    // `toIndex` is an insertion point, 0 to the number of tabs.
    void moveTab(qsizetype fromIndex, qsizetype toIndex);

Q_SIGNALS:
    void databaseServiceChanged();
    void collectionsChanged();
    void isLoadingCollectionsChanged();
    void databasesChanged();
    void connectionStatusChanged();
    void connectionGenerationChanged();
    void connectionVersionChanged();
    void lastErrorChanged();
    void tabsChanged();
    void selectedTabChanged();

private:
    bool isCurrentConnectionAttempt(const QUuid &attempt) const { return connectionAttemptID_ == attempt; }
    bool shouldContinueConnectionAttempt(const QUuid &attempt, const CancellationToken &token) const
    {
        return isCurrentConnectionAttempt(attempt) && !token.isCancelled();
    }
    QCoro::Task<> finishCancelledConnectionAttemptIfNeeded(QUuid attempt);
    void endConnectionAttempt(const QUuid &attempt);
    QUuid beginConnectionAttempt();

    void observeDatabaseService();
    void setConnectionStatus(ConnectionStatus status);
    void raiseConnectionGeneration();
    void setConnectionVersion(std::optional<QString> version);
    void setLastError(std::exception_ptr error);
    void setIsLoadingCollections(bool loading);
    void setCollectionsEntry(const QString &databaseName, QList<CollectionHandle> list);
    void setTabs(QList<std::shared_ptr<DatabaseTab>> tabs);
    void setSelectedTab(std::shared_ptr<DatabaseTab> tab);
    void appendAndSelect(std::shared_ptr<DatabaseTab> tab);

    QString collectionCacheKey() const;
    QString collectionCacheKeyFor(const QString &databaseName, const std::optional<QString> &schema) const;
    QList<CachedCollectionWrapper> loadCachedCollections(const QString &databaseName,
                                                         const std::optional<QString> &schema) const;
    void saveCachedCollections(const QList<CachedCollectionWrapper> &list, const QString &databaseName,
                               const std::optional<QString> &schema) const;

    // A tab's controller; a rename it commits reaches the listed collections and the recents.
    std::shared_ptr<TableDataController> makeTableDataController(const std::shared_ptr<DatabaseTab> &tab);
    void prewarmTableDataController(const std::shared_ptr<DatabaseTab> &tab);
    bool isListedCollection(const QString &name, const std::optional<QString> &schema) const;
    void recordRecentTable(const QString &name, const std::optional<QString> &schema);

    const QUuid id_ = QUuid::createUuid();
    const std::shared_ptr<Connection> connection_;
    std::shared_ptr<AnalyticsService> analytics_;
    NotificationCenter *notificationCenter_;
    NotificationCenter::Token connectedDatabaseObserver_;
    QUuid connectionAttemptID_ = QUuid::createUuid();
    bool isConnectionAttemptActive_ = false;
    std::shared_ptr<DatabaseService> databaseService_;
    std::shared_ptr<QueryHistoryService> queryHistoryService_;
    std::shared_ptr<RecentTablesService> recentTablesService_;
    QHash<QString, QList<CollectionHandle>> collections_;
    bool isLoadingCollections_ = false;
    quint64 collectionLoadSerial_ = 0;
    QList<DatabaseHandle> databases_;
    ConnectionStatus connectionStatus_ = ConnectionStatus::disconnected;
    qint64 connectionGeneration_ = 0;
    std::optional<QString> connectionVersion_;
    std::exception_ptr lastError_;
    bool connectionLost_ = false;
    QList<std::shared_ptr<DatabaseTab>> tabs_;
    std::shared_ptr<DatabaseTab> selectedTab_;
    std::map<QUuid, std::shared_ptr<TableDataController>> tableDataControllers_;
};

} // namespace vorn

#pragma once

#include "Concurrency/TaskHandle.h"
#include "Database/DatabaseError.h"
#include "Database/DatabaseSchema.h"
#include "Database/DatabaseValue.h"
#include "Database/FilterCondition.h"
#include "Database/QueryResult.h"
#include "Models/DatabaseType.h"
#include "Models/QuerySource.h"
#include "Models/QueryType.h"
#include "Protocols/BuildInfo.h"
#include "Protocols/DatabaseDriver.h"
#include "Protocols/DatabaseWrapper.h"
#include "Services/QueryHistoryService.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vorn {

class AnalyticsService;
class Connection;
class DatabaseDriverBox;
class NotificationCenter;
class SchemaModificationService;

// One connection's facade to its database: connects through a driver box, knows the saved
// connection, the database and the schema in use, and forwards catalog, data and subscription
// operations to the driver, recording statements in the query history and reporting them to
// analytics. An observable model on the main thread; each operation reads the box once when it
// starts and keeps using that box across its waits. Made with std::make_shared: a running
// operation keeps the service alive.
class DatabaseService final : public QObject, public std::enable_shared_from_this<DatabaseService> {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<AnalyticsService> analytics;
        // Makes an unconnected driver for an engine; the driver factory when not set.
        std::function<std::unique_ptr<DatabaseDriver>(DatabaseType)> makeDriver;
        // The process-wide centre when not set.
        NotificationCenter *notificationCenter = nullptr;
    };

    DatabaseService();
    explicit DatabaseService(Dependencies dependencies);
    ~DatabaseService() override;

    // The analytics service the connection's screens report to.
    const std::shared_ptr<AnalyticsService> &analytics() const { return dependencies_.analytics; }

    // State.
    const std::shared_ptr<Connection> &activeConnection() const { return activeConnection_; }
    std::shared_ptr<DatabaseDriverBox> currentDriverBox() const { return activeDriverBox_; }
    // Null while no connection exists and while a PostgreSQL database choice is deferred.
    const DatabaseHandle &connectedDatabase() const { return connectedDatabase_; }
    void setConnectedDatabase(DatabaseHandle database);
    const std::optional<QString> &currentSchema() const { return currentSchema_; }
    const std::optional<QString> &getCurrentDeploymentUrl() const { return currentDeploymentURL_; }
    // Held without owning it.
    std::shared_ptr<QueryHistoryService> queryHistoryService() const { return queryHistoryService_.lock(); }
    void setQueryHistoryService(const std::shared_ptr<QueryHistoryService> &service);
    const QHash<QString, QueryResult> &queryCache() const { return queryCache_; }
    // Keyed by the tab id's upper-case text.
    const QHash<QString, TaskHandle> &activeSubscriptionTasks() const { return activeSubscriptionTasks_; }
    const QHash<QString, QString> &subscriptionTableNames() const { return subscriptionTableNames_; }

    // Lifecycle. Every successful connect posts connectedDatabaseChanged exactly once.
    QCoro::Task<> setActiveConnection(std::shared_ptr<Connection> connection,
                                      std::optional<QString> targetDatabase = std::nullopt);
    // connectedDatabase names the new database only once the driver is on it.
    QCoro::Task<> switchActiveDatabase(DatabaseHandle database);
    void setCurrentSchema(const QString &schema);
    QCoro::Task<> disconnect();
    QCoro::Task<> reconnect();
    // Absent on success; on failure the driver's DatabaseError, or connectionFailed with the
    // error's description. Uses none of the service's state.
    QCoro::Task<std::optional<DatabaseError>> testConnection(DatabaseType databaseType, QString uri);
    QCoro::Task<std::optional<BuildInfo>> getBuildInfo();
    // A new one per call over the current box; null without a box.
    std::shared_ptr<SchemaModificationService> makeSchemaModificationService() const;
    void cancelAllSubscriptions();

    // Catalog and structure.
    QCoro::Task<QList<DatabaseHandle>> listDatabases();
    // Empty without a connection.
    QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata();
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema);
    QCoro::Task<QList<InformationSchema>> getInformationSchema();
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> databaseSchema,
                                                               bool forceFetch = false);
    // Several tables of one schema, in the order named, each as getSchema gives it.
    QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> getSchemas(QStringList tables,
                                                                       std::optional<QString> databaseSchema);
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> databaseSchema,
                                                     bool forceFetch = false);
    // What names one row of the table; cleared with the table's description (getSchema's forceFetch).
    QCoro::Task<TableKey> getTableKey(QString table, std::optional<QString> databaseSchema);
    // `cancellation`: cancelled by the caller when a newer page supersedes this one; the driver
    // then skips the read if it has not started it.
    QCoro::Task<QueryResult> findDocuments(QString table, std::optional<QString> databaseSchema, QString filter,
                                           qint64 skip, qint64 limit, std::optional<QString> sortBy = std::nullopt,
                                           std::optional<bool> ascending = std::nullopt, CancellationToken cancellation = {});
    // The engine's filter text for the filter builder's conditions; never fails, needs no driver
    // connection. Empty without a connection, on MongoDB, and when no condition qualifies.
    QString generateFilterQuery(const QList<FilterCondition> &conditions, const QString &tableName,
                                const std::optional<QString> &databaseSchema = std::nullopt) const;
    QCoro::Task<QString> getFunctionDefinition(QString oid);
    // Drops a PostgreSQL function or procedure by its oid, as one statement the server names;
    // empties the query cache. Fails with operationFailed on the other engines.
    QCoro::Task<> dropFunction(QString oid);
    QCoro::Task<std::optional<QString>> buildUpdatedConvexEmbeddedToken();
    QCoro::Task<QList<DatabaseHandle>> refreshConvexDeployments();
    QCoro::Task<> createDatabase(QString name, CreateDatabaseOptions options);
    QCoro::Task<> createSchema(QString name, CreateSchemaOptions options);
    QCoro::Task<> createCollection(QString name);
    QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to);
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema);

    // Data. Each write and statement run is timed, recorded in the query history and reported
    // to analytics without waiting for either. A field map's null marker is an invalid QVariant
    // or std::nullptr_t.
    QCoro::Task<> createDocument(QString table, std::optional<QString> databaseSchema, QVariantMap document);
    // The same with the fields in the order they were written, which engines with ordered
    // documents keep.
    QCoro::Task<> createDocument(QString table, std::optional<QString> databaseSchema, DocumentFields fields);
    // `data` holds the changed fields only.
    QCoro::Task<> updateDocument(QString table, std::optional<QString> databaseSchema, DatabaseRecordID id,
                                 QVariantMap data);
    QCoro::Task<> deleteDocument(QString table, std::optional<QString> databaseSchema, DatabaseRecordID id);
    // Without a schema argument, currentSchema is used.
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> databaseSchema = std::nullopt);
    // The same for text nobody typed (a model's): the driver's read-only path, recorded alike.
    QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema = std::nullopt);
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema);
    // The system prompt for writing a query from the user's request `text`.
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text = QString());

    // Live updates, for Convex connections only.
    bool supportsRealTime() const;
    // Returns once the subscription runs. A second subscribe for the same tab replaces the first.
    // onError is called on the main thread, also when the subscription ends by cancellation.
    QCoro::Task<> subscribeToTableChanges(QUuid tabId, QString tableName, std::optional<QString> schema,
                                          std::optional<QString> filter, qint64 limit, std::optional<QString> sortBy,
                                          std::optional<bool> ascending, std::optional<qint64> page,
                                          std::function<void(QueryResult)> onUpdate,
                                          std::function<void(std::exception_ptr)> onError);
    void cancelSubscription(const QUuid &tabId);

Q_SIGNALS:
    void activeConnectionChanged();
    void activeDriverBoxChanged();
    void connectedDatabaseChanged();
    void currentSchemaChanged();
    void currentDeploymentURLChanged();
    void queryHistoryServiceChanged();
    void queryCacheChanged();
    void activeSubscriptionTasksChanged();
    void subscriptionTableNamesChanged();

private:
    QCoro::Task<QList<QueryResult>> executeEditorQuery(QString query, std::optional<QString> databaseSchema, bool readOnly);
    void setActiveConnectionField(std::shared_ptr<Connection> connection);
    void setActiveDriverBox(std::shared_ptr<DatabaseDriverBox> box);
    void setCurrentDeploymentURL(std::optional<QString> url);
    void setSubscriptionMaps(QHash<QString, TaskHandle> tasks, QHash<QString, QString> names);
    void clearCache();
    void clearDocumentCache(const QString &table);
    void postConnectedDatabaseChanged();

    // Both box and connection, or "No active database connection".
    std::pair<std::shared_ptr<DatabaseDriverBox>, std::shared_ptr<Connection>> requireConnection() const;
    std::shared_ptr<DatabaseDriverBox> requireBox(const QString &message) const;
    std::shared_ptr<DatabaseDriverBox> makeBox(DatabaseType databaseType) const;
    std::optional<QString> connectedDatabaseName() const;

    void recordQueryHistory(QueryHistoryService::Record record);
    // Completes the entry with the outcome and records it.
    void recordOutcome(QueryHistoryService::Record record, qint64 elapsedMs, const std::exception_ptr &failure,
                       qint64 rowsOnSuccess);
    void reportAnalytics(std::function<void(AnalyticsService &)> event);
    // Runs one document write: timed, recorded in the history whether it succeeds or fails (it
    // may complete `record` first), and rethrown on failure.
    QCoro::Task<> recordedWrite(QueryHistoryService::Record record,
                                std::function<QCoro::Task<>(QueryHistoryService::Record &)> write);

    Dependencies dependencies_;
    // Raised by every connect and disconnect, so a connect notices one that began while it waited.
    quint64 session_ = 0;

    std::shared_ptr<Connection> activeConnection_;
    std::shared_ptr<DatabaseDriverBox> activeDriverBox_;
    DatabaseHandle connectedDatabase_;
    std::optional<QString> currentSchema_;
    std::optional<QString> currentDeploymentURL_;
    std::weak_ptr<QueryHistoryService> queryHistoryService_;
    QHash<QString, QueryResult> queryCache_;
    QHash<QString, TaskHandle> activeSubscriptionTasks_;
    QHash<QString, QString> subscriptionTableNames_;
};

} // namespace vorn

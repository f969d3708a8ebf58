#pragma once

#include "Database/DatabaseError.h"
#include "Database/DatabaseSchema.h"
#include "Database/DatabaseValue.h"
#include "Database/QueryResult.h"
#include "Protocols/BuildInfo.h"
#include "Protocols/CollectionSubscription.h"
#include "Protocols/DatabaseWrapper.h"
#include "Protocols/FindDocumentsRequest.h"
#include "Protocols/QueryOrigin.h"
#include "Protocols/TableKey.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vorn {

// A new document's top-level fields in the order they were written.
using DocumentFields = QList<std::pair<QString, DatabaseValue>>;

// The one engine-neutral interface to a database engine.
//
// Every driver is an actor: it keeps its state on its own Actor's thread, and each member hops
// there and back (co_return co_await actor_.run(...)), so it may be called from any thread and
// resumes on the caller's. Calls never run at once but may interleave at the driver's awaits.
// Arguments and results are values that can cross threads. Creating a driver does no I/O.
//
// The members with a body here are defaults for what an engine may lack; they fail at once with
// a fixed sentence (or do nothing), touch no state and do no I/O.
class DatabaseDriver {
public:
    virtual ~DatabaseDriver() = default;

    // The full connection URI, password included; gives the database the driver ended up on.
    virtual QCoro::Task<DatabaseHandle> connect(QString uri) = 0;
    // Never fails.
    virtual QCoro::Task<> disconnect() = 0;
    // Re-opens what the last connect described.
    virtual QCoro::Task<> reconnect() = 0;
    // Called on a fresh, never-connected driver that is dropped afterwards: opens what it needs,
    // checks it, releases it, and leaves the driver's own state untouched.
    virtual QCoro::Task<> ping(QString uri) = 0;
    virtual QCoro::Task<BuildInfo> getBuildInfo() = 0;
    virtual QCoro::Task<> switchDatabase(QString name) = 0;
    // Never fails. Absent but on Convex.
    virtual QCoro::Task<std::optional<QString>> getCurrentDeploymentUrl();
    virtual QCoro::Task<QList<DatabaseHandle>> listDatabases() = 0;
    // As listDatabases, with size and tableCount filled where the engine reports them.
    virtual QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata() = 0;
    virtual QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema) = 0;
    virtual QCoro::Task<> createDatabase(QString name, CreateDatabaseOptions options);
    virtual QCoro::Task<> createSchema(QString name, CreateSchemaOptions options);

    virtual QCoro::Task<QueryResult> findDocuments(FindDocumentsRequest request) = 0;
    virtual QCoro::Task<> createDocument(QString collection, std::optional<QString> databaseSchema,
                                         DatabaseValue::Object document) = 0;
    // Engines that keep a document's field order store the fields in the given order; by
    // default they go to createDocument.
    virtual QCoro::Task<> createOrderedDocument(QString collection, std::optional<QString> databaseSchema,
                                                DocumentFields fields);
    virtual QCoro::Task<> updateDocument(QString collection, std::optional<QString> databaseSchema,
                                         DatabaseRecordID id, DatabaseValue::Object data) = 0;
    virtual QCoro::Task<> deleteDocument(QString collection, std::optional<QString> databaseSchema,
                                         DatabaseRecordID id) = 0;
    // One result per statement of `query`, in order.
    virtual QCoro::Task<QList<QueryResult>> executeRawQuery(QString query,
                                                            std::optional<QString> databaseSchema) = 0;
    // As executeRawQuery, but by the engine's own means nothing the text says can change data,
    // schema or session settings: a statement that would write fails. For text that comes from
    // notebook blocks and the agent; `origin` says whether a person typed it. By default the
    // engine cannot promise that and runs nothing.
    virtual QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(QString query,
                                                                 std::optional<QString> databaseSchema,
                                                                 QueryOrigin origin);

    virtual QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table,
                                                                      std::optional<QString> schema) = 0;
    // The descriptions of several tables of one schema, in the order named, each as getSchema
    // gives it. By default one getSchema after another; engines with a catalog to query read the
    // whole schema in a fixed number of statements.
    virtual QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> getSchemas(QStringList tables,
                                                                              std::optional<QString> schema);
    // The schemas of the current database.
    virtual QCoro::Task<QList<InformationSchema>> getInformationSchema() = 0;
    virtual QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema) = 0;
    // What names one row of the table for updateDocument and deleteDocument. By default rows
    // carry their own identity (recordID); engines with tables answer from their catalog.
    virtual QCoro::Task<TableKey> getTableKey(QString table, std::optional<QString> schema);
    virtual QCoro::Task<> createCollection(QString name) = 0;
    virtual QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to) = 0;
    virtual QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema) = 0;

    // The AI system prompt describing one table for this engine.
    virtual QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema) = 0;
    // The AI command prompt's system prompt; every engine ignores the text argument.
    virtual QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) = 0;

    // May run until subscription.cancellation is cancelled.
    virtual QCoro::Task<> subscribeToCollectionChanges(CollectionSubscription subscription);
    // Never fails.
    virtual QCoro::Task<> clearSubscriptionCache(QString collection);
    // Forces the next getSchema and getIndexes of that table to the server. Never fails.
    virtual QCoro::Task<> clearSchemaCache(QString table, std::optional<QString> schema);

    virtual QCoro::Task<> addColumn(QString table, std::optional<QString> schema, DatabaseSchemaInfo column);
    virtual QCoro::Task<> modifyColumn(QString table, std::optional<QString> schema, QString columnName,
                                       DatabaseSchemaInfo newColumn);
    virtual QCoro::Task<> dropColumn(QString table, std::optional<QString> schema, QString columnName);
    virtual QCoro::Task<> createIndex(QString table, std::optional<QString> schema, DatabaseIndexInfo index);
    virtual QCoro::Task<> dropIndex(QString indexName, QString tableName, std::optional<QString> schema);
    // Puts `index` in the place of the index named `indexName`. By default a drop and then a
    // create, which only the transaction around them makes whole; an engine whose structure
    // changes commit at once does it in one statement that keeps the old index on failure.
    virtual QCoro::Task<> replaceIndex(QString table, std::optional<QString> schema, QString indexName,
                                       DatabaseIndexInfo index);
    // Whether a ROLLBACK undoes the structure changes made since BEGIN. Fixed per engine; does
    // no I/O and touches no state, so it is answered on the caller's thread.
    virtual bool structureChangesAreTransactional() const { return true; }

    // The defaults' sentences.
    static inline const QString creatingDatabasesNotSupported =
        QStringLiteral("Creating databases is not supported for this database type");
    static inline const QString creatingSchemasNotSupported =
        QStringLiteral("Creating schemas is not supported for this database type");
    static inline const QString realTimeNotSupported =
        QStringLiteral("Real-time subscriptions not supported for this database type");
    static inline const QString schemaModificationNotSupported =
        QStringLiteral("Schema modification not supported for this database type");
};

} // namespace vorn

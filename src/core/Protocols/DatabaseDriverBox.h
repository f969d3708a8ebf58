/*
 * Gives the services one concrete type to hold in place of a driver of some engine. The inline
 * task methods are plain functions, not coroutines: they pass their arguments on and return the
 * driver's own task, so results and failures reach the awaiting caller as the driver made them.
 * The engine-specific methods at the end are coroutines that first ask whether the driver supports
 * the operation. A changed signature in DatabaseDriver has to be followed by its forwarder here.
 */
#pragma once

#include "Models/DatabaseType.h"
#include "Protocols/DatabaseDriver.h"

#include <memory>

namespace vorn {

// Owns one connection's driver, fixed at creation, and forwards every protocol operation to it
// unchanged. Shared by the database service and the services that borrow its connection.
//
// The box holds no mutable state, so it needs no thread of its own: each call goes straight to
// the driver, whose actor hops and serialises, and resumes on the caller's thread.
class DatabaseDriverBox {
public:
    // Makes the driver with DatabaseDriverFactory; throws what the factory throws.
    explicit DatabaseDriverBox(DatabaseType databaseType);
    // Takes over a driver made elsewhere. It must not be null: the forwarders dereference it
    // without a check.
    explicit DatabaseDriverBox(std::unique_ptr<DatabaseDriver> driver);

    // A borrowed reference, valid while the box lives. It is mutable although the method is const,
    // because the box's constness does not reach the object behind the pointer.
    DatabaseDriver &driver() const { return *driver_; }

    // Arguments come by value and are moved on, so the driver's task never depends on a string the
    // caller still owns. The task works on the driver, which is destroyed with the box, so keep
    // the box until the task is done.
    QCoro::Task<DatabaseHandle> connect(QString uri) { return driver_->connect(std::move(uri)); }
    QCoro::Task<> disconnect() { return driver_->disconnect(); }
    QCoro::Task<> reconnect() { return driver_->reconnect(); }
    QCoro::Task<> ping(QString uri) { return driver_->ping(std::move(uri)); }
    QCoro::Task<BuildInfo> getBuildInfo() { return driver_->getBuildInfo(); }
    QCoro::Task<> switchDatabase(QString name) { return driver_->switchDatabase(std::move(name)); }
    QCoro::Task<std::optional<QString>> getCurrentDeploymentUrl() { return driver_->getCurrentDeploymentUrl(); }
    QCoro::Task<QList<DatabaseHandle>> listDatabases() { return driver_->listDatabases(); }
    QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata() { return driver_->getDatabaseMetadata(); }
    // An absent schema is handed on as absent; the box puts no default in its place.
    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema)
    {
        return driver_->listCollections(std::move(schema));
    }
    QCoro::Task<> createDatabase(QString name, CreateDatabaseOptions options)
    {
        return driver_->createDatabase(std::move(name), std::move(options));
    }
    QCoro::Task<> createSchema(QString name, CreateSchemaOptions options)
    {
        return driver_->createSchema(std::move(name), std::move(options));
    }
    // The request brings its cancellation token along. The box does not look at it; the check
    // belongs to the driver, just before the read starts.
    QCoro::Task<QueryResult> findDocuments(FindDocumentsRequest request)
    {
        return driver_->findDocuments(std::move(request));
    }
    QCoro::Task<> createDocument(QString collection, std::optional<QString> databaseSchema,
                                 DatabaseValue::Object document)
    {
        return driver_->createDocument(std::move(collection), std::move(databaseSchema), std::move(document));
    }
    QCoro::Task<> createOrderedDocument(QString collection, std::optional<QString> databaseSchema, DocumentFields fields)
    {
        return driver_->createOrderedDocument(std::move(collection), std::move(databaseSchema), std::move(fields));
    }
    // The id goes through unchecked. Whether it can name a single row of this table is a question
    // for getTableKey, not for the box.
    QCoro::Task<> updateDocument(QString collection, std::optional<QString> databaseSchema, DatabaseRecordID id,
                                 DatabaseValue::Object data)
    {
        return driver_->updateDocument(std::move(collection), std::move(databaseSchema), std::move(id),
                                       std::move(data));
    }
    QCoro::Task<> deleteDocument(QString collection, std::optional<QString> databaseSchema, DatabaseRecordID id)
    {
        return driver_->deleteDocument(std::move(collection), std::move(databaseSchema), std::move(id));
    }
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> databaseSchema)
    {
        return driver_->executeRawQuery(std::move(query), std::move(databaseSchema));
    }
    // The origin decides how text that the checks cannot read is treated: typed text still runs in
    // its read-only transaction, untyped text does not run. Pass the true origin, since nothing
    // here can correct it.
    QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema,
                                                         QueryOrigin origin)
    {
        return driver_->executeReadOnlyQuery(std::move(query), std::move(databaseSchema), origin);
    }
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> schema)
    {
        return driver_->getSchema(std::move(table), std::move(schema));
    }
    // One driver call for the whole list rather than a getSchema call per table. An entry may be
    // empty, so test each one before use.
    QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> getSchemas(QStringList tables, std::optional<QString> schema)
    {
        return driver_->getSchemas(std::move(tables), std::move(schema));
    }
    QCoro::Task<QList<InformationSchema>> getInformationSchema() { return driver_->getInformationSchema(); }
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema)
    {
        return driver_->getIndexes(std::move(table), std::move(schema));
    }
    // An answer of Kind::none means that no single row can be named, so existing rows of that
    // table cannot be written.
    QCoro::Task<TableKey> getTableKey(QString table, std::optional<QString> schema)
    {
        return driver_->getTableKey(std::move(table), std::move(schema));
    }
    QCoro::Task<> createCollection(QString name) { return driver_->createCollection(std::move(name)); }
    // The schema comes first here but last in deleteCollection. The two names have the same type,
    // so swapping them still compiles.
    QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to)
    {
        return driver_->renameCollection(std::move(databaseSchema), std::move(from), std::move(to));
    }
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema)
    {
        return driver_->deleteCollection(std::move(name), std::move(databaseSchema));
    }
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema)
    {
        return driver_->buildSystemPrompt(std::move(table), std::move(databaseSchema));
    }
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text)
    {
        return driver_->buildAICommandPromptSystemPrompt(std::move(text));
    }
    QCoro::Task<> subscribeToCollectionChanges(CollectionSubscription subscription)
    {
        return driver_->subscribeToCollectionChanges(std::move(subscription));
    }
    QCoro::Task<> clearSubscriptionCache(QString collection)
    {
        return driver_->clearSubscriptionCache(std::move(collection));
    }
    // The cache is the driver's. The box keeps no copy of its own that would need clearing too.
    QCoro::Task<> clearSchemaCache(QString table, std::optional<QString> schema)
    {
        return driver_->clearSchemaCache(std::move(table), std::move(schema));
    }
    QCoro::Task<> addColumn(QString table, std::optional<QString> schema, DatabaseSchemaInfo column)
    {
        return driver_->addColumn(std::move(table), std::move(schema), std::move(column));
    }
    // The column to change is named apart from its new description, so the two arguments must not
    // be assumed to carry the same name.
    QCoro::Task<> modifyColumn(QString table, std::optional<QString> schema, QString columnName,
                               DatabaseSchemaInfo newColumn)
    {
        return driver_->modifyColumn(std::move(table), std::move(schema), std::move(columnName),
                                     std::move(newColumn));
    }
    QCoro::Task<> dropColumn(QString table, std::optional<QString> schema, QString columnName)
    {
        return driver_->dropColumn(std::move(table), std::move(schema), std::move(columnName));
    }
    QCoro::Task<> createIndex(QString table, std::optional<QString> schema, DatabaseIndexInfo index)
    {
        return driver_->createIndex(std::move(table), std::move(schema), std::move(index));
    }
    // The index name comes before the table here, while createIndex and replaceIndex start with
    // the table. Both are QString, so a mix-up compiles.
    QCoro::Task<> dropIndex(QString indexName, QString tableName, std::optional<QString> schema)
    {
        return driver_->dropIndex(std::move(indexName), std::move(tableName), std::move(schema));
    }
    // Handed over as one operation instead of dropIndex followed by createIndex, which leaves the
    // order of the steps and the handling of a failure between them to the driver.
    QCoro::Task<> replaceIndex(QString table, std::optional<QString> schema, QString indexName, DatabaseIndexInfo index)
    {
        return driver_->replaceIndex(std::move(table), std::move(schema), std::move(indexName), std::move(index));
    }
    // Answered at once on the caller's thread, without a task.
    bool structureChangesAreTransactional() const { return driver_->structureChangesAreTransactional(); }

    // Engine-specific operations; neutral answers on every other engine, without a driver call.
    QCoro::Task<std::optional<DatabaseHandle>> getCurrentDatabaseWrapper();
    // The driver's text is wrapped in the optional, so nullopt means that the engine lacks the
    // operation; a missing function is not reported that way.
    QCoro::Task<std::optional<QString>> getFunctionDefinition(QString oid);
    // False, with nothing sent, on engines without droppable routines.
    QCoro::Task<bool> dropFunction(QString oid);
    // Here nullopt has two sources: an engine without the operation, or a provider that itself
    // answered with nothing.
    QCoro::Task<std::optional<QString>> buildUpdatedConvexEmbeddedToken();
    QCoro::Task<QList<DatabaseHandle>> refreshConvexDeployments();

private:
    // The pointer is const, so it can be read from several threads without a lock, and the box can
    // be neither copied nor moved. Another engine needs another box.
    const std::unique_ptr<DatabaseDriver> driver_;
};

} // namespace vorn

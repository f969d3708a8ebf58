/*
 * Supplies the fallback behaviour a driver inherits for members it does not override. Some refuse
 * with DatabaseError::notImplemented, some do nothing or return a fixed answer, and three build on
 * other virtual members: getSchemas() on getSchema(), replaceIndex() on dropIndex() and
 * createIndex(), and createOrderedDocument() on createDocument(). Overriding those primitives
 * therefore changes the composed members too.
 */
#include "Protocols/DatabaseDriver.h"

namespace vorn {

// The failing defaults throw before their first suspension, so the error is stored in the
// returned task and surfaces when the caller awaits it, without any hop or I/O.

QCoro::Task<std::optional<QString>> DatabaseDriver::getCurrentDeploymentUrl() { co_return std::nullopt; }

QCoro::Task<> DatabaseDriver::createDatabase(QString, CreateDatabaseOptions)
{
    throw DatabaseError::notImplemented(creatingDatabasesNotSupported);
    // Never reached, but a co_return is what makes this function a coroutine; without it the
    // exception would leave the call itself instead of waiting in the task.
    co_return;
}

QCoro::Task<QList<QueryResult>> DatabaseDriver::executeReadOnlyQuery(QString, std::optional<QString>, QueryOrigin)
{
    throw DatabaseError::notImplemented(QStringLiteral("This database cannot run a query read-only."));
    co_return {};
}

QCoro::Task<> DatabaseDriver::createSchema(QString, CreateSchemaOptions)
{
    throw DatabaseError::notImplemented(creatingSchemasNotSupported);
    co_return;
}

QCoro::Task<> DatabaseDriver::subscribeToCollectionChanges(CollectionSubscription)
{
    throw DatabaseError::notImplemented(realTimeNotSupported);
    co_return;
}

QCoro::Task<TableKey> DatabaseDriver::getTableKey(QString, std::optional<QString>)
{
    co_return TableKey{.kind = TableKey::Kind::recordID, .columns = {}};
}

QCoro::Task<QList<std::optional<DatabaseSchemaResult>>> DatabaseDriver::getSchemas(QStringList tables,
                                                                                 std::optional<QString> schema)
{
    QList<std::optional<DatabaseSchemaResult>> descriptions;
    descriptions.reserve(tables.size());
    // Tables are read one at a time, and a nullopt is kept in place, so result i always belongs to
    // tables[i]. The first getSchema() that throws ends the whole call without partial results.
    for (const QString &table : std::as_const(tables))
        descriptions.append(co_await getSchema(table, schema));
    co_return descriptions;
}

QCoro::Task<> DatabaseDriver::clearSubscriptionCache(QString) { co_return; }

QCoro::Task<> DatabaseDriver::clearSchemaCache(QString, std::optional<QString>) { co_return; }

QCoro::Task<> DatabaseDriver::addColumn(QString, std::optional<QString>, DatabaseSchemaInfo)
{
    throw DatabaseError::notImplemented(schemaModificationNotSupported);
    co_return;
}

QCoro::Task<> DatabaseDriver::modifyColumn(QString, std::optional<QString>, QString, DatabaseSchemaInfo)
{
    throw DatabaseError::notImplemented(schemaModificationNotSupported);
    co_return;
}

QCoro::Task<> DatabaseDriver::dropColumn(QString, std::optional<QString>, QString)
{
    throw DatabaseError::notImplemented(schemaModificationNotSupported);
    co_return;
}

QCoro::Task<> DatabaseDriver::createIndex(QString, std::optional<QString>, DatabaseIndexInfo)
{
    throw DatabaseError::notImplemented(schemaModificationNotSupported);
    co_return;
}

QCoro::Task<> DatabaseDriver::dropIndex(QString, QString, std::optional<QString>)
{
    throw DatabaseError::notImplemented(schemaModificationNotSupported);
    co_return;
}

QCoro::Task<> DatabaseDriver::replaceIndex(QString table, std::optional<QString> schema, QString indexName,
                                           DatabaseIndexInfo index)
{
    // `table` and `schema` are copied here because createIndex() still needs them, and moved only
    // at their last use. If the drop throws, nothing is created.
    co_await dropIndex(std::move(indexName), table, schema);
    co_await createIndex(std::move(table), std::move(schema), std::move(index));
}

QCoro::Task<> DatabaseDriver::createOrderedDocument(QString collection, std::optional<QString> databaseSchema,
                                                    DocumentFields fields)
{
    DatabaseValue::Object document;
    document.reserve(fields.size());
    // `fields` is this coroutine's own copy, so its values can be moved out; the names are copied.
    for (auto &field : fields)
        document.insert(field.first, std::move(field.second));
    co_await createDocument(std::move(collection), std::move(databaseSchema), std::move(document));
}

} // namespace vorn

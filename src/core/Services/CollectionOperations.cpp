/*
 * Runs a rename, delete or drop through the instance's database service, then reloads the affected
 * schema. Each operation awaits the change before the reload, so a change that throws leaves
 * recent entries and lists untouched.
 */
#include "Services/CollectionOperations.h"

#include "Drivers/PostgreSQL/PostgreSQLCollectionWrapper.h"
#include "Models/ConnectionInstance.h"
#include "Services/DatabaseService.h"

namespace vorn {

QCoro::Task<> CollectionOperations::rename(std::shared_ptr<ConnectionInstance> instance, std::optional<QString> schema,
                                           QString from, QString to)
{
    const auto service = instance->databaseService();
    // Recent entries are renamed only after the server has accepted the new name, since a failure
    // here leaves the coroutine.
    co_await service->renameCollection(schema, from, to);
    instance->renameRecentTable(schema, from, to);
    co_await instance->loadCollectionsForCurrentDatabase(std::move(schema));
}

QCoro::Task<> CollectionOperations::remove(std::shared_ptr<ConnectionInstance> instance, CollectionHandle collection)
{
    // The object's own schema: a name may be listed under several.
    const std::optional<QString> schema = collection->schema();
    const auto service = instance->databaseService();
    co_await service->deleteCollection(collection->name(), schema);
    co_await instance->loadCollectionsForCurrentDatabase(schema);
}

QCoro::Task<> CollectionOperations::dropFunction(std::shared_ptr<ConnectionInstance> instance, CollectionHandle function)
{
    // Doubles as the engine test: without an oid there is nothing to drop, and no request or
    // reload follows.
    const auto oid = postgresOid(function);
    if (!oid)
        co_return;
    const auto service = instance->databaseService();
    // Settled before the drop is awaited, so a change of the current schema meanwhile does not
    // alter which one is reloaded.
    const std::optional<QString> schema = function->schema() ? function->schema() : service->currentSchema();
    co_await service->dropFunction(*oid);
    co_await instance->loadCollectionsForCurrentDatabase(schema);
}

std::optional<QString> CollectionOperations::postgresOid(const CollectionHandle &collection)
{
    // The cast gives null for a wrapper of another engine, which becomes no oid.
    if (const auto *postgres = dynamic_cast<const PostgreSQLCollectionWrapper *>(collection.get()))
        return postgres->oid();
    return std::nullopt;
}

bool CollectionOperations::isRoutine(const CollectionHandle &collection)
{
    // The match is case-sensitive.
    const QString type = collection->type();
    return type == QLatin1String("function") || type == QLatin1String("procedure");
}

} // namespace vorn

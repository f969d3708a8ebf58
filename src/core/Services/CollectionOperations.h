#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vorn {

class ConnectionInstance;

// The structure changes the sidebar offers on a listed table, view, collection or routine, shared
// by the outline's context actions and the list sections. Each runs through the instance's
// database service and then reloads the instance's collections, so the lists follow through
// their observation; a failure of either step is thrown as it came (DatabaseError) and nothing
// is retried. The caller holds the instance for as long as the operation runs.
class CollectionOperations {
public:
    // Renames the table or collection `from` in `schema` (none where the engine has no schemas)
    // to `to`, exactly as given; its recent entries follow; then reloads `schema`.
    static QCoro::Task<> rename(std::shared_ptr<ConnectionInstance> instance, std::optional<QString> schema,
                                QString from, QString to);
    // Deletes the table, view or collection in its own schema, then reloads that schema.
    static QCoro::Task<> remove(std::shared_ptr<ConnectionInstance> instance, CollectionHandle collection);
    // Drops a PostgreSQL function or procedure by its oid (its listed name never becomes SQL),
    // then reloads its schema, or the service's current one when it has none. Does nothing for
    // a routine of any other engine.
    static QCoro::Task<> dropFunction(std::shared_ptr<ConnectionInstance> instance, CollectionHandle function);

    // The oid of a PostgreSQL routine or relation; none for every other engine's handle.
    static std::optional<QString> postgresOid(const CollectionHandle &collection);
    // Whether the listed kind is a routine: exactly "function" or "procedure".
    static bool isRoutine(const CollectionHandle &collection);
};

} // namespace vorn

#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vorn {

// Engine-specific operations outside the driver protocol. Only the engine named implements
// each; the driver box asks for it and answers a neutral value for every other engine.

// MongoDB: the handle of the database the driver is on, absent when it has none.
class CurrentDatabaseProvider {
public:
    virtual ~CurrentDatabaseProvider() = default;
    virtual QCoro::Task<std::optional<DatabaseHandle>> currentDatabaseWrapper() = 0;
};

// PostgreSQL: a function's full definition text by its object identifier.
class FunctionDefinitionProvider {
public:
    virtual ~FunctionDefinitionProvider() = default;
    virtual QCoro::Task<QString> getFunctionDefinition(QString oid) = 0;
};

// PostgreSQL: drops a function or procedure by its object identifier. The server names the
// routine (its signature and kind), so no listed name ever becomes statement text. A routine that
// no longer exists is no error.
class FunctionDropProvider {
public:
    virtual ~FunctionDropProvider() = default;
    virtual QCoro::Task<> dropFunction(QString oid) = 0;
};

// Convex: the connection token with current project metadata, and the project's deployments.
class ConvexDeploymentProvider {
public:
    virtual ~ConvexDeploymentProvider() = default;
    // Never fails.
    virtual QCoro::Task<std::optional<QString>> buildUpdatedEmbeddedToken() = 0;
    virtual QCoro::Task<QList<DatabaseHandle>> refreshDeploymentsFromAPI() = 0;
};

} // namespace vorn

/*
 * Serves the engine-specific operations by asking at run time, with dynamic_cast, whether the held
 * driver also implements the matching extension interface. If it does, the call is awaited there
 * and its exceptions pass through; if not, the method answers by itself.
 */
#include "Protocols/DatabaseDriverBox.h"

#include "Protocols/DatabaseDriverFactory.h"
#include "Protocols/DriverExtensions.h"

namespace vorn {

DatabaseDriverBox::DatabaseDriverBox(DatabaseType databaseType)
    : driver_(DatabaseDriverFactory::createDriver(databaseType))
{
}

DatabaseDriverBox::DatabaseDriverBox(std::unique_ptr<DatabaseDriver> driver) : driver_(std::move(driver)) {}

QCoro::Task<std::optional<DatabaseHandle>> DatabaseDriverBox::getCurrentDatabaseWrapper()
{
    // A cross-cast to an interface that DatabaseDriver itself does not declare; it gives null when
    // the concrete driver does not implement it.
    if (auto *provider = dynamic_cast<CurrentDatabaseProvider *>(driver_.get()))
        co_return co_await provider->currentDatabaseWrapper();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DatabaseDriverBox::getFunctionDefinition(QString oid)
{
    if (auto *provider = dynamic_cast<FunctionDefinitionProvider *>(driver_.get()))
        co_return co_await provider->getFunctionDefinition(std::move(oid));
    co_return std::nullopt;
}

QCoro::Task<bool> DatabaseDriverBox::dropFunction(QString oid)
{
    auto *provider = dynamic_cast<FunctionDropProvider *>(driver_.get());
    if (!provider)
        co_return false;
    // The extension returns no value, so true means it finished without throwing. A failed drop
    // arrives as an exception, not as false.
    co_await provider->dropFunction(std::move(oid));
    co_return true;
}

QCoro::Task<std::optional<QString>> DatabaseDriverBox::buildUpdatedConvexEmbeddedToken()
{
    if (auto *provider = dynamic_cast<ConvexDeploymentProvider *>(driver_.get()))
        co_return co_await provider->buildUpdatedEmbeddedToken();
    co_return std::nullopt;
}

QCoro::Task<QList<DatabaseHandle>> DatabaseDriverBox::refreshConvexDeployments()
{
    if (auto *provider = dynamic_cast<ConvexDeploymentProvider *>(driver_.get()))
        co_return co_await provider->refreshDeploymentsFromAPI();
    // Looks the same to the caller as a project that has no deployments.
    co_return QList<DatabaseHandle>{};
}

} // namespace vorn

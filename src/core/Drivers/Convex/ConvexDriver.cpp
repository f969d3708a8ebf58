#include "Drivers/Convex/ConvexDriver.h"

#include "Concurrency/Detached.h"
#include "Concurrency/TimedWaiter.h"
#include "DeployLink/ClientError.h"
#include "DeployLink/ConvexClient.h"
#include "Drivers/Convex/ConvexClient.h"
#include "Utilities/LocalizedCollator.h"
#include "Drivers/Convex/ConvexError.h"
#include "Drivers/Convex/ConvexSettings.h"


#include <algorithm>

namespace vorn {

namespace {
const QString notConnected = QStringLiteral("Not connected to Convex");

template <typename T>
void sortIntoDeploymentOrder(std::vector<T> &list)
{
    const QCollator collator = localizedCollator(true);
    std::stable_sort(list.begin(), list.end(),
                     [&](const T &a, const T &b) { return collator.compare(a.deploymentType, b.deploymentType) < 0; });
}

struct Confirmation : TimedWaiter {
    bool done = false;
    std::optional<QString> failure;
};

detail::Detached confirmKey(std::shared_ptr<DeployLink::ConvexClient> client, std::shared_ptr<Confirmation> confirmation)
{
    try {
        co_await client->query<QString>(QStringLiteral("_system/frontend/getVersion"));
    } catch (const DeployLink::ClientError &error) {
        confirmation->failure = QString::fromStdString(error.kind() == DeployLink::ClientError::Kind::ConvexError ? error.text() : error.msg());
    } catch (const std::exception &error) {
        confirmation->failure = QString::fromUtf8(error.what());
    }
    confirmation->done = true;
    if (confirmation->handle)
        confirmation->wake();
}
} // namespace

ConvexDriver::ConvexDriver(ConvexSchemaCache::Clock schemaCacheClock)
    : schemaCache_(std::chrono::seconds(300), std::move(schemaCacheClock))
{
}

ConvexDriver::~ConvexDriver()
{
    // The bridge client belongs to the actor's thread: release it there.
    if (actor_.isCurrent()) {
        lifetime_.reset();
        deployLinkClient_.reset();
        return;
    }
    actor_.stop([this] {
        lifetime_.reset();
        deployLinkClient_.reset();
    });
}

QCoro::Task<DatabaseHandle> ConvexDriver::connect(QString uri)
{
    co_return co_await actor_.run([this, uri]() -> QCoro::Task<DatabaseHandle> { co_return co_await connectOnActor(uri); });
}

QCoro::Task<DatabaseHandle> ConvexDriver::connectOnActor(QString uri)
{
    if (uri.isEmpty())
        throw DatabaseError::configurationError(QStringLiteral("Access token is required for Convex connection"));
    const std::optional<QString> target = parseTargetDatabase(uri);
    DeployKeyAndMeta parsed = parseDeployKeyAndMeta(connectionTokenPart(uri));
    accessToken_ = parsed.deployKey;
    if (!parsed.meta)
        throw DatabaseError::configurationError(
            QStringLiteral("Embedded Convex token metadata missing. Please re-authorize and try again."));
    projectId_ = parsed.meta->projectId;
    teamName_ = parsed.meta->teamName;
    projectName_ = parsed.meta->projectName;
    co_await fetchDeployments(parsed.meta->projectId, std::move(parsed.meta->deployments));

    std::shared_ptr<const ConvexDatabaseWrapper> chosen;
    if (target) {
        // A named deployment that does not exist must not open another one.
        const auto found = std::find_if(deployments_.begin(), deployments_.end(),
                                        [&](const auto &deployment) { return deployment->name() == *target; });
        if (found == deployments_.end())
            throw DatabaseError::configurationError(QStringLiteral("Deployment '%1' not found").arg(*target));
        chosen = *found;
    } else if (deployments_.empty()) {
        throw DatabaseError::connectionFailed(QStringLiteral("No deployments found"));
    } else {
        chosen = deployments_.front();
    }
    selectedDeployment_ = chosen;
    // A disconnect may have run while the deployments were fetched.
    if (!accessToken_)
        throw DatabaseError::configurationError(QStringLiteral("Missing deploy key after parsing token"));
    deployLinkClient_ = co_await authenticatedClient(chosen->deploymentUrl(), *accessToken_);
    resetCatalog();
    isConnected_ = true;
    startPrefetch();
    co_return chosen;
}

QCoro::Task<std::shared_ptr<DeployLink::ConvexClient>> ConvexDriver::authenticatedClient(QString deploymentUrl, QString deployKey)
{
    auto client = std::make_shared<DeployLink::ConvexClient>(deploymentUrl);
    co_await client->setAdminAuth(deployKey);
    // The deployment judges the key only when it is used: one bounded call confirms it.
    auto confirmation = std::make_shared<Confirmation>();
    confirmKey(client, confirmation);
    if (!confirmation->done)
        co_await TimedWait(confirmation, authConfirmationBound);
    if (!confirmation->done)
        throw DatabaseError::connectionFailed(QStringLiteral("The deployment did not answer"));
    if (confirmation->failure)
        throw DatabaseError::connectionFailed(*confirmation->failure);
    co_return client;
}

QCoro::Task<> ConvexDriver::fetchDeployments(qint64 projectId, std::optional<std::vector<EmbeddedDeployment>> embedded)
{
    if (embedded && !embedded->empty()) {
        sortIntoDeploymentOrder(*embedded);
        Deployments list;
        for (const auto &deployment : *embedded)
            list.push_back(std::make_shared<const ConvexDatabaseWrapper>(deployment.name, deployment.deploymentType,
                                                                         deployment.projectId,
                                                                         ConvexSettings::deploymentUrl(deployment.deploymentId)));
        deployments_ = std::move(list);
        co_return;
    }
    if (!accessToken_)
        throw DatabaseError::configurationError(QStringLiteral("No access token available"));
    try {
        deployments_ = co_await listDeploymentsFromAPI(projectId);
    } catch (const ConvexError &error) {
        throw error.asDatabaseError();
    }
}

QCoro::Task<ConvexDriver::Deployments> ConvexDriver::listDeploymentsFromAPI(qint64 projectId)
{
    ConvexClient api(*accessToken_, QString());
    std::vector<ConvexDeployment> reply = co_await api.listDeployments(projectId);
    sortIntoDeploymentOrder(reply);
    Deployments list;
    for (const auto &deployment : reply)
        list.push_back(std::make_shared<const ConvexDatabaseWrapper>(getDeploymentLabel(deployment), deployment.deploymentType,
                                                                     deployment.projectId,
                                                                     ConvexSettings::deploymentUrl(deployment.name)));
    co_return list;
}

QCoro::Task<QList<DatabaseHandle>> ConvexDriver::refreshDeploymentsFromAPI()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<QList<DatabaseHandle>> {
        if (!accessToken_)
            throw DatabaseError::configurationError(QStringLiteral("No access token available"));
        if (!projectId_)
            throw DatabaseError::configurationError(QStringLiteral("No project ID available"));
        deployments_ = co_await listDeploymentsFromAPI(*projectId_);
        co_return QList<DatabaseHandle>(deployments_.begin(), deployments_.end());
    });
}

QCoro::Task<> ConvexDriver::switchDatabase(QString name)
{
    co_await actor_.run([this, name]() -> QCoro::Task<> {
        if (!isConnected_)
            throw DatabaseError::connectionFailed(notConnected);
        const auto found = std::find_if(deployments_.begin(), deployments_.end(),
                                        [&](const auto &deployment) { return deployment->name() == name; });
        if (found == deployments_.end())
            throw DatabaseError::configurationError(QStringLiteral("Deployment '%1' not found").arg(name));
        const auto chosen = *found;
        selectedDeployment_ = chosen;
        if (!accessToken_)
            co_return;
        deployLinkClient_ = co_await authenticatedClient(chosen->deploymentUrl(), *accessToken_);
        resetCatalog();
        // Cursors are the old deployment's pages.
        tablePageCursors_.clear();
        endSubscriptions();
        startPrefetch();
    });
}

void ConvexDriver::endSubscriptions()
{
    subscriptionsEnd_.cancel();
    subscriptionsEnd_ = CancellationToken();
}

void ConvexDriver::resetState()
{
    endSubscriptions();
    accessToken_.reset();
    projectName_.reset();
    teamName_.reset();
    projectId_.reset();
    deployments_.clear();
    selectedDeployment_.reset();
    deployLinkClient_.reset();
    resetCatalog();
    isConnected_ = false;
}

QCoro::Task<> ConvexDriver::disconnect()
{
    co_await actor_.run([this] { resetState(); });
}

std::optional<QString> ConvexDriver::embeddedToken() const
{
    if (!accessToken_ || !projectId_)
        return std::nullopt;
    EmbeddedMeta meta{.projectId = *projectId_, .teamName = teamName_, .projectName = projectName_, .deployments = std::nullopt};
    if (!deployments_.empty()) {
        std::vector<EmbeddedDeployment> list;
        for (const auto &deployment : deployments_)
            list.push_back({deployment->name(), deployment->deploymentType(), deployment->projectId(),
                            ConvexSettings::deploymentId(deployment->deploymentUrl())});
        meta.deployments = std::move(list);
    }
    return encodeEmbeddedToken(*accessToken_, meta);
}

QCoro::Task<std::optional<QString>> ConvexDriver::buildUpdatedEmbeddedToken()
{
    co_return co_await actor_.run([this] { return embeddedToken(); });
}

QCoro::Task<> ConvexDriver::reconnect()
{
    co_await actor_.run([this]() -> QCoro::Task<> {
        if (!accessToken_)
            throw DatabaseError::configurationError(QStringLiteral("No access token available for reconnection"));
        const QString token = embeddedToken().value_or(*accessToken_);
        resetState();
        co_await connectOnActor(token);
    });
}

QCoro::Task<> ConvexDriver::ping(QString)
{
    throw DatabaseError::notImplemented(QStringLiteral("Driver does not support this"));
    co_return;
}

QCoro::Task<BuildInfo> ConvexDriver::getBuildInfo()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<BuildInfo> {
        if (!isConnected_ || !deployLinkClient_)
            throw DatabaseError::connectionFailed(QStringLiteral("Not connected to Convex or no mobile client available"));
        const auto client = deployLinkClient_;
        QString version = co_await client->query<QString>(QStringLiteral("_system/frontend/getVersion"));
        if (version.isEmpty() || version == QLatin1String("null"))
            throw DatabaseError::operationFailed(QStringLiteral("The deployment reported no version"));
        while (version.startsWith(u'"'))
            version.remove(0, 1);
        while (version.endsWith(u'"'))
            version.chop(1);
        co_return BuildInfo{version, DatabaseType::convex};
    });
}

QCoro::Task<std::optional<QString>> ConvexDriver::getCurrentDeploymentUrl()
{
    co_return co_await actor_.run([this]() -> std::optional<QString> {
        if (!selectedDeployment_)
            return std::nullopt;
        return selectedDeployment_->deploymentUrl();
    });
}

QCoro::Task<QList<DatabaseHandle>> ConvexDriver::listDatabases()
{
    co_return co_await actor_.run([this] {
        if (!isConnected_)
            throw DatabaseError::connectionFailed(notConnected);
        return QList<DatabaseHandle>(deployments_.begin(), deployments_.end());
    });
}

QCoro::Task<QList<DatabaseHandle>> ConvexDriver::getDatabaseMetadata() { co_return co_await listDatabases(); }


} // namespace vorn

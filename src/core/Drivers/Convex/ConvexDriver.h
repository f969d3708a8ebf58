#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/CancellationToken.h"
#include "Concurrency/SharedFuture.h"
#include "DeployLink/ConvexEncodable.h"
#include "DeployLink/ConvexValue.h"
#include "Drivers/Convex/ConvexDatabaseWrapper.h"
#include "Drivers/Convex/ConvexPageCursors.h"
#include "Drivers/Convex/ConvexSchemaCache.h"
#include "Drivers/Convex/ConvexToken.h"
#include "Protocols/DatabaseDriver.h"
#include "Protocols/DriverExtensions.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <chrono>
#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

namespace DeployLink {
class ConvexClient;
}

// One Convex project: its deployments are the databases, the selected deployment's tables the
// collections. All state lives on the driver's actor.
class ConvexDriver final : public DatabaseDriver, public ConvexDeploymentProvider {
public:
    // The schema cache reads its entries' age from `schemaCacheClock`, the system clock when none
    // is given (tests age entries without waiting).
    explicit ConvexDriver(ConvexSchemaCache::Clock schemaCacheClock = nullptr);
    ~ConvexDriver() override;

    // How long connect and switch wait for the deployment to confirm the deploy key.
    static constexpr std::chrono::milliseconds authConfirmationBound{15'000};

    QCoro::Task<DatabaseHandle> connect(QString uri) override;
    QCoro::Task<> disconnect() override;
    QCoro::Task<> reconnect() override;
    QCoro::Task<> ping(QString uri) override;
    QCoro::Task<BuildInfo> getBuildInfo() override;
    QCoro::Task<> switchDatabase(QString name) override;
    QCoro::Task<std::optional<QString>> getCurrentDeploymentUrl() override;
    QCoro::Task<QList<DatabaseHandle>> listDatabases() override;
    QCoro::Task<QList<DatabaseHandle>> getDatabaseMetadata() override;
    QCoro::Task<QList<DatabaseHandle>> refreshDeploymentsFromAPI() override;
    // The token rebuilt from the held deploy key, project and deployments; absent without them.
    QCoro::Task<std::optional<QString>> buildUpdatedEmbeddedToken() override;

    QCoro::Task<QList<CollectionHandle>> listCollections(std::optional<QString> schema) override;
    QCoro::Task<QueryResult> findDocuments(FindDocumentsRequest request) override;
    QCoro::Task<> createDocument(QString collection, std::optional<QString> databaseSchema, DatabaseValue::Object document) override;
    QCoro::Task<> updateDocument(QString collection, std::optional<QString> databaseSchema, DatabaseRecordID id,
                                 DatabaseValue::Object data) override;
    QCoro::Task<> deleteDocument(QString collection, std::optional<QString> databaseSchema, DatabaseRecordID id) override;
    QCoro::Task<QList<QueryResult>> executeRawQuery(QString query, std::optional<QString> databaseSchema) override;
    // A JSON specification reads as it does raw; JavaScript runs only as a query function under
    // the driver's own query wrapper, so a text that imports anything is refused.
    QCoro::Task<QList<QueryResult>> executeReadOnlyQuery(QString query, std::optional<QString> databaseSchema,
                                                         QueryOrigin origin) override;
    QCoro::Task<std::optional<DatabaseSchemaResult>> getSchema(QString table, std::optional<QString> schema) override;
    QCoro::Task<QList<InformationSchema>> getInformationSchema() override;
    QCoro::Task<QList<DatabaseIndexInfo>> getIndexes(QString table, std::optional<QString> schema) override;
    QCoro::Task<> createCollection(QString name) override;
    QCoro::Task<> renameCollection(std::optional<QString> databaseSchema, QString from, QString to) override;
    QCoro::Task<> deleteCollection(QString name, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildSystemPrompt(QString table, std::optional<QString> databaseSchema) override;
    QCoro::Task<QString> buildAICommandPromptSystemPrompt(QString text) override;
    QCoro::Task<> clearSchemaCache(QString table, std::optional<QString> schema) override;

    // "app" for an absent or empty component name.
    static QString normalizedSchemaName(const std::optional<QString> &schema);
    static DeployLink::ConvexArguments schemaQueryArgs(const std::optional<QString> &componentId);
    static std::optional<DatabaseIndexInfo> mapConvexIndexToDatabaseIndexInfo(const DeployLink::ConvexValue &index,
                                                                              const QString &collectionName,
                                                                              const QString &schemaName);

    // ---- paging (ConvexPaging.cpp) ----
    // The raw-query result's rows from `skip`, at most `limit` (all when below 1), sorted stably
    // by the raw cells of `sortBy` when both it and a direction are given.
    static QueryResult applyClientSideWindow(QueryResult result, qint64 skip, qint64 limit, const std::optional<QString> &sortBy,
                                             std::optional<bool> ascending);
    // No value first, then numbers, dates, booleans, and descriptions in the locale's order.
    static std::weak_ordering compareDatabaseValues(const std::optional<DatabaseValue> &lhs, const std::optional<DatabaseValue> &rhs);
    static std::optional<double> numericSortValue(const std::optional<DatabaseValue> &value);
    // The "filters" argument: the filter JSON object (or {"clauses": []}) with its order, sorted
    // keys, in base64; text that is not JSON goes out as it is, in base64.
    static QString encodeFilterToBase64(const std::optional<QString> &rawFilterJSON, const std::optional<QString> &order,
                                        const std::optional<QString> &defaultOrder);
    // A page of documents typed by the table's cached schema (without one, as they come).
    QueryResult processConvexDocuments(const std::vector<const DeployLink::ConvexValue::Object *> &documents, qint64 totalCount,
                                       const QString &table, const std::optional<QString> &databaseSchema) const;
    // The same with the table's object of the schema ("documentType" and its "value"), or none.
    static QueryResult processConvexDocuments(const std::vector<const DeployLink::ConvexValue::Object *> &documents,
                                              qint64 totalCount, const std::optional<nlohmann::json> &tableSchema);
    // ---- writes (ConvexWrites.cpp) ----
    // How a number goes out: as the field's schema types it, else by the value's own rule.
    enum class NumberEncoding { byValue, int64, float64 };
    // A cell value as a Convex argument; none is Convex null. An int goes out as float64 when its
    // magnitude is below 2^31, else as int64, unless `numbers` says what the field holds.
    static std::optional<DeployLink::ConvexEncodable> convertToConvexEncodable(const DatabaseValue &value,
                                                                               NumberEncoding numbers = NumberEncoding::byValue);
    static QString documentId(const DatabaseValue &value);

    // A live payload {"page": [...], "totalCount"?} as the table page it shows.
    QueryResult transformConvexResultToQueryResult(const DeployLink::ConvexValue &payload, const QString &table,
                                                   const std::optional<QString> &databaseSchema) const;
    // Follows one page live until the caller cancels, the stream fails, or the driver switches
    // deployment or disconnects; callbacks run on the main thread, one at a time.
    QCoro::Task<> subscribeToCollectionChanges(CollectionSubscription subscription) override;
    // Each subscription remembers its own last payload: nothing is shared to clear.
    QCoro::Task<> clearSubscriptionCache(QString collection) override;

    // The prompts' clock (the current time by default).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

private:
    // ---- catalog (ConvexCatalog.cpp) ----
    std::shared_ptr<DeployLink::ConvexClient> requireClient() const;
    // The id of a known component; none for "app" and for names not (yet) known. Never fetches.
    std::optional<QString> getComponentId(const QString &normalizedName) const;
    // The id a call for that component sends: none for "app"; the component list is fetched
    // when the name is not known yet, and a name the deployment does not report fails.
    QCoro::Task<std::optional<QString>> resolveComponentId(std::optional<QString> schema);
    // Fetches the component list once per deployment; a failed fetch is tried again next time.
    QCoro::Task<> ensureComponentsLoaded();
    QCoro::Task<> loadComponents(quint64 generation);
    // Throws what the components query throws.
    QCoro::Task<QList<InformationSchema>> fetchComponents(std::shared_ptr<DeployLink::ConvexClient> client);
    QCoro::Task<DeployLink::ConvexValue> getAllSchemas(std::optional<QString> schema);
    // The table's object in the fresh cached schema of its component; never fetches.
    std::optional<nlohmann::json> cachedTableSchema(const QString &table, const std::optional<QString> &schema) const;
    void resetCatalog();
    void startPrefetch();

    // ---- paging (ConvexPaging.cpp), on the actor ----
    // One page of the table through "_system/frontend/paginatedTableDocuments": page
    // skip / limit + 1 from its stored cursor, reading the pages before it first when their
    // cursors are not known yet.
    QCoro::Task<QueryResult> readTablePage(QString table, std::optional<QString> databaseSchema,
                                           std::optional<QString> rawFilterJSON, qint64 skip, qint64 limit,
                                           std::optional<bool> ascending);
    // The encoding the table's cached schema gives each typed number field.
    std::map<QString, NumberEncoding> numberEncodings(const QString &table, const std::optional<QString> &databaseSchema) const;
    DeployLink::ConvexEncodable::Map convertFields(const DatabaseValue::Object &fields,
                                                   const std::map<QString, NumberEncoding> &encodings) const;
    ConvexPageCursors::Key pageCursorKey(const QString &table, const std::optional<QString> &databaseSchema,
                                         const QString &filterKey) const;


    using Deployments = std::vector<std::shared_ptr<const ConvexDatabaseWrapper>>;

    QCoro::Task<DatabaseHandle> connectOnActor(QString uri);
    QCoro::Task<> fetchDeployments(qint64 projectId, std::optional<std::vector<EmbeddedDeployment>> embedded);
    QCoro::Task<Deployments> listDeploymentsFromAPI(qint64 projectId);
    // Authenticates a new bridge client and confirms the key with one bounded query.
    QCoro::Task<std::shared_ptr<DeployLink::ConvexClient>> authenticatedClient(QString deploymentUrl, QString deployKey);
    void resetState();
    // Ends every running subscription (they watch the deployment that is going away).
    void endSubscriptions();
    QCoro::Task<QList<QueryResult>> executeJSONQuery(nlohmann::json specification, std::optional<QString> databaseSchema);
    QCoro::Task<QList<QueryResult>> executeJSQuery(QString text, std::optional<QString> component);
    QCoro::Task<QueryResult> applyConvexJoin(QueryResult result, nlohmann::json joinSpec, std::optional<QString> component);
    QCoro::Task<> runSubscription(CollectionSubscription subscription);
    std::optional<QString> embeddedToken() const;

    Actor actor_{QStringLiteral("convex")};
    std::optional<QString> accessToken_;
    std::optional<QString> projectName_;
    std::optional<QString> teamName_;
    std::optional<qint64> projectId_;
    Deployments deployments_;
    std::shared_ptr<const ConvexDatabaseWrapper> selectedDeployment_;
    bool isConnected_ = false;
    std::shared_ptr<DeployLink::ConvexClient> deployLinkClient_;
    // Cancelled, and replaced, when the deployment's subscriptions must end.
    CancellationToken subscriptionsEnd_;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTimeUtc(); };

    ConvexPageCursors tablePageCursors_;
    ConvexSchemaCache schemaCache_;
    std::map<QString, QString> componentIdMapping_;
    bool componentsLoaded_ = false;
    SharedFuture<void> componentsFetch_;
    // Raised by every reset, so that a fetch begun before it writes nothing after it.
    quint64 catalogGeneration_ = 0;
    // Dropped on the actor when the driver goes: work nobody awaits checks it after each await.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace vorn

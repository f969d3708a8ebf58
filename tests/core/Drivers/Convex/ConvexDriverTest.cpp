/*
 * Checks the life of a connection: which deployment a token selects, what switching, refreshing,
 * reconnecting and disconnecting change, and what a failure leaves behind. A token either carries
 * its deployments, and then the management API is not asked, or names just a project, whose
 * deployments are fetched from that API. The test double plays both the API and the deployments.
 * API requests and scripted API replies go by project id, so tests that use the API take a unique
 * one.
 */
#include "core/Drivers/Convex/ConvexDriverFixture.h"

using namespace vorn;
using vorn::test::ConvexDouble;
using vorn::test::errorOf;
using vorn::test::wait;

namespace {
EmbeddedDeployment embedded(const char *name, const char *type, int address)
{
    return {QString::fromUtf8(name), QString::fromUtf8(type), 7, QStringLiteral("127.0.0.%1").arg(address)};
}

QString token(EmbeddedMeta meta, QString key = ConvexDouble::adminKey()) { return encodeEmbeddedToken(key, meta); }

QStringList names(const QList<DatabaseHandle> &list)
{
    QStringList result;
    for (const auto &database : list)
        result << database->name();
    return result;
}

// Counts the API requests logged for a project. The zero expected for project 7 below holds as
// long as no test makes the driver ask the API about that shared id.
std::size_t apiRequests(qint64 projectId)
{
    return ConvexDouble::hook(QStringLiteral("/_test/api-requests"), {{"projectId", projectId}})["requests"].size();
}

class ConvexDriverTest : public vorn::test::ConvexDriverFixture {};
} // namespace

TEST_F(ConvexDriverTest, EmbeddedDeploymentsConnectInDeploymentOrderWithoutTheAPI)
{
    // This local driver hides the fixture's member of the same name.
    ConvexDriver driver;
    // The token lists prod, dev, preview. The driver reorders them to dev, preview, prod, and
    // without a target it selects dev.
    const auto selected = wait(driver.connect(seededToken()));
    EXPECT_EQ(selected->name(), QStringLiteral("dev"));
    EXPECT_EQ(names(wait(driver.listDatabases())), (QStringList{"dev", "preview", "prod"}));
    EXPECT_EQ(names(wait(driver.getDatabaseMetadata())), (QStringList{"dev", "preview", "prod"}));
    EXPECT_EQ(wait(driver.getCurrentDeploymentUrl()), ConvexDouble::url(1));
    EXPECT_EQ(apiRequests(7), 0u);
    EXPECT_EQ(wait(driver.getBuildInfo()), (BuildInfo{QStringLiteral("1.99.0"), DatabaseType::convex}));

    // The rebuilt token carries the same project and deployments, in deployment order.
    const auto rebuilt = parseDeployKeyAndMeta(*wait(driver.buildUpdatedEmbeddedToken()));
    EXPECT_EQ(rebuilt.deployKey, ConvexDouble::adminKey());
    ASSERT_TRUE(rebuilt.meta && rebuilt.meta->deployments);
    EXPECT_EQ(rebuilt.meta->projectName, QStringLiteral("Shop"));
    EXPECT_EQ(*rebuilt.meta->deployments,
              (std::vector{embedded("dev", "dev", 1), embedded("preview", "preview", 3), embedded("prod", "prod", 2)}));

    wait(driver.switchDatabase(QStringLiteral("prod")));
    EXPECT_EQ(wait(driver.getCurrentDeploymentUrl()), ConvexDouble::url(2));
    // Reconnecting starts over from the token: it lands on dev, not on prod, which was current.
    wait(driver.reconnect());
    EXPECT_EQ(wait(driver.getCurrentDeploymentUrl()), ConvexDouble::url(1));

    // Disconnecting drops the token too, so a refresh and a reconnect fail, each with its own
    // message. Asking for the URL or the rebuilt token gives no value instead of an error.
    wait(driver.disconnect());
    EXPECT_EQ(errorOf(driver.listDatabases()).message(), QStringLiteral("Not connected to Convex"));
    EXPECT_EQ(errorOf(driver.getDatabaseMetadata()).message(), QStringLiteral("Not connected to Convex"));
    EXPECT_EQ(wait(driver.getCurrentDeploymentUrl()), std::nullopt);
    EXPECT_EQ(errorOf(driver.refreshDeploymentsFromAPI()).message(), QStringLiteral("No access token available"));
    EXPECT_EQ(errorOf(driver.reconnect()).message(), QStringLiteral("No access token available for reconnection"));
    EXPECT_EQ(wait(driver.buildUpdatedEmbeddedToken()), std::nullopt);
}

TEST_F(ConvexDriverTest, TargetsChooseTheirDeploymentAndAnUnknownOneFails)
{
    ConvexDriver driver;
    // The target follows the token after the # sign, and the further parameter x does not disturb
    // it.
    wait(driver.connect(seededToken() + QStringLiteral("#target=prod&x=1")));
    EXPECT_EQ(wait(driver.getCurrentDeploymentUrl()), ConvexDouble::url(2));

    ConvexDriver other;
    const auto error = errorOf(other.connect(seededToken() + QStringLiteral("#target=staging")));
    EXPECT_EQ(error.code(), DatabaseError::Code::configurationError);
    EXPECT_EQ(error.message(), QStringLiteral("Deployment 'staging' not found"));
    // A connect that fails on its target leaves the driver unconnected.
    EXPECT_EQ(errorOf(other.listDatabases()).message(), QStringLiteral("Not connected to Convex"));
}

TEST_F(ConvexDriverTest, DeploymentsFromTheAPIAreNamedByTheirLabels)
{
    const qint64 projectId = ConvexDouble::uniqueProjectId();
    ConvexDriver driver;
    // The token has no deployments, so the driver fetches them, and their labels serve as names.
    const auto selected = wait(driver.connect(token({.projectId = projectId})));
    EXPECT_EQ(selected->name(), QStringLiteral("Development (Cloud)"));
    EXPECT_EQ(names(wait(driver.listDatabases())), (QStringList{"Development (Cloud)", "Preview: feature-x", "Production"}));
    // One request covers both calls: listDatabases answers from the list that connect fetched.
    EXPECT_EQ(apiRequests(projectId), 1u);

    // A refresh replaces only the list; an unknown type gets the empty name.
    ConvexDouble::hook(QStringLiteral("/_test/api-reply"),
                       {{"projectId", projectId},
                        {"status", 200},
                        {"body", R"([{"name":"127.0.0.2","createTime":1,"deploymentType":"custom","projectId":1}])"}});
    EXPECT_EQ(names(wait(driver.refreshDeploymentsFromAPI())), (QStringList{""}));
    EXPECT_EQ(wait(driver.getCurrentDeploymentUrl()), ConvexDouble::url(1));
    EXPECT_EQ(wait(driver.getBuildInfo()).version, QStringLiteral("1.99.0"));
}

TEST_F(ConvexDriverTest, ConnectFailures)
{
    // One way for connect to fail: the text to connect with, built for the case's project id, the
    // API's scripted answer where one is needed, and the expected error.
    struct Case {
        const char *what;
        std::function<QString(qint64)> connection;
        std::optional<std::string> apiReply; // a 200 body, or "401" for a refusal
        DatabaseError::Code code;
        QString message;
    } cases[] = {
        {"empty", [](qint64) { return QString(); }, std::nullopt, DatabaseError::Code::configurationError,
         QStringLiteral("Access token is required for Convex connection")},
        {"no metadata", [](qint64) { return ConvexDouble::adminKey(); }, std::nullopt, DatabaseError::Code::configurationError,
         QStringLiteral("Embedded Convex token metadata missing. Please re-authorize and try again.")},
        {"no deployments", [](qint64 id) { return token({.projectId = id}); }, "[]", DatabaseError::Code::connectionFailed,
         QStringLiteral("No deployments found")},
        {"API refuses", [](qint64 id) { return token({.projectId = id}); }, "401", DatabaseError::Code::connectionFailed,
         QStringLiteral("Authentication failed: Invalid or expired access token")},
        {"API fails", [](qint64 id) { return token({.projectId = id}); }, "500", DatabaseError::Code::connectionFailed,
         QStringLiteral("API error: HTTP 500. Response: ")},
        // The deployment judges the key only when it is used: connect confirms it.
        {"wrong deploy key", [](qint64) { return token({.projectId = 7, .deployments = std::vector{embedded("dev", "dev", 1)}}, QStringLiteral("dev:vorn-test|wrong")); },
         std::nullopt, DatabaseError::Code::connectionFailed, QStringLiteral("The provided admin key was invalid for this instance")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new project id for each case keeps a reply scripted for one from answering another.
        const qint64 projectId = ConvexDouble::uniqueProjectId();
        if (c.apiReply) {
            // Three characters starting with a digit mean a status: "401" gives status 401 with an
            // empty body, while "[]" is sent as the body of a 200. The cast is needed because
            // isdigit is undefined for negative char values.
            const bool status = c.apiReply->size() == 3 && std::isdigit(static_cast<unsigned char>(c.apiReply->front()));
            ConvexDouble::hook(QStringLiteral("/_test/api-reply"),
                               {{"projectId", projectId}, {"status", status ? std::stoi(*c.apiReply) : 200}, {"body", status ? "" : *c.apiReply}});
        }
        ConvexDriver driver;
        const auto error = errorOf(driver.connect(c.connection(projectId)));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        // Whatever the cause, a failed connect leaves no client to query with.
        EXPECT_EQ(errorOf(driver.getBuildInfo()).message(), QStringLiteral("Not connected to Convex or no mobile client available"));
    }
}

TEST_F(ConvexDriverTest, SwitchAndPingFailures)
{
    ConvexDriver driver;
    EXPECT_EQ(errorOf(driver.switchDatabase(QStringLiteral("dev"))).message(), QStringLiteral("Not connected to Convex"));
    const auto ping = errorOf(driver.ping(seededToken()));
    EXPECT_EQ(ping.code(), DatabaseError::Code::notImplemented);
    EXPECT_EQ(ping.message(), QStringLiteral("Driver does not support this"));
    wait(driver.connect(seededToken()));
    // Names are matched with their case, so Dev does not find dev, and the failed switch leaves
    // dev current.
    const auto unknown = errorOf(driver.switchDatabase(QStringLiteral("Dev")));
    EXPECT_EQ(unknown.code(), DatabaseError::Code::configurationError);
    EXPECT_EQ(unknown.message(), QStringLiteral("Deployment 'Dev' not found"));
    EXPECT_EQ(wait(driver.getCurrentDeploymentUrl()), ConvexDouble::url(1));
}

TEST_F(ConvexDriverTest, TheBuildInfoIsTheDeploymentsVersionWithoutQuotes)
{
    const int own = ConvexDouble::freshDeployment();
    wait(driver.connect(tokenFor(own)));
    EXPECT_EQ(wait(driver.getBuildInfo()), (BuildInfo{QStringLiteral("1.99.0"), DatabaseType::convex}));
    // The value has two quotes on either side and loses all four. The connection is the same as
    // before, so the version is asked for anew and not remembered from the first call.
    ConvexDouble::scriptQuery(own, "_system/frontend/getVersion", {{"value", "\"\"1.2.3\"\""}});
    EXPECT_EQ(wait(driver.getBuildInfo()).version, QStringLiteral("1.2.3"));
    // Both replies are texts but no version: the driver refuses the word null just like the empty
    // text.
    for (const char *version : {"", "null"}) {
        ConvexDouble::scriptQuery(own, "_system/frontend/getVersion", {{"value", version}});
        const auto error = errorOf(driver.getBuildInfo());
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed) << version;
    }
    // A null version is no text: the reply does not decode.
    ConvexDouble::scriptQuery(own, "_system/frontend/getVersion", {{"value", nullptr}});
    // The error type is named here because these last two are not a DatabaseError: a reply of the
    // wrong type surfaces as a DecodingError, a failed query as the client's own error.
    EXPECT_EQ(errorOf<DecodingError>(driver.getBuildInfo()).kind(), DecodingError::Kind::typeMismatch);
    ConvexDouble::scriptQuery(own, "_system/frontend/getVersion", {{"error", "Uncaught Error: down"}});
    EXPECT_EQ(errorOf<DeployLink::ClientError>(driver.getBuildInfo()).kind(), DeployLink::ClientError::Kind::ServerError);
}

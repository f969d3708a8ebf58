/*
 * Drives a DatabaseService over scripted drivers and checks three things together: what reaches
 * the driver, what state the service keeps, and how many connectedDatabaseChanged notifications it
 * posts. The shared script injects errors and records connect URIs, switches and disconnects,
 * while the fixture counts posts for its current service. Tasks are run to completion with
 * test::wait; where an error is expected, failure catches it and message turns it into text.
 * Script settings have to be in place before the call they should affect, and queued results need
 * the event loop pumped before they are checked.
 */
#include "Services/DatabaseService.h"

#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/SQLite/SQLiteDriver.h"
#include "Protocols/DatabaseDriverBox.h"

#include "core/Services/DatabaseServiceTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

class DatabaseServiceTest : public DatabaseServiceFixture {};

// Maps a null handle to nullopt, so a single comparison covers both "no database selected" and a
// selected database's name.
std::optional<QString> name(const DatabaseHandle &database)
{
    return database ? std::optional<QString>(database->name()) : std::nullopt;
}

} // namespace

TEST_F(DatabaseServiceTest, ConnectBuildsTheURIPerEngineAndTargetAndPostsOnce)
{
    struct Case {
        const char *name;
        DatabaseType type;
        QString url;
        std::optional<QString> defaultDatabase;
        std::optional<QString> target;
        // The one URI the driver must be given. A target is not written into it: the MySQL row
        // opens ".../a" and reaches b by a switch.
        QString driverURI;
        QStringList switches;
        std::optional<QString> connectedDatabase; // absent: deferred selection
        // The database name the scripted driver gives on connecting. The rows whose name comes
        // from a dbname parameter, or from SQLite, set it; nullopt leaves the script's name unset.
        std::optional<QString> driverReports = std::nullopt;
    };
    const std::vector<Case> cases{
        {"PostgreSQL without any database defers on postgres", DatabaseType::postgres, "postgresql://h:5432", {}, {},
         "postgresql://h:5432/postgres", {}, {}},
        {"bare slash and query part", DatabaseType::supabase, "postgresql://h/?sslmode=require", {}, {},
         "postgresql://h/postgres?sslmode=require", {}, {}},
        {"a database in the URI path is kept", DatabaseType::postgres, "postgresql://h/mydb", {}, {},
         "postgresql://h/mydb", {}, "mydb"},
        {"a dbname parameter is kept", DatabaseType::postgres, "postgresql://h?dbname=mydb", {}, {},
         "postgresql://h?dbname=mydb", {}, "mydb", "mydb"},
        {"a key-value string is never appended to", DatabaseType::postgres, "host=h port=5432", {}, {},
         "host=h port=5432", {}, {}},
        {"a key-value string naming a database", DatabaseType::postgres, "host=h dbname=shop", {}, {},
         "host=h dbname=shop", {}, "shop", "shop"},
        {"a default database is not deferred", DatabaseType::postgres, "postgresql://h", "shop", {},
         "postgresql://h/shop", {}, "shop"},
        {"a target switches after connecting", DatabaseType::postgres, "postgresql://h/shop", {}, "sales",
         "postgresql://h/shop", {"sales"}, "sales"},
        {"MySQL target other than the URI's", DatabaseType::mysql, "mysql://h:3306/a", {}, "b", "mysql://h:3306/a",
         {"b"}, "b"},
        {"target equal to the connected database", DatabaseType::sqlite, "/tmp/x.db", {}, "main", "/tmp/x.db", {},
         "main", "main"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script per row keeps the recorded URIs and switches from adding up. It has to be
        // replaced before dependencies() runs, because the driver factory holds the script that
        // was current at that moment.
        script = std::make_shared<DriverScript>();
        script->connectDatabaseName = c.driverReports;
        // The fixture's observer compares against the service member when a post arrives, so it
        // follows this replacement without being registered again.
        service = std::make_shared<DatabaseService>(dependencies());
        posts = 0;
        test::wait(service->setActiveConnection(uriConnection(c.type, c.url, c.defaultDatabase), c.target));
        EXPECT_EQ(script->connectURIs(), QStringList{c.driverURI});
        // Stays empty in the last row, where the target "main" equals the name the driver
        // reported, so no switch is needed.
        EXPECT_EQ(script->switchList(), c.switches);
        EXPECT_EQ(name(service->connectedDatabase()), c.connectedDatabase);
        // Connecting and then switching to a target still counts as one change, so observers are
        // not told about the database passed through on the way.
        EXPECT_EQ(posts, 1);
        EXPECT_TRUE(service->currentDriverBox());
    }
}

// The URI names shop, but sales was selected last. A second connect without a target has to end on
// sales, which shows that the service remembers the selection across the reconnect.
TEST_F(DatabaseServiceTest, ConnectingAgainWithoutATargetDisconnectsAndReturnsToThePreviousDatabase)
{
    auto connection = uriConnection(DatabaseType::postgres, "postgresql://h/shop");
    test::wait(service->setActiveConnection(connection, QStringLiteral("sales")));
    test::wait(service->setActiveConnection(connection));
    // Only the first driver is disconnected; the second is still in use when the test ends.
    EXPECT_EQ(script->disconnectCount(), 1);
    EXPECT_EQ(script->drivers, 2);
    // Both drivers open on shop from the URI and are then switched, so sales appears twice
    // although it was passed as a target once.
    EXPECT_EQ(script->switchList(), (QStringList{"sales", "sales"}));
    EXPECT_EQ(name(service->connectedDatabase()), "sales");
    // One post per connect; dropping the old driver in between adds none.
    EXPECT_EQ(posts, 2);
}

TEST_F(DatabaseServiceTest, ConnectFailuresPassTheDriversErrorAndPostNothing)
{
    script->connectError = QStringLiteral("connection refused");
    auto error = failure(service->setActiveConnection(uriConnection(DatabaseType::postgres, "postgresql://h/shop")));
    EXPECT_EQ(message(error), "connection refused");
    // A refused connect keeps the driver box and the active connection and leaves only the
    // database unset, so neither of the first two is proof of a working connection.
    EXPECT_TRUE(service->currentDriverBox());
    EXPECT_TRUE(service->activeConnection());
    EXPECT_FALSE(service->connectedDatabase());

    // Lets the next connect succeed, so that the failure now comes from the switch to the target.
    script->connectError.reset();
    script->missingDatabases = {QStringLiteral("gone")};
    error = failure(service->setActiveConnection(uriConnection(DatabaseType::postgres, "postgresql://h/shop"),
                                                 QStringLiteral("gone")));
    EXPECT_EQ(message(error), "database \"gone\" does not exist");
    // The connect had already succeeded when the switch failed, so the service stays on the URI's
    // database.
    EXPECT_EQ(name(service->connectedDatabase()), "shop");
    // Covers both failures: even the second, which did connect to shop, posts nothing because the
    // call as a whole failed.
    EXPECT_EQ(posts, 0);
}

TEST_F(DatabaseServiceTest, SwitchingNamesTheNewDatabaseOnlyAfterTheDriverIsOnIt)
{
    // Asked before any connect, so there is no driver to switch.
    EXPECT_EQ(message(failure(service->switchActiveDatabase(std::make_shared<PlainDatabaseWrapper>("x")))),
              "No active database driver");
    test::wait(service->setActiveConnection(uriConnection(DatabaseType::postgres, "postgresql://h")));
    // The URI names no database, so the selection is deferred even though the connect succeeded.
    EXPECT_FALSE(service->connectedDatabase());
    script->missingDatabases = {QStringLiteral("gone")};
    EXPECT_EQ(message(failure(service->switchActiveDatabase(std::make_shared<PlainDatabaseWrapper>("gone")))),
              "database \"gone\" does not exist");
    // The failed switch must leave the selection empty instead of showing "gone", and the single
    // post is still the one from connecting.
    EXPECT_FALSE(service->connectedDatabase());
    EXPECT_EQ(posts, 1);
    test::wait(service->switchActiveDatabase(std::make_shared<PlainDatabaseWrapper>("shop")));
    EXPECT_EQ(name(service->connectedDatabase()), "shop");
    EXPECT_EQ(posts, 2);

    // Setting the schema that is already current posts nothing, so the two calls raise the count
    // from 2 to 3 only.
    service->setCurrentSchema(QStringLiteral("public"));
    service->setCurrentSchema(QStringLiteral("public"));
    EXPECT_EQ(posts, 3);
}

TEST_F(DatabaseServiceTest, IdleLifecycleOperations)
{
    // Disconnecting with nothing connected completes without an error and without a post, while
    // reconnect fails for want of a driver.
    test::wait(service->disconnect());
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(message(failure(service->reconnect())), "No active database driver");
    EXPECT_FALSE(test::wait(service->getBuildInfo()));

    // testConnection hands back its error as a value instead of throwing, and an empty result
    // means success. The three URIs differ only in the host, which decides the scripted outcome.
    EXPECT_FALSE(test::wait(service->testConnection(DatabaseType::postgres, "postgresql://ok")));
    const auto unreachable = test::wait(service->testConnection(DatabaseType::postgres, "postgresql://unreachable"));
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->code(), DatabaseError::Code::connectionFailed);
    EXPECT_EQ(unreachable->message(), "Could not reach the server");
    const auto refused = test::wait(service->testConnection(DatabaseType::postgres, "postgresql://refused"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), DatabaseError::Code::authenticationFailed);
    // Testing a URI must leave the service as it was, with neither a driver nor a connection
    // adopted.
    EXPECT_FALSE(service->currentDriverBox());
    EXPECT_FALSE(service->activeConnection());
}

// Pairs operations with the message they must fail with when nothing is connected. Most look for
// the connection first; reconnect, switching and subscribing look for the driver, and
// getFunctionDefinition complains about the engine.
TEST_F(DatabaseServiceTest, OperationsWithoutAConnectionFailBeforeReachingTheDriver)
{
    const QString connection = QStringLiteral("No active database connection");
    const QString driver = QStringLiteral("No active database driver");
    const DatabaseRecordID id{QStringLiteral("id"), DatabaseValue::ofInt(1)};
    // The calls are wrapped in lambdas so that they run one by one in the loop below, not while
    // the table is being built.
    const std::vector<std::pair<std::function<std::exception_ptr()>, QString>> cases{
        {[&] { return failure(service->listDatabases()); }, connection},
        {[&] { return failure(service->listCollections(std::nullopt)); }, connection},
        {[&] { return failure(service->getInformationSchema()); }, connection},
        {[&] { return failure(service->getSchema("t", std::nullopt, true)); }, connection},
        {[&] { return failure(service->getIndexes("t", std::nullopt)); }, connection},
        {[&] { return failure(service->findDocuments("t", std::nullopt, "", 0, 300)); }, connection},
        {[&] { return failure(service->createDatabase("d", {})); }, connection},
        {[&] { return failure(service->createSchema("s", {})); }, connection},
        {[&] { return failure(service->createCollection("t")); }, connection},
        {[&] { return failure(service->renameCollection(std::nullopt, "a", "b")); }, connection},
        {[&] { return failure(service->deleteCollection("t", std::nullopt)); }, connection},
        {[&] { return failure(service->createDocument("t", std::nullopt, {{"a", 1}})); }, connection},
        {[&] { return failure(service->updateDocument("t", std::nullopt, id, {{"a", 1}})); }, connection},
        {[&] { return failure(service->deleteDocument("t", std::nullopt, id)); }, connection},
        {[&] { return failure(service->executeRawQuery("SELECT 1")); }, connection},
        {[&] { return failure(service->buildSystemPrompt("t", std::nullopt)); }, connection},
        {[&] { return failure(service->buildAICommandPromptSystemPrompt()); }, connection},
        {[&] { return failure(service->refreshConvexDeployments()); }, connection},
        {[&] { return failure(service->reconnect()); }, driver},
        {[&] { return failure(service->switchActiveDatabase(std::make_shared<PlainDatabaseWrapper>("d"))); }, driver},
        {[&] {
             return failure(service->subscribeToTableChanges(QUuid::createUuid(), "t", {}, {}, 300, {}, {}, {}, {}, {}));
         },
         driver},
        {[&] { return failure(service->getFunctionDefinition("1")); },
         "Function definitions are only available for PostgreSQL connections"},
    };
    for (const auto &[operation, expected] : cases) {
        const auto error = operation();
        // Stops at an operation that succeeded, since rethrowing a null exception pointer is
        // undefined behaviour.
        ASSERT_TRUE(error) << expected.toStdString();
        try {
            std::rethrow_exception(error);
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.code(), DatabaseError::Code::operationFailed);
            EXPECT_EQ(e.message(), expected);
            // These errors are raised by the service itself, so they have no server details, hint
            // or query to carry.
            EXPECT_FALSE(e.details() || e.hint() || e.query());
        }
    }
    // These two answer with an empty result instead of failing, which is why they are kept out of
    // the table.
    EXPECT_TRUE(test::wait(service->getDatabaseMetadata()).isEmpty());
    EXPECT_FALSE(test::wait(service->buildUpdatedConvexEmbeddedToken()));
    // The script counts the drivers made from it; zero shows that the failures above came before
    // one was even created.
    EXPECT_EQ(script->drivers, 0);
    // Delivers queued events before the check, since an empty list would prove nothing while a
    // report was still waiting.
    QCoreApplication::sendPostedEvents(); // where a report would be
    EXPECT_TRUE(analytics->events.isEmpty());
    EXPECT_FALSE(service->supportsRealTime());
}

TEST_F(DatabaseServiceTest, CatalogPassThroughs)
{
    test::wait(service->setActiveConnection(uriConnection(DatabaseType::sqlite, "/tmp/x.db")));
    // The true asks for a fresh read and clears the driver's schema cache first; the next call
    // leaves the flag out. Hence two getSchema calls but one clearSchemaCache in the counts below.
    test::wait(service->getSchema("t", std::nullopt, true));
    test::wait(service->getSchema("t", std::nullopt));
    // The same message as without a connection: a connected engine other than PostgreSQL is
    // refused in the same way.
    EXPECT_EQ(message(failure(service->getFunctionDefinition("1"))),
              "Function definitions are only available for PostgreSQL connections");
    // On an engine other than Convex this gives an empty list and no error, though without any
    // connection it fails.
    EXPECT_TRUE(test::wait(service->refreshConvexDeployments()).isEmpty());
    EXPECT_FALSE(service->getCurrentDeploymentUrl());
    // The first createDatabase fails and the second succeeds. The single event expected below
    // shows that only a database really created is reported.
    script->writeError = QStringLiteral("exists");
    EXPECT_TRUE(failure(service->createDatabase("d", {})));
    script->writeError.reset();
    test::wait(service->createDatabase("d", {}));
    // The report arrives through the event loop, so the test pumps until it is there instead of
    // checking at once.
    ASSERT_TRUE(test::pumpUntil([&] { return !analytics->events.isEmpty(); }));
    EXPECT_EQ(analytics->events, QStringList{"database_created sqlite"});
    auto *driver = dynamic_cast<ScriptedDriver *>(&service->currentDriverBox()->driver());
    ASSERT_TRUE(driver);
    const auto calls = driver->log()->calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("clearSchemaCache")), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("getSchema")), 2);
}

TEST_F(DatabaseServiceTest, SubscribingTwiceReplacesTheTabsTaskAndClearsTheFirstTablesCache)
{
    test::wait(service->setActiveConnection(uriConnection(DatabaseType::sqlite, "/tmp/x.db")));
    const QUuid tab = QUuid::createUuid();
    QStringList errors;
    auto onError = [&](std::exception_ptr e) { errors << message(e); };
    test::wait(service->subscribeToTableChanges(tab, "a", {}, {}, 300, {}, {}, {}, {}, onError));
    // Tasks are keyed by the tab's UUID in upper case without braces. The first one is fetched now
    // because the second subscribe replaces the entry under that key.
    auto first = service->activeSubscriptionTasks().value(tab.toString(QUuid::WithoutBraces).toUpper());
    test::wait(service->subscribeToTableChanges(tab, "b", {}, {}, 300, {}, {}, {}, {}, onError));
    EXPECT_TRUE(first.isCancelled());
    EXPECT_EQ(service->activeSubscriptionTasks().size(), 1);
    EXPECT_EQ(service->subscriptionTableNames().values(), QStringList{"b"});
    // The script notes cache clearing in the same list as switches, as "cleared:" and the table
    // name. Only a, the table left behind, is cleared.
    EXPECT_EQ(script->switchList(), QStringList{"cleared:a"});
    // The replaced task reports its end through onError, but only once the event loop has run.
    ASSERT_TRUE(pumpUntil([&] { return errors.size() == 1; }));

    // Cancelling for a tab without a subscription must leave the other tab's task alone.
    service->cancelSubscription(QUuid::createUuid());
    EXPECT_EQ(service->activeSubscriptionTasks().size(), 1);
    service->cancelAllSubscriptions();
    EXPECT_TRUE(service->activeSubscriptionTasks().isEmpty());
    EXPECT_TRUE(service->subscriptionTableNames().isEmpty());
    // Both maps are emptied at once, but the second error and the clearing of b follow later, so
    // the test waits for both.
    ASSERT_TRUE(pumpUntil([&] { return errors.size() == 2 && script->switchList().size() == 2; }));
    EXPECT_EQ(script->switchList().last(), "cleared:b");
}

TEST_F(DatabaseServiceTest, FilterTextIsTheEnginesOwnAndEmptyWithoutAConnectionOrOnMongoDB)
{
    const QList<FilterCondition> conditions{
        FilterCondition(FilterConjunction::whereClause, QStringLiteral("name"), FilterOperator::equals, QStringLiteral("x"))};
    EXPECT_TRUE(service->generateFilterQuery(conditions, "t").isEmpty());
    test::wait(service->setActiveConnection(uriConnection(DatabaseType::mongodb, "mongodb://h/shop")));
    // Still empty with a connection in place: for MongoDB the service produces no filter text.
    EXPECT_TRUE(service->generateFilterQuery(conditions, "t").isEmpty());
    test::wait(service->setActiveConnection(uriConnection(DatabaseType::sqlite, "/tmp/x.db")));
    const QString text = service->generateFilterQuery(conditions, "t");
    EXPECT_FALSE(text.isEmpty());
    // The expected text comes from the engine's own static generator, so this checks that the
    // service picks it by connection type; the scripted driver underneath has no such text to
    // offer.
    EXPECT_EQ(text, SQLiteDriver::generateFilterQuery(conditions, "t"));
    test::wait(service->setActiveConnection(uriConnection(DatabaseType::postgres, "postgresql://h/shop")));
    // Checked before the comparison, which two empty strings would also pass.
    EXPECT_FALSE(service->generateFilterQuery(conditions, "t", QStringLiteral("public")).isEmpty());
    EXPECT_EQ(service->generateFilterQuery(conditions, "t", QStringLiteral("public")),
              PostgreSQLDriver::generateFilterQuery(conditions, "t", QStringLiteral("public")));
    test::wait(service->setActiveConnection(uriConnection(DatabaseType::convex, "key|m=e30=")));
    // Pins the exact JSON: keys in alphabetical order, ids numbered from filter_0, the slash
    // unescaped and ü written as itself.
    EXPECT_EQ(service->generateFilterQuery({FilterCondition(FilterConjunction::whereClause, QStringLiteral("a/b"),
                                                            FilterOperator::startsWith, QStringLiteral("x/ü"))},
                                           "t"),
              QStringLiteral(R"({"clauses":[{"enabled":true,"field":"a/b","id":"filter_0","op":"eq","value":"x/ü"}]})"));
    EXPECT_TRUE(service->generateFilterQuery({}, "t").isEmpty());
}

TEST_F(DatabaseServiceTest, AConvexTargetTravelsInTheURIAndIsNeverSwitchedTo)
{
    // The password is kept in the Secret Service, which is reached over the session bus.
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    auto connection = uriConnection(DatabaseType::convex, QString());
    connection->setPassword(QStringLiteral("prod:deploy-key"));
    // For Convex the target becomes a suffix: "dev" gives "#target=dev". The empty string in the
    // next call still counts as a target and gives "#target=", unlike leaving the argument out.
    test::wait(service->setActiveConnection(connection, QStringLiteral("dev")));
    test::wait(service->setActiveConnection(connection, QString()));
    // Removes the stored password again. The URIs checked below were recorded during the connects,
    // so they still contain it.
    connection->setPassword(std::nullopt);
    EXPECT_EQ(script->connectURIs(), (QStringList{"prod:deploy-key#target=dev", "prod:deploy-key#target="}));
    EXPECT_TRUE(script->switchList().isEmpty());
    EXPECT_TRUE(service->supportsRealTime());
    EXPECT_EQ(posts, 2);
}

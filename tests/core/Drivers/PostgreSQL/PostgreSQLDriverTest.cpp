#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLValueDecoder.h"

#include "Concurrency/Sleep.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "support/ErrorOf.h"
#include "support/LoopbackProxy.h"
#include "PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

using namespace std::chrono_literals;

namespace vorn {
namespace {

namespace pg = test::postgres;
using test::errorOf;
using Code = DatabaseError::Code;

class PostgreSQLDriverTest : public testing::Test {
protected:
    void SetUp() override { VORN_REQUIRE_SERVER("VORN_TEST_PG_URI"); }

    // A role that logs in with a SCRAM password, and one without a password.
    static void ensureRoles()
    {
        pg::ensureDatabase(QStringLiteral("vorn_roles_marker"), [](PGconn *) {
            auto admin = pg::connect();
            pg::exec(admin.get(), QStringLiteral("CREATE ROLE vorn_reader LOGIN PASSWORD 'reader secret'"));
            pg::exec(admin.get(), QStringLiteral("CREATE ROLE vorn_nopass LOGIN"));
        });
    }
};

TEST_F(PostgreSQLDriverTest, ConnectsPingsAndReconnects)
{
    PostgreSQLDriver driver;
    auto database = test::wait(driver.connect(pg::uri()));
    EXPECT_EQ(database->name(), QStringLiteral("vorn_test"));
    EXPECT_FALSE(database->size().has_value());
    EXPECT_NO_THROW(test::wait(driver.reconnect()));
    EXPECT_NO_THROW(test::wait(driver.ping(pg::uri())));

    // No database in the string: the server's default, the database named after the user.
    pg::ensureDatabase(pg::env("VORN_TEST_PG_USER"), [](PGconn *) {});
    PostgreSQLDriver other;
    const QString noDatabase = QStringLiteral("postgresql://%1:%2@%3:%4")
                                   .arg(pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD"),
                                        pg::env("VORN_TEST_PG_HOST"), pg::env("VORN_TEST_PG_PORT"));
    EXPECT_EQ(test::wait(other.connect(noDatabase))->name(), pg::env("VORN_TEST_PG_USER"));

    test::wait(driver.disconnect());
    auto error = errorOf(driver.reconnect());
    EXPECT_EQ(error.code(), Code::connectionFailed);
    EXPECT_EQ(error.message(), QStringLiteral("No active connection"));

    test::wait(driver.switchDatabase(QStringLiteral("postgres")));
    const auto results = test::wait(driver.executeRawQuery(QStringLiteral("SELECT current_database()"), std::nullopt));
    EXPECT_EQ(results[0].rawValue(0, QStringLiteral("current_database")), DatabaseValue::ofString("postgres"));
}

TEST_F(PostgreSQLDriverTest, TheFactoryMakesThisDriverForBothEngines)
{
    for (auto type : {DatabaseType::postgres, DatabaseType::supabase}) {
        auto driver = DatabaseDriverFactory::createDriver(type);
        EXPECT_NE(dynamic_cast<PostgreSQLDriver *>(driver.get()), nullptr);
    }
}

TEST_F(PostgreSQLDriverTest, ConnectionFailuresCarryThePartsTexts)
{
    ensureRoles();
    const QString host = pg::env("VORN_TEST_PG_HOST");
    const QString port = pg::env("VORN_TEST_PG_PORT");
    struct Case {
        QString uri;
        Code code;
        QString message;
        QString detailContains;
    };
    const std::vector<Case> cases{
        {pg::uri(QStringLiteral("vorn_test"), QStringLiteral("vorn"), QStringLiteral("wrong")), Code::authenticationFailed,
         QStringLiteral("Invalid username or password"), QStringLiteral("password authentication failed")},
        {pg::uri(QStringLiteral("no_such_database")), Code::databaseNotFound, QStringLiteral("Database does not exist"),
         QStringLiteral("no_such_database")},
        {QStringLiteral("postgresql://vorn_nopass@%1:%2/vorn_test").arg(host, port), Code::authenticationFailed,
         QStringLiteral("Password required for authentication"), QString()},
        {QStringLiteral("postgresql://u:p@no-such-host.invalid:5432/x"), Code::connectionFailed,
         QStringLiteral("Cannot connect to PostgreSQL server"), QStringLiteral("no-such-host.invalid")},
        // The server's certificate is signed by a CA the system does not trust.
        {pg::uri() + QStringLiteral("?sslmode=verify-full"), Code::connectionFailed,
         QStringLiteral("Cannot connect to PostgreSQL server"), QStringLiteral("certificate")},
        {QStringLiteral("postgres://h:99999999999/d"), Code::configurationError,
         QStringLiteral("Invalid PostgreSQL connection string"), QString()},
        {QStringLiteral("postgres:///d"), Code::configurationError,
         QStringLiteral("Invalid PostgreSQL connection string: host is missing"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        PostgreSQLDriver driver;
        auto error = errorOf(driver.connect(c.uri));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        if (!c.detailContains.isEmpty())
            EXPECT_TRUE(error.details().value_or(QString()).contains(c.detailContains)) << error.details().value_or("").toStdString();
        auto ping = errorOf(driver.ping(c.uri));
        EXPECT_EQ(ping.message(), c.message);
        // The driver stays without a client.
        EXPECT_EQ(errorOf(driver.reconnect()).message(), QStringLiteral("No active connection"));
    }
    PostgreSQLDriver never;
    EXPECT_EQ(errorOf(never.switchDatabase(QStringLiteral("x"))).message(), QStringLiteral("No active connection configuration"));
}

TEST_F(PostgreSQLDriverTest, AnUnansweringHostFailsWithinTheConnectBound)
{
    PostgreSQLDriver driver({.connectTimeout = 1000ms});
    QElapsedTimer timer;
    timer.start();
    // A non-routable address: the connection attempt gets no answer (or no route at all).
    auto error = errorOf(driver.connect(QStringLiteral("postgresql://u:p@10.255.255.1:5432/x")));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(error.message(), QStringLiteral("Cannot connect to PostgreSQL server"));
}

TEST_F(PostgreSQLDriverTest, TlsSocketAndScramRoleConnect)
{
    ensureRoles();
    const QString ca = pg::env("VORN_TEST_PG_SSL_ROOT_CERT");
    ASSERT_FALSE(ca.isEmpty());
    const auto sslInUse = [](PostgreSQLDriver &driver) {
        return test::wait(driver.executeRawQuery(
                              QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"), std::nullopt))[0]
            .rawValue(0, QStringLiteral("ssl"));
    };
    struct Case {
        QString uri;
        bool ssl;
    };
    const std::vector<Case> cases{
        {pg::uri() + QStringLiteral("?sslmode=verify-full&sslrootcert=") + ca, true},
        {pg::uri() + QStringLiteral("?sslmode=require&no-verify=true"), true},
        {pg::uri() + QStringLiteral("?ssl=true"), false}, // loopback without an explicit mode
        {pg::uri() + QStringLiteral("?sslmode=disable"), false},
        {QStringLiteral("postgresql://vorn_reader:reader%20secret@%1:%2/vorn_test")
             .arg(pg::env("VORN_TEST_PG_HOST"), pg::env("VORN_TEST_PG_PORT")),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        PostgreSQLDriver driver;
        try {
            test::wait(driver.connect(c.uri));
        } catch (const DatabaseError &error) {
            FAIL() << error.message().toStdString() << ": " << error.details().value_or("").toStdString();
        }
        EXPECT_EQ(sslInUse(driver), DatabaseValue::ofBool(c.ssl));
    }

    PostgreSQLDriver socket;
    test::wait(socket.connect(QStringLiteral("postgresql://%1:%2@/vorn_test?host=%3&port=%4")
                                  .arg(pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD"),
                                       pg::env("VORN_TEST_PG_SOCKET_DIR"), pg::env("VORN_TEST_PG_PORT"))));
    const auto address = test::wait(socket.executeRawQuery(QStringLiteral("SELECT inet_client_addr() IS NULL AS local"),
                                                           std::nullopt));
    EXPECT_EQ(address[0].rawValue(0, QStringLiteral("local")), DatabaseValue::ofBool(true));
}

TEST_F(PostgreSQLDriverTest, ServerErrorsCarryDetailHintPositionAndTheStatement)
{
    PostgreSQLDriver driver;
    test::wait(driver.connect(pg::uri()));
    test::wait(driver.executeRawQuery(QStringLiteral("DROP TABLE IF EXISTS three_steps; CREATE TABLE three_steps (x int)"),
                                      std::nullopt));
    auto error = errorOf(driver.executeRawQuery(
        QStringLiteral("INSERT INTO three_steps VALUES (1); SELEC 2; INSERT INTO three_steps VALUES (3)"), std::nullopt));
    EXPECT_EQ(error.code(), Code::operationFailed);
    EXPECT_EQ(error.message(), QStringLiteral("syntax error at or near \"SELEC\""));
    EXPECT_EQ(error.position(), 1);
    EXPECT_EQ(error.query(), QStringLiteral("SELEC 2"));
    const auto rows = test::wait(driver.executeRawQuery(QStringLiteral("SELECT x FROM three_steps ORDER BY x"), std::nullopt));
    ASSERT_EQ(rows[0].totalCount, 1);
    EXPECT_EQ(rows[0].rawValue(0, QStringLiteral("x")), DatabaseValue::ofInt64(1));

    auto raised = errorOf(driver.executeRawQuery(
        QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'custom' USING DETAIL = 'the detail', HINT = 'the hint', "
                       "ERRCODE = 'P0001'; END $$"),
        std::nullopt));
    EXPECT_EQ(raised.message(), QStringLiteral("custom"));
    EXPECT_EQ(raised.details(), QStringLiteral("the detail"));
    EXPECT_EQ(raised.hint(), QStringLiteral("the hint"));
    EXPECT_FALSE(raised.position().has_value());

    auto privileges = errorOf(driver.executeRawQuery(
        QStringLiteral("SET ROLE pg_read_all_settings; CREATE TABLE nope (x int)"), std::nullopt));
    EXPECT_EQ(privileges.code(), Code::authenticationFailed);
    EXPECT_EQ(privileges.message(), QStringLiteral("Insufficient database privileges"));
    EXPECT_EQ(test::wait(driver.executeRawQuery(QStringLiteral("RESET ROLE; SELECT 1"), std::nullopt)).size(), 2);
}

TEST_F(PostgreSQLDriverTest, OneTextRunsOnOneConnection)
{
    PostgreSQLDriver driver;
    test::wait(driver.connect(pg::uri()));
    const auto results = test::wait(driver.executeRawQuery(
        QStringLiteral("DROP TABLE IF EXISTS rolled_back; CREATE TABLE rolled_back (x int);"
                       "BEGIN; INSERT INTO rolled_back VALUES (1); ROLLBACK;"
                       "CREATE TEMP TABLE scratch AS SELECT 5 AS v; SELECT v FROM scratch;"
                       "SELECT count(*) AS n FROM rolled_back"),
        std::nullopt));
    ASSERT_EQ(results.size(), 8);
    EXPECT_EQ(results[6].rawValue(0, QStringLiteral("v")), DatabaseValue::ofInt64(5));
    EXPECT_EQ(results[7].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt64(0));

    // A text that leaves its transaction open keeps it for the next text, which ends it.
    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN; INSERT INTO rolled_back VALUES (2)"), std::nullopt));
    const auto inside = test::wait(
        driver.executeRawQuery(QStringLiteral("SELECT count(*) AS n FROM rolled_back; ROLLBACK"), std::nullopt));
    EXPECT_EQ(inside[0].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt64(1));
    const auto after = test::wait(
        driver.executeRawQuery(QStringLiteral("SELECT count(*) AS n FROM rolled_back"), std::nullopt));
    EXPECT_EQ(after[0].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt64(0));
}

TEST_F(PostgreSQLDriverTest, ACommitOfAFailedTransactionFailsAsTheRollbackItIs)
{
    PostgreSQLDriver driver;
    test::wait(driver.connect(pg::uri()));
    test::wait(driver.executeRawQuery(QStringLiteral("DROP TABLE IF EXISTS lost_commit; CREATE TABLE lost_commit (v text)"),
                                      std::nullopt));
    const auto count = [&driver] {
        return test::wait(driver.executeRawQuery(QStringLiteral("SELECT count(*) AS n FROM lost_commit"), std::nullopt))[0]
            .rawValue(0, QStringLiteral("n"));
    };
    // The server ends a failed transaction with a rollback whatever ends it, and says no error.
    for (const QString &ending : {QStringLiteral("COMMIT"), QStringLiteral("end;"), QStringLiteral("/* done */ commit work")}) {
        SCOPED_TRACE(ending.toStdString());
        EXPECT_EQ(errorOf(driver.executeRawQuery(QStringLiteral("BEGIN; INSERT INTO lost_commit VALUES ('a'); SELECT 1/0"),
                                                 std::nullopt))
                      .code(),
                  Code::operationFailed);
        const auto ended = errorOf(driver.executeRawQuery(ending, std::nullopt));
        EXPECT_EQ(ended.code(), Code::operationFailed);
        EXPECT_TRUE(ended.message().contains(QStringLiteral("rolled the transaction back"))) << ended.message().toStdString();
        EXPECT_EQ(count(), DatabaseValue::ofInt64(0));
    }
    // A rollback of a failed transaction is what it asks for; a commit of a sound one commits.
    EXPECT_EQ(errorOf(driver.executeRawQuery(QStringLiteral("BEGIN; SELECT 1/0"), std::nullopt)).code(), Code::operationFailed);
    EXPECT_EQ(test::wait(driver.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt)).size(), 1);
    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN; INSERT INTO lost_commit VALUES ('kept'); COMMIT"), std::nullopt));
    EXPECT_EQ(count(), DatabaseValue::ofInt64(1));
}

TEST_F(PostgreSQLDriverTest, AnOpenTransactionTakesInTheTextsAndStructureChangesThatFollow)
{
    // A database of its own, so that pg_stat_activity shows this driver's connections only.
    pg::ensureDatabase(QStringLiteral("vorn_transactions"), [](PGconn *) {});
    auto admin = pg::connect(QStringLiteral("vorn_transactions"));
    pg::exec(admin.get(), QStringLiteral("DROP TABLE IF EXISTS held; CREATE TABLE held (id int)"));
    PostgreSQLDriver driver({.poolTimeout = 3000ms});
    test::wait(driver.connect(pg::uri(QStringLiteral("vorn_transactions"))));
    const QString columns = QStringLiteral(
        "SELECT count(*) FROM information_schema.columns WHERE table_name = 'held' AND column_name = 'extra'");
    DatabaseSchemaInfo extra;
    extra.columnName = QStringLiteral("extra");
    extra.dataType = extra.formatType = QStringLiteral("text");
    extra.isNullable = QStringLiteral("YES");

    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN"), std::nullopt));
    // Calls that overlap take their turns on the one connection.
    auto added = driver.addColumn(QStringLiteral("held"), std::nullopt, extra);
    auto read = driver.executeRawQuery(QStringLiteral("SELECT count(*) AS n FROM held"), std::nullopt);
    test::wait(std::move(added));
    test::wait(std::move(read));
    EXPECT_EQ(test::wait(driver.getSchema(QStringLiteral("held"), std::nullopt))->columns.size(), 1)
        << "catalog reads stay on the pool, outside the transaction";
    test::wait(driver.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt));
    EXPECT_EQ(pg::exec(admin.get(), columns), QStringLiteral("0"));

    // A failed change leaves the transaction in error until its ROLLBACK.
    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN"), std::nullopt));
    test::wait(driver.addColumn(QStringLiteral("held"), std::nullopt, extra));
    EXPECT_EQ(errorOf(driver.addColumn(QStringLiteral("held"), std::nullopt, extra)).code(), Code::operationFailed);
    test::wait(driver.executeRawQuery(QStringLiteral("ROLLBACK"), std::nullopt));
    EXPECT_EQ(pg::exec(admin.get(), columns), QStringLiteral("0"));

    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN; INSERT INTO held VALUES (1)"), std::nullopt));
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM held")), QStringLiteral("0"));
    test::wait(driver.executeRawQuery(QStringLiteral("INSERT INTO held VALUES (2); COMMIT"), std::nullopt));
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM held")),
              QStringLiteral("1,2"));
    const QString idleInTransaction = QStringLiteral(
        "SELECT count(*) FROM pg_stat_activity WHERE state LIKE 'idle in transaction%' "
        "AND application_name = 'Vorn' AND datname = 'vorn_transactions'");
    EXPECT_EQ(pg::exec(admin.get(), idleInTransaction), QStringLiteral("0"));

    // A held connection the server ends fails the call that finds it, and is let go.
    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN; INSERT INTO held VALUES (3)"), std::nullopt));
    EXPECT_EQ(pg::exec(admin.get(), idleInTransaction), QStringLiteral("1"));
    pg::exec(admin.get(), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE state LIKE "
                                         "'idle in transaction%' AND datname = 'vorn_transactions'"));
    const auto lost = errorOf(driver.addColumn(QStringLiteral("held"), std::nullopt, extra));
    EXPECT_EQ(lost.code(), Code::operationFailed);
    EXPECT_TRUE(lost.message().contains(QStringLiteral("the server rolled the transaction back"))) << lost.message().toStdString();
    EXPECT_EQ(test::wait(driver.executeRawQuery(QStringLiteral("SELECT count(*) AS n FROM held"), std::nullopt))[0].rawValue(
                  0, QStringLiteral("n")),
              DatabaseValue::ofInt64(2));
    EXPECT_EQ(pg::exec(admin.get(), columns), QStringLiteral("0"));

    // Disconnecting closes a held transaction, rolling it back.
    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN; INSERT INTO held VALUES (4)"), std::nullopt));
    test::wait(driver.disconnect());
    EXPECT_EQ(pg::exec(admin.get(), idleInTransaction), QStringLiteral("0"));
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM held")), QStringLiteral("2"));
}

TEST_F(PostgreSQLDriverTest, PoolOfFiveQueuesTheSixthWithinTheBound)
{
    // A database and a role of their own: other tests' connections must not count, and a test
    // that lists the databases with their table counts opens a session in every one, this one too.
    pg::ensureDatabase(QStringLiteral("vorn_pool"), [](PGconn *connection) {
        pg::exec(connection, QStringLiteral("CREATE ROLE vorn_pooler LOGIN PASSWORD 'pooler-secret'"));
    });
    PostgreSQLDriver driver({.poolTimeout = 1500ms});
    test::wait(driver.connect(pg::uri(QStringLiteral("vorn_pool"), QStringLiteral("vorn_pooler"), QStringLiteral("pooler-secret"))));
    // Each answers at once with a notice, then keeps its connection for 3 s.
    const QString busy = QStringLiteral("DO $$ BEGIN RAISE NOTICE 'busy'; PERFORM pg_sleep(3); END $$");
    std::vector<QCoro::Task<QList<QueryResult>>> holders;
    for (int i = 0; i < 5; ++i)
        holders.push_back(driver.executeRawQuery(busy, std::nullopt));
    test::wait(sleepFor(500ms));

    QElapsedTimer timer;
    timer.start();
    auto sixth = errorOf(driver.executeRawQuery(QStringLiteral("SELECT 1"), std::nullopt));
    EXPECT_EQ(sixth.code(), Code::operationFailed);
    EXPECT_EQ(sixth.message(), QStringLiteral("Failed to execute statement: Unable to reach the database server"));
    EXPECT_GE(timer.elapsed(), 1400);
    EXPECT_LT(timer.elapsed(), 2500);

    // The five ran past the bound because they had started in time.
    for (auto &holder : holders)
        EXPECT_EQ(test::wait(std::move(holder)).size(), 1);
    const auto count = test::wait(driver.executeRawQuery(
        QStringLiteral("SELECT count(*) AS n FROM pg_stat_activity WHERE application_name = 'Vorn' AND datname = current_database() "
                       "AND usename = current_user"),
        std::nullopt));
    EXPECT_EQ(count[0].rawValue(0, QStringLiteral("n")), DatabaseValue::ofInt64(5));
}

TEST_F(PostgreSQLDriverTest, AConnectionTheServerClosedWhileIdleIsReplacedAndNothingIsSentTwice)
{
    PostgreSQLDriver driver;
    test::wait(driver.connect(pg::uri()));
    const auto backend = [&driver] {
        return test::wait(driver.executeRawQuery(QStringLiteral("SELECT pg_backend_pid() AS pid"), std::nullopt))[0]
            .rawValue(0, QStringLiteral("pid"))
            .value_or(DatabaseValue())
            .description();
    };
    const QString first = backend();
    ASSERT_EQ(backend(), first) << "one pooled connection serves one caller after another";

    // Ended by the server while it sits in the pool (as a restart or an idle timeout would).
    auto admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
    pg::exec(admin.get(), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(first));
    for (int i = 0; i < 100 && pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1")
                                                         .arg(first)) != QStringLiteral("0");
         ++i)
        test::wait(sleepFor(20ms));
    QString second;
    EXPECT_NO_THROW(second = backend()) << "the user's next query finds a fresh connection";
    EXPECT_NE(second, first);

    // A statement the server drops its connection under fails, and is not sent again.
    pg::exec(admin.get(), QStringLiteral("DROP SEQUENCE IF EXISTS vorn_sent_once; CREATE SEQUENCE vorn_sent_once"));
    auto error = errorOf(driver.executeRawQuery(
        QStringLiteral("SELECT nextval('vorn_sent_once'), pg_terminate_backend(pg_backend_pid())"), std::nullopt));
    EXPECT_EQ(error.code(), Code::connectionFailed);
    EXPECT_EQ(error.message(), QStringLiteral("Server closed the connection"));
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT last_value FROM vorn_sent_once")), QStringLiteral("1"));
    EXPECT_NE(backend(), second);
}

TEST_F(PostgreSQLDriverTest, AStatementStoppedByTheBoundIsCancelledOnTheServer)
{
    PostgreSQLDriver driver({.poolTimeout = 1000ms});
    test::wait(driver.connect(pg::uri()));
    QElapsedTimer timer;
    timer.start();
    auto error = errorOf(driver.executeRawQuery(QStringLiteral("SELECT pg_sleep(30), 'vorn-cancel-probe'"), std::nullopt));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(error.code(), Code::operationFailed);
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("Query cancelled on the server: "))) << error.message().toStdString();
    EXPECT_EQ(error.details(), QStringLiteral("canceling statement due to user request"));
    EXPECT_EQ(error.query(), QStringLiteral("SELECT pg_sleep(30), 'vorn-cancel-probe'"));

    auto admin = pg::connect();
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                                   "AND query LIKE 'SELECT pg_sleep(30), ''vorn-cancel-probe''%'")),
              QStringLiteral("0"));
    EXPECT_EQ(test::wait(driver.executeRawQuery(QStringLiteral("SELECT 1"), std::nullopt)).size(), 1);
}

// A server that stops answering altogether (stopped, or the network gone quiet) answers its
// cancel request no more than the statement: the call fails shortly after the bound instead of
// waiting for as long as the stall lasts; a held transaction is reported lost, not silently
// continued on another session; and once the server is back, calls work and nothing of the
// given-up session's late cancel reaches them as a cancel the user asked for.
TEST_F(PostgreSQLDriverTest, AStalledServerFailsTheCallSoonAfterTheBoundAndIsUsedAgainOnceBack)
{
    pg::ensureDatabase(QStringLiteral("vorn_stall"), [](PGconn *connection) {
        pg::exec(connection, QStringLiteral("CREATE TABLE kept (id int)"));
    });
    auto admin = pg::connect(QStringLiteral("vorn_stall"));
    pg::exec(admin.get(), QStringLiteral("DELETE FROM kept"));
    test::LoopbackProxy proxy(quint16(pg::env("VORN_TEST_PG_PORT").toUInt()));
    PostgreSQLDriver driver({.poolTimeout = 1000ms});
    test::wait(driver.connect(QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/vorn_stall")
                                  .arg(pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD"))
                                  .arg(proxy.port())));
    const auto one = [&] {
        return test::wait(driver.executeRawQuery(QStringLiteral("SELECT count(*) AS n FROM kept"), std::nullopt))[0]
            .rawValue(0, QStringLiteral("n"))
            .value_or(DatabaseValue())
            .description();
    };
    EXPECT_EQ(one(), QStringLiteral("0"));

    proxy.stall();
    QElapsedTimer timer;
    timer.start();
    const auto unreached = errorOf(driver.executeRawQuery(QStringLiteral("SELECT 2"), std::nullopt));
    EXPECT_TRUE(unreached.message().endsWith(QStringLiteral("Unable to reach the database server"))) << unreached.message().toStdString();
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_LT(timer.elapsed(), 4000);
    proxy.resume();
    EXPECT_EQ(one(), QStringLiteral("0"));

    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN; INSERT INTO kept VALUES (1)"), std::nullopt));
    proxy.stall();
    const auto lost = errorOf(driver.executeRawQuery(QStringLiteral("INSERT INTO kept VALUES (2); COMMIT"), std::nullopt));
    EXPECT_TRUE(lost.message().endsWith(
        QStringLiteral("The connection of the open transaction was lost: the server rolled the transaction back")))
        << lost.message().toStdString();
    proxy.resume();
    EXPECT_EQ(one(), QStringLiteral("0")) << "nothing of the transaction was committed";
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM kept")), QStringLiteral("0"));

    // Stalled past the bound, back before the cancel's grace ran out: the statement and the
    // cancel reach the server together. Whatever it cancels is named by the bound.
    for (int round = 0; round < 3; ++round) {
        proxy.stall();
        auto read = driver.executeReadOnlyQuery(QStringLiteral("SELECT 3 AS n"), std::nullopt, QueryOrigin::untyped);
        test::wait(sleepFor(1300ms));
        proxy.resume();
        try {
            test::wait(std::move(read));
        } catch (const DatabaseError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("Query cancelled on the server: no result within 1 seconds")))
                << error.message().toStdString();
        }
        EXPECT_EQ(one(), QStringLiteral("0"));
    }
}

TEST_F(PostgreSQLDriverTest, RawQueryResultShapes)
{
    PostgreSQLDriver driver;
    EXPECT_EQ(errorOf(driver.executeRawQuery(QStringLiteral("SELECT 1"), std::nullopt)).message(),
              QStringLiteral("Failed to execute statement: No active connection"));
    // Nothing to send needs no connection.
    auto empty = test::wait(driver.executeRawQuery(QStringLiteral(" ;; "), std::nullopt));
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty[0].columns.isEmpty());

    test::wait(driver.connect(pg::uri()));
    const auto results = test::wait(driver.executeRawQuery(
        QStringLiteral("DROP TABLE IF EXISTS shapes; CREATE TABLE shapes (id serial, name text);"
                       "INSERT INTO shapes (name) VALUES ('a');"
                       "INSERT INTO shapes (name) VALUES ('b') RETURNING id;"
                       "SELECT * FROM shapes WHERE false;"
                       "SELECT 1 AS a, 2 AS a, NULL::int AS n"),
        std::nullopt));
    ASSERT_EQ(results.size(), 6);
    EXPECT_TRUE(results[2].columns.isEmpty());
    EXPECT_EQ(results[2].totalCount, 0);
    ASSERT_EQ(results[3].columns.size(), 1);
    EXPECT_EQ(results[3].columns[0].dataType, QStringLiteral("INTEGER"));
    EXPECT_EQ(results[3].rawValue(0, QStringLiteral("id")), DatabaseValue::ofInt64(2));
    EXPECT_TRUE(results[4].columns.isEmpty());
    const auto &dup = results[5];
    ASSERT_EQ(dup.columns.size(), 3);
    EXPECT_EQ(dup.columns[1].name, QStringLiteral("a"));
    EXPECT_EQ(dup.columns[1].index, 1);
    EXPECT_EQ(dup.rows[0].size(), 2);
    EXPECT_EQ(dup.rawValue(0, QStringLiteral("a")), DatabaseValue::ofInt64(1));
    // By name the first; each column of the name keeps its own cell.
    EXPECT_EQ(dup.valueAt(0, 1)->value, DatabaseValue::ofInt64(2));
    const auto null = dup.value(0, QStringLiteral("n"));
    ASSERT_TRUE(null.has_value());
    EXPECT_FALSE(null->value.has_value());
    EXPECT_EQ(null->dataType, QStringLiteral("nil"));
    EXPECT_FALSE(null->format.has_value());
}

// A statement's rows are kept as the client library read them and each cell is read when asked
// for: a long result keeps every row in order, and a statement that fails after rows have come
// still fails whole, leaving its session (and its transaction) usable.
TEST_F(PostgreSQLDriverTest, AResultKeptAsItCameKeepsEveryRowAndItsErrors)
{
    PostgreSQLDriver driver;
    test::wait(driver.connect(pg::uri()));
    const auto results = test::wait(driver.executeRawQuery(
        QStringLiteral("SELECT g, md5(g::text) AS m, NULLIF(g % 3, 0) AS n FROM generate_series(1, 20000) g"),
        std::nullopt));
    ASSERT_EQ(results.size(), 1);
    const auto &series = results[0];
    ASSERT_EQ(series.totalCount, 20000);
    ASSERT_EQ(series.columns.size(), 3);
    EXPECT_EQ(series.columns[1].dataType, QStringLiteral("TEXT"));
    EXPECT_EQ(series.rawValue(0, QStringLiteral("g")), DatabaseValue::ofInt64(1));
    EXPECT_EQ(series.rawValue(19999, QStringLiteral("g")), DatabaseValue::ofInt64(20000));
    EXPECT_EQ(series.rawValue(19999, QStringLiteral("m")),
              DatabaseValue::ofString(QStringLiteral("d9798cdf31c02d86b8b81cc119d94836")));
    EXPECT_EQ(series.rawValue(2, QStringLiteral("n")), std::nullopt);
    EXPECT_EQ(series.rawValue(3, QStringLiteral("n")), DatabaseValue::ofInt64(1));

    test::wait(driver.executeRawQuery(QStringLiteral("BEGIN; SAVEPOINT before"), std::nullopt));
    // Thousands of rows reach the client before the division fails.
    auto error = errorOf(driver.executeRawQuery(
        QStringLiteral("SELECT g, 1 / (g - 15000) AS q FROM generate_series(1, 20000) g"), std::nullopt));
    EXPECT_EQ(error.message(), QStringLiteral("division by zero"));
    const auto after = test::wait(driver.executeRawQuery(
        QStringLiteral("ROLLBACK TO SAVEPOINT before; SELECT 7 AS x; COMMIT"), std::nullopt));
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[1].rawValue(0, QStringLiteral("x")), DatabaseValue::ofInt64(7));
}

// Cells read when shown are read on whichever threads show them, after the driver and its
// session may be gone: each reading gives the value the decoder gives the server's text.
TEST_F(PostgreSQLDriverTest, AKeptResultReadsItsCellsOnAnyThreadAfterItsDriverIsGone)
{
    const QString text = QStringLiteral(
        "SELECT g, (timestamptz '2024-03-01 12:00:00+00' + g * interval '1 hour') AS at, (g / 7.0)::numeric(10,3) AS d,"
        " decode(lpad(to_hex(g), 8, '0'), 'hex') AS b, NULLIF(g % 5, 0)::text AS t, g::text AS t"
        " FROM generate_series(1, 2000) g");
    QList<QueryResult> results;
    {
        PostgreSQLDriver driver;
        test::wait(driver.connect(pg::uri()));
        results = test::wait(driver.executeRawQuery(text, std::nullopt));
        test::wait(driver.disconnect());
    }
    ASSERT_EQ(results.size(), 1);
    const QueryResult result = results[0];
    ASSERT_EQ(result.totalCount, 2000);
    EXPECT_EQ(result.rows[0].size(), 5);
    EXPECT_EQ(result.rawValue(6, QStringLiteral("b")), DatabaseValue::ofData(QByteArray::fromHex("00000007")));
    EXPECT_EQ(result.rawValue(4, QStringLiteral("t")), std::nullopt);
    EXPECT_EQ(result.rawValue(5, QStringLiteral("t")), DatabaseValue::ofString(QStringLiteral("1")));

    // Every cell as the decoder reads the same text, on this thread and on three others at once.
    const QStringList names{QStringLiteral("g"), QStringLiteral("at"), QStringLiteral("d"), QStringLiteral("b"),
                            QStringLiteral("t")};
    const auto readAll = [&result, &names] {
        QList<std::optional<DatabaseValue>> values;
        for (qsizetype row = 0; row < result.totalCount; ++row)
            for (const QString &name : names)
                values.append(result.rawValue(row, name));
        return values;
    };
    std::vector<std::future<QList<std::optional<DatabaseValue>>>> readers;
    for (int i = 0; i < 3; ++i)
        readers.push_back(std::async(std::launch::async, readAll));
    const auto here = readAll();
    for (auto &reader : readers)
        EXPECT_EQ(reader.get(), here);
    auto session = pg::connectWithoutTLS(pg::env("VORN_TEST_PG_DATABASE"));
    PGresult *same = PQexec(session.get(), text.toUtf8().constData());
    ASSERT_EQ(PQntuples(same), 2000);
    qsizetype at = 0;
    for (int row = 0; row < 2000; ++row) {
        for (int column = 0; column < 5; ++column, ++at) {
            if (PQgetisnull(same, row, column)) {
                EXPECT_EQ(here[at], std::nullopt);
                continue;
            }
            EXPECT_EQ(here[at], PostgreSQLValueDecoder::decodeText(PQftype(same, column), PQgetvalue(same, row, column),
                                                                   PQgetlength(same, row, column)))
                << "row " << row << " column " << column;
        }
    }
    PQclear(same);
}

} // namespace
} // namespace vorn

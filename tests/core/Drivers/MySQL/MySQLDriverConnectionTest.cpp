/*
 * Checks how the driver opens, loses and regains a session on MySQL servers with and without TLS.
 * Tests that end a session do it from outside, by a KILL from a second client or by cutting a
 * proxy, let the driver's socket notice, and then make the next call. A session with nothing to
 * lose is replaced silently, and calls that meet the dead session together share one attempt. A
 * session with a transaction open for writing makes one operation fail with the text in `lost`,
 * after which a fresh session serves. Table contents are read back through the second client,
 * which sees committed data only.
 */
#include "Drivers/MySQL/MySQLDriver.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "support/ErrorOf.h"
#include "support/PythonPeer.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vorn;
namespace my = vorn::test::mysql;

namespace {

// SetUp puts the CA into the process environment, so it is in place before a test's first
// connection and stays set afterwards.
class MySQLDriverConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
        // The test CA, found as the system roots are.
        qputenv("SSL_CERT_FILE", my::env("VORN_TEST_MYSQL_CA").toUtf8());
    }

    // Runs the task to its end and gives the message of the error it failed with, so expectations
    // can be written on plain text.
    template <typename T>
    static std::string failure(QCoro::Task<T> task)
    {
        return test::errorOf(std::move(task)).message().toStdString();
    }
};

} // namespace

TEST_F(MySQLDriverConnectionTest, TLSModesAgainstTheTLSAndThePlainServer)
{
    const QString port = my::env("VORN_TEST_MYSQL_PORT");
    const QString plainPort = my::env("VORN_TEST_MYSQL_PLAIN_PORT");
    {
        // The certificate names localhost only.
        MySQLDriver driver;
        // The one TLS connection here expected to succeed: the host name matches the certificate.
        // A non-empty Ssl_cipher then proves that the session is really encrypted.
        const auto handle = test::wait(driver.connect(my::uri("vorn_test", "ssl-mode=verify-full", "localhost", port)));
        EXPECT_EQ(handle->name(), "vorn_test");
        const auto cipher = test::wait(driver.executeRawQuery("SHOW SESSION STATUS LIKE 'Ssl_cipher'", std::nullopt));
        ASSERT_EQ(cipher.size(), 1);
        ASSERT_EQ(cipher[0].rows.size(), 1);
        EXPECT_NE(my::cell(cipher[0], 0, "Value"), "");
    }
    {
        MySQLDriver driver;
        // The coroutine reads its captures from a temporary closure. That is valid because
        // failure() finishes the task before the full expression ends.
        EXPECT_THAT(failure([&]() -> QCoro::Task<> {
                        co_await driver.connect(my::uri("vorn_test", "ssl-mode=verify-full", "127.0.0.1", port));
                    }()),
                    ::testing::StartsWith("Failed to connect to MySQL at 127.0.0.1:" + port.toStdString() + " - "));
        // verify-ca is never weaker than verify-full here.
        EXPECT_THAT(failure([&]() -> QCoro::Task<> {
                        co_await driver.connect(my::uri("vorn_test", "ssl-mode=verify-ca", "127.0.0.1", port));
                    }()),
                    ::testing::StartsWith("Failed to connect to MySQL at"));
    }
    {
        // require to the plain server: one attempt, refused.
        MySQLDriver driver;
        EXPECT_THAT(failure([&]() -> QCoro::Task<> {
                        co_await driver.connect(my::uri("vorn_test", "ssl-mode=require", "127.0.0.1", plainPort));
                    }()),
                    ::testing::StartsWith("Failed to connect to MySQL at 127.0.0.1:" + plainPort.toStdString() + " - "));
    }
    {
        // prefer (and a URI without a mode item) fall back to plain; the connection test does not.
        for (const QString &query : {QStringLiteral("ssl-mode=prefer"), QStringLiteral("charset=utf8mb4"), QString()}) {
            // A driver for each query, so no session or stored URI carries over from the round
            // before.
            MySQLDriver driver;
            EXPECT_EQ(test::wait(driver.connect(my::uri("vorn_test", query, "127.0.0.1", plainPort)))->name(), "vorn_test");
            const auto cipher = test::wait(driver.executeRawQuery("SHOW SESSION STATUS LIKE 'Ssl_cipher'", std::nullopt));
            // An empty cipher shows that the connection succeeded by falling back to plain, not by
            // TLS.
            EXPECT_EQ(my::cell(cipher[0], 0, "Value"), "") << query.toStdString();
            MySQLDriver tester;
            EXPECT_THAT(failure(tester.ping(my::uri("vorn_test", query, "127.0.0.1", plainPort))),
                        ::testing::StartsWith("Ping failed: "));
        }
        // The counterpart: a ping succeeds when the server offers exactly what the mode asks for,
        // so the refusals above come from the missing TLS and not from the plain server as such.
        MySQLDriver tester;
        test::wait(tester.ping(my::uri("vorn_test", "ssl-mode=disable", "127.0.0.1", plainPort)));
        test::wait(tester.ping(my::uri("vorn_test", "ssl-mode=verify-full", "localhost", port)));
    }
}

TEST_F(MySQLDriverConnectionTest, RefusedOpeningsSayWhy)
{
    const QString port = my::env("VORN_TEST_MYSQL_PORT");
    MySQLDriver driver;
    // Only the password differs from a working URI, so the refusal comes from the login and not
    // from the address.
    QString wrong = my::uri("vorn_test");
    wrong.replace(my::env("VORN_TEST_MYSQL_PASSWORD"), QStringLiteral("not-the-password"));
    EXPECT_THAT(failure([&]() -> QCoro::Task<> { co_await driver.connect(wrong); }()),
                ::testing::AllOf(::testing::StartsWith("Failed to connect to MySQL at 127.0.0.1:" + port.toStdString()),
                                 ::testing::HasSubstr("Access denied")));
    EXPECT_THAT(failure([&]() -> QCoro::Task<> { co_await driver.connect(my::uri("vorn_no_such_db")); }()),
                ::testing::HasSubstr("Unknown database"));
    EXPECT_THAT(failure([&]() -> QCoro::Task<> {
                    co_await driver.connect(my::uri("vorn_test", QString(), "no-such-host.invalid", port));
                }()),
                ::testing::StartsWith("Failed to connect to MySQL at no-such-host.invalid:"));
    // Compared as a whole text: the scheme is refused with a message of its own, without the
    // "Failed to connect" prefix and host of the attempts above.
    EXPECT_EQ(failure([&]() -> QCoro::Task<> { co_await driver.connect("postgresql://u@h/db"); }()),
              "Unsupported URL scheme: postgresql");
    // The failed URI stays for a later retry; after disconnect nothing is left to retry.
    test::wait(driver.disconnect());
    // The second disconnect finds nothing open and must pass quietly.
    test::wait(driver.disconnect());
    EXPECT_EQ(failure([&]() -> QCoro::Task<> { co_await driver.listDatabases(); }()),
              "No connection URI stored for reconnection");
    EXPECT_EQ(failure([&]() -> QCoro::Task<> { co_await driver.getInformationSchema(); }()),
              "MySql driver not yet implemented");
}

TEST_F(MySQLDriverConnectionTest, AKilledSessionHitByTwoCallsReconnectsOnceOnTheDatabaseLastChosen)
{
    // The test gets a user of its own because connections are counted and killed by user name;
    // other clients of the server would otherwise disturb both. Counting has to be on before the
    // driver connects.
    my::run("DROP USER IF EXISTS 'vorn_reconnect'@'%'; CREATE USER 'vorn_reconnect'@'%' IDENTIFIED BY 'pw';"
            "GRANT ALL PRIVILEGES ON *.* TO 'vorn_reconnect'@'%'; SET GLOBAL userstat = 1; FLUSH USER_STATISTICS;");
    my::recreate("vorn_reconnect_a", "CREATE TABLE only_in_a (id INT PRIMARY KEY)");
    my::recreate("vorn_reconnect_b", "CREATE TABLE only_in_b (id INT PRIMARY KEY)");
    // The query runs under another account than 'vorn_reconnect', so reading the counter doesn't
    // raise it.
    const auto connections = [] {
        return my::run("SELECT TOTAL_CONNECTIONS FROM information_schema.USER_STATISTICS WHERE USER = 'vorn_reconnect'")
            .toInt();
    };
    MySQLDriver driver;
    test::wait(driver.connect(QStringLiteral("mysql://vorn_reconnect:pw@127.0.0.1:%1/vorn_reconnect_a?ssl-mode=disable")
                                  .arg(my::env("VORN_TEST_MYSQL_PORT"))));
    test::wait(driver.switchDatabase("vorn_reconnect_b"));
    // Taken after the switch, so whatever connecting and switching cost is part of the baseline.
    const int before = connections();

    // The server composes the statement from its own process list, since the test doesn't know the
    // id: session 12 gives "KILL CONNECTION 12;".
    my::run("SELECT GROUP_CONCAT(CONCAT('KILL CONNECTION ', ID, ';') SEPARATOR ' ') INTO @kill FROM "
            "information_schema.PROCESSLIST WHERE USER = 'vorn_reconnect'; EXECUTE IMMEDIATE @kill;");
    ASSERT_TRUE(test::runEventLoopUntil(
        [] { return my::run("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = 'vorn_reconnect'") == u"0"; },
        std::chrono::seconds(10)));
    QThread::msleep(50);

    // A QCoro::Task starts running when it is called, so both calls are under way before the first
    // is awaited. Awaiting one before starting the other would test two calls in a row instead.
    auto first = driver.listCollections(std::nullopt);
    auto second = driver.getBuildInfo();
    const auto tables = test::wait(std::move(first));
    EXPECT_FALSE(test::wait(std::move(second)).version.isEmpty());
    // One more than before: two calls that each opened a session would give before + 2.
    EXPECT_EQ(connections(), before + 1);
    // The tables of the database chosen last, not of the URI's.
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->name(), "only_in_b");
    // Asks the server itself, so a driver that merely remembers the name would not pass.
    const auto current = test::wait(driver.executeRawQuery("SELECT DATABASE() AS db", std::nullopt));
    EXPECT_EQ(my::cell(current[0], 0, "db"), "vorn_reconnect_b");
    my::run("SET GLOBAL userstat = 0; DROP USER 'vorn_reconnect'@'%'");
}

TEST_F(MySQLDriverConnectionTest, TwoCallsOnADeadSessionShareOneFailedReconnection)
{
    // The plain server behind a proxy that counts connections and cuts them on request.
    QProcess proxy;
    const int port = test::startPythonPeer(proxy, QStringLiteral("tcp_proxy.py"), {my::env("VORN_TEST_MYSQL_PLAIN_PORT")});
    ASSERT_NE(port, 0);
    // One command line out, one answer line back. The wait pumps the event loop because QProcess
    // needs it to send the command and to receive the reply.
    const auto ask = [&](const char *command) {
        proxy.write(QByteArray(command) + '\n');
        EXPECT_TRUE(test::pumpUntil([&] { return proxy.canReadLine(); }));
        return proxy.readLine().trimmed().toStdString();
    };
    MySQLDriver driver;
    test::wait(driver.connect(my::uri("vorn_test", "ssl-mode=disable", "127.0.0.1", QString::number(port))));
    ASSERT_EQ(ask("count"), "1");

    // The session ends and the server is gone: both calls meet the dead session.
    ASSERT_EQ(ask("cut"), "cut");
    QThread::msleep(50);
    auto first = driver.listCollections(std::nullopt);
    auto second = driver.getBuildInfo();
    const std::string one = failure(std::move(first));
    EXPECT_THAT(one, ::testing::StartsWith("Failed to connect to MySQL at 127.0.0.1:" + std::to_string(port) + " - "));
    // The second call must report the very same text, as the outcome of the same attempt.
    EXPECT_EQ(failure(std::move(second)), one);
    // The proxy still counts after the cut: 2 is the first connection plus one shared attempt.
    // Separate attempts would give 3.
    EXPECT_EQ(ask("count"), "2");

    // A call made after that attempt ended tries again.
    EXPECT_THAT(failure(driver.listCollections(std::nullopt)), ::testing::StartsWith("Failed to connect to MySQL at"));
    EXPECT_EQ(ask("count"), "3");
    proxy.closeWriteChannel();
    proxy.waitForFinished(5000);
}

namespace {

// Kills the driver's session from a second client and waits until the driver's socket has seen
// the end, as a session ended while idle.
void killSession(const QString &id)
{
    my::run(QStringLiteral("KILL CONNECTION %1").arg(id));
    // KILL can return before the session is gone, so the process list is polled until the id has
    // left it.
    ASSERT_TRUE(test::runEventLoopUntil(
        [&] { return my::run(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(id)) == u"0"; },
        std::chrono::seconds(10)));
    QThread::msleep(50);
}

// This is a driver operation like the others. Called between a kill and the operation under test,
// it would itself meet the dead session and take the error or the reconnection, so the id is read
// before the kill and again only after that operation.
QString sessionID(MySQLDriver &driver)
{
    return my::cell(test::wait(driver.executeRawQuery("SELECT CONNECTION_ID() AS id", std::nullopt))[0], 0, "id");
}

// InnoDB matters: on an engine without transactions the killed session's update would stay in the
// table.
const QString artists = QStringLiteral("CREATE TABLE Artist (ArtistId INT PRIMARY KEY, Name VARCHAR(20)) ENGINE=InnoDB;"
                                       "INSERT INTO Artist VALUES (1, 'A'), (2, 'B');");

const std::string lost = "The connection of the open transaction was lost: the server rolled the transaction back";

// Gives one name a line, so the untouched table reads "A\nB".
QString artistNames(const QString &database)
{
    return my::run(QStringLiteral("SELECT Name FROM Artist ORDER BY ArtistId"), database);
}

// Edits through updateDocument, the driver's path for a single record, instead of raw SQL.
// `driver` and `name` are held by reference and pointer and must live until the task is done.
QCoro::Task<> renameArtist(MySQLDriver &driver, int id, const char *name)
{
    co_await driver.updateDocument("Artist", std::nullopt, DatabaseRecordID{QStringLiteral("ArtistId"), DatabaseValue::ofInt(id)},
                                   {{"Name", DatabaseValue::ofString(QString::fromUtf8(name))}});
}

} // namespace

TEST_F(MySQLDriverConnectionTest, AKilledSessionsOpenTransactionFailsTheNextOperationAndNothingOfItRunsAlone)
{
    const QString database = QStringLiteral("vorn_lost_transaction");
    // `open` leaves the session with something to lose. `next` is the first operation after the
    // kill and hands back its task unawaited, so that failure() can collect the error.
    struct Case {
        const char *name;
        std::function<void(MySQLDriver &)> open;
        std::function<QCoro::Task<>(MySQLDriver &)> next;
    };
    const auto raw = [](const char *sql) {
        // The coroutine reads `sql` from its closure, not from a copy. The closure lives in the
        // std::function inside `cases`, which outlasts each run.
        return [sql](MySQLDriver &driver) -> QCoro::Task<> { co_await driver.executeRawQuery(sql, std::nullopt); };
    };
    const std::vector<Case> cases{
        {"text then text",
         [](MySQLDriver &driver) {
             test::wait(driver.executeRawQuery("START TRANSACTION; UPDATE Artist SET Name='TX1' WHERE ArtistId=1", std::nullopt));
         },
         raw("UPDATE Artist SET Name='TX2' WHERE ArtistId=2; COMMIT")},
        {"grid edit then grid edit",
         [](MySQLDriver &driver) {
             test::wait(driver.executeRawQuery("START TRANSACTION", std::nullopt));
             test::wait(renameArtist(driver, 1, "Grid1"));
         },
         [](MySQLDriver &driver) { return renameArtist(driver, 2, "Grid2"); }},
        {"grid edit then refresh",
         [](MySQLDriver &driver) {
             // Here a plain read follows. It must fail too, or the user would take the lost edit
             // for one still pending.
             test::wait(driver.executeRawQuery("START TRANSACTION", std::nullopt));
             test::wait(renameArtist(driver, 1, "Grid1"));
         },
         [](MySQLDriver &driver) -> QCoro::Task<> { co_await driver.findDocuments({.collection = "Artist", .limit = 10}); }},
        // The ROLLBACK would find nothing to undo on a session in autocommit.
        {"autocommit off then rollback",
         [](MySQLDriver &driver) { test::wait(driver.executeRawQuery("SET autocommit = 0", std::nullopt)); },
         raw("UPDATE Artist SET Name='TX2' WHERE ArtistId=2; ROLLBACK")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        my::recreate(database, artists);
        MySQLDriver driver;
        test::wait(driver.connect(my::uri(database, "ssl-mode=disable")));
        const QString killed = sessionID(driver);
        c.open(driver);
        killSession(killed);

        EXPECT_THAT(failure(c.next(driver)), ::testing::HasSubstr(lost));
        // Proves both halves: the killed transaction left nothing, and nothing of the next
        // operation ran on a fresh session. Otherwise row 2 would read "TX2" or "Grid2", a
        // transaction committed by half.
        EXPECT_EQ(artistNames(database), "A\nB");
        // A fresh session in autocommit serves what follows.
        EXPECT_NE(sessionID(driver), killed);
        // There is no COMMIT here, yet the second client sees the change, so the new session
        // commits by itself, even after the case that had switched autocommit off.
        test::wait(driver.executeRawQuery("UPDATE Artist SET Name='Fresh' WHERE ArtistId=2", std::nullopt));
        EXPECT_EQ(artistNames(database), "A\nFresh");
    }
}

TEST_F(MySQLDriverConnectionTest, AStatementCutOffInsideATransactionSaysTheTransactionIsLost)
{
    const QString database = QStringLiteral("vorn_lost_mid_statement");
    my::recreate(database, artists);
    MySQLDriver driver;
    test::wait(driver.connect(my::uri(database, "ssl-mode=disable")));
    const QString killed = sessionID(driver);
    test::wait(driver.executeRawQuery("START TRANSACTION; UPDATE Artist SET Name='TX1' WHERE ArtistId=1", std::nullopt));

    // Started but not awaited, so the kill can hit it while it runs.
    auto running = driver.executeRawQuery("SELECT SLEEP(30)", std::nullopt);
    // Waits until the server shows the SLEEP as running. A kill before that would meet an idle
    // session, which is the case of the test above.
    ASSERT_TRUE(test::runEventLoopUntil(
        [&] {
            return my::run(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE 'SELECT SLEEP%'")
                               .arg(killed)) == u"1";
        },
        std::chrono::seconds(10)));
    // No wait for the process list is needed, as the running statement itself ends with the
    // session.
    my::run(QStringLiteral("KILL CONNECTION %1").arg(killed));
    EXPECT_THAT(failure(std::move(running)), ::testing::HasSubstr(lost));

    // Told once: the next text runs on a fresh session.
    test::wait(driver.executeRawQuery("UPDATE Artist SET Name='TX2' WHERE ArtistId=2; COMMIT", std::nullopt));
    // TX1 was rolled back with the killed session, while row 2 was written and committed by the
    // new one.
    EXPECT_EQ(artistNames(database), "A\nTX2");
}

TEST_F(MySQLDriverConnectionTest, AKilledSessionWithNothingToLoseReconnectsSilently)
{
    const QString database = QStringLiteral("vorn_nothing_lost");
    // Each leaves no transaction that has written: committed, ended by DDL's implicit commit, or
    // read-only.
    for (const char *opened : {"START TRANSACTION; UPDATE Artist SET Name='C' WHERE ArtistId=1; COMMIT",
                               "START TRANSACTION; UPDATE Artist SET Name='C' WHERE ArtistId=1; CREATE TABLE t (id INT)",
                               "START TRANSACTION READ ONLY; SELECT * FROM Artist"}) {
        SCOPED_TRACE(opened);
        my::recreate(database, artists);
        MySQLDriver driver;
        test::wait(driver.connect(my::uri(database, "ssl-mode=disable")));
        const QString killed = sessionID(driver);
        // In the third round the transaction is still open when the session dies, but being
        // read-only it has nothing to roll back.
        test::wait(driver.executeRawQuery(opened, std::nullopt));
        killSession(killed);
        // Awaited directly, not through failure(): the edit has to succeed although its session
        // was killed just before.
        test::wait(renameArtist(driver, 2, "D"));
        EXPECT_NE(sessionID(driver), killed);
        // Only row 2 is read, because row 1 differs between the rounds: "C" after the two that
        // commit and "A" after the read-only one.
        EXPECT_EQ(my::run(QStringLiteral("SELECT Name FROM Artist WHERE ArtistId = 2"), database), "D");
    }
}

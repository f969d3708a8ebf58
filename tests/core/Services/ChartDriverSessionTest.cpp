/*
 * Runs chart sessions against real databases and compares what they return with direct queries or
 * with numbers worked out from the seeded rows. Each engine's tests seed data, connect a session
 * and then read grouped, single or plain results through it; reads before a connect or after a
 * disconnect must fail. The PostgreSQL and MariaDB fixtures hold the same orders rows and share
 * the label values and search cases, so both engines answer to the same expectations. The
 * PostgreSQL tests also watch the server's log and its list of connections, to see which
 * statements a session sends and when it lets go of its drivers.
 */
#include "Services/ChartDriverSession.h"

#include "Concurrency/TaskHandle.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/BlockSessionPool.h"
#include "Services/ErrorDescription.h"

#include "core/Drivers/Convex/ConvexDriverFixture.h"
#include "core/Drivers/MongoDB/MongoDBTestSupport.h"
#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Drivers/SQLite/SQLiteTestFiles.h"
#include "core/Services/CountingDriver.h"
#include "support/SampleData.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;
namespace my = vorn::test::mysql;

namespace {

// Catches whatever is thrown and returns its localized description, so tests compare messages and
// not exception types. A task that succeeds gives "<no error>", which tests that only need some
// failure compare against.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        wait(std::move(task));
    } catch (...) {
        return localizedDescription(std::current_exception());
    }
    return QStringLiteral("<no error>");
}

ChartFilterCondition filter(const QString &field, ChartFilterOperator op, const QString &value)
{
    return ChartFilterCondition{.field = field, .filterOperator = op, .value = value};
}

// "cell|cell" per row, in result order, through each cell's display text.
QStringList rowsOf(const QueryResult &result, const QStringList &columns)
{
    QStringList rows;
    for (qsizetype i = 0; i < result.rawRows.size(); ++i) {
        QStringList cells;
        for (const QString &column : columns) {
            const auto value = result.rawValue(i, column);
            cells << (value ? value->description() : QStringLiteral("<none>"));
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Values whose own quotes, backslashes and wildcards must match only themselves.
const QStringList labelValues{QStringLiteral("a\\b"), QStringLiteral("ab"), QStringLiteral("50%"), QStringLiteral("500"),
                              QStringLiteral("a_b"), QStringLiteral("axb"), QStringLiteral("O'Brien")};

// A search text and the labels it must find, in the order of labelValues, because rows are
// compared in result order.
struct ContainsCase {
    const char *needle;
    QStringList found;
};
// Matching ignores case but takes each character literally: "50%" must not find "500", "a_b" must
// not find "axb", and "a\b" must not find "ab". "o'b" finds "O'Brien", and "A" finds the four
// labels that contain an a.
const ContainsCase containsCases[] = {
    {"a\\b", {"a\\b"}}, {"50%", {"50%"}}, {"a_b", {"a_b"}}, {"o'b", {"O'Brien"}}, {"A", {"a\\b", "ab", "a_b", "axb"}},
};

// ---- PostgreSQL: a role of the test's own, logging its statements, owning a schema with the
// orders fixture.

class ChartSessionPostgreSQLTest : public ::testing::Test {
protected:
    // Static because one role and schema serve the whole suite. An empty role means that nothing
    // was set up.
    static inline QString role, password, schema;

    static void SetUpTestSuite()
    {
        // GoogleTest runs this before any SetUp, so the check there comes too late and the suite
        // has to look for the server itself.
        if (serverAddress("VORN_TEST_PG_URI").isEmpty())
            return;
        // The process id in the name keeps test processes that run at the same time on one machine
        // apart.
        role = QStringLiteral("vorn_chart_%1").arg(QCoreApplication::applicationPid());
        // Hexadecimal digits only, so the password fits into the SQL literal without escaping.
        password = QString::number(QRandomGenerator::global()->generate64(), 16);
        schema = role;
        auto admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
        // One transaction under an advisory lock, which the commit releases, so processes that set
        // up or clean up at once take turns. The drops first remove what an earlier run with the
        // same name left. Row i of orders has region R(i mod 5), amount i * 1.25 and a date i days
        // ago. The role logs all its statements and owns the tables it is going to read.
        pg::exec(admin.get(), QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(7302);"
                                             "DROP SCHEMA IF EXISTS %1 CASCADE; DROP ROLE IF EXISTS %1;"
                                             "CREATE ROLE %1 LOGIN PASSWORD '%2'; ALTER ROLE %1 SET log_statement = 'all';"
                                             "CREATE SCHEMA %1 AUTHORIZATION %1;"
                                             "CREATE TABLE %1.orders(id int PRIMARY KEY, region text, amount numeric, created_at timestamptz);"
                                             "INSERT INTO %1.orders SELECT i, 'R' || (i % 5), i * 1.25, now() - i * interval '1 day'"
                                             "  FROM generate_series(1, 1000) i;"
                                             "CREATE TABLE %1.labels(name text);"
                                             "CREATE TABLE %1.\"we\"\"ird`\"(\"re\"\"gion`\" text, \"am'\"\"t\" numeric);"
                                             "INSERT INTO %1.\"we\"\"ird`\" VALUES ('a', 1), ('a', 2), ('b', 5);"
                                             "ALTER TABLE %1.\"we\"\"ird`\" OWNER TO %1;"
                                             "ALTER TABLE %1.orders OWNER TO %1; ALTER TABLE %1.labels OWNER TO %1; COMMIT")
                                          .arg(role, password));
        // Only quotes are doubled; backslashes go in as they are, because PostgreSQL takes them
        // literally in plain string literals by default.
        for (const QString &label : labelValues)
            pg::exec(admin.get(), QStringLiteral("INSERT INTO %1.labels VALUES ('%2')").arg(schema, QString(label).replace(u'\'', QStringLiteral("''"))));
    }
    static void TearDownTestSuite()
    {
        if (role.isEmpty())
            return;
        // An error while cleaning up is swallowed, so it cannot change the outcome of tests that
        // have already run.
        try {
            auto admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
            // Ends the role's open sessions first, as one that still held a lock on a table would
            // make the drop wait.
            pg::exec(admin.get(), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'").arg(role));
            pg::exec(admin.get(), QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(7302); DROP SCHEMA IF EXISTS %1 CASCADE;"
                                                 "DROP ROLE IF EXISTS %1; COMMIT")
                                      .arg(role));
        } catch (...) {
        }
    }
    void SetUp() override { VORN_REQUIRE_SERVER("VORN_TEST_PG_URI"); }

    static QString roleUri() { return pg::uri(pg::env("VORN_TEST_PG_DATABASE"), role, password); }
    // Opens a connection of its own for each call, apart from the session under test, so the value
    // does not depend on what that session sees.
    static QString adminValue(const QString &sql)
    {
        auto admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
        return pg::exec(admin.get(), sql);
    }

    // The statements the role ran so far, one record each.
    static QStringList loggedStatements() { return pg::loggedStatements(role); }

    ChartDriverSession session;
};

TEST_F(ChartSessionPostgreSQLTest, GroupedSumMatchesTheServersGroupByAndIsSentAsBuilt)
{
    wait(session.connect(DatabaseType::postgres, roleUri()));
    const QueryResult result = wait(session.fetchAggregatedData(QStringLiteral("orders"), schema, {QStringLiteral("region")},
                                                                {{QStringLiteral("amount"), AggregationFunction::sum}}, 200, {}));
    // The server builds the same "region|sum" text that rowsOf gives, joined by commas in region
    // order. R1 has the rows 1, 6 up to 996, whose numbers add up to 99700, so its entry is
    // R1|124625.00.
    const QString expected = adminValue(QStringLiteral("SELECT string_agg(region || '|' || s, ',' ORDER BY region) FROM "
                                                       "(SELECT region, SUM(amount) s FROM %1.orders GROUP BY region) g")
                                            .arg(schema));
    EXPECT_EQ(rowsOf(result, {QStringLiteral("region"), QStringLiteral("amount_sum")}).join(u','), expected);
    EXPECT_EQ(result.rawRows.size(), 5);

    // The exact text fixes the quoting, the alias that rowsOf looks up above, and the ORDER BY
    // that makes the row order dependable.
    const QString statement = QStringLiteral(R"(SELECT "region", SUM("amount") AS "amount_sum" FROM "%1"."orders" GROUP BY "region" ORDER BY "region" LIMIT 200)")
                                  .arg(schema);
    // The server writes its log a moment later.
    EXPECT_TRUE(pumpUntil([&] { return loggedStatements().contains(statement); })) << loggedStatements().join(u'\n').toStdString();
}

TEST_F(ChartSessionPostgreSQLTest, HostileValuesMatchThemselvesAndLeaveTheTableIntact)
{
    wait(session.connect(DatabaseType::postgres, roleUri()));
    const QString region = QStringLiteral("re\"gion`"), amount = QStringLiteral("am'\"t");
    // The filter excludes nothing, as no region is "z"; it is there so that the odd column name
    // has to be quoted in the condition too. Group a adds 1 and 2 to 3, and b has only 5.
    const QueryResult odd = wait(session.fetchAggregatedData(QStringLiteral("we\"ird`"), schema, {region}, {{amount, AggregationFunction::sum}},
                                                             200, {filter(region, ChartFilterOperator::notEquals, QStringLiteral("z"))}));
    EXPECT_EQ(rowsOf(odd, {region, amount + QStringLiteral("_sum")}), (QStringList{"a|3", "b|5"}));

    const QString orders = QStringLiteral("orders");
    // Each value must be compared as plain text, and as no region has such a name, no row may come
    // back. The first one begins like a date expression, so the whole value and not just its start
    // has to fit the date grammar.
    for (const char *hostile : {"now()); DROP TABLE orders; --", "x\\' OR 1=1 -- ", "1' OR '1'='1"}) {
        const QueryResult rows =
            wait(session.fetchTableData(orders, schema, 200, {filter("region", ChartFilterOperator::equals, QString::fromUtf8(hostile))}));
        EXPECT_EQ(rows.rawRows.size(), 0) << hostile;
    }
    // Counted over the admin connection, so a dropped or changed table would show here.
    EXPECT_EQ(adminValue(QStringLiteral("SELECT count(*) FROM %1.orders").arg(schema)), QStringLiteral("1000"));

    for (const ContainsCase &c : containsCases) {
        const QueryResult rows = wait(session.fetchTableData(QStringLiteral("labels"), schema, 200,
                                                             {filter("name", ChartFilterOperator::like, QString::fromUtf8(c.needle))}));
        EXPECT_EQ(rowsOf(rows, {QStringLiteral("name")}), c.found) << c.needle;
    }

    // A date expression of the closed grammar runs as one.
    const auto recent = wait(session.fetchSingleValue(orders, schema, QStringLiteral("*"), AggregationFunction::count,
                                                      {filter("created_at", ChartFilterOperator::greaterThan,
                                                              QStringLiteral("now() - interval '7 days'"))}));
    // Rows 1 to 6 are newer than seven days. Row 7 was exactly seven days old when it was seeded
    // and is older by the time of this query.
    EXPECT_EQ(recent, 6.0);
}

TEST_F(ChartSessionPostgreSQLTest, SingleValuesAndPlainRows)
{
    wait(session.connect(DatabaseType::postgres, roleUri()));
    const QString orders = QStringLiteral("orders");
    EXPECT_EQ(wait(session.fetchSingleValue(orders, schema, QStringLiteral("*"), AggregationFunction::count, {})), 1000.0);
    // The highest row of region R1 is 996, and 996 * 1.25 is 1245.
    EXPECT_EQ(wait(session.fetchSingleValue(orders, schema, QStringLiteral("amount"), AggregationFunction::max,
                                            {filter("region", ChartFilterOperator::equals, QStringLiteral("R1"))})),
              1245.0);
    // A sum over no rows is null; a text cell is no number.
    EXPECT_EQ(wait(session.fetchSingleValue(orders, schema, QStringLiteral("amount"), AggregationFunction::sum,
                                            {filter("region", ChartFilterOperator::equals, QStringLiteral("none"))})),
              std::nullopt);
    EXPECT_EQ(wait(session.fetchSingleValue(orders, schema, QStringLiteral("region"), AggregationFunction::none, {})), std::nullopt);
    // An incomplete filter is left out.
    const QueryResult rows = wait(session.fetchTableData(orders, schema, 7, {filter("region", ChartFilterOperator::equals, QString())}));
    // Had the filter with its empty value been sent, no region would match; seven rows show that
    // only the limit applied.
    EXPECT_EQ(rows.rawRows.size(), 7);
}

TEST_F(ChartSessionPostgreSQLTest, ConnectKeepsTheDriverForTheSameUriAndAFailedConnectLeavesNone)
{
    int made = 0;
    // Shared with each driver the factory makes, so it collects the calls across reconnects and
    // can still be read after a driver is gone.
    auto log = std::make_shared<CountingDriver::Log>();
    ChartDriverSession counted([&](DatabaseType type) {
        ++made;
        return std::make_unique<CountingDriver>(DatabaseDriverFactory::createDriver(type), log);
    });
    const QString notConnected = QStringLiteral("Not connected to database");
    EXPECT_EQ(failureOf(counted.listCollections(std::nullopt)), notConnected);

    wait(counted.connect(DatabaseType::postgres, roleUri()));
    wait(counted.connect(DatabaseType::postgres, roleUri()));
    wait(counted.connect(DatabaseType::mysql, roleUri())); // the engine is not compared
    EXPECT_EQ(made, 1);
    // Since the third call was taken as the same connection, the type from the first connect
    // stays.
    EXPECT_EQ(wait(counted.databaseType()), DatabaseType::postgres);

    // Plain rows without filters are a page read of the driver's own.
    wait(counted.fetchTableData(QStringLiteral("orders"), schema, 25, {}));
    // The read arrives as a single find with no offset, and no SQL statement goes to the driver.
    ASSERT_EQ(log->finds.size(), 1u);
    EXPECT_EQ(log->finds[0].skip, 0);
    EXPECT_EQ(log->finds[0].limit, 25);
    EXPECT_TRUE(log->finds[0].filter.isEmpty());
    EXPECT_TRUE(log->statements.empty());

    const QString wrong = pg::uri(pg::env("VORN_TEST_PG_DATABASE"), role, QStringLiteral("wrong"));
    // Another URI needs another driver, so the factory runs a second time even though this connect
    // fails.
    EXPECT_NE(failureOf(counted.connect(DatabaseType::postgres, wrong)), QStringLiteral("<no error>"));
    EXPECT_EQ(made, 2);
    // The working connection from before is not restored: after a failed switch the session has
    // none. databaseType() then answers sqlite, so it cannot tell whether a session is connected.
    EXPECT_EQ(wait(counted.connectedUri()), std::nullopt);
    EXPECT_EQ(wait(counted.databaseType()), DatabaseType::sqlite);
    EXPECT_EQ(failureOf(counted.fetchTableData(QStringLiteral("orders"), schema, 5, {})), notConnected);

    wait(counted.connect(DatabaseType::postgres, roleUri()));
    wait(counted.disconnect());
    // A second disconnect has nothing left to close and must pass without an error.
    wait(counted.disconnect());
    EXPECT_EQ(failureOf(counted.fetchAggregatedData(QStringLiteral("orders"), schema, {}, {}, 5, {})), notConnected);
    EXPECT_EQ(failureOf(counted.fetchSingleValue(QStringLiteral("orders"), schema, QStringLiteral("*"), AggregationFunction::count, {})),
              notConnected);
    EXPECT_EQ(failureOf(counted.getSchema(QStringLiteral("orders"), schema)), notConnected);
}

// Query text a user or the agent wrote goes to the driver's read-only execution only: a write
// fails and changes nothing.
TEST_F(ChartSessionPostgreSQLTest, WrittenQueryTextNeverRunsUnrestricted)
{
    wait(session.connect(DatabaseType::postgres, roleUri()));
    const QString text = QStringLiteral("DELETE FROM %1.orders").arg(schema);
    // The role owns the table, so its rights would allow the DELETE; what stops it is that the
    // session runs the text read-only.
    EXPECT_NE(failureOf(session.executeRawQuery(text, schema, QueryOrigin::typed)), QStringLiteral("<no error>"));
    EXPECT_EQ(adminValue(QStringLiteral("SELECT count(*) FROM %1.orders").arg(schema)), QStringLiteral("1000"));
}

// A session that goes away closes its driver's connections.
TEST_F(ChartSessionPostgreSQLTest, ReleasingTheSessionClosesItsConnections)
{
    // Asks the server and not the client how many connections the role has. Callers poll it,
    // because a closed connection takes a moment to leave the server's list.
    const auto sessions = [] {
        return adminValue(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'").arg(role)).toInt();
    };
    ASSERT_TRUE(pumpUntil([&] { return sessions() == 0; })); // what earlier tests left has gone
    {
        // The block ends the session's life without a disconnect, so its destructor has to close
        // the driver.
        ChartDriverSession own;
        wait(own.connect(DatabaseType::postgres, roleUri()));
        wait(own.fetchSingleValue(QStringLiteral("orders"), schema, QStringLiteral("*"), AggregationFunction::count, {}));
        EXPECT_GT(sessions(), 0);
    }
    EXPECT_TRUE(pumpUntil([&] { return sessions() == 0; }));
}

// Sessions of one pool share its few drivers: many at once never open more than the pool's
// capacity, a dormant pool holds none between calls, and the last session to go closes them.
TEST_F(ChartSessionPostgreSQLTest, SessionsOfOnePoolShareAFewDriversAndTheLastToGoClosesThem)
{
    const auto sessions = [] {
        return adminValue(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'").arg(role)).toInt();
    };
    ASSERT_TRUE(pumpUntil([&] { return sessions() == 0; }));
    int made = 0;
    // The factory counts the drivers it makes, and the last argument is the pool's capacity, here
    // 2.
    auto pool = std::make_shared<BlockSessionPool>(
        [&](DatabaseType type) {
            ++made;
            return DatabaseDriverFactory::createDriver(type);
        },
        2);
    std::vector<std::unique_ptr<ChartDriverSession>> blocks;
    // Six sessions name the same connection through one pool. Each connect is waited for, so they
    // do not compete with each other yet.
    for (int i = 0; i < 6; ++i) {
        blocks.push_back(std::make_unique<ChartDriverSession>(pool));
        wait(blocks.back()->connect(DatabaseType::postgres, roleUri()));
    }
    // Six slow reads at once: two run, the others wait their turn.
    const QString slow = QStringLiteral("SELECT pg_sleep(0.2) IS NULL AS slept FROM %1.orders LIMIT 1").arg(schema);
    // The reads are started without waiting, and their handles are polled below. At 0.2 seconds
    // each and two at a time they need about 0.6 seconds, far less than the 20 allowed.
    std::vector<TaskHandle> reads;
    for (const auto &block : blocks)
        reads.push_back(detach([session = block.get(), slow]() -> QCoro::Task<> { co_await session->executeRawQuery(slow, std::nullopt, QueryOrigin::typed); }));
    int most = 0;
    ASSERT_TRUE(pumpUntil(
        [&] {
            // Sampled on each pass, so this keeps the highest number of open drivers seen. It must
            // be exactly 2: more would break the capacity, fewer would mean that the reads ran one
            // after another.
            most = std::max(most, pool->openCount());
            return std::all_of(reads.begin(), reads.end(), [](const TaskHandle &read) { return read.isFinished(); });
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(most, 2);
    // The same two drivers served all six connects and all six reads.
    EXPECT_EQ(made, 2);
    EXPECT_LE(sessions(), 2);

    // From here on idle drivers are closed, including the two left over from the reads.
    pool->setDormant(true);
    EXPECT_TRUE(pumpUntil([&] { return sessions() == 0; })) << "a dormant pool keeps no idle driver";
    // A dormant pool still answers: it opens a driver for this read and closes it when the read is
    // done.
    EXPECT_EQ(wait(blocks.front()->fetchSingleValue(QStringLiteral("orders"), schema, QStringLiteral("*"), AggregationFunction::count, {})),
              1000);
    EXPECT_EQ(pool->openCount(), 0) << "and closes one as it comes back";
    pool->setDormant(false);

    // Awake again, the pool keeps the driver of this read, so there is one idle driver when the
    // sessions start to go.
    wait(blocks.front()->fetchSingleValue(QStringLiteral("orders"), schema, QStringLiteral("*"), AggregationFunction::count, {}));
    // Removes five of the six sessions, among them the one that just read. The idle driver belongs
    // to the pool and not to that session, so it stays open.
    blocks.erase(blocks.begin(), blocks.begin() + 5);
    EXPECT_EQ(pool->openCount(), 1) << "one session still names the connection";
    blocks.clear();
    // The pool drops the driver as soon as the last session goes; the server's own count follows a
    // little later and is polled.
    EXPECT_EQ(pool->openCount(), 0);
    EXPECT_TRUE(pumpUntil([&] { return sessions() == 0; }));
}

// ---- MariaDB

class ChartSessionMariaDBTest : public ::testing::Test {
protected:
    // Rebuilds the database before each test, whereas the PostgreSQL suite seeds once for all its
    // tests.
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
        // Set only after the server check, because GoogleTest calls TearDown even when SetUp ends
        // early, and an empty name tells it that there is nothing to drop.
        database = QStringLiteral("vorn_chart_%1").arg(QCoreApplication::applicationPid());
        QString labels;
        // Backslashes are doubled here as well as quotes, since MariaDB treats a backslash in a
        // string as an escape by default. Without that the label a\b would be stored as something
        // else.
        for (const QString &label : labelValues)
            labels += (labels.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("('") +
                      QString(label).replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("''")) + QStringLiteral("')");
        QStringList orders;
        // The same rows as in the PostgreSQL fixture, so the expected numbers carry over.
        for (int i = 1; i <= 1000; ++i)
            orders << QStringLiteral("(%1, 'R%2', %1 * 1.25, NOW() - INTERVAL %1 DAY)").arg(i).arg(i % 5);
        // A doubled backquote inside a backquoted name stands for one, so the table is called
        // we"ird` and its first column re"gion`.
        my::recreate(database, QStringLiteral("CREATE TABLE orders(id int PRIMARY KEY, region varchar(20), amount decimal(12,2), created_at datetime);"
                                              "INSERT INTO orders VALUES %1;"
                                              "CREATE TABLE labels(name varchar(20)); INSERT INTO labels VALUES %2;"
                                              "CREATE TABLE `we\"ird``` (`re\"gion``` varchar(5), `am'``t` int);"
                                              "INSERT INTO `we\"ird``` VALUES ('a', 1), ('a', 2), ('b', 5);")
                                   .arg(orders.join(u','), labels));
        // The session names the database in its URI, so it can connect only once that has been
        // created.
        wait(session.connect(DatabaseType::mysql, my::uri(database)));
    }
    void TearDown() override
    {
        if (!database.isEmpty())
            my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    }

    QString database;
    ChartDriverSession session;
};

TEST_F(ChartSessionMariaDBTest, GroupedSumQuotedByBackquotesMatchesGroupBy)
{
    const QueryResult result = wait(session.fetchAggregatedData(QStringLiteral("orders"), std::nullopt, {QStringLiteral("region")},
                                                                {{QStringLiteral("amount"), AggregationFunction::sum}}, 200, {}));
    // The direct query returns cells separated by tabs and rows by line breaks, so exchanging the
    // tabs for "|" gives the form of rowsOf.
    const QString expected = my::run(QStringLiteral("SELECT region, SUM(amount) FROM orders GROUP BY region ORDER BY region"), database);
    EXPECT_EQ(rowsOf(result, {QStringLiteral("region"), QStringLiteral("amount_sum")}).join(u'\n'),
              QString(expected).replace(u'\t', u'|'));
}

TEST_F(ChartSessionMariaDBTest, HostileValuesBackslashesAndDateExpressions)
{
    // Each of these names contains a backquote, MariaDB's own identifier quote, which has to be
    // doubled in the statement. The sums are again 1 + 2 = 3 for a and 5 for b.
    const QString region = QStringLiteral("re\"gion`"), amount = QStringLiteral("am'`t");
    const QueryResult odd = wait(session.fetchAggregatedData(QStringLiteral("we\"ird`"), std::nullopt, {region}, {{amount, AggregationFunction::sum}},
                                                             200, {filter(region, ChartFilterOperator::notEquals, QStringLiteral("z"))}));
    EXPECT_EQ(rowsOf(odd, {region, amount + QStringLiteral("_sum")}), (QStringList{"a|3", "b|5"}));

    const QString orders = QStringLiteral("orders");
    // The second value shows why backslashes need escaping here. With only its quote doubled, the
    // backslash would take the first quote, the second would end the string, and OR 1=1 would
    // return every row.
    for (const char *hostile : {"now()); DROP TABLE orders; --", "x\\' OR 1=1 -- ", "1' OR '1'='1"}) {
        const QueryResult rows =
            wait(session.fetchTableData(orders, std::nullopt, 200, {filter("region", ChartFilterOperator::equals, QString::fromUtf8(hostile))}));
        EXPECT_EQ(rows.rawRows.size(), 0) << hostile;
    }
    EXPECT_EQ(my::run(QStringLiteral("SELECT COUNT(*) FROM orders"), database), QStringLiteral("1000"));

    for (const ContainsCase &c : containsCases) {
        const QueryResult rows = wait(session.fetchTableData(QStringLiteral("labels"), std::nullopt, 200,
                                                             {filter("name", ChartFilterOperator::like, QString::fromUtf8(c.needle))}));
        QStringList found = rowsOf(rows, {QStringLiteral("name")});
        EXPECT_EQ(found, c.found) << c.needle;
    }
    // Equality with a backslash value finds it.
    const QueryResult exact = wait(session.fetchTableData(QStringLiteral("labels"), std::nullopt, 200,
                                                          {filter("name", ChartFilterOperator::equals, QStringLiteral("a\\b"))}));
    EXPECT_EQ(rowsOf(exact, {QStringLiteral("name")}), QStringList{QStringLiteral("a\\b")});

    const auto recent = wait(session.fetchSingleValue(orders, std::nullopt, QStringLiteral("*"), AggregationFunction::count,
                                                      {filter("created_at", ChartFilterOperator::greaterThan,
                                                              QStringLiteral("now() - interval 7 day"))}));
    // Rows 1 to 6 again. Even if this query ran within the second of the seeding, row 7 would only
    // be equal to the limit, and the comparison is strict.
    EXPECT_EQ(recent, 6.0);
}

// ---- SQLite: chinook's invoices

TEST(ChartSessionSQLiteTest, InvoiceTotalsPerCountryMatchGroupBy)
{
    // The test works on a copy of the sample database, and the session gets it as a bookmark
    // string and not as a plain path.
    SQLiteTestFiles files;
    const QString copy = files.path(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), copy));
    ChartDriverSession session;
    wait(session.connect(DatabaseType::sqlite, SQLiteTestFiles::bookmark(copy)));
    const QueryResult result = wait(session.fetchAggregatedData(QStringLiteral("Invoice"), std::nullopt, {QStringLiteral("BillingCountry")},
                                                                {{QStringLiteral("Total"), AggregationFunction::sum}}, 200, {}));

    // The expected totals come from a second, read-only connection through the SQLite library
    // itself, not through the session.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT BillingCountry, SUM(Total) FROM Invoice GROUP BY BillingCountry ORDER BY BillingCountry", -1, &statement, nullptr);
    QStringList expected;
    // The text pointer is valid only until the next step, so each row is copied into a QString at
    // once. Totals are written with two decimals on both sides, because floating-point sums may
    // differ in their last digits.
    while (sqlite3_step(statement) == SQLITE_ROW)
        expected << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))) + u'|' +
                        QString::number(sqlite3_column_double(statement, 1), 'f', 2);
    sqlite3_finalize(statement);
    sqlite3_close(db);

    QStringList got;
    for (qsizetype i = 0; i < result.rawRows.size(); ++i)
        got << result.rawValue(i, QStringLiteral("BillingCountry"))->description() + u'|' +
                   QString::number(*result.rawValue(i, QStringLiteral("Total_sum"))->doubleValue(), 'f', 2);
    EXPECT_EQ(got, expected);
    // A fixed count, so two empty results could not pass as equal. It is also below the limit of
    // 200, so no country was cut off.
    EXPECT_EQ(got.size(), 24);
}

// ---- MongoDB: reads it cannot answer fail with a message instead of charting nothing

TEST(ChartSessionMongoDBTest, FilteredAndAggregatedReadsFailNamingMongoDB)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
    const QString database = uniqueDatabase("chart");
    seedChinook(database);
    ChartDriverSession session;
    wait(session.connect(DatabaseType::mongodb, mongoURI(database)));
    const QString message = QStringLiteral("Filters and aggregations are not supported for MongoDB");
    EXPECT_EQ(failureOf(session.fetchTableData(QStringLiteral("Invoice"), std::nullopt, 50,
                                               {filter("BillingCountry", ChartFilterOperator::equals, QStringLiteral("USA"))})),
              message);
    // No filter is given here; asking for an aggregation is enough to be refused.
    EXPECT_EQ(failureOf(session.fetchAggregatedData(QStringLiteral("Invoice"), std::nullopt, {QStringLiteral("BillingCountry")},
                                                    {{QStringLiteral("Total"), AggregationFunction::sum}}, 50, {})),
              message);
    // Even a plain count over the whole collection is refused and not answered with a wrong
    // number.
    EXPECT_EQ(failureOf(session.fetchSingleValue(QStringLiteral("Invoice"), std::nullopt, QStringLiteral("*"), AggregationFunction::count, {})),
              message);
    // Plain rows still come through the driver's own reads.
    EXPECT_EQ(wait(session.fetchTableData(QStringLiteral("Invoice"), std::nullopt, 50, {})).rows.size(), 50);
}

// ---- Convex: aggregates cover every document, not the first page

class ChartSessionConvexTest : public ConvexDriverFixture {};

TEST_F(ChartSessionConvexTest, AggregatesCoverEveryPage)
{
    // Seeds 250 items whose field n runs from 1 to 250, as the sum and the maximum below require.
    // The component's path goes where other engines take a schema.
    const auto component = addComponent("chart", nlohmann::json::object(), {{"items", {{"count", 250}}}});
    ChartDriverSession session;
    wait(session.connect(DatabaseType::convex, seededToken()));
    EXPECT_EQ(wait(session.fetchSingleValue(QStringLiteral("items"), component.path, QStringLiteral("n"), AggregationFunction::count, {})),
              250.0);
    // 1 + 2 + ... + 250 = 31375. A sum over only some of the pages would be smaller.
    EXPECT_EQ(wait(session.fetchSingleValue(QStringLiteral("items"), component.path, QStringLiteral("n"), AggregationFunction::sum, {})),
              250.0 * 251 / 2);
    // Without grouping columns all documents form one group, so the result is a single row.
    const QueryResult grouped = wait(session.fetchAggregatedData(QStringLiteral("items"), component.path, {},
                                                                 {{QStringLiteral("n"), AggregationFunction::max}}, 200, {}));
    ASSERT_EQ(grouped.rawRows.size(), 1);
    EXPECT_EQ(grouped.rawValue(0, QStringLiteral("n_max"))->doubleValue(), 250.0);
    // Filters reach the deployment as its filter document, on every page.
    EXPECT_EQ(wait(session.fetchSingleValue(QStringLiteral("items"), component.path, QStringLiteral("n"), AggregationFunction::count,
                                            {filter("n", ChartFilterOperator::greaterThan, QStringLiteral("120"))})),
              130.0);
}

} // namespace

// The MySQL driver's executeRawQuery and findDocuments against a plain blocking libmariadb loop
// (the anchor) over the same statements, on the MariaDB server scripts/test starts (set
// VORN_TEST_MYSQL_* as it does); a page's side also reads the rows a grid shows first. Times are
// interleaved A, B, A, B; peak memory is taken in a fresh process per side.

#include "BenchSupport.h"
#include "Concurrency/Actor.h"
#include "Drivers/MySQL/MySQLDriver.h"
#include "Drivers/MySQL/MySQLReadOnlyGuard.h"
#include "Drivers/MySQL/MySQLStatementSplitter.h"

#include "../tests/core/Drivers/MySQL/MySQLTestServer.h"

#include <benchmark/benchmark.h>

#include <mysql.h>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace vorn;
using vorn::bench::drive;
namespace my = vorn::test::mysql;

const char *const seriesQuery = "SELECT seq, md5(seq) FROM seq_1_to_1000000";
const QString benchDatabase = QStringLiteral("vorn_bench");

bool haveServer(benchmark::State &state)
{
    if (my::env("VORN_TEST_MYSQL_URI").isEmpty()) {
        state.SkipWithError("VORN_TEST_MYSQL_URI is not set: start the server as scripts/test does");
        return false;
    }
    return true;
}

// A table of 1,000,000 rows, made once per server.
void ensureBigTable()
{
    if (my::run("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'vorn_bench' AND table_name = 'big'") == u"1")
        return;
    my::run("CREATE DATABASE IF NOT EXISTS vorn_bench");
    my::run("CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(40), qty INT, note TEXT);"
            "INSERT INTO big SELECT seq, md5(seq), seq % 1000, IF(seq % 3 = 0, NULL, CONCAT('note ', seq)) FROM seq_1_to_1000000",
            benchDatabase);
}

constexpr double goal = 1.5;
constexpr double memoryGoal = 1.3;
// The rows a grid shows at once on a 1000-pixel-high screen (28-pixel rows), with a few to spare.
constexpr qsizetype shownRows = 40;
// A page reads the table's columns from the catalog once, so it stays near the library's own read.
constexpr double pageGoal = 1.3;

struct Client {
    MYSQL *mysql = nullptr;
    explicit Client(const QString &database)
    {
        // The driver's character set, so that the server converts the same way for both sides.
        mysql = my::openSession(database);
    }
    ~Client() { mysql_close(mysql); }

    // The anchor's work: the stored rows, every cell read once.
    qint64 readEveryCell(const QByteArray &query) const
    {
        mysql_real_query(mysql, query.constData(), query.size());
        MYSQL_RES *result = mysql_store_result(mysql);
        const unsigned fields = mysql_num_fields(result);
        size_t bytes = 0;
        qint64 rows = 0;
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long *lengths = mysql_fetch_lengths(result);
            for (unsigned c = 0; c < fields; ++c) {
                benchmark::DoNotOptimize(row[c]);
                bytes += lengths[c];
            }
            ++rows;
        }
        benchmark::DoNotOptimize(bytes);
        mysql_free_result(result);
        return rows;
    }
};

qint64 driverRows(MySQLDriver &driver, const char *sql)
{
    const auto results = drive(driver.executeRawQuery(QString::fromUtf8(sql), std::nullopt));
    benchmark::DoNotOptimize(results);
    return results.first().totalCount;
}

void BM_MySQLRawQuery_MillionRows(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    MySQLDriver driver;
    drive(driver.connect(my::uri("vorn_test", "ssl-mode=disable")));
    const Client client(QStringLiteral("vorn_test"));
    bench::interleave(state, "executeRawQuery seq_1_to_1000000 (seq, md5(seq))", goal, 3,
                      [&] { driverRows(driver, seriesQuery); }, [&] { client.readEveryCell(seriesQuery); });
}

void BM_MySQLRawQuery_MillionRowsPeakMemory(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    bench::compareMemory(state, "executeRawQuery seq_1_to_1000000 (seq, md5(seq))", memoryGoal, 3, "mysql_series_driver",
                         "mysql_series_client");
}

// Pages of 300 rows of the million-row table: the first, and the 3,000th (deep in the table).
void BM_MySQLFindDocuments(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    ensureBigTable();
    const qint64 page = state.range(0);
    MySQLDriver driver;
    drive(driver.connect(my::uri(benchDatabase, "ssl-mode=disable")));
    const Client client(benchDatabase);
    const QByteArray sql = QStringLiteral("SELECT * FROM `big` LIMIT 300 OFFSET %1").arg((page - 1) * 300).toUtf8();
    bench::interleave(
        state, "findDocuments page " + std::to_string(page) + " of 300 rows", pageGoal, page == 1 ? 3000 : 5,
        [&] {
            auto result = drive(driver.findDocuments({.collection = QStringLiteral("big"), .skip = (page - 1) * 300, .limit = 300}));
            // A page's rows are made when read: what the grid shows first is read here.
            for (qsizetype row = 0; row < std::min<qsizetype>(shownRows, result.rows.size()); ++row) {
                for (const QueryRowInfo &cell : result.rows.at(row))
                    benchmark::DoNotOptimize(cell.value);
                benchmark::DoNotOptimize(result.rawRows.at(row).isEmpty());
            }
            benchmark::DoNotOptimize(result);
        },
        [&] { client.readEveryCell(sql); });
}

// The anchor's own blocking read of page 1 made on an actor's thread: only the hop there and back
// is added, the floor under any driver whose calls run on an actor.
void BM_MySQLActorHop_Page1(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    ensureBigTable();
    Actor actor(QStringLiteral("bench"));
    const Client onActor(benchDatabase);
    const Client client(benchDatabase);
    const QByteArray sql = QByteArrayLiteral("SELECT * FROM `big` LIMIT 300 OFFSET 0");
    bench::interleave(
        state, "a blocking page 1 on an actor (the hop alone)", pageGoal, 3000,
        [&] { benchmark::DoNotOptimize(drive(actor.run([&onActor, &sql] { return onActor.readEveryCell(sql); }))); },
        [&] { client.readEveryCell(sql); });
}

// The read-only paths' check of a query that fills an editor page (60 lines, about 4 KB, with
// strings, names, comments and version comments), as executeReadOnlyQuery makes it before
// anything is sent: the split, then each statement read for what the server may read otherwise,
// what would change the session and what acts outside the database. No server is needed.
void BM_MySQLReadOnlyCheck_PageSizedQuery(benchmark::State &state)
{
    QString text;
    for (int line = 0; line < 60; ++line) {
        text += line % 20 == 0 ? QStringLiteral("SELECT /*!50000 SQL_NO_CACHE */ c.id, c.`first name`, 'it''s \\ fine' AS s,\n")
                               : QStringLiteral("  COALESCE(i.total, 0) + %1 AS `col %1`, \"x\" /* note */ -- remark %1\n").arg(line);
        if (line % 20 == 19)
            text += QStringLiteral("  1 FROM customer c JOIN invoice i ON i.customer_id = c.id WHERE c.id > 0;\n");
    }
    const MySQLServerKind server{MySQLServerKind::Flavour::mariaDB, 101106};
    for (auto _ : state) {
        for (const QString &statement : splitMySQLStatements(text, server))
            benchmark::DoNotOptimize(mysqlReadFindings(statement, server));
    }
    state.counters["bytes"] = double(text.size());
}

// A read-only read through three levels of views against the same read of the table itself:
// what the catalog questions a level add (the first goes with the session's settings).
void BM_MySQLReadOnlyQuery_ThroughThreeViews(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    my::run("CREATE DATABASE IF NOT EXISTS vorn_bench");
    my::run("CREATE TABLE IF NOT EXISTS small (id INT PRIMARY KEY, name VARCHAR(40));"
            "INSERT IGNORE INTO small SELECT seq, md5(seq) FROM seq_1_to_100;"
            "CREATE OR REPLACE VIEW small_v1 AS SELECT id, name FROM small;"
            "CREATE OR REPLACE VIEW small_v2 AS SELECT id, name FROM small_v1;"
            "CREATE OR REPLACE VIEW small_v3 AS SELECT id, name FROM small_v2",
            benchDatabase);
    MySQLDriver driver;
    drive(driver.connect(my::uri(benchDatabase, "ssl-mode=disable")));
    const auto read = [&](const char *sql) {
        benchmark::DoNotOptimize(drive(driver.executeReadOnlyQuery(QString::fromUtf8(sql), std::nullopt, QueryOrigin::untyped)));
    };
    bench::interleave(
        state, "executeReadOnlyQuery of 100 rows through three views", 3.0, 300,
        [&] { read("SELECT id, name FROM small_v3 WHERE id > 0"); }, [&] { read("SELECT id, name FROM small WHERE id > 0"); });
}

// What a read of a table alone adds to the session's settings read it already made: the first
// catalog question goes in the same statement, so only the server's work is added.
void BM_MySQLReadOnlyQuery_SettingsWithTheFirstQuestion(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    ensureBigTable();
    MySQLReadOnlyGuard guard(MySQLServerKind{MySQLServerKind::Flavour::mariaDB, 101100}, MySQLReadOnlyGuard::readOnlyQuery);
    guard.reach(QStringLiteral("SELECT id, name FROM big WHERE id > 0"));
    QByteArrayList settings;
    for (const char *name : {"@@session.tx_read_only", "@@session.sql_mode", "@@session.character_set_client",
                             "@@session.character_set_connection", "@@session.character_set_results", "@@session.collation_connection"})
        settings.append(MySQLReadOnlyGuard::hexed(name));
    const QByteArray plain = "SELECT " + settings.join(", ");
    const QByteArray asked = plain + " UNION ALL " + guard.question();
    const Client client(benchDatabase);
    bench::interleave(
        state, "the session's settings with the first catalog question", 0, 3000, [&] { client.readEveryCell(asked); },
        [&] { client.readEveryCell(plain); });
}

const bool registered = [] {
    bench::memorySides()["mysql_series_driver"] = [] {
        MySQLDriver driver;
        drive(driver.connect(my::uri("vorn_test", "ssl-mode=disable")));
        driverRows(driver, seriesQuery);
    };
    bench::memorySides()["mysql_series_client"] = [] { Client(QStringLiteral("vorn_test")).readEveryCell(seriesQuery); };
    return true;
}();

BENCHMARK(BM_MySQLRawQuery_MillionRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MySQLRawQuery_MillionRowsPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MySQLFindDocuments)->Arg(1)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MySQLActorHop_Page1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MySQLReadOnlyCheck_PageSizedQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MySQLReadOnlyQuery_SettingsWithTheFirstQuestion)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MySQLReadOnlyQuery_ThroughThreeViews)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

VORN_BENCHMARK_MAIN()

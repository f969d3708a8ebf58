// The MySQL driver's executeRawQuery and findDocuments against a plain blocking libmariadb loop
// over the same statements, on the MariaDB server scripts/test starts (set VORN_TEST_MYSQL_* as
// it does). Reports rows per second and the process's peak resident memory while each ran.

#include "BenchSupport.h"
#include "Drivers/MySQL/MySQLDriver.h"

#include "../tests/core/Drivers/MySQL/MySQLTestServer.h"

#include <benchmark/benchmark.h>

#include <mysql.h>

namespace {

using namespace vorn;
using vorn::bench::drive;
using vorn::bench::peakMemoryMB;
using vorn::bench::resetPeakMemory;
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

// Plain blocking libmariadb: the statement, the stored rows, every cell's bytes touched.
void runClient(benchmark::State &state, const QString &database, const QByteArray &query)
{
    if (!haveServer(state))
        return;
    MYSQL *mysql = mysql_init(nullptr);
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    if (!mysql_real_connect(mysql, "127.0.0.1", my::env("VORN_TEST_MYSQL_USER").toUtf8().constData(),
                            my::env("VORN_TEST_MYSQL_PASSWORD").toUtf8().constData(), database.toUtf8().constData(),
                            my::env("VORN_TEST_MYSQL_PORT").toUInt(), nullptr, 0)) {
        state.SkipWithError(mysql_error(mysql));
        mysql_close(mysql);
        return;
    }
    resetPeakMemory();
    qint64 rows = 0;
    for (auto _ : state) {
        mysql_real_query(mysql, query.constData(), query.size());
        MYSQL_RES *result = mysql_store_result(mysql);
        const unsigned fields = mysql_num_fields(result);
        size_t bytes = 0;
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long *lengths = mysql_fetch_lengths(result);
            for (unsigned c = 0; c < fields; ++c)
                bytes += row[c] ? lengths[c] : 0;
            ++rows;
        }
        benchmark::DoNotOptimize(bytes);
        mysql_free_result(result);
    }
    mysql_close(mysql);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMB();
}

void BM_Libmariadb_Seq(benchmark::State &state)
{
    runClient(state, QStringLiteral("vorn_test"), seriesQuery);
}

void BM_Driver_Seq(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    MySQLDriver driver;
    drive(driver.connect(my::uri("vorn_test", "ssl-mode=disable")));
    resetPeakMemory();
    qint64 rows = 0;
    for (auto _ : state) {
        const auto results = drive(driver.executeRawQuery(QString::fromUtf8(seriesQuery), std::nullopt));
        rows += results.first().totalCount;
        benchmark::DoNotOptimize(results);
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMB();
}

// Pages of 300 rows: the first, and the 3,000th (deep in the table).
void BM_Libmariadb_Page(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    ensureBigTable();
    runClient(state, benchDatabase,
              QStringLiteral("SELECT * FROM `big` LIMIT 300 OFFSET %1").arg((state.range(0) - 1) * 300).toUtf8());
}

void BM_Driver_Page(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    ensureBigTable();
    MySQLDriver driver;
    drive(driver.connect(my::uri(benchDatabase, "ssl-mode=disable")));
    resetPeakMemory();
    qint64 rows = 0;
    for (auto _ : state) {
        const auto page = drive(driver.findDocuments(
            {.collection = QStringLiteral("big"), .skip = (state.range(0) - 1) * 300, .limit = 300}));
        rows += page.totalCount;
        benchmark::DoNotOptimize(page);
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMB();
}

// One iteration each for the million rows: they take gigabytes as a QueryResult.
BENCHMARK(BM_Libmariadb_Seq)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Driver_Seq)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Libmariadb_Page)->Arg(1)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Driver_Page)->Arg(1)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VORN_BENCHMARK_MAIN()

// findDocuments pages and single-row updates by primary key against plain libpq running the
// same statements, on the server scripts/test starts (set VORN_TEST_PG_* as it does). The table
// of 1,000,000 rows is made once per server. Page times are interleaved A, B, A, B and printed
// beside their goal.

#include "BenchSupport.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"

#include "../tests/core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vorn;
using bench::drive;
namespace pg = vorn::test::postgres;

const QString database = QStringLiteral("vorn_bench_rows");
constexpr qint64 pageSize = 300;

bool haveServer(benchmark::State &state)
{
    if (pg::env("VORN_TEST_PG_URI").isEmpty()) {
        state.SkipWithError("VORN_TEST_PG_URI is not set: start the server as scripts/test does");
        return false;
    }
    pg::ensureDatabase(database, [](PGconn *connection) {
        pg::exec(connection, QStringLiteral(
                                 "CREATE TABLE bench_rows (id int PRIMARY KEY, name text, amount numeric(12, 2), "
                                 "created timestamptz, counter int);"
                                 "INSERT INTO bench_rows SELECT g, 'name ' || g, g / 100.0, "
                                 "timestamptz '2024-01-01' + g * interval '1 minute', 0 "
                                 "FROM generate_series(1, 1000000) g;"));
        pg::exec(connection, QStringLiteral("VACUUM ANALYZE bench_rows"));
    });
    return true;
}

std::string pageSQL(qint64 page)
{
    return "SELECT * FROM \"bench_rows\" ORDER BY \"id\" ASC LIMIT 300 OFFSET " + std::to_string((page - 1) * pageSize);
}

// The anchor: the same SELECT through libpq's extended protocol, as the driver sends it, every
// cell read once.
void libpqPage(PGconn *connection, const std::string &sql)
{
    PGresult *result = PQexecParams(connection, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    size_t bytes = 0;
    for (int r = 0; r < PQntuples(result); ++r)
        for (int c = 0; c < PQnfields(result); ++c)
            bytes += size_t(PQgetlength(result, r, c)) + (PQgetvalue(result, r, c)[0] != 0);
    benchmark::DoNotOptimize(bytes);
    PQclear(result);
}

// findDocuments (page 1 holds 300 rows with a timestamptz column) against the same SELECT,
// interleaved.
void comparePage(benchmark::State &state, qint64 page)
{
    if (!haveServer(state))
        return;
    PostgreSQLDriver driver;
    drive(driver.connect(pg::uri(database)));
    auto connection = pg::connectWithoutTLS(database);
    const std::string sql = pageSQL(page);
    bench::interleave(
        state, "findDocuments page " + std::to_string(page), 1.5, 200,
        [&] {
            auto result = drive(driver.findDocuments(
                {.collection = QStringLiteral("bench_rows"), .skip = (page - 1) * pageSize, .limit = pageSize}));
            benchmark::DoNotOptimize(result);
        },
        [&] { libpqPage(connection.get(), sql); });
}

void BM_FindDocuments_Page1(benchmark::State &state) { comparePage(state, 1); }
void BM_FindDocuments_Page1000(benchmark::State &state) { comparePage(state, 1000); }

// The page's statement through executeRawQuery: the driver's cost without the page read's own.
void BM_DriverRawQuery_Page1(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    PostgreSQLDriver driver;
    drive(driver.connect(pg::uri(database)));
    for (auto _ : state) {
        auto result = drive(driver.executeRawQuery(QString::fromStdString(pageSQL(1)), std::nullopt));
        benchmark::DoNotOptimize(result);
    }
}

// 1,000 updates of one row each by primary key, per iteration.
void BM_Driver_UpdateByPrimaryKey(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    PostgreSQLDriver driver;
    drive(driver.connect(pg::uri(database)));
    qint64 round = 0;
    for (auto _ : state) {
        ++round;
        for (int id = 1; id <= 1000; ++id)
            drive(driver.updateDocument(QStringLiteral("bench_rows"), std::nullopt, {QStringLiteral("id"), DatabaseValue::ofInt(id)},
                                        {{QStringLiteral("counter"), DatabaseValue::ofInt(round)},
                                         {QStringLiteral("amount"), DatabaseValue::ofString(QStringLiteral("12.34"))}}));
    }
    state.counters["updates/s"] = benchmark::Counter(double(round * 1000), benchmark::Counter::kIsRate);
}

void BM_Libpq_UpdateByPrimaryKey(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    auto connection = pg::connectWithoutTLS(database);
    const char *sql = "    UPDATE \"bench_rows\"\n    SET \"counter\" = $1, \"amount\" = $2::numeric\n    WHERE \"id\" = $3";
    qint64 round = 0;
    for (auto _ : state) {
        ++round;
        const std::string counter = std::to_string(round);
        for (int id = 1; id <= 1000; ++id) {
            const std::string key = std::to_string(id);
            const char *values[] = {counter.c_str(), "12.34", key.c_str()};
            PGresult *result = PQexecParams(connection.get(), sql, 3, nullptr, values, nullptr, nullptr, 0);
            benchmark::DoNotOptimize(PQcmdTuples(result));
            PQclear(result);
        }
    }
    state.counters["updates/s"] = benchmark::Counter(double(round * 1000), benchmark::Counter::kIsRate);
}

// The AI page's query read through three levels of views of the table, whose definitions the
// read-only check follows a round trip a level, against the same query of the table itself.
void BM_PageQuery_ThroughThreeViews(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    {
        auto admin = pg::connect(database);
        pg::exec(admin.get(), QStringLiteral("CREATE OR REPLACE VIEW bench_view_1 AS SELECT * FROM bench_rows;"
                                             "CREATE OR REPLACE VIEW bench_view_2 AS SELECT * FROM bench_view_1;"
                                             "CREATE OR REPLACE VIEW bench_view_3 AS SELECT * FROM bench_view_2"));
    }
    PostgreSQLDriver driver;
    drive(driver.connect(pg::uri(database)));
    const auto page = [&](const QString &from) {
        auto result = drive(driver.findDocuments(
            {.collection = QStringLiteral("bench_rows"),
             .filter = {{QStringLiteral("rawQuery"),
                         DatabaseValue::ofString(QStringLiteral("SELECT * FROM %1 WHERE id <= 300").arg(from))}},
             .limit = pageSize}));
        benchmark::DoNotOptimize(result);
    };
    bench::interleave(state, "page query through three views", 0, 200, [&] { page(QStringLiteral("bench_view_3")); },
                      [&] { page(QStringLiteral("bench_rows")); });
}

BENCHMARK(BM_FindDocuments_Page1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FindDocuments_Page1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DriverRawQuery_Page1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Libpq_UpdateByPrimaryKey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Driver_UpdateByPrimaryKey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageQuery_ThroughThreeViews)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

VORN_BENCHMARK_MAIN()

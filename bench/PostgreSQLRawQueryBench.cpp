// executeRawQuery against plain libpq over the same statements, on the server scripts/test
// starts (set VORN_TEST_PG_* as it does). The anchor is a plain libpq loop: PQexec, then
// PQgetvalue and PQgetlength of every cell. Times are interleaved A, B, A, B; peak memory is
// measured with each side alone in a fresh process. Every ratio is printed beside its goal.

#include "BenchSupport.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLValueDecoder.h"
#include "Concurrency/Actor.h"
#include "Models/Connection.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"

#include "../tests/core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vorn;
using vorn::bench::drive;
namespace pg = vorn::test::postgres;

constexpr double timeGoal = 1.3;
// The fixed cost of a call, and small results, where that cost weighs most.
constexpr double callGoal = 1.5;
constexpr double smallResultGoal = 1.2;
constexpr double memoryGoal = 1.3;

struct Query {
    const char *name;
    const char *sql;
    bool chinook;
    double goal = timeGoal;
    // Pairs timed: a call of a tenth of a millisecond needs many for a steady median.
    int rounds = 60;
};

const Query queries[] = {
    // The fixed cost of one call: an actor hop, the pool, a socket read woken through the event
    // loop rather than a blocking read.
    {"SELECT 1 (the fixed cost of a call)", "SELECT 1", false, callGoal, 4000},
    {"pg_type", "SELECT * FROM pg_type", false, smallResultGoal},
    {"generate_series 1,000", "SELECT g, g::text AS t FROM generate_series(1, 1000) g", false, smallResultGoal},
    {"100 rows of 1 kB bytea", "SELECT g, decode(repeat(md5(g::text), 32), 'hex') AS b FROM generate_series(1, 100) g",
     false, smallResultGoal, 400},
    {"100 rows of int[100]", "SELECT g, array(SELECT generate_series(g, g + 99)) AS a FROM generate_series(1, 100) g",
     false},
    {"chinook invoice_line join track",
     "SELECT * FROM invoice_line il JOIN track t ON t.track_id = il.track_id", true},
};

const char *const seriesQuery = "SELECT * FROM generate_series(1,1000000) g, md5(g::text)";

QString chinook()
{
    static const QString database = pg::chinookDatabase();
    return database;
}

bool haveServer(benchmark::State &state)
{
    if (pg::env("VORN_TEST_PG_URI").isEmpty()) {
        state.SkipWithError("VORN_TEST_PG_URI is not set: start the server as scripts/test does");
        return false;
    }
    return true;
}

// The anchor's work: every cell read once.
qint64 readEveryCell(PGconn *connection, const char *sql)
{
    PGresult *result = PQexec(connection, sql);
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    size_t bytes = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            benchmark::DoNotOptimize(PQgetvalue(result, r, c));
            bytes += size_t(PQgetlength(result, r, c));
        }
    }
    benchmark::DoNotOptimize(bytes);
    PQclear(result);
    return rows;
}

qint64 driverRows(PostgreSQLDriver &driver, const char *sql)
{
    const auto results = drive(driver.executeRawQuery(QString::fromUtf8(sql), std::nullopt));
    benchmark::DoNotOptimize(results);
    return results.first().totalCount;
}

void BM_RawQuery(benchmark::State &state, const Query &query)
{
    if (!haveServer(state))
        return;
    const QString database = query.chinook ? chinook() : pg::env("VORN_TEST_PG_DATABASE");
    PostgreSQLDriver driver;
    drive(driver.connect(pg::uri(database)));
    auto connection = pg::connectWithoutTLS(database);
    bench::interleave(
        state, std::string("executeRawQuery ") + query.name, query.goal, query.rounds, [&] { driverRows(driver, query.sql); },
        [&] { readEveryCell(connection.get(), query.sql); });
}

// The same call through the database service the editor uses: the history record and the
// analytics event on top of the driver's call.
void BM_ServiceRawQuery_SelectOne(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    auto service = std::make_shared<DatabaseService>(DatabaseService::Dependencies{.analytics = AnalyticsService::shared()});
    drive(service->setActiveConnection(std::make_shared<Connection>(DatabaseType::postgres, pg::uri(),
                                                                    QStringLiteral("bench"), ConnectionColor::blue,
                                                                    ConnectionEnvironment::local, std::nullopt)));
    auto connection = pg::connectWithoutTLS(pg::env("VORN_TEST_PG_DATABASE"));
    bench::interleave(
        state, "DatabaseService executeRawQuery SELECT 1", callGoal, 4000,
        [&] { benchmark::DoNotOptimize(drive(service->executeRawQuery(QStringLiteral("SELECT 1"), std::nullopt))); },
        [&] { readEveryCell(connection.get(), "SELECT 1"); });
    drive(service->disconnect());
}

// The floor under the driver's fixed cost: the same libpq call made blocking on an actor's thread,
// so that only the hop there and back is added to the anchor. The driver cannot go below this
// without calling on the caller's own thread.
void BM_ActorHop_SelectOne(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    Actor actor(QStringLiteral("bench"));
    auto onActor = pg::connectWithoutTLS(pg::env("VORN_TEST_PG_DATABASE"));
    auto connection = pg::connectWithoutTLS(pg::env("VORN_TEST_PG_DATABASE"));
    bench::interleave(
        state, "a blocking SELECT 1 on an actor (the hop alone)", callGoal, 4000,
        [&] { benchmark::DoNotOptimize(drive(actor.run([&onActor] { return readEveryCell(onActor.get(), "SELECT 1"); }))); },
        [&] { readEveryCell(connection.get(), "SELECT 1"); });
}

void BM_RawQuery_MillionRows(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    PostgreSQLDriver driver;
    drive(driver.connect(pg::uri()));
    auto connection = pg::connectWithoutTLS(pg::env("VORN_TEST_PG_DATABASE"));
    bench::interleave(state, "executeRawQuery 1,000,000 rows of (g, md5(g))", timeGoal, 3,
                      [&] { driverRows(driver, seriesQuery); }, [&] { readEveryCell(connection.get(), seriesQuery); });
}

void BM_RawQuery_MillionRowsPeakMemory(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    bench::compareMemory(state, "executeRawQuery 1,000,000 rows of (g, md5(g))", memoryGoal, 3, "pg_series_driver",
                         "pg_series_libpq");
}

// The sides of the memory comparison, each run alone in a child process.
const bool registered = [] {
    bench::memorySides()["pg_series_driver"] = [] {
        PostgreSQLDriver driver;
        drive(driver.connect(pg::uri()));
        driverRows(driver, seriesQuery);
    };
    bench::memorySides()["pg_series_libpq"] = [] {
        auto connection = pg::connectWithoutTLS(pg::env("VORN_TEST_PG_DATABASE"));
        readEveryCell(connection.get(), seriesQuery);
    };
    return true;
}();

// Decoding alone, without the store: separates the cost of reading values from that of
// keeping them.
void BM_DecodeOnly_MillionRows(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    auto connection = pg::connectWithoutTLS(pg::env("VORN_TEST_PG_DATABASE"));
    for (auto _ : state) {
        PGresult *result = PQexec(connection.get(), seriesQuery);
        const PostgreSQLLocalZone zone;
        for (int r = 0; r < PQntuples(result); ++r)
            for (int c = 0; c < PQnfields(result); ++c)
                benchmark::DoNotOptimize(PostgreSQLValueDecoder::decodeText(
                    PQftype(result, c), PQgetvalue(result, r, c), PQgetlength(result, r, c), zone));
        PQclear(result);
    }
}

const bool queriesRegistered = [] {
    for (const Query &query : queries)
        benchmark::RegisterBenchmark((std::string("BM_RawQuery/") + query.name).c_str(),
                                     [&query](benchmark::State &state) { BM_RawQuery(state, query); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    return true;
}();

BENCHMARK(BM_ActorHop_SelectOne)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ServiceRawQuery_SelectOne)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawQuery_MillionRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RawQuery_MillionRowsPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DecodeOnly_MillionRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

VORN_BENCHMARK_MAIN()

// executeRawQuery against plain libpq over the same statements, on the server scripts/test
// starts (set VORN_TEST_PG_* as it does). Reports rows per second and the process's peak
// resident memory while each benchmark ran.

#include "BenchSupport.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLValueDecoder.h"

#include "../tests/core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace vorn;
using vorn::bench::drive;
using vorn::bench::peakMemoryMB;
using vorn::bench::resetPeakMemory;
namespace pg = vorn::test::postgres;


const char *const seriesQuery = "SELECT * FROM generate_series(1,1000000) g, md5(g::text)";
const char *const chinookQuery = "SELECT * FROM invoice_line il JOIN track t ON t.track_id = il.track_id";

QString chinook()
{
    static const QString database =
        pg::chinookDatabase();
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

void runDriver(benchmark::State &state, const QString &database, const char *query)
{
    if (!haveServer(state))
        return;
    PostgreSQLDriver driver;
    drive(driver.connect(pg::uri(database)));
    resetPeakMemory();
    qint64 rows = 0;
    for (auto _ : state) {
        const auto results = drive(driver.executeRawQuery(QString::fromUtf8(query), std::nullopt));
        rows += results.first().totalCount;
        benchmark::DoNotOptimize(results);
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMB();
}

// Plain libpq: PQexec, then every cell read with PQgetvalue; with `decode`, also turned into a
// value by our decoder, without building QueryResult rows (separating the cost of decoding from
// that of the result's row maps).
void runLibpq(benchmark::State &state, const QString &database, const char *query, bool decode = false)
{
    if (!haveServer(state))
        return;
    auto connection = pg::connect(database);
    resetPeakMemory();
    qint64 rows = 0;
    for (auto _ : state) {
        PGresult *result = PQexec(connection.get(), query);
        const int rowCount = PQntuples(result);
        const int columnCount = PQnfields(result);
        std::vector<Oid> types;
        for (int c = 0; c < columnCount; ++c)
            types.push_back(PQftype(result, c));
        size_t bytes = 0;
        for (int r = 0; r < rowCount; ++r) {
            for (int c = 0; c < columnCount; ++c) {
                const char *cell = PQgetvalue(result, r, c);
                if (decode)
                    benchmark::DoNotOptimize(PostgreSQLValueDecoder::decodeText(types[size_t(c)], cell,
                                                                                PQgetlength(result, r, c)));
                else
                    bytes += std::strlen(cell);
            }
        }
        benchmark::DoNotOptimize(bytes);
        rows += rowCount;
        PQclear(result);
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMemoryMB();
}

void BM_Libpq_GenerateSeries(benchmark::State &state)
{
    runLibpq(state, pg::env("VORN_TEST_PG_DATABASE"), seriesQuery);
}
void BM_Driver_GenerateSeries(benchmark::State &state)
{
    runDriver(state, pg::env("VORN_TEST_PG_DATABASE"), seriesQuery);
}
void BM_DecodeOnly_GenerateSeries(benchmark::State &state)
{
    runLibpq(state, pg::env("VORN_TEST_PG_DATABASE"), seriesQuery, true);
}
void BM_Libpq_ChinookInvoiceLines(benchmark::State &state)
{
    if (haveServer(state))
        runLibpq(state, chinook(), chinookQuery);
}
void BM_Driver_ChinookInvoiceLines(benchmark::State &state)
{
    if (haveServer(state))
        runDriver(state, chinook(), chinookQuery);
}
// One iteration each: a million rows take several gigabytes as a QueryResult.
BENCHMARK(BM_Libpq_GenerateSeries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DecodeOnly_GenerateSeries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Driver_GenerateSeries)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Libpq_ChinookInvoiceLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Driver_ChinookInvoiceLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VORN_BENCHMARK_MAIN()

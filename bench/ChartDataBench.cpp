// A chart block's fetchChartData() grouped over 1,000,000 PostgreSQL rows, next to the same
// statement through the driver's executeRawQuery, on the server scripts/test starts (set
// VORN_TEST_PG_* as it does). Both sides run in one process, one after the other per pair; the
// ratio is the pipeline's cost above the driver's (session hop, points, thinning, cache).

#include "BenchSupport.h"
#include "Models/NotebookBlock.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/ChartSQLBuilder.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"

#include "../tests/core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace vorn;
using vorn::bench::drive;
namespace pg = vorn::test::postgres;

const QString database = QStringLiteral("vorn_chart_bench");
const QString table = QStringLiteral("orders");
const QString schema = QStringLiteral("public");

// Returns false after marking the benchmark skipped, so the caller must return before it connects
// anything.
bool haveServer(benchmark::State &state)
{
    if (pg::env("VORN_TEST_PG_URI").isEmpty()) {
        state.SkipWithError("VORN_TEST_PG_URI is not set: start the server as scripts/test does");
        return false;
    }
    pg::ensureDatabase(database, [](PGconn *connection) {
        // g % 5 spreads the million rows over R0 to R4, 200,000 rows each, which is where the five
        // bars expected below come from. ANALYZE gives the planner statistics before the first
        // timed query.
        pg::exec(connection, QStringLiteral("CREATE TABLE orders(region text, amount numeric, created_at timestamptz);"
                                            "INSERT INTO orders SELECT 'R' || (g % 5), g * 0.25, now() - g * interval '1 minute'"
                                            "  FROM generate_series(1, 1000000) g; ANALYZE orders;"));
    });
    return true;
}

// The configuration is saved into the block before the view model is built over it. The model
// connects through its own session, apart from the driver that the benchmark opens for the other
// side.
std::shared_ptr<ChartBlockViewModel> groupedChart()
{
    ChartBlockConfig config;
    config.databaseType = QStringLiteral("postgres");
    config.schemaName = schema;
    config.tableName = table;
    config.setXAxisColumn(QStringLiteral("region"));
    config.setYAxisColumn(QStringLiteral("amount"));
    config.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("amount"));
    auto block = std::make_shared<NotebookBlock>(QUuid::createUuid(), NotebookBlockKind::chart, 0);
    block->saveChartConfig(config);
    auto model = std::make_shared<ChartBlockViewModel>(block, nullptr);
    drive(model->session()->connect(DatabaseType::postgres, pg::uri(database)));
    return model;
}

// Must ask for the same grouping as groupedChart(): sum of amount by region. Otherwise the ratio
// compares two different queries. It is built during static initialisation, so table and schema
// have to stay defined above it.
const QString statement = ChartSQLBuilder::forEngine(DatabaseType::postgres)
                              ->aggregatedStatement(table, schema, {QStringLiteral("region")},
                                                    {{QStringLiteral("amount"), AggregationFunction::sum}}, 200, {});

void BM_FetchChartData_GroupedMillionRows(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    const auto model = groupedChart();
    const auto driver = DatabaseDriverFactory::createDriver(DatabaseType::postgres);
    drive(driver->connect(pg::uri(database)));
    // A goal of 0 means none: the final table shows "-" and gives no verdict.
    bench::Comparison comparison{"fetchChartData() vs executeRawQuery, grouped over 1,000,000 rows", "time", 0, {}, {}};
    // Each iteration adds one value to both vectors, so equal indexes form the pairs that
    // pairedRatio() divides. The middle reading ends one side and starts the other.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        drive(model->fetchChartData());
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(drive(driver->executeRawQuery(statement, schema)));
        const auto end = std::chrono::steady_clock::now();
        if (model->chartData().size() != 5)
            state.SkipWithError("the chart did not get its five bars");
        comparison.ours.push_back(std::chrono::duration<double>(middle - start).count());
        comparison.anchor.push_back(std::chrono::duration<double>(end - middle).count());
    }
    // Stored directly, not through report(), so the figures appear in the closing table and not as
    // counters.
    bench::comparisons().push_back(std::move(comparison));
    drive(driver->disconnect());
    drive(model->cleanup());
}

// Five iterations give five pairs, so the median is the third smallest ratio. Real time counts the
// waiting on the server, which CPU time would leave out.
BENCHMARK(BM_FetchChartData_GroupedMillionRows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

VORN_BENCHMARK_MAIN()

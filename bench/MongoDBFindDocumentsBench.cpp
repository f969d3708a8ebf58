// A 300-document page of chinook's Track collection through findDocuments, beside a plain
// libmongoc find over the same page that only walks the documents, on the MongoDB double that
// scripts/test starts (set VORN_TEST_MONGODB_URI as it does). The difference is what the driver
// adds: the actor hops, keeping the page's documents, and for the rows a grid first shows the
// formatted payload with its JSON text and the raw row.

#include "BenchSupport.h"
#include "Drivers/MongoDB/MongoDBDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using namespace vorn;
using bench::drive;

constexpr qint64 pageSize = 300;
constexpr double goal = 1.5;
constexpr qint64 skip = 600;
// The rows a grid shows at once on a 1000-pixel-high screen (28-pixel rows), with a few to spare.
constexpr qsizetype shownRows = 40;

QString uri()
{
    const char *value = std::getenv("VORN_TEST_MONGODB_URI");
    return value ? QString::fromUtf8(value) : QString();
}

// CPU seconds of this whole process, the driver's threads included.
double processCPU()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// `work`, adding its process CPU time to `seconds`.
std::function<void()> countingCPU(std::function<void()> work, std::vector<double> &seconds)
{
    return [work = std::move(work), &seconds] {
        const double start = processCPU();
        work();
        seconds.push_back(processCPU() - start);
    };
}

// findDocuments and the plain find, interleaved A, B, A, B on one double.
void BM_MongoDBFindDocumentsPage(benchmark::State &state)
{
    if (uri().isEmpty()) {
        state.SkipWithError("VORN_TEST_MONGODB_URI is not set: start the double as scripts/test does");
        return;
    }
    MongoDBDriver driver;
    drive(driver.connect(uri()));
    mongoc_init();
    mongoc_uri_t *parsed = mongoc_uri_new(uri().toUtf8().constData());
    mongoc_client_pool_t *pool = mongoc_client_pool_new(parsed);
    mongoc_client_pool_set_error_api(pool, MONGOC_ERROR_API_VERSION_2);
    bson_t *filter = bson_new();
    bson_t *options = BCON_NEW("skip", BCON_INT64(skip), "limit", BCON_INT64(pageSize));
    bool whole = true;
    std::vector<double> oursCPU, anchorCPU;
    bench::interleave(
        state, "findDocuments page of 300 documents (MongoDB)", goal, 100,
        countingCPU([&] {
            auto result = drive(driver.findDocuments({.collection = QStringLiteral("Track"), .skip = skip, .limit = pageSize}));
            whole = whole && result.rows.size() == pageSize;
            // A page's rows are made when read: what the grid shows first is read here.
            for (qsizetype row = 0; row < std::min<qsizetype>(shownRows, result.rows.size()); ++row) {
                for (const QueryRowInfo &cell : result.rows.at(row))
                    benchmark::DoNotOptimize(cell.value);
                whole = whole && !result.rawRows.at(row).isEmpty();
            }
            benchmark::DoNotOptimize(result);
        }, oursCPU),
        countingCPU([&] {
            mongoc_client_t *client = mongoc_client_pool_pop(pool);
            mongoc_collection_t *collection = mongoc_client_get_collection(client, mongoc_uri_get_database(parsed), "Track");
            mongoc_cursor_t *cursor = mongoc_collection_find_with_opts(collection, filter, options, nullptr);
            const bson_t *document = nullptr;
            qint64 count = 0;
            while (mongoc_cursor_next(cursor, &document))
                benchmark::DoNotOptimize(bson_get_data(document)[++count % 4]);
            whole = whole && count == pageSize;
            mongoc_cursor_destroy(cursor);
            mongoc_collection_destroy(collection);
            mongoc_client_pool_push(pool, client);
        }, anchorCPU));
    // The process's CPU per page beside the wall times: what each side costs this machine.
    state.counters["ours_cpu_median"] = bench::median(oursCPU) * 1e3;
    state.counters["anchor_cpu_median"] = bench::median(anchorCPU) * 1e3;
    if (!whole)
        state.SkipWithError("a page is short");
    bson_destroy(options);
    bson_destroy(filter);
    mongoc_client_pool_destroy(pool);
    mongoc_uri_destroy(parsed);
}

BENCHMARK(BM_MongoDBFindDocumentsPage)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

VORN_BENCHMARK_MAIN()

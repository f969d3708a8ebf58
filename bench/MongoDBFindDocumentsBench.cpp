// A 300-document page of chinook's Track collection through findDocuments, beside a plain
// libmongoc find over the same page that only walks the documents, on the MongoDB double that
// scripts/test starts (set VORN_TEST_MONGODB_URI as it does). The difference is what the driver
// adds: the actor hops, the formatted payload with its JSON text, and the raw row.

#include "BenchSupport.h"
#include "Drivers/MongoDB/MongoDBDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace vorn;
using bench::drive;

constexpr qint64 pageSize = 300;
constexpr qint64 skip = 600;

QString uri()
{
    const char *value = std::getenv("VORN_TEST_MONGODB_URI");
    return value ? QString::fromUtf8(value) : QString();
}

void BM_MongoDBDriver_FindDocumentsPage(benchmark::State &state)
{
    if (uri().isEmpty()) {
        state.SkipWithError("VORN_TEST_MONGODB_URI is not set: start the double as scripts/test does");
        return;
    }
    MongoDBDriver driver;
    drive(driver.connect(uri()));
    for (auto _ : state) {
        auto result = drive(driver.findDocuments({.collection = QStringLiteral("Track"), .skip = skip, .limit = pageSize}));
        if (result.rows.size() != pageSize)
            state.SkipWithError("the page is short");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * pageSize);
}

void BM_Libmongoc_FindPage(benchmark::State &state)
{
    if (uri().isEmpty()) {
        state.SkipWithError("VORN_TEST_MONGODB_URI is not set: start the double as scripts/test does");
        return;
    }
    mongoc_init();
    mongoc_uri_t *parsed = mongoc_uri_new(uri().toUtf8().constData());
    mongoc_client_pool_t *pool = mongoc_client_pool_new(parsed);
    mongoc_client_pool_set_error_api(pool, MONGOC_ERROR_API_VERSION_2);
    bson_t *filter = bson_new();
    bson_t *options = BCON_NEW("skip", BCON_INT64(skip), "limit", BCON_INT64(pageSize));
    for (auto _ : state) {
        mongoc_client_t *client = mongoc_client_pool_pop(pool);
        mongoc_collection_t *collection = mongoc_client_get_collection(client, mongoc_uri_get_database(parsed), "Track");
        mongoc_cursor_t *cursor = mongoc_collection_find_with_opts(collection, filter, options, nullptr);
        const bson_t *document = nullptr;
        qint64 count = 0;
        while (mongoc_cursor_next(cursor, &document))
            benchmark::DoNotOptimize(bson_get_data(document)[++count % 4]);
        if (count != pageSize)
            state.SkipWithError("the page is short");
        mongoc_cursor_destroy(cursor);
        mongoc_collection_destroy(collection);
        mongoc_client_pool_push(pool, client);
    }
    state.SetItemsProcessed(state.iterations() * pageSize);
    bson_destroy(options);
    bson_destroy(filter);
    mongoc_client_pool_destroy(pool);
    mongoc_uri_destroy(parsed);
}

BENCHMARK(BM_MongoDBDriver_FindDocumentsPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Libmongoc_FindPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VORN_BENCHMARK_MAIN()

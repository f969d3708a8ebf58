/*
 * Times two JSON parsers, JSONDecoder and libbson, over one shared in-memory array so that their
 * throughput can be compared. The sample records are turned into compact JSON strings and repeated
 * until the array reaches the target size. That text is built once, and main asks for its length
 * before running the benchmarks, so building it falls outside the timed loops.
 */
#include "Database/JSONDecoder.h"

#include "support/SampleData.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <bson/bson.h>

#include <cstdio>
#include <string>

using namespace vorn;

namespace {

// 10 << 20 is 10,485,760 bytes.
constexpr qsizetype targetSize = 10 << 20;

// The sample database's records as compact JSON objects, or numbered stand-ins without it.
std::vector<std::string> sampleRecords()
{
    std::vector<std::string> records;
    QFile file(test::chinookFile(QStringLiteral("ChinookData.json")));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray json = file.readAll();
        bson_error_t error;
        if (bson_t *document = bson_new_from_json(
                reinterpret_cast<const std::uint8_t *>(json.constData()), json.size(), &error)) {
            bson_iter_t table, row;
            bson_iter_init(&table, document);
            while (bson_iter_next(&table)) {
                if (!BSON_ITER_HOLDS_ARRAY(&table) || !bson_iter_recurse(&table, &row))
                    continue;
                while (bson_iter_next(&row)) {
                    std::uint32_t length = 0;
                    const std::uint8_t *data = nullptr;
                    if (!BSON_ITER_HOLDS_DOCUMENT(&row))
                        continue;
                    // The data pointer refers into the parent document's buffer and
                    // bson_init_static only wraps it, so record needs no destroy but must not be
                    // used after document is destroyed. The text on the next line is a separate
                    // allocation, released with bson_free.
                    bson_iter_document(&row, &length, &data);
                    bson_t record;
                    bson_init_static(&record, data, length);
                    char *text = bson_as_relaxed_extended_json(&record, nullptr);
                    records.emplace_back(text);
                    bson_free(text);
                }
            }
            bson_destroy(document);
        }
    }
    // Covers a file that can't be opened, JSON that doesn't parse and a document without rows. It
    // also keeps the list non-empty, which the modulo in input() depends on.
    if (records.empty())
        for (int i = 0; i < 1000; ++i)
            records.push_back(R"({"TrackId":)" + std::to_string(i) + R"(,"Name":"Track \")" +
                              std::to_string(i) + R"(\"","Milliseconds":-343719,"UnitPrice":0.99})");
    return records;
}

// One JSON array of about 10 MB, the records repeated.
const QByteArray &input()
{
    static const QByteArray text = [] {
        const std::vector<std::string> records = sampleRecords();
        QByteArray json;
        // The loop stops at the first size at or past the target, so the text overshoots by up to
        // one record and its comma; the extra 4096 bytes leave room for that and the closing
        // bracket.
        json.reserve(targetSize + 4096);
        json += '[';
        for (std::size_t i = 0; json.size() < targetSize; ++i) {
            if (i > 0)
                json += ',';
            // Wraps around: with 1000 records, i = 1000 starts again at record 0.
            json += records[i % records.size()];
        }
        json += ']';
        return json;
    }();
    return text;
}

void BM_JSONDecoder_Vorn(benchmark::State &state)
{
    const QByteArray &json = input();
    for (auto _ : state) {
        JSONDecoder decoder(json);
        if (decoder.error()) {
            // SkipWithError doesn't leave the loop by itself, hence the break.
            state.SkipWithError(decoder.error()->what());
            break;
        }
        benchmark::DoNotOptimize(&decoder.parsedResult());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * json.size());
}
BENCHMARK(BM_JSONDecoder_Vorn)->Unit(benchmark::kMillisecond);

// libbson reads a top-level array as a document keyed "0", "1", ...
void BM_JSONDecoder_libbson(benchmark::State &state)
{
    const QByteArray &json = input();
    for (auto _ : state) {
        bson_error_t error;
        bson_t *document = bson_new_from_json(reinterpret_cast<const std::uint8_t *>(json.constData()),
                                              json.size(), &error);
        if (!document) {
            state.SkipWithError(error.message);
            break;
        }
        benchmark::DoNotOptimize(document);
        // Freed inside the timed loop, as the decoder above is destroyed at the end of each
        // iteration, so both sides include their cleanup.
        bson_destroy(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * json.size());
}
BENCHMARK(BM_JSONDecoder_libbson)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("JSON input: %lld bytes\n", static_cast<long long>(input().size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

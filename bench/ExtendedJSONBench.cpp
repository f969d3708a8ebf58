/*
 * Times conversion between Extended JSON text and BSON in both directions and as a round trip,
 * running the project's code and libbson on the same data. One shared input holds a BSON document
 * and the text serialized from it: the parsing and round-trip benchmarks read the text, the
 * serializing ones read the document. It is built on first use, and main asks for its sizes before
 * running the benchmarks, so building it is not part of a measurement. The benchmarks read it
 * without changing it.
 */
#include "Database/BSON2JSONSerializer.h"
#include "Database/ExtendedJSONDecoder.h"

#include "support/SampleData.h"

#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include <bson/bson.h>

#include <cstdio>
#include <string>

using namespace vorn;

namespace {

// 1,048,576 bytes, compared with an estimate of the text's length, so the real text only comes
// near it.
constexpr std::size_t targetSize = 1 << 20;

// The sample database's records, when it is there; otherwise numbered stand-ins.
BSONDocumentPointer sampleRecords()
{
    QFile file(test::chinookFile(QStringLiteral("ChinookData.json")));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray json = file.readAll();
        bson_error_t error;
        // A file that does not parse gives null here and falls through to the numbered records,
        // just as a file that cannot be opened does. On success the returned pointer takes over
        // the new document.
        if (bson_t *document = bson_new_from_json(
                reinterpret_cast<const std::uint8_t *>(json.constData()), json.size(), &error))
            return BSONDocumentPointer(document);
    }
    bson_t *document = bson_new();
    bson_t table, record;
    // The -1 tells libbson to measure the key up to its terminating NUL. An array or document that
    // has been begun must be ended before its parent is used again, hence the nested begin and end
    // calls.
    bson_append_array_begin(document, "Track", -1, &table);
    for (int i = 0; i < 4000; ++i) {
        // BSON stores an array as a document whose keys are the decimal indexes "0", "1" and so
        // on.
        const std::string key = std::to_string(i);
        bson_append_document_begin(&table, key.c_str(), -1, &record);
        BSON_APPEND_INT32(&record, "TrackId", i);
        // The quotes inside the name make the serializers escape and the parsers unescape.
        BSON_APPEND_UTF8(&record, "Name", ("Track \"" + key + "\" of the sample").c_str());
        BSON_APPEND_DOUBLE(&record, "UnitPrice", 0.99);
        bson_append_document_end(&table, &record);
    }
    bson_append_array_end(document, &table);
    return BSONDocumentPointer(document);
}

// About 1 MB of editable Extended JSON: the records of every table, each with an ObjectId, a
// date with milliseconds, a decimal and a 64-bit integer added, as MongoDB documents carry.
struct Input {
    // Initialized before the constructor body runs, which appends to it and then derives json from
    // it.
    BSONDocumentPointer document{bson_new()};
    std::string json;

    Input()
    {
        const BSONDocumentPointer source = sampleRecords();
        bson_t records;
        bson_append_array_begin(document.get(), "records", -1, &records);
        std::uint32_t index = 0;
        std::size_t approximateText = 0;
        bson_iter_t table, row;
        bson_iter_init(&table, source.get());
        // The size is tested before the iterator advances, here and in the inner loop, so reaching
        // the target ends both. Fields that are not arrays, and array elements that are not
        // documents, are skipped.
        while (approximateText < targetSize && bson_iter_next(&table)) {
            if (!BSON_ITER_HOLDS_ARRAY(&table) || !bson_iter_recurse(&table, &row))
                continue;
            while (approximateText < targetSize && bson_iter_next(&row)) {
                if (!BSON_ITER_HOLDS_DOCUMENT(&row))
                    continue;
                char keyBuffer[16];
                const char *key = nullptr;
                // Use key afterwards, not keyBuffer: for small numbers libbson may return a
                // ready-made string and leave the buffer alone. The index is already raised below,
                // so record "0" gets version 5000000001.
                bson_uint32_to_string(index++, &key, keyBuffer, sizeof keyBuffer);
                bson_t record;
                bson_append_document_begin(&records, key, -1, &record);
                bson_oid_t oid;
                // A null context selects libbson's default one. The ids differ between runs, but
                // their length does not.
                bson_oid_init(&oid, nullptr);
                BSON_APPEND_OID(&record, "_id", &oid);
                bson_iter_t field;
                bson_iter_recurse(&row, &field);
                // A null key makes libbson copy the field under its own name.
                while (bson_iter_next(&field))
                    bson_append_iter(&record, nullptr, 0, &field);
                BSON_APPEND_DATE_TIME(&record, "updatedAt", 1704164645678LL + index);
                bson_decimal128_t price;
                bson_decimal128_from_string("1234.50", &price);
                BSON_APPEND_DECIMAL128(&record, "balance", &price);
                // Beyond the 32-bit range, so the value really needs 64 bits.
                BSON_APPEND_INT64(&record, "version", 5000000000LL + index);
                bson_append_document_end(&records, &record);
                // Indented text runs at about 1.9 bytes per BSON byte.
                approximateText = records.len * 19 / 10;
            }
        }
        bson_append_array_end(document.get(), &records);
        json = BSON2JSONSerializer::jsonString(*document);
    }
};

const Input &input()
{
    static const Input shared;
    return shared;
}

// libbson's reader on the same text; null (and the benchmark skipped) when it refuses it.
bson_t *parseWithLibbson(benchmark::State &state, const std::string &json)
{
    bson_error_t error;
    bson_t *document = bson_new_from_json(reinterpret_cast<const std::uint8_t *>(json.data()),
                                          static_cast<ssize_t>(json.size()), &error);
    if (!document)
        state.SkipWithError(error.message);
    return document;
}

void BM_ExtendedJSONToBSON_Vorn(benchmark::State &state)
{
    // Wraps the shared text without copying it, which works because the static input outlives this
    // array.
    const QByteArray json = QByteArray::fromRawData(input().json.data(), static_cast<qsizetype>(input().json.size()));
    for (auto _ : state) {
        // The pointer frees the document at the end of each iteration, so freeing is timed, as
        // bson_destroy is in the libbson counterpart.
        BSONDocumentPointer document = ExtendedJSONDecoder::decodeDocument(json);
        benchmark::DoNotOptimize(document.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ExtendedJSONToBSON_Vorn)->Unit(benchmark::kMillisecond);

void BM_ExtendedJSONToBSON_libbson(benchmark::State &state)
{
    const std::string &json = input().json;
    for (auto _ : state) {
        bson_t *document = parseWithLibbson(state, json);
        if (!document)
            break;
        benchmark::DoNotOptimize(document);
        bson_destroy(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ExtendedJSONToBSON_libbson)->Unit(benchmark::kMillisecond);

void BM_BSONToExtendedJSON_Vorn(benchmark::State &state)
{
    const bson_t &document = *input().document;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string json = BSON2JSONSerializer::jsonString(document);
        // Sums the text produced, not the BSON read. This text is indented and libbson's is not,
        // so the two byte rates have different bases; compare the times.
        bytes += json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BSONToExtendedJSON_Vorn)->Unit(benchmark::kMillisecond);

void BM_BSONToExtendedJSON_libbson(benchmark::State &state)
{
    const bson_t *document = input().document.get();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::size_t length = 0;
        char *json = bson_as_relaxed_extended_json(document, &length);
        bytes += length;
        benchmark::DoNotOptimize(json);
        // The string belongs to the caller and was allocated by libbson, so it goes back through
        // bson_free.
        bson_free(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BSONToExtendedJSON_libbson)->Unit(benchmark::kMillisecond);

// Text to BSON and back: an editor's save and reopen. Bytes count the input text once.
void BM_ExtendedJSONRoundTrip_Vorn(benchmark::State &state)
{
    const QByteArray json = QByteArray::fromRawData(input().json.data(), static_cast<qsizetype>(input().json.size()));
    for (auto _ : state) {
        BSONDocumentPointer document = ExtendedJSONDecoder::decodeDocument(json);
        std::string text = BSON2JSONSerializer::jsonString(*document);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ExtendedJSONRoundTrip_Vorn)->Unit(benchmark::kMillisecond);

void BM_ExtendedJSONRoundTrip_libbson(benchmark::State &state)
{
    const std::string &json = input().json;
    for (auto _ : state) {
        bson_t *document = parseWithLibbson(state, json);
        if (!document)
            break;
        // Null because the length is not needed: the rate below counts the input text.
        char *text = bson_as_relaxed_extended_json(document, nullptr);
        benchmark::DoNotOptimize(text);
        bson_free(text);
        bson_destroy(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ExtendedJSONRoundTrip_libbson)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // The call to input() here builds the shared data before any benchmark starts.
    std::printf("Extended JSON input: %zu bytes of text, %u bytes of BSON\n", input().json.size(),
                input().document.get()->len);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The Convex driver's conversions of decoded documents into results, next to parsing and copying
// the same JSON with nlohmann in the same run (the goal: within 3x of that).

#include "DeployLink/ConvexEncodable.h"
#include "DeployLink/ConvexValue.h"
#include "Drivers/Convex/ConvexDriver.h"
#include "Drivers/Convex/ConvexResultHelpers.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>

using namespace vorn;

namespace {

// Documents as a deployment returns them: ids, creation times, texts, "$integer" counters,
// doubles, booleans, a nested object and an optional field.
std::string documents(int count)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        // The values depend on i alone, so equal counts give equal text. Row 1 gets creation time
        // 1700000000017.250000 (std::to_string writes six decimals), 7919 likes, done true and a
        // tag; row 3 gets no tag, since 3 % 3 is 0.
        text += R"({"_id":"j57a)" + std::to_string(1000000 + i) + R"(f8ck2zd1x7aa8mgy0q9vh","_creationTime":)" +
                std::to_string(1700000000000.0 + i * 17.25) + R"(,"author":"user )" + std::to_string(i % 97) +
                R"(","body":"line \"quoted\" and \u00e9 text","likes":)" + DeployLink::ConvexEncodable(std::int64_t(i) * 7919).convexEncode() +
                R"(,"score":)" + std::to_string(i * 0.5) + R"(,"done":)" + (i % 2 ? "true" : "false") +
                R"(,"meta":{"tags":["a","b"],"n":)" + std::to_string(i % 13) + "}" + (i % 3 ? R"(,"tag":"x")" : "") + "}";
    }
    return text + "]";
}

// Parsed on the first call and shared afterwards. The names and types must stay in step with
// documents(): tag is optional because every third row leaves it out. The rows' _id and
// _creationTime are not listed here.
const nlohmann::json &tableSchema()
{
    static const nlohmann::json schema = nlohmann::json::parse(R"({"tableName":"messages","documentType":{"type":"object","value":{
        "author":{"fieldType":{"type":"string"},"optional":false},
        "body":{"fieldType":{"type":"string"},"optional":false},
        "likes":{"fieldType":{"type":"bigint"},"optional":false},
        "score":{"fieldType":{"type":"number"},"optional":false},
        "done":{"fieldType":{"type":"boolean"},"optional":false},
        "meta":{"fieldType":{"type":"object","value":{}},"optional":false},
        "tag":{"fieldType":{"type":"union","value":[{"type":"string"},{"type":"null"}]},"optional":true}}}})");
    return schema;
}

// The baseline for a given text. Copying a json value is deep, and both trees are destroyed inside
// the iteration, so freeing them is timed too.
void nlohmannParseAndCopy(benchmark::State &state, const std::string &text)
{
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(text);
        nlohmann::json copy = parsed;
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}

// Borrows pointers into the array instead of copying objects, so the array must outlive the
// returned vector. The argument must hold an array, because arrayValue() is dereferenced without a
// check.
std::vector<const DeployLink::ConvexValue::Object *> objectsOf(const DeployLink::ConvexValue &array)
{
    std::vector<const DeployLink::ConvexValue::Object *> objects;
    for (const auto &element : *array.arrayValue())
        objects.push_back(element.objectValue());
    return objects;
}

void BM_Page300_nlohmannParseAndCopy(benchmark::State &state) { nlohmannParseAndCopy(state, documents(300)); }
BENCHMARK(BM_Page300_nlohmannParseAndCopy)->Unit(benchmark::kMicrosecond);

// Decoding, collecting the pointers and copying the schema into its optional happen before the
// loop, which leaves the conversion alone to be timed.
void BM_Page300_processConvexDocuments(benchmark::State &state)
{
    const std::string text = documents(300);
    const auto decoded = DeployLink::ConvexValue::fromJSON(text);
    const auto objects = objectsOf(decoded);
    const std::optional<nlohmann::json> schema = tableSchema();
    for (auto _ : state) {
        auto result = ConvexDriver::processConvexDocuments(objects, 1000, schema);
        benchmark::DoNotOptimize(result);
    }
    // Counts the JSON text although the loop reads decoded values, so that the rate can be set
    // against the baseline's for the same 300 rows.
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}
BENCHMARK(BM_Page300_processConvexDocuments)->Unit(benchmark::kMicrosecond);

// From the wire: the bridge's decoding and the conversion together.
void BM_Page300_decodeAndProcessConvexDocuments(benchmark::State &state)
{
    const std::string text = documents(300);
    const std::optional<nlohmann::json> schema = tableSchema();
    for (auto _ : state) {
        const auto decoded = DeployLink::ConvexValue::fromJSON(text);
        // The temporary pointer vector lasts until the call returns, and decoded, which it points
        // into, lasts until the iteration ends.
        auto result = ConvexDriver::processConvexDocuments(objectsOf(decoded), 1000, schema);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}
BENCHMARK(BM_Page300_decodeAndProcessConvexDocuments)->Unit(benchmark::kMicrosecond);

void BM_Rows10000_nlohmannParseAndCopy(benchmark::State &state) { nlohmannParseAndCopy(state, documents(10000)); }
BENCHMARK(BM_Rows10000_nlohmannParseAndCopy)->Unit(benchmark::kMillisecond);

// Converts the whole decoded array without a schema. The array is decoded once and passed by
// address, so the loop times neither parsing nor a copy of the input.
void BM_Rows10000_convertArbitraryToQueryResult(benchmark::State &state)
{
    const std::string text = documents(10000);
    const auto decoded = DeployLink::ConvexValue::fromJSON(text);
    for (auto _ : state) {
        auto result = convertArbitraryToQueryResult(&decoded);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}
BENCHMARK(BM_Rows10000_convertArbitraryToQueryResult)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

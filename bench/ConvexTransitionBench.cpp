#include "DeployLink/ConvexEncodable.h"
#include "DeployLink/ConvexValue.h"
#include "DeployLink/RawJSON.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

using namespace vorn;
using namespace vorn::DeployLink;

namespace {

constexpr std::size_t targetSize = 5 << 20;

// A Transition carrying one page of documents as a deployment sends them: ids, millisecond
// creation times, "$integer" counters, texts with escapes, nested objects and arrays.
const std::string &transition()
{
    static const std::string text = [] {
        std::string page = "[";
        for (int i = 0; page.size() < targetSize; ++i) {
            if (i > 0)
                page += ',';
            page += R"({"_id":"j57a)" + std::to_string(1000000 + i) + R"(f8ck2zd1x7aa8mgy0q9vh","_creationTime":)" +
                    std::to_string(1700000000000.0 + i * 17.25) + R"(,"author":"user )" + std::to_string(i % 97) +
                    R"(","body":"line \"quoted\"\nand \u00e9 text","likes":)" +
                    ConvexEncodable(std::int64_t(i) * 7919).convexEncode() +
                    R"(,"tags":["a","b",)" + std::to_string(i % 13) + R"(],"meta":{"score":)" + std::to_string(i * 0.5) +
                    R"(,"flag":)" + (i % 2 ? "true" : "false") + R"(,"none":null}})";
        }
        page += ']';
        return R"({"type":"Transition","startVersion":{"querySet":1,"identity":1,"ts":"AQAAAAAAAAA="},)"
               R"("endVersion":{"querySet":1,"identity":1,"ts":"AgAAAAAAAAA="},"modifications":[)"
               R"({"type":"QueryUpdated","queryId":0,"value":{"page":)" +
               page + R"(,"isDone":false,"continueCursor":"MzAw"},"logLines":[],"journal":null}]})";
    }();
    return text;
}

void BM_ConvexTransition_nlohmannParse(benchmark::State &state)
{
    const std::string &text = transition();
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvexTransition_nlohmannParse)->Unit(benchmark::kMillisecond);

// The bytes straight into DeployLink::ConvexValue (tags resolved, integers exact).
void BM_ConvexTransition_ConvexValue(benchmark::State &state)
{
    const std::string &text = transition();
    for (auto _ : state) {
        auto value = ConvexValue::fromJSON(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvexTransition_ConvexValue)->Unit(benchmark::kMillisecond);

// What a subscription update costs end to end here: the sync client splits the frame, hands the
// result's bytes on as text, and the bridge decodes them into values. QWebSocket hands text
// frames over as QString, so the frame's UTF-8 is made anew each time.
void BM_ConvexTransition_SyncClientToBridge(benchmark::State &state)
{
    const std::string &text = transition();
    const QString received = QString::fromStdString(text);
    for (auto _ : state) {
        const std::string utf8 = received.toStdString();
        const auto frame = rawObjectMembers(utf8);
        const auto modification = rawObjectMembers(rawArrayElements(rawMember(frame, "modifications")).at(0));
        const std::string result(rawMember(modification, "value"));
        auto value = ConvexValue::fromJSON(result);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvexTransition_SyncClientToBridge)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Transition: %zu bytes\n", transition().size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

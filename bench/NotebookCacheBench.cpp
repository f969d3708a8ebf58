// A query block's cached result of 500 rows × 20 columns: stored (result → record → JSON text)
// and restored (JSON text → record → result), next to nlohmann's own dump and parse of the same
// rows as plain JSON, the floor any JSON form of them pays.
#include "Models/CachedQueryData.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace vorn;

namespace {

constexpr int rowCount = 500;
constexpr int columnCount = 20;

// Every fourth column numbers, then texts, a null now and then: what a query typically returns.
const QueryResult &result()
{
    // Built on the first call and then shared, so the benchmarks all work on the same 500 rows.
    static const QueryResult value = [] {
        QueryResult r;
        QStringList names;
        for (int c = 0; c < columnCount; ++c) {
            names << QStringLiteral("column_%1").arg(c);
            r.columns.append({names.last(), c % 4 == 0 ? QStringLiteral("int8") : QStringLiteral("text"),
                              QStringLiteral("text"), c});
        }
        // One key list serves the whole result: the rows are handed the same pointer instead of a
        // copy of the 20 names.
        const auto keys = std::make_shared<QueryRowKeys>(names);
        QList<QueryRow> rows;
        rows.reserve(rowCount);
        for (int i = 0; i < rowCount; ++i) {
            QueryRow &row = rows.emplace_back(keys);
            for (int c = 0; c < columnCount; ++c) {
                // Columns 0, 4, 8, 12 and 16 hold numbers: row 2, column 4 is 2004. The null test
                // is reached only by text columns, so row 0, column 13 is null, while row 1,
                // column 12 stays the number 1012 although its sum is 13 too.
                DatabaseValue cell = c % 4 == 0 ? DatabaseValue::ofInt64(qint64(i) * 1000 + c)
                                                : (i + c) % 13 == 0 ? DatabaseValue::null()
                                                                    : DatabaseValue::ofString(QStringLiteral("row %1 cell %2 text").arg(i).arg(c));
                row.setAt(c, QueryRowInfo{.value = std::move(cell), .dataType = r.columns[c].dataType, .format = r.columns[c].format});
            }
        }
        r.rows = QueryRows(std::move(rows));
        r.totalCount = rowCount;
        return r;
    }();
    return value;
}

const QString &cachedText()
{
    static const QString text = *CachedQueryData::from(result()).jsonText();
    return text;
}

// The same rows as nlohmann's plain JSON.
const nlohmann::ordered_json &plainRows()
{
    // Parsed from the cached text, so the dump covers the same content; ordered_json keeps the
    // keys in the order they were written.
    static const nlohmann::ordered_json json = nlohmann::ordered_json::parse(cachedText().toStdString());
    return json;
}

void BM_CachedQueryData_Store(benchmark::State &state)
{
    for (auto _ : state) {
        auto text = CachedQueryData::from(result()).jsonText();
        benchmark::DoNotOptimize(text);
    }
    // An item is one cell, 10,000 per iteration, which makes the four benchmarks' rates
    // comparable.
    state.SetItemsProcessed(state.iterations() * rowCount * columnCount);
}
BENCHMARK(BM_CachedQueryData_Store)->Unit(benchmark::kMicrosecond);

void BM_CachedQueryData_Restore(benchmark::State &state)
{
    // Fetched before the loop, so making the text is never timed.
    const QString &text = cachedText();
    for (auto _ : state) {
        auto cached = CachedQueryData::fromJSONText(text);
        // The loop must be left here: the line below dereferences the result.
        if (!cached) {
            state.SkipWithError("the stored text did not read back");
            break;
        }
        QueryResult restored = cached->toQueryResult();
        benchmark::DoNotOptimize(restored);
    }
    state.SetItemsProcessed(state.iterations() * rowCount * columnCount);
}
BENCHMARK(BM_CachedQueryData_Restore)->Unit(benchmark::kMicrosecond);

void BM_nlohmann_Dump(benchmark::State &state)
{
    const auto &json = plainRows();
    for (auto _ : state) {
        std::string text = json.dump();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * rowCount * columnCount);
}
BENCHMARK(BM_nlohmann_Dump)->Unit(benchmark::kMicrosecond);

void BM_nlohmann_Parse(benchmark::State &state)
{
    // nlohmann reads UTF-8, so the conversion from QString is done once, outside the timing.
    const std::string text = cachedText().toStdString();
    for (auto _ : state) {
        auto json = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetItemsProcessed(state.iterations() * rowCount * columnCount);
}
BENCHMARK(BM_nlohmann_Parse)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Besides reporting the size in UTF-16 units, this call builds the result and its text before
    // a benchmark runs, so the first iteration of the store loop doesn't pay for them.
    std::printf("cached text: %lld characters\n", static_cast<long long>(cachedText().size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

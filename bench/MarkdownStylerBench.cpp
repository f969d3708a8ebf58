// The markdown styler over 1 MB of notebook text, next to one global match of each of its ten
// patterns over the same text alone (no line splitting, classification or ranges), in one run.
#include "WidgetBenchSupport.h"
#include "Views/Notebook/Text/MarkdownParser.h"

#include <QRegularExpression>

#include <benchmark/benchmark.h>

using namespace vorn;

namespace {

const QString &markdown()
{
    static const QString text = [] {
        const QString sample = QStringLiteral(
            "# Quarterly revenue\n"
            "Revenue by **genre** from the *chinook* store, see [the docs](docs/revenue.md) and ~~old~~ notes.\n"
            "- [ ] check `InvoiceLine` totals\n"
            "- [x] join ***Track*** with Genre\n"
            "1. first step\n"
            "2) second step with ![chart](img/chart.png)\n"
            "> Only paid invoices count \u00e9\U0001F600\n"
            "| Genre | Total |\n"
            "---\n"
            "```sql\n"
            "select name, sum(total) from invoice group by 1;\n"
            "```\n"
            "A plain line of text that carries no markup at all but is long enough to be read.\n\n");
        QString all;
        while (all.size() < 1024 * 1024 / 2) // UTF-16 units: 1 MB
            all += sample;
        return all;
    }();
    return text;
}

void BM_StyledRanges(benchmark::State &state)
{
    const QFont font = MarkdownParser::systemFont(14);
    size_t ranges = 0;
    for (auto _ : state) {
        auto result = MarkdownParser::styledRanges(markdown(), font);
        ranges = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["ranges"] = double(ranges);
    state.SetBytesProcessed(int64_t(state.iterations()) * markdown().size() * 2);
}
BENCHMARK(BM_StyledRanges)->Unit(benchmark::kMillisecond);

void BM_PatternsAloneOneGlobalMatch(benchmark::State &state)
{
    static const char *const sources[] = {
        R"(^(\s*)- \[([ xX])\] )", R"(^(\s*)[-*+] )", R"(^(\s*)\d+[.)]\s)", R"(\*{3}(.+?)\*{3})", R"(\*{2}(.+?)\*{2})",
        R"((?<!\*)\*(?!\*)(.+?)(?<!\*)\*(?!\*))", R"(~~(.+?)~~)", R"(`([^`]+)`)", R"(\[([^\]]+)\]\(([^)]+)\))", R"(!\[([^\]]*)\]\(([^)]+)\))"};
    std::vector<QRegularExpression> patterns;
    for (const char *source : sources) {
        patterns.emplace_back(QString::fromLatin1(source),
                              QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption);
        patterns.back().optimize();
    }
    size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const auto &pattern : patterns) {
            auto it = pattern.globalMatch(markdown());
            while (it.hasNext()) {
                it.next();
                ++matches;
            }
        }
    }
    state.counters["matches"] = double(matches);
    state.SetBytesProcessed(int64_t(state.iterations()) * markdown().size() * 2);
}
BENCHMARK(BM_PatternsAloneOneGlobalMatch)->Unit(benchmark::kMillisecond);

} // namespace

VORN_WIDGET_BENCHMARK_MAIN();

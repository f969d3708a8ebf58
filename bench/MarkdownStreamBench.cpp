// A 50 KB agent reply (prose, lists, a table, code) streamed in 500 deltas through the markdown
// content view, each delta an update with the whole text so far, next to one render of the
// final text into a fresh view, in the same run.
#include "WidgetBenchSupport.h"
#include "Views/Agent/Markdown/MarkdownContentView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace vorn;

namespace {

QString reply()
{
    QString text;
    int section = 0;
    while (text.size() < 50 * 1024) {
        text += QStringLiteral("## Section %1\n\nThe **orders** table holds `status`, *total* and a [link](https://example.com). ").arg(section);
        text += QStringLiteral("More prose that keeps going for a while so the paragraph wraps over several lines.\n\n");
        text += QStringLiteral("1. First step\n   - detail one\n2. Second step\n\n");
        text += QStringLiteral("| status | count | total |\n|---|---|---|\n| paid | 10 | 100.5 |\n| open | 3 | 20 |\n\n");
        text += QStringLiteral("```sql\nSELECT status, count(*)\nFROM orders\nGROUP BY status;\n```\n\n");
        ++section;
    }
    return text;
}

void BM_StreamIn500Deltas(benchmark::State &state)
{
    const QString text = reply();
    for (auto _ : state) {
        MarkdownContentView view;
        view.resize(600, 400);
        for (int i = 1; i <= 500; ++i)
            view.update(text.left(text.size() * i / 500));
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.blockViews().size());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_StreamIn500Deltas)->Unit(benchmark::kMillisecond);

void BM_RenderFinalTextOnce(benchmark::State &state)
{
    const QString text = reply();
    for (auto _ : state) {
        MarkdownContentView view;
        view.resize(600, 400);
        view.update(text);
        QApplication::processEvents();
        benchmark::DoNotOptimize(view.blockViews().size());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_RenderFinalTextOnce)->Unit(benchmark::kMillisecond);

} // namespace

VORN_WIDGET_BENCHMARK_MAIN();

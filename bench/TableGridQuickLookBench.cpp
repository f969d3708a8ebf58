// Quick Look on a large JSON value: laying it out, scanning it for colours, and one keystroke
// in the editor (which re-attributes and re-scans the whole text), beside a plain
// QPlainTextEdit taking the same keystroke.
#include "WidgetBenchSupport.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookJSON.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookViewController.h"

#include <QPlainTextEdit>
#include <QTest>

#include <benchmark/benchmark.h>

using namespace vorn;

namespace {

// About `kilobytes` of compact JSON: an array of small objects with strings, numbers and literals.
QString document(int kilobytes)
{
    QString text = QStringLiteral("[");
    for (int i = 0; text.size() < kilobytes * 1024; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QStringLiteral("{\"id\":%1,\"name\":\"row %1 \\u00e9\",\"price\":%1.25,\"ok\":true,\"tags\":[\"a\",null]}").arg(i);
    }
    return text + QLatin1Char(']');
}

void BM_QuickLookPrettyJSON256KB(benchmark::State &state)
{
    const QString text = document(256);
    for (auto _ : state)
        benchmark::DoNotOptimize(QuickLookJSON::prettyJSON(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_QuickLookPrettyJSON256KB)->Unit(benchmark::kMillisecond);

void BM_QuickLookTokenSpans256KB(benchmark::State &state)
{
    const QString text = QuickLookJSON::prettyJSON(document(256));
    for (auto _ : state)
        benchmark::DoNotOptimize(QuickLookJSON::tokenSpans(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_QuickLookTokenSpans256KB)->Unit(benchmark::kMillisecond);

void BM_QuickLookKeystroke32KB(benchmark::State &state)
{
    QuickLookViewController editor(document(32), {});
    editor.show();
    for (auto _ : state)
        QTest::keyClick(editor.textView(), Qt::Key_X);
}
BENCHMARK(BM_QuickLookKeystroke32KB)->Unit(benchmark::kMillisecond);

void BM_PlainTextEditKeystroke32KB(benchmark::State &state)
{
    QPlainTextEdit editor;
    editor.setPlainText(QuickLookJSON::prettyJSON(document(32)));
    editor.resize(450, 150);
    editor.show();
    for (auto _ : state)
        QTest::keyClick(&editor, Qt::Key_X);
}
BENCHMARK(BM_PlainTextEditKeystroke32KB)->Unit(benchmark::kMillisecond);

} // namespace

VORN_WIDGET_BENCHMARK_MAIN()

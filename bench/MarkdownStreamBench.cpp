// A 50 KB agent reply (prose, lists, a table, code) streamed in 500 deltas through the markdown
// content view, each delta an update with the whole text so far followed by one event-loop turn
// (layout and paint of the shown window), next to one render of the final text into a fresh
// shown view, interleaved. The view sits in a shown, scrolled window as in the agent panel.
// The view shows a stream's changes at most once a frame, so the stream side goes on turning
// the event loop after the last delta until the view has shown the whole final text (no change
// left pending, then one turn to lay it out and paint it), and checks it shows the same blocks
// as the single render: work put off to a later frame is counted, never left out.
// Also: one render's own time, the slowest event-loop turn of a stream including the turns that
// show a frame's change and the last one (how long input waits), and the inline renderer over
// 1 MB of emphasis markers.
#include "BenchSupport.h"
#include "WidgetBenchSupport.h"
#include "Views/Agent/Markdown/MarkdownContentView.h"
#include "Views/Agent/Markdown/MarkdownInlineRenderer.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace vorn;
using namespace vorn::bench;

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

// A shown window holding the view the way the agent's message list does: a scroll area over a
// document whose stack ends in a stretch, following the bottom as the text grows.
struct ShownView {
    QScrollArea window;
    MarkdownContentView *view = nullptr;

    ShownView()
    {
        auto *document = new QWidget;
        auto *stack = new QVBoxLayout(document);
        stack->setContentsMargins(12, 12, 12, 112);
        view = new MarkdownContentView(document);
        stack->addWidget(view);
        stack->addStretch(1);
        window.setWidgetResizable(true);
        window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.setWidget(document);
        QObject::connect(window.verticalScrollBar(), &QScrollBar::rangeChanged, &window,
                         [this](int, int maximum) { window.verticalScrollBar()->setValue(maximum); });
        window.resize(640, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the window was not exposed\n");
        QApplication::processEvents();
    }
};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double slowestDelta = 0;
std::vector<double> renders;
bool shownAsRendered = true;

// One event-loop turn after `start`, counted as a delta: how long input would wait.
void turn(std::chrono::steady_clock::time_point start)
{
    QApplication::processEvents();
    slowestDelta = std::max(slowestDelta, seconds(start));
}

void stream(const QString &text, const QList<MarkdownBlock> &expected)
{
    ShownView shown;
    for (int i = 1; i <= 500; ++i) {
        const auto start = std::chrono::steady_clock::now();
        shown.view->update(text.left(text.size() * i / 500));
        turn(start);
    }
    // The last frame's change: shown by the view's own frame, without any further update.
    while (shown.view->hasPendingContent())
        turn(std::chrono::steady_clock::now());
    turn(std::chrono::steady_clock::now());
    shownAsRendered = shownAsRendered && shown.view->blockViews().size() == expected.size()
                   && shown.view->currentBlocks() == expected;
    benchmark::DoNotOptimize(shown.view->blockViews().size());
}

void renderOnce(const QString &text, const QList<MarkdownBlock> &expected)
{
    ShownView shown;
    const auto start = std::chrono::steady_clock::now();
    shown.view->updateNow(text);  // the finished text, shown at once as a stored reply is
    QApplication::processEvents();
    renders.push_back(seconds(start));
    shownAsRendered = shownAsRendered && !shown.view->hasPendingContent()
                   && shown.view->blockViews().size() == expected.size() && shown.view->currentBlocks() == expected;
    benchmark::DoNotOptimize(shown.view->blockViews().size());
}

void BM_StreamIn500DeltasAgainstOneRender(benchmark::State &state)
{
    const QString text = reply();
    const QList<MarkdownBlock> expected = MarkdownBlockParser::parse(text);
    interleave(state, "50 KB shown: 500 deltas / one render", 1.5, 3, [&] { stream(text, expected); },
               [&] { renderOnce(text, expected); });
    if (!shownAsRendered)
        state.SkipWithError("a side did not show the final text's blocks");
    state.counters["slowest_delta_ms"] = slowestDelta * 1e3;
    state.counters["one_render_ms"] = median(renders) * 1e3;
}
BENCHMARK(BM_StreamIn500DeltasAgainstOneRender)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 1 MB (UTF-16 units) of inline text per run.
QString megabyteOf(const QString &unit)
{
    QString text;
    text.reserve(512 * 1024 + unit.size());
    while (text.size() < 512 * 1024)
        text += unit;
    return text;
}

std::vector<double> inlineSeconds;

void BM_InlineRender1MB(benchmark::State &state, QString unit)
{
    const QString text = megabyteOf(unit);
    const QFont font = QApplication::font();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        AttributedText rendered = MarkdownInlineRenderer::render(text, font, Qt::black);
        inlineSeconds.push_back(seconds(start));
        benchmark::DoNotOptimize(rendered.formats.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK_CAPTURE(BM_InlineRender1MB, tildes, QStringLiteral("~"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_InlineRender1MB, asterisks, QStringLiteral("*"))->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_InlineRender1MB, mixedEmphasis,
                  QStringLiteral("some **bold** and *it* ~~gone~~ ***both*** `code` [a](https://x.y) ** * ~ "))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void printGoals()
{
    if (!renders.empty()) {
    std::printf("%-58s %-9s %9.3f ms %12s %7s %6s  %s\n", "one render of 50 KB, shown", "time", median(renders) * 1e3,
                "", "", "300 ms", median(renders) <= 0.3 ? "met" : "NOT met");
    std::printf("%-58s %-9s %9.3f ms %12s %7s %6s  %s\n", "slowest delta of a 500-delta stream (input waits)", "time",
                slowestDelta * 1e3, "", "", "50 ms", slowestDelta <= 0.05 ? "met" : "NOT met");
    }
    if (inlineSeconds.empty())
        return;
    double slowestInline = 0;
    for (double s : inlineSeconds)
        slowestInline = std::max(slowestInline, s);
    std::printf("%-58s %-9s %9.3f ms %12s %7s %6s  %s\n", "inline render of 1 MB, slowest input", "time",
                slowestInline * 1e3, "", "", "200 ms", slowestInline <= 0.2 ? "met" : "NOT met");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printComparisons();
    printGoals();
    benchmark::Shutdown();
    return 0;
}

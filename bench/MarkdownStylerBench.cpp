// The markdown styler over 1 MB of notebook text, next to one global match of each of its ten
// patterns over the same text alone (no line splitting, classification or ranges), in one run;
// the styler on one 1 MB line of emphasis; a text block opening 1 MB of markdown and typing in
// it (goals: an open under a second, a keystroke under 50 ms).
#include "WidgetBenchSupport.h"
#include "Models/NotebookBlock.h"
#include "Views/Notebook/Text/MarkdownParser.h"
#include "Views/Notebook/Text/NotebookTextItem.h"
#include "Views/Notebook/Text/TextBlockController.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <chrono>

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

// One line of bold-italic and bold spans, 1 MB (UTF-16 units).
void BM_StyledRangesOneLongLine(benchmark::State &state)
{
    QString line;
    while (line.size() < 512 * 1024)
        line += QStringLiteral("***x*** **y** ");
    const QFont font = MarkdownParser::systemFont(14);
    size_t ranges = 0;
    for (auto _ : state) {
        auto result = MarkdownParser::styledRanges(line, font);
        ranges = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["ranges"] = double(ranges);
    state.SetBytesProcessed(int64_t(state.iterations()) * line.size() * 2);
}
BENCHMARK(BM_StyledRangesOneLongLine)->Unit(benchmark::kMillisecond)->Iterations(1);

QString notes(int lines)
{
    QStringList all;
    for (int i = 0; i < lines; ++i)
        all << QStringLiteral("## head %1 **bold** *it* `code` [l](http://x)").arg(i);
    return all.join(u'\n');
}

// A key and a backspace at the text's end, each with the event-loop turn that follows it.
void typeAndTakeBack(benchmark::State &state, QTextEdit &editor)
{
    editor.setFocus();
    editor.moveCursor(QTextCursor::End);
    QApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(&editor, Qt::Key_X);
        QApplication::processEvents();
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QApplication::processEvents();
    }
    state.counters["keys"] = benchmark::Counter(double(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Typing in a long text block: the styling is redone for the whole text, the highlighting only
// where the look changed. Beside it, a plain text editor with the same text.
void BM_TextBlockKeystroke(benchmark::State &state)
{
    NotebookTextItem item;
    item.resize(700, 500);
    item.show();
    item.textView()->setPlainText(notes(int(state.range(0))));
    typeAndTakeBack(state, *item.textView());
}
BENCHMARK(BM_TextBlockKeystroke)->Arg(500)->Arg(2500)->Unit(benchmark::kMillisecond);

// A shown text block given 1 MB of markdown as a notebook loads a block, until the event loop
// has nothing left to do (styled, laid out and painted).
void BM_TextBlockOpen1MB(benchmark::State &state)
{
    const auto block = std::make_shared<NotebookBlock>(QUuid::createUuid(), NotebookBlockKind::text, 0);
    block->setTextContent(markdown());
    NotebookTextItem item;
    item.resize(700, 500);
    item.show();
    QApplication::processEvents();
    for (auto _ : state) {
        item.configure(block, nullptr);
        QApplication::processEvents();
        state.PauseTiming();
        item.prepareForReuse();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextBlockOpen1MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A key and a backspace at the start, the middle and the end (percent of the text) of 1 MB of
// markdown, each with the event-loop turn that follows it, and the slowest key of the run.
void typeAndTakeBackAt(benchmark::State &state, QTextEdit &editor)
{
    editor.setFocus();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(int(markdown().size() * state.range(0) / 100));
    editor.setTextCursor(cursor);
    editor.ensureCursorVisible();
    QApplication::processEvents();
    double slowest = 0;
    const auto key = [&](Qt::Key which) {
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(&editor, which);
        QApplication::processEvents();
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    for (auto _ : state) {
        key(Qt::Key_X);
        key(Qt::Key_Backspace);
    }
    state.counters["keys"] = benchmark::Counter(double(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["slowest_ms"] = slowest * 1e3;
}

// In a text block; at the start the key unmakes a heading and the backspace makes it again.
void BM_TextBlockKeystroke1MB(benchmark::State &state)
{
    const auto block = std::make_shared<NotebookBlock>(QUuid::createUuid(), NotebookBlockKind::text, 0);
    block->setTextContent(markdown());
    NotebookTextItem item;
    item.resize(700, 500);
    item.show();
    item.configure(block, nullptr);
    typeAndTakeBackAt(state, *item.textView());
}
BENCHMARK(BM_TextBlockKeystroke1MB)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same in a plain text editor without styling: the layout's own share.
void BM_PlainTextEditKeystroke1MB(benchmark::State &state)
{
    QTextEdit editor;
    editor.setAcceptRichText(false);
    editor.resize(700, 500);
    editor.show();
    editor.setPlainText(markdown());
    typeAndTakeBackAt(state, editor);
}
BENCHMARK(BM_PlainTextEditKeystroke1MB)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTextEditKeystroke(benchmark::State &state)
{
    QTextEdit editor;
    editor.setAcceptRichText(false);
    editor.resize(700, 500);
    editor.show();
    editor.setPlainText(notes(int(state.range(0))));
    typeAndTakeBack(state, editor);
}
BENCHMARK(BM_PlainTextEditKeystroke)->Arg(500)->Arg(2500)->Unit(benchmark::kMillisecond);

} // namespace

VORN_WIDGET_BENCHMARK_MAIN();

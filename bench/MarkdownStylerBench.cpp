// The markdown styler over 1 MB of notebook text, next to one global match of each of its ten
// patterns over the same text alone (no line splitting, classification or ranges), in one run.
#include "WidgetBenchSupport.h"
#include "Views/Notebook/Text/MarkdownParser.h"
#include "Views/Notebook/Text/NotebookTextItem.h"
#include "Views/Notebook/Text/TextBlockController.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>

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

// One keystroke at line 10 of PostgreSQL's information_schema.sql, and "/*" typed at its top
// and at its first line of code, in the code view: time per edit, next to the same insertion
// in a plain QPlainTextEdit in the same run. Also a key typed and taken back inside one very
// long line in a query tab, next to a plain QPlainTextEdit wrapping the same way.
#include "WidgetBenchSupport.h"
#include "CodeEditor/CodeView.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vorn;

namespace {

QString schema()
{
    QFile file(QStringLiteral("/usr/share/postgresql/15/information_schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

std::unique_ptr<CodeView> codeView()
{
    auto view = std::make_unique<CodeView>(LanguageDefinition::sql(), CodeEditorTypes::LayoutConfiguration::standard(),
                                           CodeEditorTypes::IndentationConfiguration::standard(), Theme::defaultLight(),
                                           [](const QString &) {}, [](const std::vector<LocatedMessage> &) {});
    view->resize(900, 700);
    view->setText(schema());
    view->show();
    QApplication::processEvents();
    return view;
}

std::unique_ptr<QPlainTextEdit> plainView()
{
    auto view = std::make_unique<QPlainTextEdit>();
    view->resize(900, 700);
    view->setPlainText(schema());
    view->show();
    QApplication::processEvents();
    return view;
}

int firstCodeLine(CodeView &view)
{
    const auto &map = view.codeStorageDelegate().lineMap();
    for (int line = 0; line < map.count(); ++line)
        if (map.lookup(line)->info && !map.lookup(line)->info->tokens.empty() && map.lookup(line)->info->commentRanges.empty())
            return line;
    return 0;
}

// Inserts `text` at the start of `line` and takes it out again; both are edits.
void insertAndRemove(benchmark::State &state, QPlainTextEdit &view, int line, const QString &text)
{
    if (schema().isEmpty()) {
        state.SkipWithError("information_schema.sql of postgresql-15 is missing");
        return;
    }
    const int position = view.document()->findBlockByNumber(line).position();
    for (auto _ : state) {
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        cursor.insertText(text);
        cursor.setPosition(position);
        cursor.setPosition(position + int(text.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["edits"] = benchmark::Counter(double(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CodeViewKeystrokeAtLine10(benchmark::State &state)
{
    auto view = codeView();
    insertAndRemove(state, *view, 9, QStringLiteral("x"));
}

void BM_PlainTextEditKeystrokeAtLine10(benchmark::State &state)
{
    auto view = plainView();
    insertAndRemove(state, *view, 9, QStringLiteral("x"));
}

void BM_CodeViewCommentOpenAtTop(benchmark::State &state)
{
    auto view = codeView();
    insertAndRemove(state, *view, 0, QStringLiteral("/*"));
}

void BM_CodeViewCommentOpenAtFirstCodeLine(benchmark::State &state)
{
    auto view = codeView();
    insertAndRemove(state, *view, firstCodeLine(*view), QStringLiteral("/*"));
}

void BM_PlainTextEditCommentOpenAtTop(benchmark::State &state)
{
    auto view = plainView();
    insertAndRemove(state, *view, 0, QStringLiteral("/*"));
}

QString longLine(int length)
{
    return QStringLiteral("select '") + QString(length, u'a') + QStringLiteral("' as x");
}

using bench::typeAndTakeBack;

void BM_SQLEditorKeystrokeInALongLine(benchmark::State &state)
{
    NotificationCenter center;
    auto connection = std::make_shared<Connection>(DatabaseType::sqlite, QStringLiteral("/nonexistent/bench.sqlite"), QStringLiteral("bench"),
                                                   ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    DatabaseService::Dependencies services{.analytics = AnalyticsService::shared(),
                                           .makeDriver = [](DatabaseType t) { return DatabaseDriverFactory::createDriver(t); },
                                           .notificationCenter = &center};
    auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
    instance->createSQLEditorTab();
    SQLEditorView view(instance, SQLEditorAI{{}, {}, [] {}});
    view.resize(1000, 700);
    view.show();
    view.setSqlQuery(longLine(int(state.range(0))));
    view.setPosition({{{10, 0}}, 0});
    view.editor()->setFocus();
    QApplication::processEvents();
    typeAndTakeBack(state, *view.editor());
}

void BM_PlainTextEditKeystrokeInALongLine(benchmark::State &state)
{
    QPlainTextEdit view;
    view.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); // as the code view wraps
    view.resize(1000, 700);
    view.show();
    view.setPlainText(longLine(int(state.range(0))));
    QTextCursor cursor(view.document());
    cursor.setPosition(10);
    view.setTextCursor(cursor);
    view.setFocus();
    QApplication::processEvents();
    typeAndTakeBack(state, view);
}

} // namespace

BENCHMARK(BM_SQLEditorKeystrokeInALongLine)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextEditKeystrokeInALongLine)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeViewKeystrokeAtLine10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTextEditKeystrokeAtLine10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeViewCommentOpenAtTop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeViewCommentOpenAtFirstCodeLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTextEditCommentOpenAtTop)->Unit(benchmark::kMicrosecond);

VORN_WIDGET_BENCHMARK_MAIN()

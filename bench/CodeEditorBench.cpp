// One keystroke at line 10 of PostgreSQL's information_schema.sql, and "/*" typed at its top
// and at its first line of code, in the code view: time per edit, next to the same insertion
// in a plain QPlainTextEdit in the same run. Also a key typed and taken back inside one very
// long line in a query tab, next to a plain QPlainTextEdit wrapping the same way; the
// tokeniser alone over one long line of SQL and of MongoDB text at 10 KB, 100 KB and 1 MB
// (its time per KB should not grow with the line), and a key in such a line in a query tab
// and in a MongoDB code view.
#include "WidgetBenchSupport.h"
#include "CodeEditor/CodeView.h"
#include "CodeEditor/LanguageDefinition.h"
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

// A key typed and taken back at position 10 of a shown view's text.
void typeAtPosition10(benchmark::State &state, QPlainTextEdit &view)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(10);
    view.setTextCursor(cursor);
    view.setFocus();
    QApplication::processEvents();
    typeAndTakeBack(state, view);
}

// A key typed and taken back at `position` of `text` in a query tab of a SQLite connection.
void typeInAQueryTab(benchmark::State &state, const QString &text, int position)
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
    view.setSqlQuery(text);
    view.setPosition({{{position, 0}}, 0});
    view.editor()->setFocus();
    QApplication::processEvents();
    typeAndTakeBack(state, *view.editor());
}

void BM_SQLEditorKeystrokeInALongLine(benchmark::State &state)
{
    typeInAQueryTab(state, longLine(int(state.range(0))), 10);
}

// Lines of many short tokens, about `length` characters long. `blanks` puts a space after each
// comma of the INSERT, as a formatter does, so that the view can wrap the line between words
// (the cost of a line without blanks is the layout's, not the tokeniser's).
QString expressionLine(int length, bool)
{
    QString line = QStringLiteral("SELECT 1");
    while (line.size() < length)
        line += QStringLiteral("+1");
    return line;
}

QString insertLine(int length, bool blanks)
{
    const QString row = blanks ? QStringLiteral(", (1, 'abc', 2.5)") : QStringLiteral(",(1,'abc',2.5)");
    QString line = QStringLiteral("INSERT INTO t VALUES (1,'abc',2.5)");
    while (line.size() < length)
        line += row;
    return line + u';';
}

QString documentLine(int length, bool)
{
    QString line = QStringLiteral("{\"_id\": ObjectId(\"65a1f0c2e4b0a1b2c3d4e5f6\")");
    for (int k = 0; line.size() < length; ++k)
        line += QStringLiteral(", \"field%1\": {\"name\": \"abc\", \"n\": 2.5, \"tags\": [1, true, null]}").arg(k);
    return line + u'}';
}

using LineMaker = QString (*)(int, bool);

void tokeniseALine(benchmark::State &state, const LanguageDefinition &definition, LineMaker make)
{
    const QString line = make(int(state.range(0)), false);
    const auto tokeniser = Tokeniser::make(definition);
    size_t tokens = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tokens = tokeniser->tokenise(line).size());
    state.counters["tokens"] = double(tokens);
    state.counters["perKB"] = benchmark::Counter(double(line.size()) / 1024, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TokeniseSQLExpressionLine(benchmark::State &state) { tokeniseALine(state, LanguageDefinition::sql(), expressionLine); }
void BM_TokeniseSQLInsertLine(benchmark::State &state) { tokeniseALine(state, LanguageDefinition::sql(), insertLine); }
void BM_TokeniseMongoDBDocumentLine(benchmark::State &state) { tokeniseALine(state, LanguageDefinition::mongodb(), documentLine); }

void BM_SQLEditorKeystrokeInALongInsertLine(benchmark::State &state)
{
    typeInAQueryTab(state, insertLine(int(state.range(0)), true), 22);
}

void BM_MongoDBCodeViewKeystrokeInALongDocumentLine(benchmark::State &state)
{
    CodeView view(LanguageDefinition::mongodb(), CodeEditorTypes::LayoutConfiguration{true, false},
                  CodeEditorTypes::IndentationConfiguration::standard(), Theme::defaultLight(), [](const QString &) {},
                  [](const std::vector<LocatedMessage> &) {});
    view.resize(1000, 700);
    view.show();
    view.setText(documentLine(int(state.range(0)), true));
    typeAtPosition10(state, view);
}

void BM_PlainTextEditKeystrokeInALongLine(benchmark::State &state)
{
    QPlainTextEdit view;
    view.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); // as the code view wraps
    view.resize(1000, 700);
    view.show();
    view.setPlainText(longLine(int(state.range(0))));
    typeAtPosition10(state, view);
}

} // namespace

BENCHMARK(BM_TokeniseSQLExpressionLine)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokeniseSQLInsertLine)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokeniseMongoDBDocumentLine)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLEditorKeystrokeInALongInsertLine)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MongoDBCodeViewKeystrokeInALongDocumentLine)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLEditorKeystrokeInALongLine)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextEditKeystrokeInALongLine)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeViewKeystrokeAtLine10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTextEditKeystrokeAtLine10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeViewCommentOpenAtTop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodeViewCommentOpenAtFirstCodeLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTextEditCommentOpenAtTop)->Unit(benchmark::kMicrosecond);

VORN_WIDGET_BENCHMARK_MAIN()

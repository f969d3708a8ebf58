/*
 * Drives whole query tabs against real SQLite and MariaDB databases, checking what the user sees
 * after a run and what lands on the clipboard. A tab is created on the connection instance before
 * its view is built, and the view is shown before the test works with it. Runs are asynchronous,
 * so the tests pump events until the view state reaches loaded or error, and where they read a
 * result grid, until that grid has its rows. The SQLite tests take their instance from a chinook
 * fixture, while the MariaDB ones connect their own and disconnect it after the view is gone.
 */
#include "Views/Documents/TabContent/SQLEditor/SQLAutocompleteLanguageService.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"
#include "Views/Documents/TabContent/TableListView/TableListViewController.h"

#include "ui/Views/Documents/GridTestSupport.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/GutterView.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QStackedWidget>

using namespace vorn;

namespace {

// The query tab and its completion over the chinook SQLite copy and the real SQLite driver.
TEST(SQLEditorSQLite, RunsCompletesAndStopsAtTheFailingStatement)
{
    // Declared ahead of the view so that it is destroyed after it: the view works on the instance
    // this object holds.
    test::ChinookTab chinook;
    chinook.instance->createSQLEditorTab();
    SQLEditorView view(chinook.instance, SQLEditorAI{{}, [](QString, std::exception_ptr, QString type, std::shared_ptr<DatabaseService>)
                                                         -> QCoro::Task<QString> {
                                                         // The fix function gets the engine as its raw string
                                                         // value, not as the enum.
                                                         EXPECT_EQ(type, QStringLiteral("sqlite"));
                                                         throw std::runtime_error("offline");
                                                         // Control cannot get here past the throw, but a
                                                         // co_return in the body is what makes the lambda a
                                                         // coroutine. The exception is therefore stored in
                                                         // the task and comes out where the task is awaited,
                                                         // not at the call itself.
                                                         co_return QString();
                                                     },
                                                     [] {}});
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.emptyStateIntroText(), QStringLiteral("Write a SQL query and press"));

    view.setSqlQuery(QStringLiteral("SELECT COUNT(*) FROM Track; SELECT Name FROM Genre ORDER BY GenreId LIMIT 2"));
    view.executeQuery();
    // Loaded alone is not enough: the view goes on reporting that it is executing for a moment
    // after the results are in, and the next run must start from a finished one.
    ASSERT_TRUE(test::pumpUntil([&] { return view.viewState().kind() == SQLEditorViewState::Kind::loaded && !view.isExecuting(); }));
    EXPECT_EQ(view.viewState().results().size(), 2);
    // The count adds up the statements of the run: one row for COUNT(*) and two genres under LIMIT
    // 2.
    EXPECT_EQ(view.lastRowCount(), 3);
    EXPECT_EQ(view.formatQuery(QStringLiteral("select name from genre")), QStringLiteral("SELECT\n  name\nFROM\n  genre"));

    const QString text = QStringLiteral("SELECT 1; SELECT * FORM Track; SELECT 3");
    view.setSqlQuery(text);
    view.executeQuery();
    // After a failure the editor shows the executed query while a fix is asked for. Waiting for
    // the inline diff to end as well lets the offline answer arrive and the editor text come back
    // before it is compared.
    ASSERT_TRUE(test::pumpUntil([&] { return view.viewState().kind() == SQLEditorViewState::Kind::error && !view.showingInlineDiff(); }));
    EXPECT_EQ(view.resultPane()->currentIndex(), SQLEditorView::errorPage);
    EXPECT_EQ(view.errorMessageLabel()->text(), QStringLiteral("Failed to execute statement: SQLITE_ERROR: near \"FORM\": syntax error"));
    // SQLite names the offending token: the card points at it.
    ASSERT_TRUE(view.errorCaretLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.errorContextLabel()->text(), text);
    // The text before FORM is "SELECT 1; " with 10 characters and "SELECT * " with 9, so the caret
    // line is 19 spaces and then the mark.
    EXPECT_EQ(view.errorCaretLabel()->text(), QString(int(text.indexOf(u"FORM")), u' ') + u'^');
    EXPECT_EQ(view.sqlQuery(), text);
    // The first statement of this script succeeded with one row, yet the remembered count is still
    // the 3 of the earlier run: a script that fails part way does not update it.
    EXPECT_EQ(view.lastRowCount(), 3) << "the last success is remembered";
    EXPECT_EQ(view.summaryLabel()->text(), QString()) << "but not shown for the failed run";

    const auto service = view.sqlLanguageService();
    ASSERT_NE(service, nullptr);
    // Gives the service the text directly, then asks for completions at its end. The text has to
    // go in first, because the offset passed to completionItems refers to it. Labels come back in
    // the order the service ranks them.
    const auto labels = [&](const QString &typed) {
        service->updateDocumentTextImmediately(typed);
        QStringList out;
        for (const auto &item : test::wait(service->completionItems(int(typed.size()))))
            out << item.label;
        return out;
    };
    // value(0) yields an empty string for an empty list, so a service without answers fails the
    // comparison instead of stopping the test on a bad index.
    EXPECT_EQ(labels(QStringLiteral("SELECT * FROM Tr")).value(0), QStringLiteral("Track"));
    const QStringList columns = labels(QStringLiteral("SELECT * FROM Track t WHERE t."));
    EXPECT_TRUE(columns.contains(QStringLiteral("Milliseconds")));
    // ArtistId is a column of other chinook tables but not of Track. Its absence shows that the
    // alias t was resolved to one table and that the list is not simply every known column.
    EXPECT_FALSE(columns.contains(QStringLiteral("ArtistId")));
}

// A new query tab's view over `chinook`, shown.
std::unique_ptr<SQLEditorView> shownEditor(test::ChinookTab &chinook)
{
    chinook.instance->createSQLEditorTab();
    // A default SQLEditorAI has no functions in it, which suits tests whose queries succeed and
    // that open no prompt.
    auto view = std::make_unique<SQLEditorView>(chinook.instance, SQLEditorAI{});
    view->resize(900, 600);
    view->show();
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so need a void
    // function.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

// Columns of one name each show and copy their own cells: the first is not read twice, nor the
// last.
TEST(SQLEditorSQLite, ColumnsOfOneNameShowAndCopyTheirOwnCells)
{
    test::ChinookTab chinook;
    const auto shown = shownEditor(chinook);
    SQLEditorView &view = *shown;
    // Joining genre 1 to media type 2 makes the two ids and the two names differ. A lookup by
    // column name would give 1, Rock, 1, Rock if it took the first match, or the media type's pair
    // twice if it took the last.
    view.setSqlQuery(QStringLiteral("SELECT g.GenreId AS id, g.Name, m.MediaTypeId AS id, m.Name FROM Genre g JOIN MediaType m "
                                    "ON m.MediaTypeId = g.GenreId + 1 WHERE g.GenreId = 1"));
    view.executeQuery();
    ASSERT_TRUE(test::pumpUntil([&] { return view.viewState().kind() == SQLEditorViewState::Kind::loaded && !view.isExecuting(); }));
    // Both pointers are checked before the coordinator is used, since a result without a grid
    // would otherwise crash the whole test program.
    ASSERT_TRUE(view.resultGrid() && view.resultGrid()->coordinator());
    TableCoordinator *grid = view.resultGrid()->coordinator();
    ASSERT_TRUE(test::pumpUntil([&] { return grid->totalCount() == 1; }));
    QStringList cells;
    for (int column = 0; column < grid->columnCount(); ++column)
        cells << grid->data(grid->index(0, column), Qt::DisplayRole).toString();
    EXPECT_EQ(cells, (QStringList{"1", "Rock", "2", "Protected AAC audio file"}));
    // The click selects the row, which the copy needs. Ctrl+C then writes the whole row with tabs
    // between the cells, not just the cell under the pointer.
    QTest::mouseClick(grid->tableView()->viewport(), Qt::LeftButton, {}, grid->tableView()->visualRect(grid->index(0, 0)).center());
    QTest::keyClick(grid->tableView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\tRock\t2\tProtected AAC audio file"));
}

// The fix preview marks each old line that goes (error) and each new one (live) on the lines
// the editor draws, the removed tail of a shorter answer included.
TEST(SQLEditorSQLite, TheFixPreviewMarksEveryRemovedAndAddedLine)
{
    test::ChinookTab chinook;
    chinook.instance->createSQLEditorTab();
    SQLEditorView view(chinook.instance, SQLEditorAI{{}, [](QString, std::exception_ptr, QString, std::shared_ptr<DatabaseService>)
                                                         -> QCoro::Task<QString> { co_return QStringLiteral("SELECT 1;"); },
                                                     [] {}});
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setSqlQuery(QStringLiteral("SELECT Nme FROM Track"));
    view.executeQuery();
    // The suggestion and its line markers are awaited together, as the checks below read both the
    // merged text and the messages.
    ASSERT_TRUE(test::pumpUntil([&] { return view.showAIErrorSuggestion() && !view.messages().empty(); }));
    // Both queries are formatted and paired line by line. SELECT is equal and stays; "  Nme" is
    // followed by its replacement "  1;"; FROM and "  Track" have no partner in the two-line
    // answer, so they remain as removed lines.
    ASSERT_EQ(view.sqlQuery(), QStringLiteral("SELECT\n  Nme\n  1;\nFROM\n  Track"));
    QApplication::processEvents();

    std::map<int, EditorMessage::Category> drawn;
    for (const auto &[id, info] : view.editor()->messageViews()) {
        ASSERT_TRUE(info.view);
        EXPECT_TRUE(info.view->isVisibleTo(view.editor())) << info.line;
        for (const EditorMessage &message : info.view->messages())
            drawn[info.line] = message.category;
    }
    using C = EditorMessage::Category;
    EXPECT_EQ(drawn, (std::map<int, C>{{1, C::error}, {2, C::live}, {3, C::error}, {4, C::error}}));
    // Each marked line shows its band across the whole width, the caret's line (the last)
    // included: red where a line goes, green where one comes, untinted on the kept first line.
    CodeView *editor = view.editor();
    // Taken from the viewport, because cursorRect below answers in viewport coordinates.
    const QImage shown = editor->viewport()->grab().toImage();
    const auto tintAt = [&](int line) {
        QTextCursor cursor(editor->document()->findBlockByNumber(line));
        const QRect caret = editor->cursorRect(cursor);
        // Sampled four pixels in from the right edge, past the end of these short lines, so the
        // pixel belongs to the band and not to a glyph.
        const QColor colour = shown.pixelColor(shown.width() - 4, caret.center().y());
        // Red minus green is positive on a reddish band, negative on a greenish one and near zero
        // on a neutral background, which spares the test from knowing the exact theme colours.
        return colour.red() - colour.green();
    };
    EXPECT_LT(std::abs(tintAt(0)), 5);
    for (const int removed : {1, 3, 4})
        EXPECT_GT(tintAt(removed), 10) << "line " << removed;
    EXPECT_LT(tintAt(2), -10);
}

// The empty editor's hint starts where typed text would, clear of the gutter's line number.
TEST(SQLEditorSQLite, ThePlaceholderStartsWhereTheFirstLineDoes)
{
    test::ChinookTab chinook;
    const auto shown = shownEditor(chinook);
    SQLEditorView &view = *shown;
    view.setSqlQuery(QString());
    QApplication::processEvents();
    ASSERT_TRUE(view.placeholder()->isVisibleTo(&view));
    CodeView *editor = view.editor();
    const QRect caret = editor->cursorRect(QTextCursor(editor->document()));
    // The caret, the hint and the gutter live in different widgets, so each position is mapped to
    // the view before any of them are compared.
    const QPoint textStart = editor->viewport()->mapTo(&view, caret.topLeft());
    const QRect hint(view.placeholder()->mapTo(&view, QPoint(0, 0)), view.placeholder()->size());
    const QRect gutter(editor->gutterView()->mapTo(&view, QPoint(0, 0)), editor->gutterView()->size());
    EXPECT_EQ(hint.left(), textStart.x());
    EXPECT_GE(hint.left(), gutter.right());
    // On the first line's band.
    EXPECT_LE(std::abs(hint.center().y() - (textStart.y() + caret.height() / 2)), 2);
}

} // namespace

#include "core/Drivers/MySQL/MySQLTestServer.h"

namespace {

namespace my = vorn::test::mysql;

// The same over MariaDB's chinook: backtick-quoted references resolve their alias.
TEST(SQLEditorMariaDB, RunsAndCompletesBacktickQuotedTables)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    my::ensureChinook();
    // The services hold a plain pointer to this centre, so it is declared before the instance and
    // outlives it.
    NotificationCenter center;
    auto connection = std::make_shared<Connection>(DatabaseType::mysql, my::uri(QStringLiteral("Chinook"), QStringLiteral("ssl-mode=require")),
                                                   QStringLiteral("chinook"), ConnectionColor::blue, ConnectionEnvironment::local,
                                                   std::nullopt);
    DatabaseService::Dependencies services{.analytics = AnalyticsService::shared(),
                                           .makeDriver = [](DatabaseType type) { return DatabaseDriverFactory::createDriver(type); },
                                           .notificationCenter = &center};
    auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    instance->createSQLEditorTab();
    {
        // The inner block ends the view's life before the instance is disconnected below.
        SQLEditorView view(instance, SQLEditorAI{{}, {}, [] {}});
        view.resize(900, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The UPDATE sets each name to itself, so the shared chinook data stays the same while the
        // script still contains a statement that returns no columns.
        view.setSqlQuery(QStringLiteral("SELECT 1; SELECT 2; UPDATE `Track` SET `Name` = `Name` WHERE `TrackId` = 1"));
        view.executeQuery();
        ASSERT_TRUE(test::pumpUntil([&] { return view.viewState().kind() == SQLEditorViewState::Kind::loaded && !view.isExecuting(); }));
        ASSERT_EQ(view.viewState().results().size(), 3);
        // A statement without a result set still takes its place in the list, here the third, and
        // is recognised by its empty columns.
        EXPECT_TRUE(view.viewState().results()[2].columns.isEmpty());
        EXPECT_EQ(view.formatQuery(QStringLiteral("select `Name` from `Genre`")), QStringLiteral("SELECT\n  `Name`\nFROM\n  `Genre`"));

        const auto service = view.sqlLanguageService();
        // The alias y can be resolved only by reading through the backticks to Track, and the
        // caret stands right after the dot.
        const QString typed = QStringLiteral("SELECT * FROM `Track` AS y WHERE y.");
        service->updateDocumentTextImmediately(typed);
        QStringList labels;
        for (const auto &item : test::wait(service->completionItems(int(typed.size()))))
            labels << item.label;
        EXPECT_TRUE(labels.contains(QStringLiteral("Milliseconds"))) << labels.join(' ').toStdString();
        EXPECT_FALSE(labels.contains(QStringLiteral("ArtistId")));
    }
    test::wait(instance->disconnect());
}

// Runs `sql` in a query tab over MariaDB's chinook and hands its one-row grid, the row
// selected, to `check`.
void withMariaDBResult(const QString &sql, const std::function<void(TableCoordinator &)> &check)
{
    my::ensureChinook();
    NotificationCenter center;
    auto instance = test::connectedInstance(DatabaseType::mysql, my::uri(QStringLiteral("Chinook")), center);
    instance->createSQLEditorTab();
    {
        SQLEditorView view(instance, SQLEditorAI{{}, {}, [] {}});
        view.resize(900, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setSqlQuery(sql);
        view.executeQuery();
        ASSERT_TRUE(test::pumpUntil([&] { return view.viewState().kind() == SQLEditorViewState::Kind::loaded && !view.isExecuting(); }));
        ASSERT_TRUE(view.resultGrid() && view.resultGrid()->coordinator());
        TableCoordinator *grid = view.resultGrid()->coordinator();
        // The query has to return exactly one row: any other count lets this wait run out and
        // check is not called.
        ASSERT_TRUE(test::pumpUntil([&] { return grid->totalCount() == 1; }));
        // Selects the row, because the copy functions that the checks call work on the grid's
        // selection.
        QTest::mouseClick(grid->tableView()->viewport(), Qt::LeftButton, {}, grid->tableView()->visualRect(grid->index(0, 0)).center());
        // The grid belongs to the view of this block, so check must not keep the reference beyond
        // its call.
        check(*grid);
    }
    test::wait(instance->disconnect());
}

// A result copied as INSERT statements writes its literals for MariaDB, which reads a backslash
// as an escape: a text ending in one stays inside its literal.
TEST(SQLEditorMariaDB, AResultCopiedAsInsertStatementsKeepsBackslashesInTheirLiterals)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    // CHAR(92) is a backslash, built by the server so that the typed query needs no escaping of
    // its own. The value is it's, a space and one backslash.
    withMariaDBResult(QStringLiteral("SELECT CONCAT('it''s ', CHAR(92 USING utf8mb4)) AS v"), [](TableCoordinator &grid) {
        grid.copyRowsAsInsertStatement();
        // In the copied text the quote and the backslash are both doubled. With a single backslash
        // the closing quote would read as an escaped one and the literal would run on into the
        // rest of the statement.
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("INSERT INTO \"SQL Query Result\" (\"v\") VALUES ('it''s \\\\');"));
    });
}

// The same on MariaDB: each column of one name shows and copies its own cell.
TEST(SQLEditorMariaDB, ColumnsOfOneNameShowAndCopyTheirOwnCells)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    // Three columns called a hold a number, a text and a NULL, so a cell taken from the wrong
    // column shows up at once.
    withMariaDBResult(QStringLiteral("SELECT 1 AS a, 'two' AS a, NULL AS a"), [](TableCoordinator &grid) {
        EXPECT_EQ(grid.data(grid.index(0, 1), Qt::DisplayRole), QStringLiteral("two"));
        // NULL is checked through the cell's placeholder, which sets it apart from an empty text.
        // The CSV copy below writes it as the bare word NULL.
        EXPECT_EQ(grid.cellState(0, 2).placeholder, QStringLiteral("(NULL)"));
        grid.copyRowsAsCSVWithHeader();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a,a,a\n1,two,NULL"));
    });
}

} // namespace

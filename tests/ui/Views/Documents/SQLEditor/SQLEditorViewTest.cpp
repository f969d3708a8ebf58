/*
 * Exercises the query editor view from its static text helpers up to complete sessions with
 * keyboard, mouse, clipboard, completion and AI fixes. Most tests share a fixture that connects to
 * a PostgreSQL chinook database, records analytics events and replaces the AI with a scripted one.
 * A test normally opens the view, calls run to execute a text until its state is no longer
 * loading, then calls settled to wait for the end of the run and of any request for a fix. The
 * remaining tests build what they need themselves: a Convex tab, bare state values, or the real AI
 * service talking to a local double.
 */
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/CompletionPanel.h"
#include "Concurrency/Sleep.h"
#include "Database/DatabaseError.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Shared/StyledButton.h"
#include "Shared/ToolbarIconButton.h"
#include "Views/Documents/TabContent/SQLEditor/AICommandPrompt.h"
#include "Views/Documents/TabContent/SQLEditor/AIErrorSuggestionPopup.h"
#include "Views/Documents/TabContent/SQLEditor/ResultsPillTabBar.h"
#include "Views/Documents/TabContent/TableListView/TableListViewController.h"

#include "core/Services/Bedrock/AWSDouble.h"
#include "ui/Views/Documents/SQLEditor/SQLEditorTestSupport.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using namespace vorn;
using Position = CodeEditorTypes::Position;
namespace pg = vorn::test::postgres;

namespace {

// A position with one selection, given as a zero-based start and a length in UTF-16 units; a
// length of 0 is a plain caret.
Position selection(int location, int length)
{
    return Position({TextRange{location, length}}, 0);
}

// Calls the static helpers directly, without a view or a connection, to fix how they count offsets
// and what they return for positions that do not fit the text.
TEST(SQLEditorText, SelectedTextAndCaretLineCountUTF16UnitsAndEveryNewline)
{
    // The emoji takes two UTF-16 units and the space one, so SELECT starts at 3, not at 2 as a
    // count of characters would give.
    const QString emoji = QStringLiteral("\U0001F600 SELECT 1");
    EXPECT_EQ(SQLEditorView::selectedText(emoji, selection(3, 6)), QStringLiteral("SELECT"));
    EXPECT_EQ(SQLEditorView::selectedText(QStringLiteral("a\r\nSELECT 2"), selection(3, 8)), QStringLiteral("SELECT 2"));
    EXPECT_EQ(SQLEditorView::selectedText(QStringLiteral("SELECT 1"), selection(2, 0)), QString());
    // The range covers 4 to 9 in a text of 8 units. It is refused as a whole and not cut down to
    // the part that exists.
    EXPECT_EQ(SQLEditorView::selectedText(QStringLiteral("SELECT 1"), selection(4, 5)), QString()) << "past the end";
    EXPECT_EQ(SQLEditorView::selectedText(QStringLiteral("SELECT 1"), Position({}, 0)), QString());

    // Each caret is placed just before the last character and the result is zero-based. In
    // "a\r\nb" the caret is at 3 with both \r and \n before it, which gives 2.
    const std::pair<const char16_t *, int> lines[] = {
        {u"a\nb\nc", 2},        // LF: the start of the third line
        {u"a\r\nb", 2},         // CR LF counts twice
        {u"a\u2028b\u0085c", 2},
    };
    for (const auto &[text, expected] : lines) {
        const QString query = QString::fromUtf16(text);
        EXPECT_EQ(SQLEditorView::cursorLineNumber(query, selection(int(query.size()) - 1, 0)), expected);
    }
    // Without any selection the caret counts as being on the first line.
    EXPECT_EQ(SQLEditorView::cursorLineNumber(QStringLiteral("a\nb"), Position({}, 0)), 0);
    EXPECT_EQ(SQLEditorView::cursorLineNumber(QStringLiteral("a\nb"), selection(99, 0)), 1) << "clamped to the text";
}

// The position is one-based, as database servers report it, and the answer is two texts that line
// up when one is set above the other.
TEST(SQLEditorText, PositionIndicatorShowsTheLinesAroundTheFailingCharacter)
{
    struct Case {
        qint64 position;
        QString query;
        QString context;
        QString caret;
    };
    // Position 10 is zero-based offset 9, the F of FORM, so 9 spaces precede the mark. In the
    // six-line text position 7 is the d, shown with two lines on either side while the a falls
    // away. Positions of 0 and below are treated like 1.
    const Case cases[] = {
        {10, "SELECT * FORM t", "SELECT * FORM t", QString(9, ' ') + '^'},
        {7, "a\nb\nc\nd\ne\nf", "b\nc\nd\ne\nf", "^"},
        {16, "SELECT * FORM t", "SELECT * FORM t", QString(15, ' ') + '^'}, // the end of the input
        {40, "SELECT 1", "SELECT 1", QString(39, ' ') + '^'},              // beyond the end
        {0, "SELECT 1", "SELECT 1", "^"},
        {-3, "SELECT 1", "SELECT 1", "^"},
        {3, "\nab", "ab", " ^"},                                            // a leading empty line vanishes
        {5, "a\r\nb\r\nc", "a\n\nb\n\nc", " ^"},                            // CR LF: an empty line between
    };
    for (const Case &c : cases) {
        const auto [context, caret] = SQLEditorView::buildPositionIndicatorParts(c.position, c.query);
        EXPECT_EQ(context, c.context) << c.position << " " << c.query.toStdString();
        EXPECT_EQ(caret, c.caret) << c.position << " " << c.query.toStdString();
    }
}

// Pins the wording of the summary, with its units, plurals and digit grouping, and the capital
// letter given to server messages.
TEST(SQLEditorText, SummaryAndSentenceCase)
{
    // Digit grouping follows the default locale, so it is fixed here; otherwise "1,204" would
    // depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A duration of 0 stands for no finished run and gives an empty summary, whatever the row
    // count says.
    EXPECT_EQ(SQLEditorView::executionSummaryText(0, 5), QString());
    EXPECT_EQ(SQLEditorView::executionSummaryText(0.038, 1204), QStringLiteral("1,204 rows returned in 38ms"));
    // With no rows the text speaks of execution instead of rows. The seconds are converted to
    // whole milliseconds, 0.0123 becoming 12.
    EXPECT_EQ(SQLEditorView::executionSummaryText(0.0123, 0), QStringLiteral("Executed in 12ms"));
    EXPECT_EQ(SQLEditorView::executionSummaryText(0.004, 1), QStringLiteral("1 row returned in 4ms"));
    // Only the first letter is raised; names keep their case, inside quotes or not.
    EXPECT_EQ(SQLEditorView::sentenceCase(QStringLiteral("relation \"Track\" does not exist")),
              QStringLiteral("Relation \"Track\" does not exist"));
    EXPECT_EQ(SQLEditorView::sentenceCase(QStringLiteral("column MyCol does NOT exist")),
              QStringLiteral("Column MyCol does NOT exist"));
    EXPECT_EQ(SQLEditorView::sentenceCase(QString()), QString());
    EXPECT_EQ(ResultsPillTabBar::countText(1234), QStringLiteral("(1,234)"));
}

// A scripted AI: the fix comes from `suggestion` (or fails), the prompt's pieces from `stream`.
// While `holdFix` is set, the fix is still being asked for.
struct ScriptedAI {
    // While this is empty, asking for a fix fails, which is how a test gets the plain error card
    // without a preview.
    std::optional<QString> suggestion;
    bool holdFix = false;
    // The query and engine name of each request for a fix, in the order they were made.
    std::vector<std::pair<QString, QString>> analyzed;
    // Replaced at each prompt request, so a test sends its pieces after the request has been made.
    AsyncChannel<QString> stream;
    std::optional<QString> sentSelection;
    CancellationToken lastToken;
    // The functions capture this object by pointer, so it must outlive the view they are given to.
    SQLEditorAI ai()
    {
        return {[this](QString, std::optional<QString> selected, std::shared_ptr<DatabaseService>, CancellationToken token) {
                    sentSelection = selected;
                    lastToken = token;
                    // Each request gets a fresh channel, since the one before it may already be
                    // closed.
                    stream = AsyncChannel<QString>();
                    // Captures the channel of this request by value. A later request replaces the
                    // member, and cancelling the earlier one must still close its own channel and
                    // not the newer one.
                    token.onCancel([s = stream] { s.close(); });
                    return stream;
                },
                [this](QString query, std::exception_ptr error, QString type, std::shared_ptr<DatabaseService>) -> QCoro::Task<QString> {
                    // Recorded before the first wait, so a test can see that a fix was asked for
                    // while it is still pending.
                    analyzed.emplace_back(query, type);
                    Q_UNUSED(error)
                    co_await sleepFor(std::chrono::milliseconds(20));
                    // The short sleep above leaves every request pending for a moment, long enough
                    // for a test to see the asking state. holdFix prolongs that until the test
                    // clears it.
                    while (holdFix)
                        co_await sleepFor(std::chrono::milliseconds(5));
                    // Looked at after the waiting, so the value in force when the answer is due
                    // decides, not the one at the time of asking.
                    if (!suggestion)
                        throw std::runtime_error("no credentials");
                    // Returns a copy, which leaves the script ready to give the same fix again.
                    co_return QString(*suggestion);
                },
                [] {}};
    }
};

// Gives each test its own connected instance, scripted AI and analytics recorder. The view is not
// built in SetUp, because tests differ in the first query they pass and some use the real AI
// service instead.
class SQLEditorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // The row counts in summaries are formatted with the default locale, and the tests compare
        // them with English grouping.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        instance = test::makeInstance(DatabaseType::postgres, pg::uri(pg::chinookDatabase()), center, analytics);
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        // Unqualified table names in the tests, such as track, are meant for this schema.
        instance->databaseService()->setCurrentSchema(QStringLiteral("public"));
    }
    void TearDown() override
    {
        // The view goes first, as it works on the instance that is disconnected next.
        view.reset();
        // TearDown also runs when SetUp ended early, and then there is no instance to disconnect.
        if (instance)
            test::wait(instance->disconnect());
    }
    // Creates the tab, with an initial query if one is given, and then the view that picks it up.
    // It may be called again once the earlier view has been reset.
    void open(std::optional<QString> initial = std::nullopt)
    {
        instance->createSQLEditorTab(initial);
        view = std::make_unique<SQLEditorView>(instance, script.ai());
        view->resize(1000, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // Replaces the text, optionally selects a part of it, runs it and returns as soon as the state
    // is no longer loading. A failed run returns too, so callers check the kind themselves. The
    // run may still count as executing and a fix may still be pending at that point.
    void run(const QString &text, std::optional<Position> at = std::nullopt)
    {
        view->setSqlQuery(text);
        // The position refers to the new text, so it is set after it.
        if (at)
            view->setPosition(*at);
        view->executeQuery();
        ASSERT_TRUE(test::pumpUntil([&] { return view->viewState().kind() != SQLEditorViewState::Kind::loading; }, std::chrono::seconds(30)));
    }
    // Waits until neither a run nor a request for a fix is under way. A fix that has arrived and
    // is being previewed counts as settled, because it waits for the user.
    bool settled()
    {
        return test::pumpUntil([&] { return !view->isExecuting() && !view->isLoadingAISuggestion(); }, std::chrono::seconds(30));
    }

    // Members are destroyed from the last to the first, so the view goes before the script whose
    // functions it holds, and the instance before the centre it points to.
    NotificationCenter center;
    std::shared_ptr<test::RecordingAnalytics> analytics = std::make_shared<test::RecordingAnalytics>();
    std::shared_ptr<ConnectionInstance> instance;
    ScriptedAI script;
    std::unique_ptr<SQLEditorView> view;
};

// Follows the result pane through its pages: empty, several results with pills, one result without
// them, a statement without columns, and a large result.
TEST_F(SQLEditorViewTest, ThreeStatementsGiveThreePillsAndTheRowCountSum)
{
    open();
    EXPECT_EQ(view->resultPane()->currentIndex(), SQLEditorView::emptyPage);
    EXPECT_FALSE(view->runButton()->isEnabled()) << "an empty editor runs nothing";
    // Blanks and line breaks count as empty, for the button as well as for a direct call to
    // executeQuery.
    view->setSqlQuery(QStringLiteral("  \n "));
    EXPECT_FALSE(view->runButton()->isEnabled());
    view->executeQuery();
    EXPECT_EQ(view->viewState(), SQLEditorViewState::idle()) << "a blank run does nothing";

    run(QStringLiteral("SELECT 1 AS a; SELECT track_id, name FROM track ORDER BY track_id LIMIT 3; SELECT 2 AS b"));
    ASSERT_EQ(view->viewState().kind(), SQLEditorViewState::Kind::loaded);
    EXPECT_EQ(view->viewState().results().size(), 3);
    // The sum over all statements, 1 + 3 + 1, and not the count of the result on display.
    EXPECT_EQ(view->lastRowCount(), 5);
    // run returns as soon as the results are in, which is what lets the test catch the view while
    // it is still holding the running state.
    EXPECT_TRUE(view->isExecuting()) << "held for 250 ms after the results";
    EXPECT_TRUE(view->summaryLabel()->text().startsWith(QStringLiteral("5 rows returned in "))) << view->summaryLabel()->text().toStdString();
    ASSERT_TRUE(settled());
    EXPECT_EQ(view->resultPane()->currentIndex(), SQLEditorView::resultsPage);
    EXPECT_TRUE(view->pillBar()->isVisibleTo(view.get()));
    EXPECT_EQ(view->pillBar()->count(), 3);
    ASSERT_NE(view->resultGrid(), nullptr);
    // The grid starts with the first statement's single row, although the sum above is 5.
    EXPECT_EQ(view->resultGrid()->coordinator()->totalCount(), 1);

    // The second pill shows the second result in the same grid.
    QTest::mouseClick(view->pillBar(), Qt::LeftButton, {}, view->pillBar()->pillRect(1).center().toPoint());
    EXPECT_EQ(view->selectedResultIndex(), 1);
    EXPECT_EQ(view->resultGrid()->coordinator()->totalCount(), 3);

    // A new run starts again at the first result; one result shows no bar.
    run(QStringLiteral("SELECT name FROM track WHERE track_id = 1"));
    ASSERT_TRUE(settled());
    // The second pill was selected before this run, so the index had to be put back to 0.
    EXPECT_EQ(view->selectedResultIndex(), 0);
    EXPECT_FALSE(view->pillBar()->isVisibleTo(view.get()));
    EXPECT_EQ(view->runButton()->text().left(3), QStringLiteral("Run"));

    // A statement without columns shows the success notice.
    run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS editor_scratch(x int)"));
    ASSERT_TRUE(settled());
    // The statement succeeds without columns, so there is no grid to fill and the summary names
    // just the time.
    EXPECT_TRUE(view->successNotice()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->summaryLabel()->text().startsWith(QStringLiteral("Executed in ")));

    // A large result: every row counted, one grid.
    run(QStringLiteral("SELECT g FROM generate_series(1, 100000) g"));
    ASSERT_TRUE(settled());
    // Checked on the view and on the grid separately, so a limit applied to either of them would
    // be noticed.
    EXPECT_EQ(view->lastRowCount(), 100000);
    EXPECT_EQ(view->resultGrid()->coordinator()->totalCount(), 100000);
}

// A run of more results than the pane has room for: the pills past its edge come into view
// by the wheel over the bar, and a click there shows that result.
TEST_F(SQLEditorViewTest, PillsPastThePanesEdgeScrollIntoReach)
{
    open();
    // Narrower than open makes it, so that sixteen pills cannot fit.
    view->resize(600, 600);
    QStringList statements;
    for (int i = 1; i <= 16; ++i)
        statements << QStringLiteral("SELECT %1 AS v").arg(i);
    run(statements.join(QStringLiteral("; ")));
    ASSERT_TRUE(settled());
    ResultsPillTabBar *bar = view->pillBar();
    ASSERT_EQ(bar->count(), 16);
    // If the bar fitted, the pill would be in reach without scrolling and the rest would prove
    // nothing.
    ASSERT_GT(bar->sizeHint().width(), view->width()) << "the bar must not fit for this test";
    // Both conditions are needed: the visible region leaves out what ancestors clip away, and the
    // mapped rectangle must lie wholly inside the pane. A pill cut off at the edge does not count.
    const auto reachable = [&](int index) {
        const QRect pill = bar->pillRect(index).toAlignedRect();
        QWidget *pane = view->resultPane();
        return bar->visibleRegion().contains(pill) && pane->rect().contains(QRect(bar->mapTo(pane, pill.topLeft()), pill.size()));
    };
    EXPECT_TRUE(reachable(0));
    EXPECT_FALSE(reachable(15)) << "out of sight before any scrolling";

    // The wheel turned down over the bar, as far as it goes. The bar takes no wheel: the window
    // system hands it on to the widget that holds the bar.
    QWidget *holder = bar->parentWidget();
    // Stops as soon as the last pill is in reach; the limit of 40 keeps a bar that does not scroll
    // from looping forever.
    for (int turn = 0; turn < 40 && !reachable(15); ++turn) {
        const QPointF at = holder->rect().center();
        // An angle delta of -120 is one notch of an ordinary wheel turned towards the user. The
        // pixel delta stays empty, as with a mouse that reports none.
        QWheelEvent wheel(at, holder->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(holder, &wheel);
    }
    ASSERT_TRUE(reachable(15));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->pillRect(15).center().toPoint());
    EXPECT_EQ(view->selectedResultIndex(), 15);
    ASSERT_NE(view->resultGrid(), nullptr);
    // Index 15 belongs to the sixteenth statement, which selects 16, so the cell shows that the
    // click reached the right result and not merely some pill.
    EXPECT_EQ(view->resultGrid()->coordinator()->data(view->resultGrid()->coordinator()->index(0, 0), Qt::DisplayRole), QStringLiteral("16"));

    // A new run of several results starts again at the first pill, in sight.
    run(QStringLiteral("SELECT 1; SELECT 2"));
    ASSERT_TRUE(settled());
    // The bar was scrolled to its far end, so the first pill is in sight again only if the new run
    // moved it back.
    EXPECT_TRUE(reachable(0));
    EXPECT_TRUE(reachable(1));
}

// A join's two ids and two names are columns of one name: each shows and copies its own cells,
// not the first one's of that name.
TEST_F(SQLEditorViewTest, ColumnsOfOneNameShowAndCopyTheirOwnCells)
{
    open();
    // The joined columns are id, name, id, customer_id, name. The rows differ in the second id and
    // in the last name, which is Desk in one and NULL in the other, so a cell taken from a
    // namesake column is visible.
    run(QStringLiteral("SELECT * FROM (VALUES (1, 'Ann')) AS c(id, name) JOIN (VALUES (7, 1, 'Desk'), (8, 1, NULL)) "
                       "AS o(id, customer_id, name) ON o.customer_id = c.id ORDER BY o.id"));
    ASSERT_TRUE(settled());
    ASSERT_NE(view->resultGrid(), nullptr);
    TableCoordinator *grid = view->resultGrid()->coordinator();
    ASSERT_EQ(grid->columnCount(), 5);
    QStringList shown;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 5; ++column)
            shown << grid->data(grid->index(row, column), Qt::DisplayRole).toString();
    // A NULL gives an empty display text, the same as an empty string would; the placeholder
    // checked next tells the two apart.
    EXPECT_EQ(shown, (QStringList{"1", "Ann", "7", "1", "Desk", "1", "Ann", "8", "1", ""}));
    EXPECT_EQ(grid->cellState(1, 4).placeholder, QStringLiteral("(NULL)"));

    CustomTableView *table = grid->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(grid->index(0, 0)).center());
    // The Shift click extends the selection from the first row to the second, so both are copied.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, table->visualRect(grid->index(1, 0)).center());
    // A known text goes in first, so a copy that does nothing leaves it there and fails, instead
    // of passing on what an earlier copy left behind.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\tAnn\t7\t1\tDesk\n1\tAnn\t8\t1\tNULL"));

    // Triggers the entry with the given title in the grid's copy submenu. A title that is not
    // found triggers nothing, and the caller then gets "untouched" back.
    const auto copiedAs = [&](const QString &item) {
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        for (QAction *action : grid->copyRowsAsMenuItem()->menu()->actions())
            if (action->text() == item)
                action->trigger();
        return QApplication::clipboard()->text();
    };
    EXPECT_EQ(copiedAs(QStringLiteral("CSV with Header")), QStringLiteral("id,name,id,customer_id,name\n1,Ann,7,1,Desk\n1,Ann,8,1,NULL"));
    EXPECT_EQ(copiedAs(QStringLiteral("Markdown Table")),
              QStringLiteral("| id | name | id | customer_id | name |\n| --- | --- | --- | --- | --- |\n"
                             "| 1 | Ann | 7 | 1 | Desk |\n| 1 | Ann | 8 | 1 | NULL |\n"));
    // Numbers and NULL are written bare and text is quoted. The column list keeps both ids and
    // both names, so it stays as long as the list of values.
    EXPECT_EQ(copiedAs(QStringLiteral("INSERT Statement")),
              QStringLiteral("INSERT INTO \"SQL Query Result\" (\"id\", \"name\", \"id\", \"customer_id\", \"name\") VALUES (1, 'Ann', 7, 1, 'Desk');\n"
                             "INSERT INTO \"SQL Query Result\" (\"id\", \"name\", \"id\", \"customer_id\", \"name\") VALUES (1, 'Ann', 8, 1, NULL);"));
}

// A query result has no host to query it again sorted: a header click sorts nothing, so no
// header shows a chevron and the rows stay as they came.
TEST_F(SQLEditorViewTest, AResultHeaderClickShowsNoSortChevron)
{
    open();
    // The column h runs 9, 8, 7 while g runs 1, 2, 3. An ascending sort by h would put 7 in the
    // first row, so the 9 read at the end shows that the order is untouched.
    run(QStringLiteral("SELECT g, 10 - g AS h FROM generate_series(1, 3) g"));
    ASSERT_TRUE(settled());
    ASSERT_NE(view->resultGrid(), nullptr);
    TableCoordinator *grid = view->resultGrid()->coordinator();
    QHeaderView *header = grid->headerView();
    // The centre of the h header in viewport coordinates, well away from the edges, where a click
    // could be taken for resizing.
    const QPoint middle(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    QApplication::processEvents();
    EXPECT_EQ(grid->headerCell(0)->getSortIcon(), nullptr);
    EXPECT_EQ(grid->headerCell(1)->getSortIcon(), nullptr);
    EXPECT_EQ(grid->sortColumn(), std::nullopt);
    EXPECT_EQ(grid->data(grid->index(0, 1), Qt::DisplayRole), QStringLiteral("9"));
}

// Runs a selection inside a longer text, lets it fail, and watches two moments: while a fix is
// being asked for, and after that request has failed as well.
TEST_F(SQLEditorViewTest, AFailingStatementShowsTheErrorCardClearsTheSummaryAndKeepsTheText)
{
    open();
    run(QStringLiteral("SELECT 1"));
    ASSERT_TRUE(settled());
    ASSERT_FALSE(view->summaryLabel()->text().isEmpty());

    // "-- keep me" and its line break take 11 characters, so the selection from 11 to the end
    // leaves the comment out of the run but not out of the text to be restored.
    const QString text = QStringLiteral("-- keep me\nSELECT 1; SELECT * FORM track; SELECT 3");
    script.suggestion.reset(); // the AI fix fails: the editor gets everything back
    view->setSqlQuery(text);
    view->setPosition(selection(11, int(text.size()) - 11));
    view->executeQuery();
    ASSERT_TRUE(test::pumpUntil([&] { return view->viewState().kind() == SQLEditorViewState::Kind::error; }));
    EXPECT_FALSE(view->isExecuting()) << "at once on failure";
    // The scripted fix takes at least 20 ms to fail, which leaves time to look at the asking state
    // here.
    EXPECT_TRUE(view->showingInlineDiff());
    EXPECT_EQ(view->sqlQuery(), text.mid(11)) << "asking shows the executed query alone";
    EXPECT_FALSE(view->runButton()->isEnabled());
    ASSERT_TRUE(settled());
    EXPECT_EQ(view->sqlQuery(), text);
    // The selection has to return along with the text, since a second run would otherwise execute
    // a different part.
    EXPECT_EQ(view->position().selections.front(), (TextRange{11, int(text.size()) - 11}));
    EXPECT_FALSE(view->showAIErrorSuggestion());
    EXPECT_EQ(view->summaryLabel()->text(), QString()) << "the earlier run's rows are not this run's";
    EXPECT_EQ(view->dividerColor(), QColor(255, 0, 0, 128));

    EXPECT_EQ(view->resultPane()->currentIndex(), SQLEditorView::errorPage);
    // PostgreSQL writes this message with a small s; the card raises the first letter.
    EXPECT_TRUE(view->errorMessageLabel()->text().startsWith(QStringLiteral("Syntax error at or near"))) << view->errorMessageLabel()->text().toStdString();
    EXPECT_TRUE(view->errorCaretLabel()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->errorCaretLabel()->text().endsWith(QLatin1Char('^')));
    // One failure leads to one request, even though that request failed too.
    ASSERT_EQ(script.analyzed.size(), 1u);
    EXPECT_EQ(script.analyzed[0].second, QStringLiteral("postgres"));
}

// A message longer than two lines of the card shows two whole lines, the second ending in an
// ellipsis, with nothing cut through under them; more of it shows as the card widens; a short
// message stays whole.
TEST_F(SQLEditorViewTest, ALongErrorMessageShowsTwoLinesEndingInAnEllipsis)
{
    open();
    view->resize(700, 600);
    script.suggestion.reset();
    // The phrase is 28 characters long, so the message has 840, far more than two lines of the
    // card at either width.
    run(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION '%', repeat('a long message that goes on ', 30); END $$"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(view->resultPane()->currentIndex(), SQLEditorView::errorPage);
    QLabel *message = view->errorMessageLabel();
    // Returns the lines that the label holds as explicit line breaks, after checking that each
    // fits the width and that the label is tall enough for all of them. Events are processed first
    // so that a resize has taken effect.
    const auto shownLines = [&] {
        QApplication::processEvents();
        const QStringList lines = message->text().split(QLatin1Char('\n'));
        const QFontMetrics metrics(message->font());
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), message->width()) << line.toStdString();
        EXPECT_GE(message->height(), message->sizeHint().height()) << "a line cut through";
        return lines;
    };
    const QStringList narrow = shownLines();
    ASSERT_EQ(narrow.size(), 2) << message->text().toStdString();
    EXPECT_TRUE(narrow[0].startsWith(QStringLiteral("A long message that goes on a long"))) << narrow[0].toStdString();
    EXPECT_TRUE(narrow[1].endsWith(QChar(0x2026))) << narrow[1].toStdString();

    view->resize(1100, 600);
    const QStringList wide = shownLines();
    ASSERT_EQ(wide.size(), 2);
    // Two lines are shown at both widths, so the gain from the wider card has to appear as more
    // characters.
    EXPECT_GT(wide.join(QString()).size(), narrow.join(QString()).size());
    EXPECT_TRUE(wide[1].endsWith(QChar(0x2026)));

    run(QStringLiteral("SELECT * FROM no_such_table_here"));
    ASSERT_TRUE(settled());
    // The same label then shows a message that fits, complete and without an ellipsis, so nothing
    // of the earlier shortening lingers.
    EXPECT_EQ(message->text(), QStringLiteral("Relation \"no_such_table_here\" does not exist"));
    EXPECT_EQ(shownLines().size(), 1);
}

// Copying from the card gives the message itself, not the two cut lines it shows: by the keys
// and by the label's menu, a selection reaching the ellipsis takes the rest along, one within
// the shown text gives just itself.
TEST_F(SQLEditorViewTest, CopyingACutErrorMessageCopiesTheWholeMessage)
{
    open();
    view->resize(700, 600);
    script.suggestion.reset();
    // The message ends in words that occur nowhere else in it, so a copy that loses the tail
    // cannot equal the whole.
    run(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION '%', repeat('a long message that goes on ', 30) || 'the end'; END $$"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(view->resultPane()->currentIndex(), SQLEditorView::errorPage);
    QApplication::processEvents();
    QLabel *message = view->errorMessageLabel();
    ASSERT_TRUE(message->text().endsWith(QChar(0x2026))) << message->text().toStdString();
    // The first letter is replaced by its capital, because the message is copied as the card words
    // it.
    const QString whole = QStringLiteral("A") + QStringLiteral("a long message that goes on ").repeated(30).mid(1)
                          + QStringLiteral("the end");
    QClipboard *clipboard = QApplication::clipboard();

    // Dragged over both lines, then Ctrl+C.
    clipboard->clear();
    const QPoint first(2, 4);
    const QPoint last(message->width() - 2, message->height() - 4);
    QTest::mousePress(message, Qt::LeftButton, {}, first);
    // The move in between makes this a drag across the label, as a real mouse would report it, and
    // not a jump from the press to the release.
    QTest::mouseMove(message, QPoint(message->width() / 2, message->height() / 2));
    QTest::mouseMove(message, last);
    QTest::mouseRelease(message, Qt::LeftButton, {}, last);
    ASSERT_TRUE(message->hasSelectedText());
    QTest::keyClick(message, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), whole) << clipboard->text().toStdString();

    // Opens the label's context menu, triggers the enabled entry with the given title and reports
    // whether there was one.
    const auto chooseFromMenu = [&](const QString &title) {
        bool chosen = false;
        // Queued before the menu is opened, because a menu run with its own event loop does not
        // return until it is closed. The timer fires inside that loop, finds the popup, chooses
        // the entry and closes it.
        QTimer::singleShot(0, message, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Inside the callback this returns from the callback alone; the caller notices through
            // chosen, which then stays false.
            ASSERT_NE(menu, nullptr);
            for (QAction *action : menu->actions())
                if (action->text() == title && action->isEnabled()) {
                    chosen = true;
                    action->trigger();
                }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 5), message->mapToGlobal(QPoint(10, 5)));
        QApplication::sendEvent(message, &event);
        return chosen;
    };
    // Select All and Copy from the label's menu.
    clipboard->clear();
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Select All")));
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Copy")));
    EXPECT_EQ(clipboard->text(), whole) << clipboard->text().toStdString();

    // A word on the second line copies that word alone.
    const QString shown = message->text();
    // The search starts at the line break, so the word found is on the second line, where an
    // offset into the shown text could be confused with one into the full message.
    const int on = int(shown.indexOf(QStringLiteral("message"), shown.indexOf(QLatin1Char('\n'))));
    ASSERT_GT(on, 0);
    // Seven characters cover exactly the word and stop short of the ellipsis, so the hidden rest
    // must not be added.
    message->setSelection(on, 7);
    ASSERT_TRUE(chooseFromMenu(QStringLiteral("Copy")));
    EXPECT_EQ(clipboard->text(), QStringLiteral("message"));
}

// A statement that fails far along one long line: the card shows the caret under the failing
// column, within the pane, and its message within the pane too.
TEST_F(SQLEditorViewTest, TheCaretOfAFailureFarAlongALongLineIsInSight)
{
    open();
    view->resize(700, 600);
    script.suggestion.reset();
    QStringList columns;
    // Thirty aliases put the failing call far to the right on a single line.
    for (int i = 1; i <= 30; ++i)
        columns << QStringLiteral("%1 AS column_number_%1").arg(i);
    run(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(", no_such_function_here() AS last"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(view->resultPane()->currentIndex(), SQLEditorView::errorPage);
    QApplication::processEvents();
    QLabel *caret = view->errorCaretLabel();
    ASSERT_TRUE(caret->isVisibleTo(view.get()));
    ASSERT_TRUE(caret->text().endsWith(QLatin1Char('^')));
    QWidget *pane = view->resultPane();
    const QFontMetrics metrics(caret->font());
    // Without its last character the caret text is just the spaces before the mark, so their width
    // is the mark's x position within the label.
    const int column = metrics.horizontalAdvance(caret->text().chopped(1));
    const QPoint mark(column + metrics.horizontalAdvance(QLatin1Char('^')) / 2, caret->height() / 2);
    // If the column lay within the pane, the mark would show without any scrolling and the checks
    // below would hold trivially.
    ASSERT_GT(column, pane->width()) << "the failing column must lie past the pane's width for this test";
    EXPECT_TRUE(caret->visibleRegion().contains(mark)) << "the caret is hidden";
    EXPECT_TRUE(pane->rect().contains(caret->mapTo(pane, mark)));
    // The context above it shows the failing call at the same place.
    QLabel *context = view->errorContextLabel();
    // The width of the context text up to the failing call has to equal the width of the spaces
    // under it; otherwise the mark would point beside the call.
    const int call = metrics.horizontalAdvance(context->text().left(context->text().indexOf(QStringLiteral("no_such_function_here"))));
    EXPECT_EQ(call, column);
    QLabel *message = view->errorMessageLabel();
    EXPECT_LE(message->mapTo(pane, QPoint(message->width(), 0)).x(), pane->width()) << "the message runs past the pane";
}

// Takes the same failing selection through both outcomes: Escape, which has to undo the preview
// completely, and Ctrl+Return, which writes the fix in place of the selection and runs it.
TEST_F(SQLEditorViewTest, AnAcceptedFixIsSplicedIntoTheSelectionAndRunAndARejectedOneRestoresTheText)
{
    open();
    const QString text = QStringLiteral("SELECT 42 AS keep;\nSELECT nme FROM artist WHERE artist_id = 1");
    // The first statement and its line break take 19 characters, so the selection starts there and
    // the first statement belongs neither to the run nor to the fix.
    const int start = text.indexOf(QLatin1String("SELECT nme"));
    script.suggestion = QStringLiteral("SELECT name FROM artist WHERE artist_id = 1");

    run(text, selection(start, int(text.size()) - start));
    ASSERT_TRUE(test::pumpUntil([&] { return view->aiErrorSuggestion().has_value() && !view->messages().empty(); }));
    EXPECT_TRUE(view->suggestionPopup()->isShowingChoices());
    const QString merged = view->sqlQuery();
    // The preview shows the old line and the new one together, so the misspelt and the correct
    // name are both in the text.
    EXPECT_TRUE(merged.contains(QLatin1String("nme")) && merged.contains(QLatin1String("name"))) << merged.toStdString();
    // The preview is read-only: typing changes nothing.
    view->editor()->setFocus();
    QTest::keyClicks(view->editor(), QStringLiteral("zzz"));
    // Unchanged text matters here because accepting and rejecting both start from this preview.
    EXPECT_EQ(view->sqlQuery(), merged);

    // Escape rejects: the whole text and the selection come back.
    QTest::keyClick(view->editor(), Qt::Key_Escape);
    EXPECT_FALSE(view->showingInlineDiff());
    EXPECT_EQ(view->sqlQuery(), text);
    EXPECT_EQ(view->position().selections.front(), (TextRange{start, int(text.size()) - start}));
    EXPECT_TRUE(view->messages().empty());

    // Again, then Ctrl+Return accepts and runs exactly the suggestion.
    run(text, selection(start, int(text.size()) - start));
    ASSERT_TRUE(test::pumpUntil([&] { return view->suggestionPopup()->isShowingChoices(); }))
        << int(view->viewState().kind()) << " " << view->showingInlineDiff() << view->isLoadingAISuggestion()
        << view->showAIErrorSuggestion() << " " << script.analyzed.size() << " " << view->aiErrorSuggestion().value_or("none").toStdString()
        << " visible " << view->suggestionPopup()->isVisible() << " " << view->suggestionPopup()->loadingText().toStdString();
    QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(view->sqlQuery(), text.left(start) + *script.suggestion);
    // The inserted fix is left selected, so the run executes it alone. That is why one result
    // comes back and not two, although the editor holds two statements.
    EXPECT_EQ(view->position().selections.front(), (TextRange{start, int(script.suggestion->size())}));
    ASSERT_TRUE(test::pumpUntil([&] { return view->viewState().kind() == SQLEditorViewState::Kind::loaded; }));
    EXPECT_EQ(view->viewState().results().size(), 1);
    EXPECT_EQ(view->lastRowCount(), 1);
    // The recorded length is that of the executed selection, 42 characters, not of the whole text.
    // The recorder joins an event's name with its action, so the rejected event, which has none,
    // appears as a bare name.
    const QString asked = QStringLiteral("ai_error_fix_generation postgres %1 not_found_error").arg(text.size() - start);
    EXPECT_EQ(analytics->events, (QStringList{asked, "ai_error_fix_rejected", asked, "ai_error_fix_accepted accept_and_run"}));
}

// The model's fix is text nobody typed: Accept & Run runs it read-only, so a fix that writes is
// refused, and only the user's own Run of it can write.
TEST_F(SQLEditorViewTest, AcceptAndRunRunsTheModelsFixReadOnly)
{
    open();
    // Read through a connection of its own, before and after, so the comparison rests on what the
    // database has stored and not on what the editor shows.
    const QString name = pg::exec(pg::connect(pg::chinookDatabase()).get(), QStringLiteral("SELECT name FROM artist WHERE artist_id = 1"));
    script.suggestion = QStringLiteral("UPDATE artist SET name = 'Written by the model' WHERE artist_id = 1");
    // The misspelt table makes the typed statement fail without changing anything, so a changed
    // name could come from the suggested statement alone.
    run(QStringLiteral("UPDATE artst SET name = 'typed' WHERE artist_id = 1"));
    ASSERT_TRUE(test::pumpUntil([&] { return view->suggestionPopup()->isShowingChoices(); }));
    QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(settled());
    // The fix is valid SQL on an existing table, so its failure comes from the read-only run and
    // not from a mistake in the statement.
    EXPECT_EQ(view->viewState().kind(), SQLEditorViewState::Kind::error);
    EXPECT_EQ(pg::exec(pg::connect(pg::chinookDatabase()).get(), QStringLiteral("SELECT name FROM artist WHERE artist_id = 1")), name);
}

TEST_F(SQLEditorViewTest, DiffTextPairsFormattedLinesByIndex)
{
    open();
    const QString original = QStringLiteral("select a from t");
    // Without a suggestion there is nothing to compare, and the text comes back as typed, not even
    // formatted.
    EXPECT_EQ(view->formatDiffText(original, std::nullopt), original);
    const QString formatted = view->formatQuery(original);
    EXPECT_EQ(formatted, QStringLiteral("SELECT\n  a\nFROM\n  t"));
    // Equal after formatting: the formatted text, no markers.
    EXPECT_EQ(view->formatDiffText(original, QStringLiteral("SELECT a FROM t")), formatted);
    EXPECT_TRUE(view->diffMarkers(original, QStringLiteral("SELECT a FROM t"), formatted).empty());
    // An appended line: the merged text ends with it under a live marker.
    const QString appended = QStringLiteral("select a from t limit 1");
    const QString merged = view->formatDiffText(original, appended);
    EXPECT_EQ(merged, QStringLiteral("SELECT\n  a\nFROM\n  t\nLIMIT\n  1"));
    auto markers = view->diffMarkers(original, appended, merged);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].location.line, 4);
    EXPECT_EQ(markers[0].entity.category, EditorMessage::Category::live);
    EXPECT_EQ(markers[1].location.line, 5);
    // A line inserted in the middle: each later pair shows old above new.
    const QString inserted = QStringLiteral("select a, b from t");
    const QString middle = view->formatDiffText(original, inserted);
    // The formatted lines are SELECT, a, FROM, t against SELECT, a-comma, b, FROM, t. Only the
    // first pair is equal. The next three give an old and a new line each, and the last t is new
    // on its own, which makes eight lines.
    EXPECT_EQ(middle, QStringLiteral("SELECT\n  a\n  a,\nFROM\n  b\n  t\nFROM\n  t"));
    markers = view->diffMarkers(original, inserted, middle);
    // Three unequal pairs with two markers each and one added line: 3 * 2 + 1 = 7. Within a pair
    // the error marker comes before the live one.
    ASSERT_EQ(markers.size(), 7u);
    EXPECT_EQ(markers[0].entity.category, EditorMessage::Category::error);
    EXPECT_EQ(markers[0].location.line, 1);
    EXPECT_EQ(markers[1].entity.category, EditorMessage::Category::live);
    EXPECT_EQ(markers[1].location.line, 2);
}

TEST_F(SQLEditorViewTest, KeysRunFormatAndOpenThePrompt)
{
    open(QStringLiteral("select 7 as seven"));
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("select 7 as seven"));
    // The view takes the initial query out of the tab, so showing the view again cannot put it
    // over later typing.
    EXPECT_EQ(instance->selectedTab()->initialQuery(), std::nullopt) << "taken once";
    view->hide();
    view->setSqlQuery(QStringLiteral("typed"));
    view->show();
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("typed")) << "appearing again keeps what was typed";
    ASSERT_NE(view->sqlLanguageService(), nullptr);
    const auto service = view->sqlLanguageService();
    view->hide();
    view->show();
    // The same object as before, so whatever the service has built up for the tab is not lost when
    // the tab is switched.
    EXPECT_EQ(view->sqlLanguageService(), service) << "one service per tab";

    view->setSqlQuery(QStringLiteral("select 7 as seven"));
    view->editor()->setFocus();
    QTest::keyClick(view->editor(), Qt::Key_I, Qt::ControlModifier);
    // The shortcut merely starts the formatting; the new text arrives later, once events are
    // processed.
    ASSERT_TRUE(test::pumpUntil([&] { return !view->isFormatting(); }));
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("SELECT\n  7 AS seven"));
    QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return view->viewState().kind() == SQLEditorViewState::Kind::loaded; }));
    EXPECT_EQ(view->databasePicker()->text(), QStringLiteral("Database: vorn_chinook"));

    view->setPosition(selection(int(view->sqlQuery().indexOf(QLatin1String("7"))), 0));
    QTest::keyClick(view->editor(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_NE(view->commandPrompt(), nullptr);
    // The 7 is on the second line of the formatted text. This number is one-based, unlike the
    // zero-based result of cursorLineNumber.
    EXPECT_EQ(view->initialCursorLineNumber(), 2);
    // The wording for a plain caret; with a selection the prompt asks what to do with the selected
    // query.
    EXPECT_EQ(view->commandPrompt()->placeholderText(), QStringLiteral("What do you want to generate?"));
    QTest::keyClick(view->commandPrompt()->field(), Qt::Key_Escape);
    EXPECT_EQ(view->commandPrompt(), nullptr);

    // Ctrl+K asks this window's database menu to open.
    const void *posted = nullptr;
    // Listens for the notification from any sender and keeps the object it carries, which must be
    // the window this view is in, so that other windows can tell the request is not theirs.
    const auto token = NotificationCenter::shared().addObserver(NotificationNames::switchDatabaseShortcut, nullptr, view.get(),
                                                                [&](const NotificationCenter::Notification &n) { posted = n.object; });
    QTest::keyClick(view->editor(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(test::pumpUntil([&] { return posted != nullptr; }, std::chrono::seconds(2)));
    // The notification centre is shared by the process and the observer writes to a local
    // variable, so it must be gone before that variable is.
    NotificationCenter::shared().remove(token);
    EXPECT_EQ(posted, windowOf(view.get()));
}

// Formatting runs off the GUI thread: the key returns with the text as it was and the editor
// still takes typing; a result made from a text since edited is dropped, while a text left alone
// takes its result.
TEST_F(SQLEditorViewTest, FormattingLeavesTheEditorUsableAndAppliesOnlyToTheTextItWasMadeFrom)
{
    open(QStringLiteral("select 7 as seven"));
    view->editor()->setFocus();
    // With the caret at the end, the text typed below is appended to the query.
    view->setPosition(selection(int(view->sqlQuery().size()), 0));
    QTest::keyClick(view->editor(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("select 7 as seven")) << "not formatted on the GUI thread";
    EXPECT_TRUE(view->isFormatting());
    // Typed while the formatting of the shorter text is under way, which makes its result out of
    // date.
    QTest::keyClicks(view->editor(), QStringLiteral(", 8"));
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("select 7 as seven, 8"));
    ASSERT_TRUE(test::pumpUntil([&] { return !view->isFormatting(); }));
    // The condition is never met, so this simply processes events for 50 ms and gives a late
    // result the chance to do harm before the text is checked.
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("select 7 as seven, 8")) << "what was typed meanwhile stays";

    QTest::keyClick(view->editor(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return !view->isFormatting(); }));
    // Nothing was typed during this second formatting, so its result is applied, the earlier
    // addition included.
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("SELECT\n  7 AS seven,\n  8"));
}

// Ctrl+L with the caret on the first, a lower or a scrolled-to line, in a tab narrower than the
// prompt's usual place, and with the editor scrolled while the prompt shows: the prompt lies
// wholly inside the editor area, beside the caret's line and not over it.
TEST_F(SQLEditorViewTest, ThePromptSitsBesideTheCaretsLineInsideTheEditorArea)
{
    struct Case {
        int lines;
        int caretLine;
        int width;
        int scrolledLines;
    };
    // A single line leaves no room above it, and the long texts put the caret near the lower edge.
    // 470 pixels is too narrow for the prompt's usual place, and the last case scrolls the editor
    // after the prompt has opened.
    const Case cases[] = {{1, 1, 1000, 0}, {10, 10, 1000, 0}, {16, 16, 1000, 0}, {200, 200, 1000, 0}, {200, 200, 470, 0}, {200, 5, 1000, 2}};
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, caret on " << c.caretLine << ", " << c.width << " wide, scrolled "
                                        << c.scrolledLines);
        view->resize(c.width, 700);
        QStringList lines;
        for (int n = 1; n <= c.lines; ++n)
            lines << QStringLiteral("SELECT %1;").arg(n);
        const QString text = lines.join(QLatin1Char('\n'));
        view->setSqlQuery(text);
        int start = 0;
        for (int n = 1; n < c.caretLine; ++n)
            start = int(text.indexOf(QLatin1Char('\n'), start)) + 1;
        view->setPosition(selection(start, 0));
        view->editor()->ensureCursorVisible();
        view->editor()->setFocus();
        QTest::keyClick(view->editor(), Qt::Key_L, Qt::ControlModifier);
        AICommandPrompt *prompt = view->commandPrompt();
        ASSERT_NE(prompt, nullptr);
        ASSERT_EQ(view->initialCursorLineNumber(), c.caretLine);
        if (c.scrolledLines)
            view->editor()->verticalScrollBar()->setValue(view->editor()->verticalScrollBar()->value() + c.scrolledLines);

        QWidget *area = prompt->parentWidget();
        const QRect caret = view->editor()->cursorRect();
        // The caret's line as a band across the whole area, in the coordinates of the prompt's
        // parent. Any vertical overlap with the prompt then counts as covering the line, wherever
        // the caret stands in it.
        const QRect line(0, view->editor()->viewport()->mapTo(area, caret.topLeft()).y(), area->width(), caret.height());
        // If the caret's line were out of sight, being beside it would mean nothing.
        ASSERT_TRUE(area->rect().contains(line)) << "the caret's line shows";
        const QRect at = prompt->geometry();
        EXPECT_TRUE(prompt->isVisible());
        EXPECT_TRUE(area->rect().contains(at)) << "prompt " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                                               << " in " << area->width() << "x" << area->height();
        EXPECT_FALSE(at.intersects(line)) << "prompt " << at.y() << "-" << at.bottom() << ", line " << line.y() << "-" << line.bottom();
        // QRect's bottom is the last row inside the rectangle, hence the extra 1. A line ending at
        // 100 and a prompt starting at 105 leave the 4 rows from 101 to 104. The prompt may also
        // be above the line, which the second branch measures.
        const int gap = at.top() > line.bottom() ? at.top() - line.bottom() - 1 : line.top() - at.bottom() - 1;
        EXPECT_LE(gap, 8) << "beside the line";
        // Each case opens its own prompt, so this one is closed before the next.
        QTest::keyClick(prompt->field(), Qt::Key_Escape);
        ASSERT_EQ(view->commandPrompt(), nullptr);
    }
}

// Sends a selection with a request and feeds the answer in pieces, checking that text outside the
// selection is untouched. It then undoes the edit and cancels a second request.
TEST_F(SQLEditorViewTest, ThePromptReplacesTheSentSelectionAloneAsOneUndoableEditAndCancelStopsIt)
{
    open();
    const QString text = QStringLiteral("SELECT 1;\nselect everything\n-- tail");
    view->setSqlQuery(text);
    const int start = text.indexOf(QLatin1String("select everything"));
    // "select everything" is 17 characters, so neither the line break after it nor the comment
    // belongs to the selection.
    view->setPosition(selection(start, 17));
    view->openAICommandPrompt();
    AICommandPrompt *prompt = view->commandPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->placeholderText(), QStringLiteral("What do you want to do with the selected query?"));
    EXPECT_FALSE(prompt->generateButton()->isEnabled());
    QTest::keyClicks(prompt->field(), QStringLiteral("all tracks"));
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    EXPECT_TRUE(prompt->isGenerating());
    // The selected text alone goes to the model, without the statements around it.
    EXPECT_EQ(script.sentSelection, QStringLiteral("select everything"));

    // The prompt stays open until the model has produced something; this first piece closes it and
    // starts replacing the selection.
    script.stream.send(QStringLiteral("SELECT *"));
    ASSERT_TRUE(test::pumpUntil([&] { return view->commandPrompt() == nullptr; })) << "closes at the first piece";
    script.stream.send(QStringLiteral(" FROM track"));
    ASSERT_TRUE(test::pumpUntil([&] { return view->sqlQuery().contains(QLatin1String("FROM track")); }));
    script.stream.close();
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("SELECT 1;\nSELECT * FROM track\n-- tail"));
    ASSERT_TRUE(test::pumpUntil([&] { return !analytics->events.isEmpty(); }));
    // The fields are: with a selection (1), the engine, the 10 characters of "all tracks", and
    // success (1).
    EXPECT_EQ(analytics->events, QStringList{"ai_query_generation 1 postgres 10 1"});
    // One undo brings the selection's text back.
    view->editor()->undo();
    // The answer arrived in two pieces, yet a single undo removes both, so they were written as
    // one edit.
    EXPECT_EQ(view->sqlQuery(), text);

    // Cancel while generating: the request is stopped and its pieces never arrive.
    view->openAICommandPrompt();
    prompt = view->commandPrompt();
    QTest::keyClicks(prompt->field(), QStringLiteral("again"));
    prompt->generateCommand();
    QTest::keyClick(prompt->field(), Qt::Key_Escape);
    // The scripted AI closes its stream when this token is cancelled, which is why the send below
    // reports false.
    EXPECT_TRUE(script.lastToken.isCancelled());
    EXPECT_FALSE(script.stream.send(QStringLiteral("DROP TABLE track"))) << "the stopped request's stream has ended";
    EXPECT_EQ(view->sqlQuery(), text);
}

// No prompt writes over a fix: Ctrl+L opens none while the fix is asked for or previewed, and a
// prompt opened before the run failed writes nothing over the preview. What shows is what Escape
// restores from and what Ctrl+Return runs.
TEST_F(SQLEditorViewTest, NoPromptWritesOverTheFixAskedForOrPreviewed)
{
    open();
    const QString text = QStringLiteral("SELECT nme FROM artist WHERE artist_id = 1");
    script.suggestion = QStringLiteral("SELECT name FROM artist WHERE artist_id = 1");
    // Keeps the request for a fix open for as long as the first half of the test needs, in place
    // of the usual 20 ms.
    script.holdFix = true;
    run(text);
    ASSERT_TRUE(view->isLoadingAISuggestion());
    view->editor()->setFocus();
    QTest::keyClick(view->editor(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(view->commandPrompt(), nullptr) << "asking";
    EXPECT_EQ(view->sqlQuery(), text);
    script.holdFix = false;
    ASSERT_TRUE(test::pumpUntil([&] { return view->suggestionPopup()->isShowingChoices() && !view->messages().empty(); }));
    // Kept to show that later attempts leave the preview exactly as it was; the same query and fix
    // give the same merged text again further down.
    const QString merged = view->sqlQuery();
    QTest::keyClick(view->editor(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(view->commandPrompt(), nullptr) << "previewing";
    EXPECT_EQ(view->sqlQuery(), merged);
    EXPECT_TRUE(view->suggestionPopup()->isShowingChoices());
    QTest::keyClick(view->editor(), Qt::Key_Escape);
    EXPECT_EQ(view->sqlQuery(), text);

    view->openAICommandPrompt();
    AICommandPrompt *prompt = view->commandPrompt();
    ASSERT_NE(prompt, nullptr);
    // The prompt opened above stays open during this run, so it is still there when the preview
    // appears.
    view->executeQuery();
    ASSERT_TRUE(test::pumpUntil([&] { return view->suggestionPopup()->isShowingChoices() && !view->messages().empty(); }));
    EXPECT_EQ(view->sqlQuery(), merged);
    QTest::keyClicks(prompt->field(), QStringLiteral("anything"));
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    // The piece arrives after the preview is in place. It ends the prompt like any first piece,
    // but the text must stay the merged one.
    script.stream.send(QStringLiteral("DELETE FROM artist"));
    script.stream.close();
    ASSERT_TRUE(test::pumpUntil([&] { return view->commandPrompt() == nullptr; }));
    EXPECT_EQ(view->sqlQuery(), merged);
    QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+Return puts in the suggestion itself and not the merged preview, nor anything the
    // prompt received.
    EXPECT_EQ(view->sqlQuery(), *script.suggestion);
    ASSERT_TRUE(test::pumpUntil([&] { return view->viewState().kind() == SQLEditorViewState::Kind::loaded; }));
    EXPECT_EQ(view->lastRowCount(), 1);
}

// Opens a tab on an instance that is not connected, since template, labels and formatting come
// from the engine type alone.
TEST(SQLEditorConvex, AConvexTabStartsWithTheTemplateAndHasNoCompletionService)
{
    NotificationCenter center;
    auto instance = test::makeInstance(DatabaseType::convex, QStringLiteral("prod:none|none"), center);
    instance->createSQLEditorTab();
    SQLEditorView view(instance, SQLEditorAI{{}, {}, [] {}});
    view.resize(800, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.sqlQuery().size(), 173);
    EXPECT_TRUE(view.sqlQuery().startsWith(QStringLiteral("export default query({\n  handler: async (ctx) => {")));
    // There is no completion for this engine, so code that uses the service has to allow for null.
    EXPECT_EQ(view.sqlLanguageService(), nullptr);
    EXPECT_EQ(view.formatActionLabel(), QStringLiteral("Format Query"));
    EXPECT_EQ(view.placeholderIntroText(), QStringLiteral("Start writing a Convex query or type"));
    EXPECT_EQ(view.emptyStateIntroText(), QStringLiteral("Write a query and press"));
    EXPECT_EQ(view.aiFixLabel(), QStringLiteral("Convex"));
    // The blanks around the query are dropped, the body is laid out as JavaScript and the text
    // ends with a line break.
    EXPECT_EQ(view.formatQuery(QStringLiteral(" export default query({handler: async (ctx) => {return 1}}) ")),
              QStringLiteral("export default query({\n  handler: async (ctx) => {\n    return 1\n  }\n})\n"));
    view.setSqlQuery(QString());
    view.hide();
    view.show();
    // The template is put in whenever the view appears with an empty text. Text that is there when
    // the view is shown is kept, as the PostgreSQL tab above shows.
    EXPECT_EQ(view.sqlQuery().size(), 173) << "an emptied Convex tab gets the template again";
}

// Two loaded states are equal when their results have the same row counts in the same order;
// errors compare by message.
TEST(SQLEditorState, LoadedStatesCompareByTheirCounts)
{
    QueryResult one, two;
    one.totalCount = 1;
    two.totalCount = 2;
    EXPECT_EQ(SQLEditorViewState::loaded({one, two}), SQLEditorViewState::loaded({one, two}));
    // The same two counts in another order are a different state, so it is not the sum that is
    // compared: both sides add up to 3.
    EXPECT_NE(SQLEditorViewState::loaded({one, two}), SQLEditorViewState::loaded({two, one}));
    EXPECT_NE(SQLEditorViewState::loaded({one}), SQLEditorViewState::loaded({one, one}));
    EXPECT_EQ(SQLEditorViewState::error("a"), SQLEditorViewState::error("a"));
    EXPECT_NE(SQLEditorViewState::error("a"), SQLEditorViewState::error("b"));
    EXPECT_NE(SQLEditorViewState::idle(), SQLEditorViewState::loading());
    // Finishing with an empty list of results is still not the same as never having run.
    EXPECT_NE(SQLEditorViewState::loaded({}), SQLEditorViewState::idle());
}

// The fix and the prompt through the real AI service against its double.
TEST_F(SQLEditorViewTest, TheAIServiceDoubleAnswersTheFixAndThePrompt)
{
    VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
    test::AWSDouble aws;
    test::BedrockSettings settings(aws);
    // The replies are handed out in order, the first to the fix and the second to the prompt, so
    // the test must ask in that order.
    aws.script("chat", test::Json::array({
        test::AWSDouble::json(test::Json::parse(R"({"choices": [{"message": {"content": "  SELECT 1 AS fixed \n"}}]})")),
        test::AWSDouble::json(test::Json::parse(R"({"choices": [{"message": {"content": "SELECT 2 AS written"}}]})")),
    }));
    instance->createSQLEditorTab();
    // Without the scripted AI argument the view uses the real service, which the settings above
    // direct to the double.
    view = std::make_unique<SQLEditorView>(instance);
    view->resize(900, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    run(QStringLiteral("SELEC 1"));
    ASSERT_TRUE(test::pumpUntil([&] { return view->aiErrorSuggestion().has_value(); }, std::chrono::seconds(30)));
    // The reply has blanks in front and a line break behind, and both are gone from the
    // suggestion.
    EXPECT_EQ(*view->aiErrorSuggestion(), QStringLiteral("SELECT 1 AS fixed"));
    // Puts the fix into the editor without running it.
    view->acceptAISuggestionOnly();
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("SELECT 1 AS fixed"));

    view->openAICommandPrompt();
    QTest::keyClicks(view->commandPrompt()->field(), QStringLiteral("two"));
    view->commandPrompt()->generateCommand();
    ASSERT_TRUE(test::pumpUntil([&] { return view->sqlQuery() == QStringLiteral("SELECT 2 AS written"); }, std::chrono::seconds(30)));
    // One request each: neither the fix nor the prompt asked twice.
    EXPECT_EQ(aws.requests("chat").size(), 2u);
}

// A model that answers with no text ends the request like any other: the prompt is idle again
// with Generate and the request, and the editor's text is untouched.
TEST_F(SQLEditorViewTest, AnAnswerWithoutTextReturnsThePromptToIdle)
{
    VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
    test::AWSDouble aws;
    test::BedrockSettings settings(aws);
    aws.script("chat", test::Json::array({
        test::AWSDouble::json(test::Json::parse(R"({"choices": [{"message": {"role": "assistant", "content": ""}}]})")),
    }));
    instance->createSQLEditorTab();
    view = std::make_unique<SQLEditorView>(instance);
    view->resize(900, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->setSqlQuery(QStringLiteral("SELECT 3"));
    view->openAICommandPrompt();
    AICommandPrompt *prompt = view->commandPrompt();
    ASSERT_NE(prompt, nullptr);
    QTest::keyClicks(prompt->field(), QStringLiteral("nothing"));
    QTest::keyClick(prompt->field(), Qt::Key_Return);
    EXPECT_TRUE(prompt->isGenerating());
    // No selection (0), the 7 characters of "nothing", and success (1): an answer without text
    // counts as a completed request and not as an error.
    ASSERT_TRUE(test::pumpUntil([&] { return analytics->events.contains(QStringLiteral("ai_query_generation 0 postgres 7 1")); },
                                std::chrono::seconds(30)));
    // The prompt closes at the first piece of text. None came, so the same prompt is still open,
    // with the request left in its field to be sent again.
    EXPECT_EQ(view->commandPrompt(), prompt);
    EXPECT_FALSE(prompt->isGenerating());
    EXPECT_TRUE(prompt->generateButton()->isVisible());
    EXPECT_TRUE(prompt->generateButton()->isEnabled());
    EXPECT_FALSE(prompt->hasError());
    EXPECT_EQ(prompt->field()->text(), QStringLiteral("nothing"));
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("SELECT 3"));
    EXPECT_EQ(aws.requests("chat").size(), 1u);
}

} // namespace

namespace {

// Three statements and a typo, in both appearances; with VORN_SQL_EDITOR_SCREENSHOTS set, each
// state is saved there as a PNG.
TEST_F(SQLEditorViewTest, LooksInBothAppearances)
{
    // Left unset, the variable gives an empty string: no picture is saved, but the checks still
    // run.
    const QString folder = qEnvironmentVariable("VORN_SQL_EDITOR_SCREENSHOTS");
    // One sampled background pixel per appearance, keyed by whether it is the dark one.
    std::map<bool, QRgb> backgrounds;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The appearance is set before the view is built, so that whatever it reads from the
        // palette during construction is right as well.
        Palette::shared().setApplicationAppearance(dark);
        open();
        view->setPalette(Palette::widgetPalette(dark));
        view->setAutoFillBackground(true);
        view->resize(1200, 760);
        run(QStringLiteral("SELECT track_id, name, composer, milliseconds FROM track ORDER BY track_id LIMIT 40;\n"
                           "SELECT count(*) AS tracks FROM track;\nSELECT 1 AS one"));
        ASSERT_TRUE(settled());
        const QImage results = view->grab().toImage();
        backgrounds[dark] = results.pixel(600, 20);
        if (!folder.isEmpty())
            results.save(folder + (dark ? QStringLiteral("/dark-results.png") : QStringLiteral("/light-results.png")));
        script.suggestion = QStringLiteral("SELECT * FROM track");
        run(QStringLiteral("SELECT *\nFORM track"));
        ASSERT_TRUE(test::pumpUntil([&] { return view->suggestionPopup()->isShowingChoices() && !view->messages().empty(); }));
        QTest::qWait(50);
        if (!folder.isEmpty())
            view->grab().toImage().save(folder + (dark ? QStringLiteral("/dark-error.png") : QStringLiteral("/light-error.png")));
        // Ends the preview, after which the pane must still show the error of the failed run.
        view->rejectAISuggestion();
        EXPECT_EQ(view->resultPane()->currentIndex(), SQLEditorView::errorPage);
        // The next round opens a view in the other appearance, so this one is removed first.
        view.reset();
    }
    // The palette is shared by the process; without this reset the tests that follow would run in
    // the dark appearance.
    Palette::shared().setApplicationAppearance(std::nullopt);
    // Compares brightness and not exact colours, so the check survives a change of theme.
    EXPECT_LT(qGray(backgrounds[true]), qGray(backgrounds[false]));
}

} // namespace

namespace {

// Typing in the tab's editor asks its completion service; Tab takes the first item; Ctrl+Return
// runs what was completed.
TEST_F(SQLEditorViewTest, TypingCompletesATableWithTabAndCtrlReturnRunsIt)
{
    open();
    view->activateWindow();
    view->editor()->setFocus();
    QTest::keyClicks(view->editor(), QStringLiteral("SELECT * FROM tr"));
    CompletionPanel *panel = view->editor()->completionPanel();
    ASSERT_TRUE(test::pumpUntil([&] { return panel->isVisible() && !panel->completions().items.empty(); }));
    // The typed "tr" is lower case, as are the table names of this PostgreSQL database, and the
    // first item has to be the table itself.
    EXPECT_EQ(panel->completions().items.front().insertText, QStringLiteral("track"));
    EXPECT_EQ(panel->displayInfo(panel->completions().items.front().id)->kind, CompletionDisplayInfo::Kind::table);
    const QString folder = qEnvironmentVariable("VORN_SQL_EDITOR_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QTest::qWait(50);
        QImage shot = view->grab().toImage();
        QPainter painter(&shot);
        // The panel is drawn onto the picture of the view at the place it has on screen.
        painter.drawImage(panel->mapTo(view.get(), QPoint(0, 0)), panel->grab().toImage());
        shot.save(folder + QStringLiteral("/completion.png"));
    }
    QTest::keyClick(view->editor(), Qt::Key_Tab);
    // Tab replaces the typed "tr" by the whole name and adds nothing after it.
    EXPECT_EQ(view->sqlQuery(), QStringLiteral("SELECT * FROM track"));
    EXPECT_FALSE(panel->isVisible());
    QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return view->viewState().kind() == SQLEditorViewState::Kind::loaded; }));
    // The number of tracks in the chinook data, which shows that the completed statement ran
    // without any row limit.
    EXPECT_EQ(view->lastRowCount(), 3503);
    EXPECT_TRUE(view->summaryLabel()->text().startsWith(QStringLiteral("3,503 rows returned in ")));
    EXPECT_EQ(view->resultGrid()->coordinator()->totalCount(), 3503);

    // Running closes an open panel, and a request still in flight when the run starts never
    // opens it over the run button and the answer.
    ASSERT_TRUE(settled());
    QTest::keyClicks(view->editor(), QStringLiteral(" "));
    ASSERT_TRUE(test::pumpUntil([&] { return panel->isVisible(); }));
    QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(settled());
    // The run starts right after the last letter, before the completion request for it can have
    // been answered. The statement then ends in a bare WHERE and fails, which leaves the late
    // answer nothing to be useful for.
    QTest::keyClicks(view->editor(), QStringLiteral("WHERE"));
    QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return view->viewState().kind() == SQLEditorViewState::Kind::error; }));
    QTest::qWait(400); // past the longest wait before a request
    EXPECT_FALSE(panel->isVisible());
}

} // namespace

namespace {

// Return and Tab take the panel's item only when it completes the word typed before the caret,
// or when the user picked it; an item that merely fills the list never replaces what was typed.
TEST_F(SQLEditorViewTest, ReturnAndTabKeepWhatWasTypedUnlessTheItemCompletesItOrWasPicked)
{
    open();
    view->activateWindow();
    CodeView *editor = view->editor();
    CompletionPanel *panel = editor->completionPanel();
    // Types into an empty editor and waits for the panel the last key asks for.
    auto typeWithPanel = [&](const QString &typed) {
        // Empties the editor, types the text and reports whether the panel is showing in the end.
        // The panel is looked at again after the extra wait, as the list for an earlier letter may
        // have closed by then.
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, typed);
        const bool shown = test::pumpUntil([&] { return panel->isVisible() && !panel->completions().items.empty(); });
        QTest::qWait(300); // past the longest wait before a request, so the list is the last key's
        return shown && panel->isVisible();
    };

    struct Case {
        QString typed;
        Qt::Key key;
        QString expected;
    };
    // No item completes abc, 5 or z, so Return stays a line break and Tab inserts two spaces. For
    // sel and genre the first item does complete the word, and the key takes it.
    const std::vector<Case> cases = {
        {"SELECT abc", Qt::Key_Return, "SELECT abc\n"},
        {"DELETE FROM track WHERE track_id = 5", Qt::Key_Return, "DELETE FROM track WHERE track_id = 5\n"},
        {"SELECT abc", Qt::Key_Tab, "SELECT abc  "},
        {"-- z", Qt::Key_Return, "-- z\n"},
        {"sel", Qt::Key_Return, "SELECT"},
        {"SELECT * FROM track WHERE genre", Qt::Key_Tab, "SELECT * FROM track WHERE genre_id"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(typeWithPanel(c.typed)) << c.typed.toStdString();
        QTest::keyClick(editor, c.key);
        EXPECT_EQ(view->sqlQuery().toStdString(), c.expected.toStdString()) << c.typed.toStdString();
        // When Return was used as a line break, the panel must not stay open over the new line,
        // where the next key might be taken for a choice.
        EXPECT_FALSE(panel->isVisible() && view->sqlQuery().endsWith(u'\n')) << c.typed.toStdString();
    }

    // Picked with the arrows or the mouse, any item is taken.
    ASSERT_TRUE(typeWithPanel("SELECT abc"));
    // The picks below use the items at index 1 and 2, so at least three are needed.
    ASSERT_GT(panel->completions().items.size(), 2u);
    // Read before the key presses, because the panel closes when the item is taken. One press of
    // Down moves from the preselected item 0 to item 1.
    QString picked = panel->itemAt(1)->insertText;
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    // A deliberate pick replaces the word before the caret even though it does not complete it:
    // abc is gone.
    EXPECT_EQ(view->sqlQuery(), "SELECT " + picked);

    ASSERT_TRUE(typeWithPanel("SELECT abc"));
    picked = panel->itemAt(2)->insertText;
    QListView *list = panel->listView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    // The click selects the item and leaves the panel open; Return then takes it.
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(view->sqlQuery(), "SELECT " + picked);
}

} // namespace

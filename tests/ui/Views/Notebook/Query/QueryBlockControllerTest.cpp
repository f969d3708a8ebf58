/*
 * Drives a query block's controller and its views with synthetic mouse and key events against a
 * PostgreSQL-backed fixture, then checks what the user sees and what the notebook stores. The
 * fixture tests mostly follow one path: configure the stored block, build a controller over it,
 * edit or click, pump the event loop until the view model and then the views catch up, and read
 * the block back. Saves and runs finish on later event loop turns, so results are waited for
 * before they are compared. The last two tests need no database: they build views directly, or
 * call the toolbar's summary function.
 */
#include "Views/Notebook/Query/QueryBlockController.h"

#include "CodeEditor/CodeView.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"
#include "Views/Notebook/Chart/SourceDropdownButton.h"
#include "Views/Notebook/Query/QueryEmptyStateView.h"
#include "Views/Notebook/Query/QueryErrorStateView.h"
#include "Views/Notebook/Query/QuerySplitterView.h"
#include "Views/Notebook/Query/QueryToolbarView.h"

#include "Shared/Palette.h"
#include "ui/Shared/KitTestSupport.h"
#include "ui/Views/Notebook/Query/QueryBlockPostgreSQLFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

using namespace vorn;
using vorn::test::wait;

namespace {

// Adds US number formatting and input helpers to the database fixture. The block, notebook
// controller and view model that the tests use without declaring come from the base class and
// belong together: makeController() builds its controller over that same block.
class QueryBlockControllerTest : public test::QueryBlockPostgreSQLFixture {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, because a default-constructed QLocale takes the default in
        // force when it is made. The summaries expected below, such as "1,000 rows", depend on the
        // comma grouping.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QueryBlockPostgreSQLFixture::SetUp();
    }
    void TearDown() override
    {
        // The default locale is process-wide, so leaving the US one in place would leak into later
        // tests.
        QLocale::setDefault(QLocale::c());
        QueryBlockPostgreSQLFixture::TearDown();
    }
    // The caller owns the result and decides when it closes. The view is shown because isVisible()
    // is false for anything inside a window that was never shown. The 380 height matters too: it
    // is the block height that the first test expects to find stored after expanding.
    std::unique_ptr<QueryBlockController> makeController()
    {
        auto made = std::make_unique<QueryBlockController>(queryBlock, controller.get());
        made->view()->resize(700, 380);
        made->show();
        return made;
    }
    // Replaces the whole text: the first key overwrites the selection. The keys go through the
    // editor one at a time, so its own typing behaviour, such as closing parentheses, applies.
    static void type(QueryBlockController &block, const QString &text)
    {
        CodeView *code = block.editor()->codeView();
        code->setFocus();
        code->selectAll();
        QTest::keyClicks(code, text);
    }
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
};

TEST_F(QueryBlockControllerTest, AThousandRowRunReadsItsSummaryAndFillsTheGridOnceExpanded)
{
    configure(configFor(QStringLiteral("select generate_series(1,1000) n")));
    auto block = makeController();
    EXPECT_TRUE(block->isResultsCollapsed());
    EXPECT_FALSE(block->resultsContainerView()->isVisible());
    // The run starts while the results are still collapsed, so the summary has to arrive without
    // the grid being on screen.
    viewModel->loadDataIfNeeded();
    static const QRegularExpression summary(QStringLiteral("^1,000 rows returned in \\d+ms$"));
    EXPECT_TRUE(test::pumpUntil([&] { return summary.match(block->toolbar()->executionSummary()).hasMatch(); }));
    // Repeats the awaited check so that a failure prints the text the toolbar really shows; the
    // wait alone reports only false.
    EXPECT_TRUE(summary.match(block->toolbar()->executionSummary()).hasMatch())
        << block->toolbar()->executionSummary().toStdString();

    click(block->toolbar()->collapseToggle());
    ASSERT_FALSE(block->isResultsCollapsed());
    EXPECT_TRUE(test::pumpUntil([&] { return block->resultsContainerView()->isVisible(); }));
    EXPECT_TRUE(block->resultsContainerView()->isVisible());
    EXPECT_FALSE(block->emptyState()->isVisible());
    // The rows were fetched before the expansion, so the grid must pick up a result that already
    // existed when it appeared.
    EXPECT_EQ(block->resultsCoordinator()->rowCount(), 1000);
    // Expanding writes the block's height (at least 200) back.
    EXPECT_EQ(storedBlock()->blockHeight(), 380);

    // An error replaces the grid until the next result.
    viewModel->setQueryText(QStringLiteral("SELECT * FROM no_such_table"));
    // Waits for the run itself; the pump after it gives the views time to follow the view model.
    test::wait(viewModel->executeQuery());
    EXPECT_TRUE(test::pumpUntil([&] { return block->errorState()->isVisible(); }));
    EXPECT_FALSE(block->resultsContainerView()->isVisible());
    EXPECT_TRUE(block->errorState()->message().contains(QStringLiteral("no_such_table")));
}

TEST_F(QueryBlockControllerTest, ANewBlockIsPointedAtItsConnectionTypedAndRun)
{
    controller->addQueryBlock();
    const auto fresh = controller->blocks().back();
    ASSERT_FALSE(fresh->queryBlockConfig());
    // Built by hand because makeController() is tied to the fixture's block, and this test needs
    // the one just added.
    auto block = std::make_unique<QueryBlockController>(fresh, controller.get());
    block->view()->resize(700, 380);
    block->show();
    EXPECT_EQ(block->connectionButton()->labelText(), QStringLiteral("Select connection"));
    EXPECT_FALSE(block->toolbar()->isRunEnabled());

    // Typed before any connection is chosen: kept for the configuration the choice makes.
    // The editor closes the parenthesis itself.
    type(*block, QStringLiteral("select generate_series(1,1000"));
    // End moves the cursor past the parenthesis the editor added, so " n" lands after it: "select
    // generate_series(1,1000" becomes "select generate_series(1,1000) n".
    QTest::keyClick(block->editor()->codeView(), Qt::Key_End);
    QTest::keyClicks(block->editor()->codeView(), QStringLiteral(" n"));
    // The output name is also entered before a configuration exists, and must reach it in the same
    // way as the text.
    QTest::keyClicks(block->outputNameField(), QStringLiteral("series"));
    QTest::keyClick(block->outputNameField(), Qt::Key_Return);
    click(block->connectionButton());
    ASSERT_TRUE(block->connectionButton()->popover());
    const auto rows = block->connectionButton()->popover()->findChildren<ConnectionMenuItem *>();
    ASSERT_EQ(rows.size(), 1);
    // A press without a release is enough to choose the connection.
    QTest::mousePress(rows.front(), Qt::LeftButton, {}, rows.front()->rect().center());
    // Hides the fixture's member of the same name on purpose: the new block has its own view
    // model, and the checks below are about that one.
    const auto viewModel = block->viewModel();
    // Having a configuration is not enough; the connection attempt must be over as well before the
    // label and the Run button are checked.
    EXPECT_TRUE(test::pumpUntil([&] { return viewModel->config().has_value() && !viewModel->isConnecting(); }));
    EXPECT_TRUE(test::pumpUntil([&] { return block->connectionButton()->labelText() == QStringLiteral("Local"); }));
    EXPECT_TRUE(block->connectionButton()->isIconVisible());
    EXPECT_EQ(viewModel->config()->queryText, QStringLiteral("select generate_series(1,1000) n"));
    EXPECT_EQ(viewModel->config()->outputName, QStringLiteral("series"));
    EXPECT_TRUE(test::pumpUntil([&] { return block->toolbar()->isRunEnabled(); }));

    click(block->toolbar()->runButton());
    static const QRegularExpression summary(QStringLiteral("^1,000 rows returned in \\d+ms$"));
    EXPECT_TRUE(test::pumpUntil([&] { return summary.match(block->toolbar()->executionSummary()).hasMatch(); }));
    EXPECT_TRUE(summary.match(block->toolbar()->executionSummary()).hasMatch())
        << block->toolbar()->executionSummary().toStdString();
    EXPECT_EQ(controller->availableQueryDataSources().size(), 1);
    // Waited for here, while the block and its controller are still alive.
    wait(viewModel->cleanup());
}

TEST_F(QueryBlockControllerTest, RunRightAfterTypingRunsTheNewText)
{
    configure(configFor(QStringLiteral("SELECT 'old' AS v")));
    auto block = makeController();
    type(*block, QStringLiteral("SELECT 'new' AS v"));
    // Guards the point of the test: the new text must still be unsaved when Run is clicked,
    // otherwise a run that simply read the stored text would pass too.
    ASSERT_TRUE(block->hasPendingSave());
    click(block->toolbar()->runButton());
    settle();
    EXPECT_TRUE(test::pumpUntil([&] { return viewModel->queryResult().has_value(); }));
    EXPECT_EQ(firstCell(QStringLiteral("v")), QStringLiteral("new"));
    EXPECT_EQ(storedBlock()->queryBlockConfig()->queryText, QStringLiteral("SELECT 'new' AS v"));
}

// Every run ends in what happened: a write refused before the server or by it shows its text in
// the block's summary line, never a success line, and a new run starts without the last one's.
TEST_F(QueryBlockControllerTest, ARefusedOrFailedRunShowsItsErrorAndNoSuccessLine)
{
    configure(configFor(QStringLiteral("SELECT v FROM t ORDER BY id")));
    auto block = makeController();
    // Inserts the text as one edit instead of key by key, so the statements reach the editor
    // exactly as written. A failed ASSERT in here leaves only the lambda, and the test carries on.
    const auto run = [&](const QString &text) {
        CodeView *code = block->editor()->codeView();
        code->selectAll();
        code->insertPlainText(text);
        // The toolbar enables Run again a turn after a run ends; a disabled button drops the click.
        ASSERT_TRUE(test::pumpUntil([&] { return block->toolbar()->runButton()->isEnabled(); }));
        click(block->toolbar()->runButton());
    };
    static const QRegularExpression success(QStringLiteral("rows returned|Executed"));
    struct Case {
        QString text;
        // Empty: the server's refusal, which names the read-only transaction.
        QString refusal;
    };
    // The first four are recognised by how they start and are refused before the server. The last
    // two begin with SELECT or WITH and carry the DELETE further in, so they get through to the
    // server and its read-only transaction refuses them.
    const QList<Case> cases = {
        {QStringLiteral("DELETE FROM t"), QueryBlockViewModel::readOnlyMessage},
        {QStringLiteral("update t set v = 'x'"), QueryBlockViewModel::readOnlyMessage},
        {QStringLiteral("DROP TABLE t"), QueryBlockViewModel::readOnlyMessage},
        {QStringLiteral("COPY t TO STDOUT"), QueryBlockViewModel::readOnlyMessage},
        {QStringLiteral("SELECT pg_sleep(0.3); DELETE FROM t"), QString()},
        {QStringLiteral("WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d"), QString()},
    };
    // What the summary says as each run starts.
    QStringList atStart;
    // The signal comes at the end of a run as well, so the check inside keeps only starts. With
    // the block as context object, the connection ends when the block is destroyed.
    QObject::connect(viewModel.get(), &QueryBlockViewModel::isExecutingQueryChanged, block.get(), [&] {
        if (viewModel->isExecutingQuery())
            atStart << block->toolbar()->executionSummary();
    });
    for (const Case &c : cases) {
        // Each case starts from a successful run, so a success line that wrongly stays has
        // something to show: "3 rows returned".
        run(QStringLiteral("SELECT v FROM t ORDER BY id"));
        ASSERT_TRUE(test::pumpUntil([&] { return block->toolbar()->executionSummary().startsWith(QStringLiteral("3 rows returned")); }))
            << block->toolbar()->executionSummary().toStdString();
        // Drops the entry left by the successful run, so the counts below concern this case alone.
        atStart.clear();
        run(c.text);
        // Both halves are needed: right after the click nothing may be running yet, and only the
        // error tells that the run has ended.
        ASSERT_TRUE(test::pumpUntil([&] { return !viewModel->isExecutingQuery() && viewModel->queryError(); }))
            << c.text.toStdString() << ": running " << viewModel->isExecutingQuery() << ", stored text \""
            << viewModel->config()->queryText.toStdString() << "\", summary " << block->toolbar()->executionSummary().toStdString();
        // The result is ignored on purpose. This only gives the toolbar time to follow the view
        // model; a line that never changes is reported by the checks below, along with the
        // statement.
        test::pumpUntil([&] { return !block->toolbar()->executionSummary().startsWith(QStringLiteral("3 rows")); });
        const QString summary = block->toolbar()->executionSummary();
        EXPECT_FALSE(success.match(summary).hasMatch()) << c.text.toStdString() << ": " << summary.toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(summary.contains(QStringLiteral("read-only transaction"))) << c.text.toStdString() << ": " << summary.toStdString();
            // An ASSERT, because front() on an empty list is undefined.
            ASSERT_EQ(atStart.size(), 1) << c.text.toStdString();
            EXPECT_FALSE(success.match(atStart.front()).hasMatch()) << c.text.toStdString() << ": the last run's line stays while this one runs";
        } else {
            EXPECT_EQ(summary, c.refusal) << c.text.toStdString();
            EXPECT_TRUE(atStart.isEmpty()) << c.text.toStdString() << ": refused before anything runs";
        }
    }
    // None of the statements may have changed the table: an UPDATE that got through would read
    // x,x,x, and a DELETE would leave nothing to join.
    EXPECT_EQ(readBack(QStringLiteral("SELECT string_agg(v, ',' ORDER BY id) FROM t")), QStringLiteral("a,b,c"));

    // With VORN_SCREENSHOT_DIR set, the block with the server's refusal in light and dark.
    const QString shots = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        // A change of appearance can post further events while earlier ones are handled, so
        // several rounds run before the picture is taken.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        block->grab().save(QDir(shots).filePath(dark ? "query-refusal-dark.png" : "query-refusal-light.png"));
    }
    // The palette is shared and outlives this test, so the forced appearance is taken off again.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

// The agent's text stays the agent's while the block is only shown and run; typing in the block's
// editor makes it the person's, run as typed from then on.
TEST_F(QueryBlockControllerTest, TypingInTheEditorMakesTheAgentsTextThePersons)
{
    // The two errors tell how the text was handled. "syntax error" at SELEC means the whole text
    // was rejected before its first statement ran; "division by zero" means 1/0 was executed
    // before SELEC was looked at.
    QueryBlockConfig agents = configFor(QStringLiteral("SELECT 1/0 AS x; SELEC 2"));
    agents.origin = QueryOrigin::untyped;
    configure(agents);
    const QString refused = QStringLiteral("syntax error at or near \"SELEC\"");
    // The refusal is already there after configuring, before any controller or editor exists.
    EXPECT_EQ(viewModel->queryError(), refused);
    auto block = makeController();
    const auto runAndWait = [&] {
        ASSERT_TRUE(test::pumpUntil([&] { return block->toolbar()->runButton()->isEnabled(); }));
        click(block->toolbar()->runButton());
        settle();
    };
    runAndWait();
    EXPECT_EQ(viewModel->queryError(), refused);
    // Forces out anything waiting to be saved, so that filling the editor, if it counted as
    // typing, would show up in the stored origin.
    block->flushPendingSave();
    EXPECT_EQ(storedBlock()->queryBlockConfig()->origin, QueryOrigin::untyped) << "showing the text is no edit";

    type(*block, QStringLiteral("SELECT 1/0 AS y; SELEC 2"));
    runAndWait();
    EXPECT_EQ(viewModel->queryError(), QStringLiteral("division by zero")) << "the person's text reaches the server";
    const auto stored = storedBlock()->queryBlockConfig();
    EXPECT_EQ(stored->origin, QueryOrigin::typed);
    EXPECT_EQ(stored->queryText, QStringLiteral("SELECT 1/0 AS y; SELEC 2"));
}

// Ctrl+Return in the editor, as the Run button says, runs the text just typed and types nothing.
TEST_F(QueryBlockControllerTest, CtrlReturnInTheEditorRunsTheBlock)
{
    configure(configFor(QStringLiteral("SELECT 'old' AS v")));
    auto block = makeController();
    CodeView *code = block->editor()->codeView();
    code->setFocus();
    code->selectAll();
    code->insertPlainText(QStringLiteral("SELECT 'typed' AS v"));
    // Configuring may already have left a time and a result. The wait below therefore asks for a
    // time that is both present and different, so the earlier run cannot satisfy it.
    const auto before = viewModel->executionTime();
    QTest::keyClick(code, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(test::pumpUntil([&] { return !viewModel->isExecutingQuery() && viewModel->executionTime() != before && viewModel->executionTime(); }));
    EXPECT_EQ(firstCell(QStringLiteral("v")), QStringLiteral("typed"));
    // The unchanged text proves that the shortcut did not also insert a line break.
    EXPECT_EQ(code->toPlainText(), QStringLiteral("SELECT 'typed' AS v"));
}

TEST_F(QueryBlockControllerTest, EditsAreStoredOnceAfterAPauseAndNotLostWhenTheBlockCloses)
{
    auto block = makeController();
    int saves = 0;
    // Counts writes to the stored configuration, which is how three edits in a row can be shown to
    // cause a single save.
    QObject::connect(queryBlock.get(), &NotebookBlock::configJSONChanged, [&] { ++saves; });
    for (const QString &text : {QStringLiteral("SELECT 1"), QStringLiteral("SELECT 12"), QStringLiteral("SELECT 123")})
        type(*block, text);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(test::pumpUntil([&] { return !block->hasPendingSave(); }, std::chrono::seconds(2)));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(storedBlock()->queryBlockConfig()->queryText, QStringLiteral("SELECT 123"));

    // Closed 0.2 s after typing.
    type(*block, QStringLiteral("SELECT 'kept'"));
    QTest::qWait(200);
    // Nothing waits for the delayed save here, so destroying the controller has to write the text
    // itself.
    block.reset();
    EXPECT_EQ(storedBlock()->queryBlockConfig()->queryText, QStringLiteral("SELECT 'kept'"));
}

TEST_F(QueryBlockControllerTest, TheSplitterResizesTheEditorWithinItsLimits)
{
    // Below the minimum, so expanding raises it: 150 becomes 200 both in the controller and in the
    // block.
    queryBlock->setBlockHeight(150);
    auto block = makeController();
    block->toggleResultsCollapse();
    EXPECT_EQ(block->expandedBlockHeight(), 200);
    EXPECT_EQ(queryBlock->blockHeight(), 200);
    queryBlock->setBlockHeight(380);
    // Collapsing and expanding again makes the controller take up the new height of 380.
    block->toggleResultsCollapse();
    block->toggleResultsCollapse();
    ASSERT_EQ(block->expandedBlockHeight(), 380);

    QuerySplitterView *splitter = block->splitter();
    const QPoint start = splitter->rect().center();
    // Moves count from the press position and do not add up. The editor starts at 100, so 30 down
    // gives 130. The next two overshoot by far to reach the limits: 280, which leaves 100 of the
    // block's 380, and 60.
    QTest::mousePress(splitter, Qt::LeftButton, {}, start);
    QTest::mouseMove(splitter, start + QPoint(0, 30));
    EXPECT_EQ(block->editorHeight(), 130);
    QTest::mouseMove(splitter, start + QPoint(0, 1000));
    EXPECT_EQ(block->editorHeight(), 280);
    QTest::mouseMove(splitter, start + QPoint(0, -2000));
    EXPECT_EQ(block->editorHeight(), 60);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, start);
    EXPECT_FALSE(splitter->isDragging());
    EXPECT_FALSE(splitter->hasEventMonitor());

    // A scroll anywhere ends a drag; later moves report nothing.
    QTest::mousePress(splitter, Qt::LeftButton, {}, start);
    // One wheel notch, sent to the editor and not to the splitter: the drag must end even when the
    // scroll happens over another widget.
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(block->editor()->codeView(), &wheel);
    EXPECT_FALSE(splitter->isDragging());
    // Were the drag still running, this move would take the editor from 60 to 90.
    QTest::mouseMove(splitter, start + QPoint(0, 30));
    EXPECT_EQ(block->editorHeight(), 60);
    // Collapsing and expanding again keeps the dragged height.
    block->toggleResultsCollapse();
    block->toggleResultsCollapse();
    // Looks at the real widget height, not only at the value the controller reports.
    EXPECT_EQ(block->editor()->view()->height(), 60);
}

TEST_F(QueryBlockControllerTest, TheEngineChoosesTheStartingTextAndTheEmptyState)
{
    auto convex = configFor(QString());
    convex.databaseType = QStringLiteral("convex");
    convex.connectionKeychainId.clear();
    // Saved straight to the block, so the view model has to be told to read it again before a
    // controller is built.
    queryBlock->saveQueryBlockConfig(convex);
    viewModel->reloadConfig();
    auto block = makeController();
    EXPECT_EQ(block->editor()->text(), QueryBlockController::convexTemplate);
    EXPECT_EQ(block->queryText(), QueryBlockController::convexTemplate);
    // The template is only displayed: the editor and the controller return it, while the
    // configuration keeps its empty text.
    EXPECT_EQ(viewModel->config()->queryText, QString());
    EXPECT_FALSE(block->toolbar()->isRunEnabled());
    EXPECT_TRUE(block->emptyState()->text().startsWith(QStringLiteral("Write a query and press")));
    // Closed before the configuration is replaced. Assigning a new controller alone would build it
    // while the old one still existed over the same block.
    block.reset();

    // A single space is not empty, so it is kept as the text and no template takes its place. The
    // hint now says "SQL query" instead of "query".
    queryBlock->saveQueryBlockConfig(configFor(QStringLiteral(" ")));
    viewModel->reloadConfig();
    settle();
    block = makeController();
    EXPECT_EQ(block->editor()->text(), QStringLiteral(" "));
    EXPECT_TRUE(block->emptyState()->text().startsWith(QStringLiteral("Write a SQL query and press")));
}

TEST(QueryBlockStatesTest, FollowTheAppearance)
{
    // Starts in light. The widgets are built once and the lambdas read their palettes afresh on
    // each call, so the second pair of checks holds only if living widgets recolour themselves.
    test::AppearanceScope appearance(false);
    QueryErrorStateView error(QStringLiteral("boom"));
    QueryToolbarView toolbar(nullptr, {}, true, {});
    // Relies on label order: the message is the last label in the error view, and the Run button's
    // text is the first in the button. Adding labels there can make these read another one.
    const auto messageColour = [&] { return error.findChildren<QLabel *>().last()->palette().color(QPalette::WindowText); };
    const auto runColour = [&] {
        return toolbar.runButton()->findChildren<QLabel *>().first()->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(messageColour(), Palette::color(NamedColor::secondaryLabel, false));
    EXPECT_EQ(runColour(), Palette::color(NamedColor::textBackground, false));
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(messageColour(), Palette::color(NamedColor::secondaryLabel, true));
    EXPECT_EQ(runColour(), Palette::color(NamedColor::textBackground, true));
}

TEST(QueryToolbarSummaryTest, FollowsTheRulesInOrder)
{
    // Passed in explicitly, since this test has no fixture to set the default locale.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    struct Case {
        bool connecting;
        std::optional<QString> connectionError;
        // In seconds, shown as rounded milliseconds: 0.0456 becomes 46ms.
        std::optional<double> time;
        std::optional<qsizetype> rows;
        QString summary;
    };
    // Each rule hides the ones after it: connecting wins over an error, and an error over a
    // finished run, even when all the values are present. Without a row count the line says
    // "Executed". Only a count of 1 takes the singular, so 0 reads "0 rows". A time of zero counts
    // as no run, and the line stays empty despite the 5 rows.
    const QList<Case> cases = {
        {true, QStringLiteral("refused"), 0.5, 3, QStringLiteral("Connecting...")},
        {false, QStringLiteral("refused"), 0.5, 3, QStringLiteral("refused")},
        {false, std::nullopt, 0.0456, 1234, QStringLiteral("1,234 rows returned in 46ms")},
        {false, std::nullopt, 0.0456, std::nullopt, QStringLiteral("Executed in 46ms")},
        {false, std::nullopt, 0.012, 1, QStringLiteral("1 row returned in 12ms")},
        {false, std::nullopt, 0.003, 0, QStringLiteral("0 rows returned in 3ms")},
        {false, std::nullopt, 0.0, 5, QString()},
        {false, std::nullopt, std::nullopt, std::nullopt, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QueryToolbarView::executionSummary(c.connecting, c.connectionError, c.time, c.rows, us), c.summary);
}

} // namespace

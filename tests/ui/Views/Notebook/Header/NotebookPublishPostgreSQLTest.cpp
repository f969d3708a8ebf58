/*
 * Takes a notebook through publishing, reopening and editing against a live PostgreSQL server, and
 * checks which steps reach the server and which are served from the store. SetUp writes a
 * notebook, a connection and a query block to a store file in a temporary folder; a test may
 * change these through its own container before it opens a Window on the same file. Window view
 * models are read in-process, while the server's log and its session list, both filtered by the
 * test's role, give the outside view. Work is asynchronous, so the tests pump events until a
 * condition holds before they check results.
 */
#include "Views/Notebook/NotebookViewController.h"

#include "Models/CachedChartData.h"
#include "Models/CachedSingleValue.h"
#include "Models/ChartBlockConfig.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/SingleValueBlockConfig.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Shared/WindowEnvironment.h"
#include "Views/Notebook/Content/NotebookContentController.h"
#include "Views/Notebook/Content/NotebookMainPaneController.h"
#include "Views/Notebook/Blocks/BlockActionBar.h"
#include "Views/Notebook/Blocks/NotebookBaseItem.h"
#include "Views/Notebook/Blocks/NotebookBlocksController.h"
#include "Views/Notebook/Dashboard/DashboardBaseItem.h"
#include "Views/Notebook/Dashboard/DashboardGridController.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"
#include "Models/CachedQueryData.h"
#include "Views/Notebook/Header/NotebookToolbarController.h"
#include "Views/Notebook/Header/RefreshStatusButton.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/QueryBlockViewModelInterface.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/PerTestSettings.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {
namespace {

namespace pg = test::postgres;
using Face = NotebookToolbarController::Face;

// Also serves as the search text for the server log, which is read line by line, so it has to stay
// on one line. The LIMIT gives the row count of 5 that the tests expect.
const QString trackQuery = QStringLiteral("SELECT name FROM track ORDER BY track_id LIMIT 5");

// A notebook window on chinook, reached through a role of the test's own whose statements the
// server logs, so that the log and pg_stat_activity show this test's work and nobody else's.
class NotebookPublishPostgreSQLTest : public ::testing::Test {
protected:
    // An empty role means that it has not been created yet: SetUp then creates it, and the suite's
    // tear-down has nothing to remove.
    static inline QString role, password;

    // The role, once per process. Made by the first test rather than the suite's set-up: a failure
    // there would have every test of the suite reported as skipped, not failed.
    static void createRole()
    {
        const QString chinook = pg::chinookDatabase();
        // The process id keeps the roles of parallel test processes apart, as roles are shared by
        // all databases of a server.
        const QString name = QStringLiteral("vorn_publish_%1").arg(QCoreApplication::applicationPid());
        // Hexadecimal digits need no escaping, neither in the connection URI nor in the quoted SQL
        // literal below.
        password = QString::number(QRandomGenerator::global()->generate64(), 16);
        auto admin = pg::connect();
        // Grants of parallel test processes to the same objects would collide ("tuple
        // concurrently updated").
        pg::exec(admin.get(), QStringLiteral("SELECT pg_advisory_lock(7302)"));
        // The DROP clears a role left behind by an earlier process with the same id. ALTER ROLE
        // ... SET applies to sessions started afterwards, so the logging setting is in place
        // before the role first connects.
        pg::exec(admin.get(), QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD '%2';"
                                             "ALTER ROLE %1 SET log_statement = 'all'; GRANT CONNECT ON DATABASE %3 TO %1")
                                  .arg(name, password, chinook));
        // Set as soon as the role exists, so that the tear-down removes it even if one of the
        // grants below throws.
        role = name;
        // Schema and table grants act on the database of the current connection, so they need one
        // inside chinook. The advisory lock belongs to the admin session, which therefore has to
        // stay open until the unlock.
        auto inside = pg::connect(chinook);
        pg::exec(inside.get(), QStringLiteral("GRANT USAGE ON SCHEMA public TO %1; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
        pg::exec(admin.get(), QStringLiteral("SELECT pg_advisory_unlock(7302)"));
    }
    static void TearDownTestSuite()
    {
        if (role.isEmpty())
            return;
        // Failures while cleaning up are swallowed here, so they do not turn into test failures.
        // The lock needs no explicit unlock on this path: PostgreSQL releases it when the admin
        // session ends.
        try {
            auto admin = pg::connect();
            pg::exec(admin.get(), QStringLiteral("SELECT pg_advisory_lock(7302)"));
            // Ends sessions that a window may have left open before the role's rights are taken
            // away.
            pg::exec(admin.get(), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'").arg(role));
            auto inside = pg::connect(pg::chinookDatabase());
            // PostgreSQL refuses to drop a role that still holds privileges. Those on tables and
            // schema are revoked from inside chinook, the one on the database afterwards, and the
            // DROP comes last.
            pg::exec(inside.get(), QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1; REVOKE ALL ON SCHEMA public FROM %1").arg(role));
            pg::exec(admin.get(), QStringLiteral("REVOKE ALL ON DATABASE %2 FROM %1; DROP ROLE IF EXISTS %1").arg(role, pg::chinookDatabase()));
        } catch (...) {
        }
    }

    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // An exception from creating the role becomes a failure of this one test. If the role was
        // not created, the name is still empty and the next test tries again.
        if (role.isEmpty())
            ASSERT_NO_THROW(createRole());
        ASSERT_TRUE(folder.isValid());
        auto container = openStore();
        ModelContext writer(*container);
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Chinook"), QString(), NotebookStatus::exploratory);
        notebookId = notebook->id();
        writer.insert(notebook);
        // The URI carries the test's role, so the sessions opened with this connection are the
        // ones that sessions() and linesLogged() count.
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(pg::chinookDatabase(), role, password),
                                                       QStringLiteral("Chinook"), ConnectionColor::blue,
                                                       ConnectionEnvironment::development, pg::chinookDatabase());
        writer.insert(connection);
        // This block has sort order 0; tests that add blocks give them 1 and 2, so it stays first.
        auto query = std::make_shared<NotebookBlock>(notebookId, NotebookBlockKind::query, 0);
        query->setTitle(QStringLiteral("Tracks"));
        query->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                     .databaseType = QStringLiteral("postgres"), .databaseName = pg::chinookDatabase(),
                                     .schemaName = std::nullopt, .queryText = trackQuery,
                                     .outputName = QStringLiteral("tracks"), .rowLimit = 500});
        writer.insert(query);
        // The container closes at the end of SetUp, so whatever the tests are to find must be
        // saved by now.
        writer.save();
    }

    std::unique_ptr<ModelContainer> openStore() const
    {
        // Each call opens the same file afresh. Two containers share no objects, which is why the
        // tests carry ids, not pointers, from the writing step to the window.
        return std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
    }

    // A notebook window over its own opening of the store file.
    struct Window {
        // The controller works on this store by reference, so the store has to outlive the page.
        // It is declared first and thus destroyed last.
        std::unique_ptr<ModelContainer> store;
        std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
        // Owned by the page, its Qt parent; the pointer dangles once the page is gone.
        NotebookViewController *controller;
        Window(QUuid id, std::unique_ptr<ModelContainer> container) : store(std::move(container))
        {
            WindowEnvironment::markAsWindow(page.get());
            controller = new NotebookViewController(id, *store, page.get());
            auto *layout = new QVBoxLayout(page.get());
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(controller);
            page->resize(1400, 900);
            page->show();
        }
        // Deletes the page, and the controller with it, while the store still exists.
        ~Window() { page.reset(); }
        NotebookDataController &data() const { return controller->dataController(); }
        NotebookToolbarController &toolbar() const { return *controller->contentController()->mainPaneController()->toolbarController(); }
        DashboardGridController &dashboard() const { return *controller->contentController()->mainPaneController()->dashboardController(); }
    };

    // Asks through an admin connection, whose own session runs under another user and does not add
    // to the count.
    static int sessions()
    {
        auto admin = pg::connect();
        return pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1' AND datname = '%2'")
                                         .arg(role, pg::chinookDatabase()))
            .toInt();
    }

    // How often the role's log shows the block's statement.
    static int runsLogged() { return linesLogged(trackQuery); }
    // How many lines of the role's log hold `text`.
    static int linesLogged(const QString &text)
    {
        QFile log(pg::env("VORN_TEST_PG_LOG"));
        // An unreadable log gives -1, not 0. A check for "at least one run" then cannot pass, and
        // neither can a check for exactly 0 lines, so a missing log is not mistaken for a
        // statement that was not sent.
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        // Relies on log lines that have the user between a comma and an "@". The two delimiters
        // keep similar names apart: ",vorn_publish_42@" does not match a line of vorn_publish_421.
        const QByteArray marker = (QLatin1Char(',') + role + QLatin1Char('@')).toUtf8();
        int count = 0;
        while (!log.atEnd()) {
            const QByteArray line = log.readLine();
            if (line.contains(marker) && line.contains(text.toUtf8()))
                ++count;
        }
        return count;
    }

    test::PerTestSettings settings;
    // Created anew for each test and removed with the fixture, so no test sees another's store
    // file.
    QTemporaryDir folder;
    QUuid notebookId;
};

TEST_F(NotebookPublishPostgreSQLTest, PublishingRerunsOnTheServerAndTheReopenedDashboardNeedsNoSession)
{
    auto window = std::make_unique<Window>(notebookId, openStore());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->page.get()));
    NotebookDataController &data = window->data();
    ASSERT_EQ(data.blocks().size(), 1u);
    const auto model = data.queryViewModel(data.blocks().front());
    // An error ends the wait as well, so a failed query shows up with its text in the next check
    // and not as a timeout after 30 seconds.
    ASSERT_TRUE(test::pumpUntil([&] { return model->queryResult().has_value() || model->queryError(); }, std::chrono::seconds(30)));
    ASSERT_EQ(model->queryError(), std::nullopt);
    EXPECT_EQ(model->queryResult()->rows.size(), 5);
    // The log can lag behind the result. The first run has to be in it before the baseline is
    // read, or its late line would pass for the rerun that publishing starts.
    ASSERT_TRUE(test::pumpUntil([&] { return runsLogged() >= 1; }));
    const int runsBefore = runsLogged();

    // Publish: the preview face, the agent panel closed, every block run again on the server.
    data.setIsRightSidebarVisible(true);
    NotebookToolbarController &toolbar = window->toolbar();
    toolbar.publishTapped();
    EXPECT_TRUE(test::pumpUntil([&] { return toolbar.visibleFace() == Face::preview; }));
    // The panel was opened just before, so it is the publish step that must have closed it.
    EXPECT_FALSE(data.isRightSidebarVisible());
    ASSERT_TRUE(test::pumpUntil([&] { return runsLogged() > runsBefore; }, std::chrono::seconds(30)))
        << "the rerun reached the server";
    // The server logs a statement when it starts, so a line in the log does not yet mean that its
    // result has arrived. Confirming waits for the refresh to finish.
    ASSERT_TRUE(test::pumpUntil([&] { return !data.isRefreshing(); }, std::chrono::seconds(30)));

    toolbar.confirmPublishTapped();
    ASSERT_TRUE(test::pumpUntil([&] { return !data.isRefreshing(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(test::pumpUntil([&] { return toolbar.visibleFace() == Face::published; }));
    EXPECT_TRUE(data.isViewingPublished());
    EXPECT_EQ(toolbar.refreshStatusButton()->text(), QStringLiteral("Just now"));

    // Reopened over the same file: the published dashboard from what was stored, no new session.
    window.reset();
    // Counted after the first window is gone and before the second opens, so a session of the
    // reopened notebook would show as an increase.
    const int sessionsBefore = sessions();
    auto reopened = std::make_unique<Window>(notebookId, openStore());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reopened->page.get()));
    // A timeout here does not stop the test: the checks below then tell which of the conditions
    // was not met. The test for an empty list guards the call to front().
    EXPECT_TRUE(test::pumpUntil([&] {
        return reopened->toolbar().visibleFace() == Face::published && !reopened->data().blocks().empty()
               && reopened->data().queryViewModel(reopened->data().blocks().front())->queryResult().has_value();
    }));
    EXPECT_EQ(reopened->toolbar().visibleFace(), Face::published);
    EXPECT_EQ(reopened->data().viewMode(), NotebookViewMode::dashboard);
    EXPECT_TRUE(reopened->data().isViewingPublished());
    const auto cached = reopened->data().queryViewModel(reopened->data().blocks().front());
    ASSERT_TRUE(cached->queryResult().has_value()) << "the stored result shows";
    EXPECT_EQ(cached->queryResult()->rows.size(), 5);
    EXPECT_EQ(sessions(), sessionsBefore);
}

// A published dashboard opened again refreshes its blocks as their writers wrote them: the agent's
// unreadable text is refused before it reaches the server, a person's twin goes there.
TEST_F(NotebookPublishPostgreSQLTest, TheRefreshOfAReopenedPublishedDashboardRunsTheAgentsBlockAsNobodyTypedIt)
{
    QUuid agentsId, personsId;
    {
        auto container = openStore();
        ModelContext writer(*container);
        for (const auto &notebook : writer.fetch<Notebook>())
            notebook->setIsPublished(true);
        // The set-up's block, now the agent's.
        const auto agents = writer.fetch<NotebookBlock>().at(0);
        QueryBlockConfig config = *agents->queryBlockConfig();
        // The two statements tell the paths apart. If the text is refused before sending, the
        // error names the misspelt SELEC; if it runs statement by statement, 1/0 fails first with
        // a division by zero. The column aliases make each block's text findable in the log.
        config.queryText = QStringLiteral("SELECT 1/0 AS agents_twin; SELEC 2");
        config.origin = QueryOrigin::untyped;
        agents->saveQueryBlockConfig(config);
        // Even an empty result counts as a stored one, so the wait for both stored results can
        // succeed before anything has run.
        agents->saveCachedResult(CachedQueryData::from(QueryResult{}));
        agentsId = agents->id();
        auto persons = std::make_shared<NotebookBlock>(notebookId, NotebookBlockKind::query, 1);
        persons->setDashboardSortOrder(1);
        // The same config is reused, so the twin differs from the agent's block in its alias and
        // its origin, and the connection is identical.
        config.queryText = QStringLiteral("SELECT 1/0 AS persons_twin; SELEC 2");
        config.origin = QueryOrigin::typed;
        persons->saveQueryBlockConfig(config);
        persons->saveCachedResult(CachedQueryData::from(QueryResult{}));
        personsId = persons->id();
        writer.insert(persons);
        writer.save();
    }
    auto window = std::make_unique<Window>(notebookId, openStore());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->page.get()));
    NotebookDataController &data = window->data();
    ASSERT_TRUE(data.isViewingPublished());
    // Looks blocks up by id, because the window loaded its own objects from the file. A missing
    // block gives a null model, which the next assertion catches.
    const auto modelOf = [&](const QUuid &id) {
        const auto block = std::find_if(data.blocks().begin(), data.blocks().end(), [&](const auto &b) { return b->id() == id; });
        return block == data.blocks().end() ? nullptr : data.queryViewModel(*block);
    };
    const auto agents = modelOf(agentsId), persons = modelOf(personsId);
    ASSERT_TRUE(agents && persons);
    ASSERT_TRUE(test::pumpUntil([&] { return agents->queryResult() && persons->queryResult(); })) << "the stored results";

    data.rerunAllQueries();
    // Both errors are required besides the end of the refresh, so the wait cannot succeed on a
    // refresh that has not started yet.
    ASSERT_TRUE(test::pumpUntil([&] { return !data.isRefreshing() && agents->queryError() && persons->queryError(); },
                                std::chrono::seconds(30)));
    EXPECT_EQ(agents->queryError(), QStringLiteral("syntax error at or near \"SELEC\""));
    EXPECT_EQ(persons->queryError(), QStringLiteral("division by zero"));
    // The person's line is awaited first: once it is there, the log has caught up with this
    // refresh, and a count of 0 for the agent's text means more than a late log.
    ASSERT_TRUE(test::pumpUntil([&] { return linesLogged(QStringLiteral("persons_twin")) > 0; })) << "the person's text reached the server";
    EXPECT_EQ(linesLogged(QStringLiteral("agents_twin")), 0);
}

// A published notebook opened again and turned back with Edit: the block's own Run button runs
// it on the server (its view model had only shown the stored result and never connected).
TEST_F(NotebookPublishPostgreSQLTest, AfterEditOnAReopenedPublishedNotebookABlocksRunButtonRunsIt)
{
    {
        auto container = openStore();
        ModelContext writer(*container);
        auto stored = writer.fetch<Notebook>();
        ASSERT_EQ(stored.size(), 1u);
        stored.front()->setIsPublished(true);
        auto blocks = writer.fetch<NotebookBlock>();
        ASSERT_EQ(blocks.size(), 1u);
        QueryResult cached;
        // One column and no rows: the five rows awaited at the end can then come from the run
        // alone, not from the stored result.
        cached.columns.append({.name = QStringLiteral("name"), .dataType = QStringLiteral("text")});
        blocks.front()->saveCachedResult(CachedQueryData::from(cached));
        writer.save();
    }
    auto window = std::make_unique<Window>(notebookId, openStore());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->page.get()));
    NotebookDataController &data = window->data();
    ASSERT_TRUE(data.isViewingPublished());
    window->toolbar().editTapped();
    NotebookBlocksController *list = window->controller->contentController()->mainPaneController()->blocksController();
    ASSERT_TRUE(test::pumpUntil([&] { return list->isVisible() && list->itemCount() == 1; }));
    const auto model = data.queryViewModel(data.blocks().front());
    // Read just before the click, so that a higher count afterwards belongs to the Run button.
    const int runsBefore = runsLogged();
    BlockActionButton *run = list->item(0)->actionBar()->runButton();
    QTest::mouseClick(run, Qt::LeftButton, {}, run->rect().center());
    ASSERT_TRUE(test::pumpUntil([&] { return runsLogged() > runsBefore; }, std::chrono::seconds(30))) << "the run reached the server";
    ASSERT_TRUE(test::pumpUntil([&] { return model->queryResult() && model->queryResult()->rows.size() == 5; }, std::chrono::seconds(30)));
    EXPECT_EQ(model->queryError(), std::nullopt);
}

// A query's NULL on the dashboard shows as the grid's NULL, in the live result and, once the
// notebook is published and opened again, in the result read back from the store.
TEST_F(NotebookPublishPostgreSQLTest, ANullOnTheDashboardShowsAsNullLiveAndFromTheStoredResult)
{
    {
        auto container = openStore();
        ModelContext writer(*container);
        auto blocks = writer.fetch<NotebookBlock>();
        ASSERT_EQ(blocks.size(), 1u);
        QueryBlockConfig config = *blocks.front()->queryBlockConfig();
        // The 4 marks the row, so the test can tell when the grid is filled. The cast gives the
        // NULL column a definite type.
        config.queryText = QStringLiteral("SELECT 4 AS n, NULL::text AS note");
        blocks.front()->saveQueryBlockConfig(config);
        writer.save();
    }
    // The item's grid once it shows the row.
    const auto grid = [](const Window &window) -> TableCoordinator * {
        // Meant for polling: each step that is not ready yet gives nullptr, from a missing block
        // or item through a missing column "n" to a first row that does not show 4. A non-null
        // result therefore has a row to inspect.
        const auto &blocks = window.data().blocks();
        auto *item = blocks.empty() ? nullptr : qobject_cast<DashboardQueryItem *>(window.dashboard().itemForBlock(blocks.front()->id()));
        TableCoordinator *coordinator = item ? item->resultsCoordinator() : nullptr;
        if (!coordinator || coordinator->columnIndex(QStringLiteral("n")) < 0)
            return nullptr;
        return coordinator->cellState(0, coordinator->columnIndex(QStringLiteral("n"))).text == QStringLiteral("4") ? coordinator : nullptr;
    };
    const auto expectNull = [](const TableCoordinator &coordinator) {
        const int note = coordinator.columnIndex(QStringLiteral("note"));
        // Leaves the lambda if the column is missing, so cellState() is not asked for a negative
        // column.
        ASSERT_GE(note, 0);
        const TableCoordinator::CellState cell = coordinator.cellState(0, note);
        // The cell's text stays empty and "(NULL)" appears as its placeholder, which keeps a NULL
        // distinct from a string that happens to read "(NULL)".
        EXPECT_EQ(cell.text, QString());
        EXPECT_EQ(cell.placeholder, QStringLiteral("(NULL)"));
    };

    auto window = std::make_unique<Window>(notebookId, openStore());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->page.get()));
    window->data().setViewMode(NotebookViewMode::dashboard);
    ASSERT_TRUE(test::pumpUntil([&] { return grid(*window) != nullptr; }, std::chrono::seconds(30)));
    expectNull(*grid(*window));

    NotebookToolbarController &toolbar = window->toolbar();
    toolbar.publishTapped();
    // The face and the refresh are awaited together, because the preview may show while blocks are
    // still running, and it is their finished results that are to be stored.
    ASSERT_TRUE(test::pumpUntil([&] { return toolbar.visibleFace() == Face::preview && !window->data().isRefreshing(); },
                                std::chrono::seconds(30)));
    toolbar.confirmPublishTapped();
    ASSERT_TRUE(test::pumpUntil([&] { return toolbar.visibleFace() == Face::published && !window->data().isRefreshing(); },
                                std::chrono::seconds(30)));
    // Closes the first window and its container, so the second one has nothing but the file to
    // read from.
    window.reset();

    auto reopened = std::make_unique<Window>(notebookId, openStore());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reopened->page.get()));
    ASSERT_TRUE(test::pumpUntil([&] { return reopened->data().isViewingPublished() && grid(*reopened) != nullptr; }))
        << "the stored result shows";
    expectNull(*grid(*reopened));
}

// A published notebook opened again shows its metric from the store without connecting; after
// Edit, the single-value item's Run on the dashboard connects and fetches the server's number.
TEST_F(NotebookPublishPostgreSQLTest, AfterEditOnAReopenedPublishedNotebookASingleValueRunConnectsAndFetches)
{
    QUuid metricId;
    {
        auto container = openStore();
        ModelContext writer(*container);
        auto stored = writer.fetch<Notebook>();
        ASSERT_EQ(stored.size(), 1u);
        stored.front()->setIsPublished(true);
        auto connections = writer.fetch<Connection>();
        ASSERT_EQ(connections.size(), 1u);
        auto metric = std::make_shared<NotebookBlock>(notebookId, NotebookBlockKind::singleValue, 1);
        metric->setTitle(QStringLiteral("Revenue"));
        metric->setDashboardSortOrder(1);
        SingleValueBlockConfig config;
        config.connectionKeychainId = connections.front()->keychainId();
        config.connectionName = connections.front()->name();
        config.databaseType = rawValue(DatabaseType::postgres);
        config.databaseName = pg::chinookDatabase();
        config.schemaName = QStringLiteral("public");
        config.tableName = QStringLiteral("invoice");
        config.column = QStringLiteral("total");
        config.aggregation = AggregationFunction::sum;
        metric->saveSingleValueConfig(config);
        // The stored 7 is chosen to be told apart from the server's sum: 7 on screen means the
        // value came from the store, the sum means that it was fetched.
        metric->saveCachedResult(CachedSingleValue{.value = 7});
        metricId = metric->id();
        writer.insert(metric);
        writer.save();
    }
    auto window = std::make_unique<Window>(notebookId, openStore());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->page.get()));
    NotebookDataController &data = window->data();
    ASSERT_TRUE(data.isViewingPublished());
    const auto block = std::find_if(data.blocks().begin(), data.blocks().end(), [&](const auto &b) { return b->id() == metricId; });
    ASSERT_NE(block, data.blocks().end());
    // The cast reaches the concrete view model, whose session() shows whether a connection was
    // made.
    const auto model = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data.singleValueViewModel(*block));
    ASSERT_TRUE(model);
    ASSERT_TRUE(test::pumpUntil([&] { return model->singleValueResult() == 7.0; })) << "the stored number";
    EXPECT_FALSE(model->session()->isConnected());

    window->toolbar().editTapped();
    // Edit brings up the block list, but the Run button wanted here is on the dashboard item, so
    // the view is switched back.
    data.setViewMode(NotebookViewMode::dashboard);
    // Looks the item up on every pass, as leaving the published view may replace it. The pointer
    // used for the click is fetched after the wait.
    ASSERT_TRUE(test::pumpUntil([&] {
        auto *item = window->dashboard().itemForBlock(metricId);
        return item && !item->isPublished() && item->isVisible();
    }));
    DashboardBaseItem *item = window->dashboard().itemForBlock(metricId);
    // QTest sends the click straight to the button without moving a pointer over the item, so the
    // hover state is set by hand.
    item->setHovered(true);
    BlockActionButton *run = item->actionBar()->runButton();
    QTest::mouseClick(run, Qt::LeftButton, {}, run->rect().center());
    auto admin = pg::connect(pg::chinookDatabase());
    // The expected number comes from the server itself over an admin session, so the test holds no
    // copy of the data's total.
    const double expected = pg::exec(admin.get(), QStringLiteral("SELECT SUM(total) FROM invoice")).toDouble();
    // Exact comparison of doubles, without a tolerance: both sides are the same SUM over the same
    // table.
    ASSERT_TRUE(test::pumpUntil([&] { return model->singleValueResult() == expected || model->singleValueError(); },
                                std::chrono::seconds(30)));
    EXPECT_EQ(model->singleValueError(), std::nullopt);
    EXPECT_EQ(model->singleValueResult(), expected);
    // The run must also replace the 7 kept on the block, or the next opening would show the old
    // number.
    EXPECT_EQ(model->block()->cachedSingleValue(), CachedSingleValue{expected});
}

// A published notebook opened again shows its chart's stored points and its stored metric with no
// session on the server, though its block list (hidden behind the dashboard) holds both blocks;
// after Edit the chart's panel loads its tables from the server.
TEST_F(NotebookPublishPostgreSQLTest, AReopenedPublishedDashboardShowsStoredChartsAndMetricsWithoutASession)
{
    QUuid chartId, metricId;
    {
        auto container = openStore();
        ModelContext writer(*container);
        auto stored = writer.fetch<Notebook>();
        ASSERT_EQ(stored.size(), 1u);
        stored.front()->setIsPublished(true);
        auto connections = writer.fetch<Connection>();
        ASSERT_EQ(connections.size(), 1u);
        const auto &connection = *connections.front();
        // Gives the set-up's query block a stored result too, so that none of the three blocks is
        // without one when the window opens.
        for (const auto &query : writer.fetch<NotebookBlock>())
            query->saveCachedResult(CachedQueryData::from(QueryResult{}));

        auto chart = std::make_shared<NotebookBlock>(notebookId, NotebookBlockKind::chart, 1);
        chart->setDashboardSortOrder(1);
        ChartBlockConfig chartConfig;
        chartConfig.connectionKeychainId = connection.keychainId();
        chartConfig.connectionName = connection.name();
        chartConfig.databaseType = rawValue(DatabaseType::postgres);
        chartConfig.databaseName = pg::chinookDatabase();
        chartConfig.schemaName = QStringLiteral("public");
        chartConfig.tableName = QStringLiteral("invoice");
        chartConfig.setXAxisColumn(QStringLiteral("billing_country"));
        chartConfig.setYAxisColumn(QStringLiteral("total"));
        chartConfig.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("total"));
        // Filtering on one country leaves a single group on the x axis, which matches the single
        // stored point below.
        chartConfig.filters = {{.field = QStringLiteral("billing_country"), .value = QStringLiteral("USA")}};
        chart->saveChartConfig(chartConfig);
        chart->saveCachedResult(CachedChartData{.points = {{.x = QStringLiteral("USA"), .y = 523.06}}});
        chartId = chart->id();
        writer.insert(chart);

        auto metric = std::make_shared<NotebookBlock>(notebookId, NotebookBlockKind::singleValue, 2);
        metric->setDashboardSortOrder(2);
        SingleValueBlockConfig metricConfig;
        metricConfig.connectionKeychainId = connection.keychainId();
        metricConfig.connectionName = connection.name();
        metricConfig.databaseType = rawValue(DatabaseType::postgres);
        metricConfig.databaseName = pg::chinookDatabase();
        metricConfig.schemaName = QStringLiteral("public");
        metricConfig.tableName = QStringLiteral("invoice");
        metricConfig.column = QStringLiteral("total");
        metricConfig.aggregation = AggregationFunction::sum;
        metric->saveSingleValueConfig(metricConfig);
        metric->saveCachedResult(CachedSingleValue{.value = 7});
        metricId = metric->id();
        writer.insert(metric);
        writer.save();
    }
    // Taken before the window exists, so a session it opens at any moment up to the second count
    // would show.
    const int sessionsBefore = sessions();
    auto window = std::make_unique<Window>(notebookId, openStore());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->page.get()));
    NotebookDataController &data = window->data();
    ASSERT_TRUE(data.isViewingPublished());
    // The set-up's query, the chart and the metric have sort orders 0, 1 and 2, which is what the
    // indexes 1 and 2 below rely on.
    ASSERT_EQ(data.blocks().size(), 3u);
    const auto chart = std::dynamic_pointer_cast<ChartBlockViewModel>(data.chartViewModel(data.blocks()[1]));
    const auto metric = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data.singleValueViewModel(data.blocks()[2]));
    ASSERT_TRUE(chart && metric);
    ASSERT_TRUE(test::pumpUntil([&] { return chart->chartData().size() == 1 && metric->singleValueResult() == 7.0; }));
    // Time for a connection under way to show.
    QTest::qWait(500);
    // Both states are checked, because an attempt still under way would leave isConnected() false.
    EXPECT_FALSE(chart->session()->isConnected());
    EXPECT_FALSE(chart->isConnecting());
    EXPECT_FALSE(metric->session()->isConnected());
    EXPECT_FALSE(metric->isConnecting());
    EXPECT_EQ(chart->chartData().front().y, 523.06);
    // The server's own count backs up the view models: it would also reveal a session that neither
    // of them reports.
    EXPECT_EQ(sessions(), sessionsBefore);

    window->toolbar().editTapped();
    data.setViewMode(NotebookViewMode::notebook);
    // The list of tables and the schema are not part of what was stored, so their arrival shows
    // that the chart connected once its panel came into view.
    ASSERT_TRUE(test::pumpUntil([&] { return !chart->availableCollections().isEmpty() && chart->schemaResult().has_value(); },
                                std::chrono::seconds(30)))
        << "the panel loads its tables once shown";
    EXPECT_EQ(chart->chartError(), std::nullopt);
}

} // namespace
} // namespace vorn

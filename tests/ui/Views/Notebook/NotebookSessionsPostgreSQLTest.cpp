/*
 * Checks against a live PostgreSQL server that notebook blocks share a bounded number of sessions
 * and give them back. The suite creates a database role for itself, storeNotebook writes a
 * notebook whose connection logs in as that role, and sessions() counts the role's entries on the
 * server, so a count covers just what the program under test opened. One test drives the real
 * windows through repeated opening and leaving, the other runs a large notebook through a data
 * controller without a window. Both poll the server while they wait and keep the highest count
 * seen.
 */
#include "ui/Core/ShellFixture.h"

#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Services/BlockSessionPool.h"
#include "Services/SilentAnalyticsService.h"
#include "Views/Home/HomeView.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/NotebookViewController.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

namespace vorn {
namespace {

namespace pg = test::postgres;

// The real program's windows over a store whose one connection reaches chinook as a role of
// this test's own, so that pg_stat_activity shows this test's sessions and nobody else's.
class NotebookSessionsPostgreSQLTest : public test::ShellTest {
protected:
    // Shared by the whole suite: set once in SetUpTestSuite, then read by the stored connection,
    // the session count and the cleanup. An empty role means that no server was configured and
    // nothing was created.
    static inline QString role, password;

    static void SetUpTestSuite()
    {
        // This runs before any test's SetUp, so the server check there cannot protect it and the
        // variable has to be tested here as well.
        if (pg::env("VORN_TEST_PG_URI").isEmpty())
            return;
        const QString chinook = pg::chinookDatabase();
        // The process id keeps test processes running side by side on separate roles; a role left
        // under the same id by an earlier run is dropped before the new one is created.
        role = QStringLiteral("vorn_sessions_%1").arg(QCoreApplication::applicationPid());
        password = QString::number(QRandomGenerator::global()->generate64(), 16);
        // The advisory lock belongs to this session, so admin has to stay connected until the
        // grants made through the second connection are done.
        auto admin = pg::connect();
        // Grants of parallel test processes to the same objects would collide.
        pg::exec(admin.get(), QStringLiteral("SELECT pg_advisory_lock(7302)"));
        pg::exec(admin.get(), QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD '%2';"
                                             "GRANT CONNECT ON DATABASE %3 TO %1")
                                  .arg(role, password, chinook));
        // Grants on a schema and its tables act on the database one is connected to, hence a
        // second connection inside chinook.
        auto inside = pg::connect(chinook);
        pg::exec(inside.get(), QStringLiteral("GRANT USAGE ON SCHEMA public TO %1; GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
        pg::exec(admin.get(), QStringLiteral("SELECT pg_advisory_unlock(7302)"));
    }
    static void TearDownTestSuite()
    {
        // No role was created, so there is nothing to drop and no server to reach.
        if (role.isEmpty())
            return;
        try {
            // The lock taken here is not released by a statement: it ends with the admin session.
            // That connection is declared before the inner one and so outlives it, which keeps the
            // lock held through all the revokes.
            auto admin = pg::connect();
            pg::exec(admin.get(), QStringLiteral("SELECT pg_advisory_lock(7302)"));
            // Ends whatever sessions a failed test may have left open under the role.
            pg::exec(admin.get(), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'").arg(role));
            auto inside = pg::connect(pg::chinookDatabase());
            // PostgreSQL refuses to drop a role that still holds privileges, so those on the
            // tables, the schema and the database are all revoked before DROP ROLE.
            pg::exec(inside.get(), QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %1; REVOKE ALL ON SCHEMA public FROM %1").arg(role));
            pg::exec(admin.get(), QStringLiteral("REVOKE ALL ON DATABASE %2 FROM %1; DROP ROLE IF EXISTS %1").arg(role, pg::chinookDatabase()));
        } catch (...) {
        }
    }

    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        ShellTest::SetUp();
    }

    // A notebook on chinook with a query, a chart and a single-value block per round.
    std::shared_ptr<Notebook> storeNotebook(int rounds)
    {
        ModelContext writer(delegate->sharedModelContainer());
        connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(pg::chinookDatabase(), role, password),
                                                  QStringLiteral("Chinook"), ConnectionColor::blue,
                                                  ConnectionEnvironment::development, pg::chinookDatabase());
        writer.insert(connection);
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Sales"), QString(), NotebookStatus::exploratory);
        writer.insert(notebook);
        // Runs on across the rounds, three blocks to each: round 0 gets 0, 1 and 2, round 1 gets
        // 3, 4 and 5. Four rounds therefore make 12 blocks and 67 make 201, the counts the tests
        // assert.
        qint64 order = 0;
        for (int round = 0; round < rounds; ++round) {
            // The limit of round + 1 gives each query its own text and a result that is never
            // empty on a filled table: round 0 reads one track, round 66 reads 67, well below the
            // row limit of 500.
            auto query = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::query, order++);
            query->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                         .databaseType = QStringLiteral("postgres"), .databaseName = pg::chinookDatabase(),
                                         .schemaName = std::nullopt,
                                         .queryText = QStringLiteral("SELECT name FROM track ORDER BY track_id LIMIT %1").arg(round + 1),
                                         .outputName = QStringLiteral("tracks%1").arg(round), .rowLimit = 500});
            writer.insert(query);
            auto chart = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::chart, order++);
            ChartBlockConfig chartConfig;
            chartConfig.connectionKeychainId = connection->keychainId();
            chartConfig.connectionName = connection->name();
            chartConfig.databaseType = QStringLiteral("postgres");
            chartConfig.databaseName = pg::chinookDatabase();
            chartConfig.schemaName = QStringLiteral("public");
            chartConfig.tableName = QStringLiteral("track");
            chartConfig.setXAxisColumn(QStringLiteral("genre_id"));
            chartConfig.setYAxisColumn(QStringLiteral("milliseconds"));
            chartConfig.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("milliseconds"));
            chart->saveChartConfig(chartConfig);
            writer.insert(chart);
            auto single = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::singleValue, order++);
            single->saveSingleValueConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                           .databaseType = QStringLiteral("postgres"), .databaseName = pg::chinookDatabase(),
                                           .schemaName = QStringLiteral("public"), .tableName = QStringLiteral("invoice"),
                                           .column = QStringLiteral("total"), .aggregation = AggregationFunction::sum});
            writer.insert(single);
        }
        // One save at the end writes the connection, the notebook and all the blocks; the tests
        // open the notebook only after it.
        writer.save();
        return notebook;
    }

    static int sessions()
    {
        // Connects as the administrator and not as the role, so the count does not include its own
        // session and still works when the role has reached its connection limit.
        auto admin = pg::connect();
        return pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'").arg(role)).toInt();
    }
    // The process's threads, less the idle workers Qt's own thread pools keep for 30 seconds
    // (name lookups, cancel requests) and stop by themselves.
    static int threads()
    {
        // Linux lists one folder per thread here, with the thread's name in comm. The kernel cuts
        // such names to 15 characters, and "Thread (pooled)" is exactly 15 long, so the comparison
        // sees it whole; trimming removes the line end.
        int count = 0;
        for (const QString &thread : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (test::readFile(QStringLiteral("/proc/self/task/%1/comm").arg(thread)).trimmed() != "Thread (pooled)")
                ++count;
        return count;
    }

    static NotebookViewController *notebookWindow()
    {
        for (auto *window : WindowTabGroup::frontToBackWindows())
            if (auto *controller = window->findChild<NotebookViewController *>())
                return controller;
        return nullptr;
    }

    // Every block of the open window has shown what it read.
    static bool everyBlockLoaded(NotebookDataController &data)
    {
        // An error counts as loaded too, so a failing block ends the wait instead of using up its
        // whole timeout. A chart with neither points nor an error is taken to be still loading.
        for (const auto &block : data.blocks()) {
            switch (block->blockType()) {
            case NotebookBlockKind::query: {
                const auto model = data.queryViewModel(block);
                if (!model->queryResult() && !model->queryError())
                    return false;
                break;
            }
            case NotebookBlockKind::chart: {
                const auto model = std::dynamic_pointer_cast<ChartBlockViewModel>(data.chartViewModel(block));
                if (!model || (model->chartData().isEmpty() && !model->chartError()))
                    return false;
                break;
            }
            case NotebookBlockKind::singleValue: {
                const auto model = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data.singleValueViewModel(block));
                if (!model || (!model->singleValueResult() && !model->singleValueError()))
                    return false;
                break;
            }
            case NotebookBlockKind::text:
                break;
            }
        }
        return true;
    }

    std::shared_ptr<Connection> connection;
};

// Opened from home and left ten times, by closing its window (Ctrl+W) or by going home
// (Ctrl+Shift+K, the tab staying behind and coming back as it was at the next open): every block
// of a new window loads on sessions the blocks share, and each leaving gives back every session
// on the server and every thread it started.
TEST_F(NotebookSessionsPostgreSQLTest, ANotebookOpenedAndLeftTenTimesGivesBackItsSessionsAndThreads)
{
    const auto notebook = storeNotebook(4);
    auto *homeView = home->loadedWindow()->findChild<HomeView *>();
    ASSERT_NE(homeView, nullptr);
    // Taken before the first opening; each leaving has to bring the count back to exactly this
    // number.
    const int sessionsBefore = sessions();
    int threadsBefore = -1;
    // Set only when the previous pass went home. Openings 0, 2, 4, 6 and 8 close the window and
    // the odd ones go home, so openings 2, 4, 6 and 8 must bring back the window of the pass
    // before, and the others make a new one.
    NotebookViewController *leftHome = nullptr;
    for (int opening = 0; opening < 10; ++opening) {
        const bool goHome = opening % 2 == 1;
        homeView->handleNotebookOpen(notebook);
        NotebookViewController *window = nullptr;
        ASSERT_TRUE(test::pumpUntil([&] {
            // Cleared on every poll so that a match from an earlier poll does not linger. The
            // visibility test matters because a notebook left by going home still exists, only
            // hidden.
            window = nullptr;
            for (auto *page : WindowTabGroup::frontToBackWindows())
                if (auto *controller = page->findChild<NotebookViewController *>(); controller && controller->isVisible())
                    window = controller;
            return window != nullptr;
        })) << opening;
        NotebookDataController &data = window->dataController();
        ASSERT_EQ(data.blocks().size(), 12u);
        // A read-only run closes its server session as it ends: the most seen while loading counts.
        int most = 0;
        ASSERT_TRUE(test::pumpUntil(
            [&] {
                // Sampled ahead of the load check, so at least one count is taken even when a
                // returning window has all its blocks loaded already.
                most = std::max(most, sessions());
                return everyBlockLoaded(data);
            },
            std::chrono::seconds(30)))
            << opening;
        // A returning window may have nothing to load, so only a new one has to show that it
        // opened sessions at all.
        if (leftHome)
            EXPECT_EQ(window, leftHome) << opening << ": the notebook's one window comes back";
        else
            EXPECT_GT(most, sessionsBefore) << opening;
        // Reset after a close, so the next pass does not compare its window with the address of
        // one that is gone.
        leftHome = goHome ? window : nullptr;
        EXPECT_LE(most, sessionsBefore + BlockSessionPool::defaultCapacity) << opening << ": twelve blocks share the sessions";
        if (goHome) {
            QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
            ASSERT_TRUE(test::pumpUntil([&] { return !window->isVisible(); })) << opening;
        } else {
            QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
            // Closing may destroy the controller, so window is only compared as an address here
            // and not dereferenced. Going home keeps the tab, which is why the branch above can
            // ask it for its visibility.
            ASSERT_TRUE(test::pumpUntil([&] {
                for (auto *page : WindowTabGroup::frontToBackWindows())
                    if (page->findChild<NotebookViewController *>() == window)
                        return false;
                return true;
            })) << opening;
        }
        // Waits instead of checking once, since the server takes a moment to drop a session after
        // the client has left.
        EXPECT_TRUE(test::pumpUntil([&] { return sessions() == sessionsBefore; })) << opening << ": " << sessions() << " sessions";
        // The first opening starts what the program keeps for good.
        if (threadsBefore < 0)
            threadsBefore = threads();
        else
            EXPECT_TRUE(test::pumpUntil([&] { return threads() <= threadsBefore; })) << opening << ": " << threads() << " threads";
    }
}

// Run all over two hundred blocks while the server lets the role in only a few times: every
// block ends with what it read, the sessions never above the few the notebook shares.
TEST_F(NotebookSessionsPostgreSQLTest, RunAllOverTwoHundredBlocksCompletesOnAFewSessions)
{
    // Two above what the pool may hold: a run that opened a session per block would be refused by
    // the server. The limit stays on the role until the suite drops it, so it also holds for a
    // test that runs later in this process.
    const int limit = BlockSessionPool::defaultCapacity + 2;
    {
        auto admin = pg::connect();
        pg::exec(admin.get(), QStringLiteral("ALTER ROLE %1 CONNECTION LIMIT %2").arg(role).arg(limit));
    }
    const auto notebook = storeNotebook(67);
    NotebookDataController data(notebook->id(), delegate->sharedModelContainer(),
                                {.viewModels = NotebookBlockViewModelFactory::standard(),
                                 .analytics = std::make_shared<SilentAnalyticsService>()});
    data.load();
    ASSERT_EQ(data.blocks().size(), 201u);
    // No window asks for the view models in this test, so each block's is requested once before
    // the run and the result discarded.
    for (const auto &block : data.blocks()) {
        switch (block->blockType()) {
        case NotebookBlockKind::query:
            data.queryViewModel(block);
            break;
        case NotebookBlockKind::chart:
            data.chartViewModel(block);
            break;
        case NotebookBlockKind::singleValue:
            data.singleValueViewModel(block);
            break;
        case NotebookBlockKind::text:
            break;
        }
    }
    data.rerunAllQueries();
    int most = 0;
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            most = std::max(most, sessions());
            // Relies on isRefreshing being true by the time rerunAllQueries returns; otherwise the
            // wait would end at once and the loop below would find blocks without results.
            return !data.isRefreshing();
        },
        std::chrono::seconds(120)));
    // Compared with the bare capacity and no earlier count, so a session of the role left over
    // from another test would count against it.
    EXPECT_LE(most, BlockSessionPool::defaultCapacity);
    // Failures are collected rather than asserted one by one, so that a single message gives their
    // number and the first reason.
    QStringList failures;
    for (const auto &block : data.blocks()) {
        if (block->blockType() == NotebookBlockKind::query) {
            const auto model = data.queryViewModel(block);
            // Stricter than everyBlockLoaded: a block with an error fails even if it also has a
            // result, and one with neither is listed under the fallback text.
            if (!model->queryResult() || model->queryError())
                failures << model->queryError().value_or(QStringLiteral("no result"));
        } else if (block->blockType() == NotebookBlockKind::chart) {
            const auto model = std::dynamic_pointer_cast<ChartBlockViewModel>(data.chartViewModel(block));
            if (model->chartData().isEmpty() || model->chartError())
                failures << model->chartError().value_or(QStringLiteral("no points"));
        } else {
            // storeNotebook writes no text blocks, so what is neither a query nor a chart is a
            // single value.
            const auto model = std::dynamic_pointer_cast<SingleValueBlockViewModel>(data.singleValueViewModel(block));
            if (!model->singleValueResult() || model->singleValueError())
                failures << model->singleValueError().value_or(QStringLiteral("no value"));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " blocks failed, first: " << failures.value(0).toStdString();
}

} // namespace
} // namespace vorn

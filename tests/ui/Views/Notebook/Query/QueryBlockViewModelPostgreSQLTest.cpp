/*
 * Drives the real query view model against PostgreSQL through first load, refusal, reconnection,
 * overlapping runs and a change of source. A test either stores a configuration and lets the
 * reload run it, or sets the query text and awaits a run itself. It then compares what the view
 * model shows with what the store has cached, since a late or failed run must change neither.
 * Tests that replace the fixture's view model clean up the old one first, because TearDown reaches
 * just the current one.
 */
#include "Views/Notebook/Query/QueryBlockViewModel.h"

#include "Concurrency/TaskHandle.h"
#include "Models/CachedQueryData.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/ChartDriverSession.h"

#include "ui/Views/Notebook/Query/QueryBlockPostgreSQLFixture.h"
#include "core/Drivers/SQLite/SQLiteTestFiles.h"

#include <QSignalSpy>

using namespace vorn;
using vorn::test::wait;

namespace {

class QueryBlockViewModelPostgreSQLTest : public test::QueryBlockPostgreSQLFixture {};

TEST_F(QueryBlockViewModelPostgreSQLTest, TheFirstLoadRunsShowsEveryRowCachesFiveHundredAndTellsTheCharts)
{
    // The text is put into the block before a new view model is built on it, so the load starts
    // from an instance that has not loaded anything yet.
    queryBlock->saveQueryBlockConfig(configFor(QStringLiteral("select generate_series(1,1000) n")));
    wait(viewModel->cleanup());
    viewModel = std::make_shared<QueryBlockViewModel>(queryBlock, controller.get());
    // Attached before the load, so that the change to executing is counted too.
    QSignalSpy executing(viewModel.get(), &QueryBlockViewModel::isExecutingQueryChanged);
    viewModel->loadDataIfNeeded();
    EXPECT_TRUE(viewModel->hasStartedLoading());
    // Waiting for the executing flag to be false would not do, as it is also false before the run
    // starts. An execution time appears once a run has been through.
    EXPECT_TRUE(test::pumpUntil([&] { return viewModel->executionTime().has_value(); }));
    // A second call on the same instance does nothing.
    viewModel->loadDataIfNeeded();
    settle();
    ASSERT_TRUE(viewModel->queryResult()) << viewModel->queryError().value_or(QString()).toStdString();
    EXPECT_EQ(viewModel->queryResult()->rows.size(), 1000);
    // One change to true and one back to false. Had the repeated load started a second run, there
    // would be more.
    EXPECT_EQ(executing.count(), 2);
    EXPECT_FALSE(viewModel->queryError());
    EXPECT_GT(viewModel->executionTime().value_or(0), 0);
    // The whole log is compared, so the chart must be told once, with its schema refreshed before
    // its data is fetched.
    EXPECT_EQ(recorder->log, (QStringList{"chart: refreshQuerySourceSchema", "chart: fetchChartData"}));

    const auto stored = storedBlock();
    ASSERT_TRUE(stored);
    const auto cached = stored->cachedQueryData();
    ASSERT_TRUE(cached);
    // The result on show keeps all 1000 rows while the cache holds 500. The last cached n is 500,
    // so it is the first rows that are kept, in order.
    EXPECT_EQ(cached->rows.size(), 500);
    EXPECT_EQ(cached->rows.last().value(QStringLiteral("n")), std::optional<QString>(QStringLiteral("500")));
}

TEST_F(QueryBlockViewModelPostgreSQLTest, RefusalsAndServerFailuresKeepTheDataAndTheCache)
{
    configure(configFor(QStringLiteral("SELECT v FROM t ORDER BY id")));
    ASSERT_EQ(firstCell(QStringLiteral("v")), QStringLiteral("a"));
    const QString cacheBefore = storedBlock()->cachedResultJSON();
    // A case with a message must produce exactly that text. Without one, the wording is the
    // server's and is not compared, but the earlier result must be gone.
    struct Case {
        QString text;
        std::optional<QString> error; // none: the server's own refusal
    };
    // The first three are answered with the view model's own messages, leading blanks and line
    // breaks notwithstanding. The other five open with a different word or a comment, and are
    // expected to fail at the server.
    const QList<Case> cases = {
        {QStringLiteral("   "), QueryBlockViewModel::enterQueryMessage},
        {QStringLiteral("  delete from t"), QueryBlockViewModel::readOnlyMessage},
        {QStringLiteral("\n drop table t"), QueryBlockViewModel::readOnlyMessage},
        {QStringLiteral("WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d"), std::nullopt},
        {QStringLiteral("SELECT 1; DROP TABLE t"), std::nullopt},
        {QStringLiteral("COMMIT; DELETE FROM t"), std::nullopt},
        {QStringLiteral("SET default_transaction_read_only = off; DELETE FROM t"), std::nullopt},
        {QStringLiteral("/* x */ DELETE FROM t"), std::nullopt},
    };
    for (const Case &c : cases) {
        viewModel->setQueryText(c.text);
        test::wait(viewModel->executeQuery());
        ASSERT_TRUE(viewModel->queryError()) << c.text.toStdString();
        if (c.error)
            EXPECT_EQ(*viewModel->queryError(), *c.error) << c.text.toStdString();
        else
            EXPECT_FALSE(viewModel->queryResult()) << c.text.toStdString();
    }
    // Read over a separate connection: a,b,c means that all three rows are still there and
    // unchanged.
    EXPECT_EQ(readBack(QStringLiteral("SELECT string_agg(v, ',' ORDER BY id) FROM t")), QStringLiteral("a,b,c"));
    // None of the failed runs may touch the cache, so the stored JSON still equals the one from
    // the first successful run.
    EXPECT_EQ(storedBlock()->cachedResultJSON(), cacheBefore);

    // Reads still run on the same session.
    viewModel->setQueryText(QStringLiteral("SELECT count(*) AS n FROM t"));
    test::wait(viewModel->executeQuery());
    EXPECT_EQ(firstCell(QStringLiteral("n")), QStringLiteral("3"));

    // A Convex block's text is no SQL: it goes to the session, which has no driver for it.
    auto convex = *viewModel->config();
    convex.databaseType = QStringLiteral("convex");
    convex.connectionKeychainId.clear();
    convex.queryText = QStringLiteral("  delete from t");
    queryBlock->saveQueryBlockConfig(convex);
    viewModel->reloadConfig();
    // Awaited before the run, so that the PostgreSQL session used above can't answer for the new
    // configuration.
    test::wait(viewModel->cleanup());
    test::wait(viewModel->executeQuery());
    // The same text gave readOnlyMessage as a PostgreSQL query above, so this message shows that
    // the check was passed over.
    EXPECT_EQ(viewModel->queryError(), std::optional<QString>(QStringLiteral("Not connected to database")));
}

TEST_F(QueryBlockViewModelPostgreSQLTest, APublishedDashboardShowsTheCachedResultWithoutConnecting)
{
    configure(configFor(QStringLiteral("SELECT 'cached' AS v")));
    wait(viewModel->cleanup());
    // Set before the new view model loads, since the load is what has to take the published path.
    controller->setIsViewingPublished(true);
    auto fresh = std::make_shared<QueryBlockViewModel>(queryBlock, controller.get());
    fresh->loadDataIfNeeded();
    // Nothing is awaited between the load and this line, so the cached result has to be in place
    // when loadDataIfNeeded returns.
    ASSERT_TRUE(fresh->queryResult());
    EXPECT_EQ(fresh->queryResult()->rawValue(0, QStringLiteral("v")), DatabaseValue::ofString("cached"));
    EXPECT_FALSE(wait(fresh->session().connectedUri()));
}

TEST_F(QueryBlockViewModelPostgreSQLTest, AReconnectKeepsTheDriverForTheSameURIAndReplacesItForAChangedOne)
{
    int driversMade = 0;
    // The session gets its drivers from this function, so the counter tells a kept driver from a
    // replaced one.
    auto session = std::make_shared<ChartDriverSession>([&](DatabaseType type) {
        ++driversMade;
        return DatabaseDriverFactory::createDriver(type);
    });
    wait(viewModel->cleanup());
    queryBlock->saveQueryBlockConfig(configFor(QStringLiteral("SELECT current_database() AS db")));
    viewModel = std::make_shared<QueryBlockViewModel>(queryBlock, controller.get(), session);
    wait(viewModel->reconnectAndRefresh());
    EXPECT_EQ(firstCell(QStringLiteral("db")), database);
    wait(viewModel->reconnectAndRefresh());
    // The second reconnect resolves to the same URI and must go on with the first driver.
    EXPECT_EQ(driversMade, 1);

    // The saved connection now names another database: its URI is resolved afresh, and the
    // configured database is still switched to.
    for (const auto &known : controller->connections())
        if (known->keychainId() == connection->keychainId())
            known->setDefaultDatabase(QStringLiteral("postgres"));
    wait(viewModel->reconnectAndRefresh());
    // A changed URI costs one more driver. The query still reports the fixture's database, so the
    // block's databaseName wins over the connection's new default.
    EXPECT_EQ(driversMade, 2);
    EXPECT_EQ(firstCell(QStringLiteral("db")), database);
    EXPECT_FALSE(viewModel->connectionError());
}

TEST_F(QueryBlockViewModelPostgreSQLTest, AFailedDatabaseSwitchIsShownAndRunsNothing)
{
    auto config = configFor(QStringLiteral("SELECT current_database() AS db"));
    config.databaseName = QStringLiteral("vorn_no_such_database");
    configure(config);
    // The fixture has run nothing before this, so a result, an execution time or cached JSON could
    // only come from a run that went ahead in some other database.
    EXPECT_TRUE(viewModel->connectionError());
    EXPECT_FALSE(viewModel->queryResult());
    EXPECT_FALSE(viewModel->executionTime());
    EXPECT_TRUE(storedBlock()->cachedResultJSON().isEmpty());
}

TEST_F(QueryBlockViewModelPostgreSQLTest, OnlyTheNewestOfOverlappingRunsDecidesTheResult)
{
    configure(configFor(QStringLiteral("SELECT 'first' AS v")));
    // The sleep keeps this run open for 0.6 seconds, long enough for the second one to overtake
    // it.
    viewModel->setQueryText(QStringLiteral("SELECT 'old' AS v FROM pg_sleep(0.6)"));
    auto older = detach([vm = viewModel]() -> QCoro::Task<> { co_await vm->executeQuery(); });
    // The older run has to be under way before the text changes, or both would run the new text
    // and the test would prove nothing.
    EXPECT_TRUE(test::pumpUntil([&] { return viewModel->isExecutingQuery(); }));
    viewModel->setQueryText(QStringLiteral("SELECT 'new' AS v"));
    test::wait(viewModel->executeQuery());
    EXPECT_EQ(firstCell(QStringLiteral("v")), QStringLiteral("new"));
    test::wait(older.finished());
    // Checked again once the older run has ended, because that is the moment at which it could
    // overwrite the newer result.
    EXPECT_EQ(firstCell(QStringLiteral("v")), QStringLiteral("new"));
    EXPECT_FALSE(viewModel->isExecutingQuery());
    const auto cached = storedBlock()->cachedQueryData();
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->rows.value(0).value(QStringLiteral("v")), std::optional<QString>(QStringLiteral("new")));
}

TEST_F(QueryBlockViewModelPostgreSQLTest, ARunStillGoingWhenAnotherSourceIsChosenIsNotFiledUnderIt)
{
    configure(configFor(QStringLiteral("SELECT 'first' AS v")));
    viewModel->setQueryText(QStringLiteral("SELECT 'from_pg' AS v FROM pg_sleep(0.6)"));
    auto running = detach([vm = viewModel]() -> QCoro::Task<> { co_await vm->executeQuery(); });
    EXPECT_TRUE(test::pumpUntil([&] { return viewModel->isExecutingQuery(); }));
    test::SQLiteTestFiles files;
    const auto other = std::make_shared<Connection>(DatabaseType::sqlite, test::SQLiteTestFiles::bookmark(files.chinookCopy()),
                                                    QStringLiteral("Chinook file"), ConnectionColor::blue,
                                                    ConnectionEnvironment::local, std::nullopt);
    // The source changes while the PostgreSQL run is still asleep; that run is awaited next, so
    // its late ending falls under the new configuration.
    test::wait(viewModel->connectToSource(other));
    test::wait(running.finished());
    settle();
    ASSERT_TRUE(viewModel->config());
    EXPECT_EQ(viewModel->config()->databaseType, QStringLiteral("sqlite"));
    // What is shown after the change is left open, and may be nothing at all; it just must not be
    // the old source's row.
    EXPECT_NE(firstCell(QStringLiteral("v")), QStringLiteral("from_pg"));
    EXPECT_FALSE(viewModel->isExecutingQuery());
    const auto cached = storedBlock()->cachedQueryData();
    // A missing cache passes too. With an empty row list, value(0) gives an empty row instead of
    // failing.
    EXPECT_FALSE(cached && cached->rows.value(0).value(QStringLiteral("v")) == std::optional<QString>(QStringLiteral("from_pg")));

    // The next run is the new source's.
    viewModel->setQueryText(QStringLiteral("SELECT Name AS v FROM Artist WHERE ArtistId = 1"));
    test::wait(viewModel->executeQuery());
    // The Artist table is in the Chinook file and not in the fixture's database, so this answer
    // can only come from the new source.
    EXPECT_EQ(firstCell(QStringLiteral("v")), QStringLiteral("AC/DC"));
}

TEST_F(QueryBlockViewModelPostgreSQLTest, ChoosingASourceKeepsTheQueryAndOutputName)
{
    configure(configFor(QStringLiteral("SELECT 2 AS two")));
    // The name is set on the view model alone, so finding it in the store further down shows that
    // choosing a source saves the whole configuration.
    viewModel->setOutputName(QStringLiteral("totals"));
    test::wait(viewModel->connectToSource(connection));
    ASSERT_TRUE(viewModel->config());
    EXPECT_EQ(viewModel->config()->queryText, QStringLiteral("SELECT 2 AS two"));
    EXPECT_EQ(viewModel->config()->outputName, QStringLiteral("totals"));
    EXPECT_FALSE(viewModel->isConnecting());
    const auto stored = storedBlock()->queryBlockConfig();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->queryText, QStringLiteral("SELECT 2 AS two"));
    EXPECT_EQ(stored->outputName, QStringLiteral("totals"));
    test::wait(viewModel->executeQuery());
    EXPECT_EQ(firstCell(QStringLiteral("two")), QStringLiteral("2"));

    // After clean-up the session is pointed at nothing: the next run connects it again.
    test::wait(viewModel->cleanup());
    EXPECT_FALSE(test::wait(viewModel->session().connectedUri()));
    viewModel->setQueryText(QStringLiteral("SELECT 3 AS two"));
    test::wait(viewModel->executeQuery());
    EXPECT_EQ(viewModel->queryError(), std::nullopt);
    EXPECT_EQ(firstCell(QStringLiteral("two")), QStringLiteral("3"));
}

} // namespace

/*
 * Tests ChartBlockViewModel from its static helpers up to live loads. The pure tests cover
 * thinning points, turning a query result into points and deciding whether a chart is ready to
 * fetch. The fixture's tests store chart blocks with a JSON configuration, open a controller over
 * them, take a block's view model and wait with pumpUntil for loads that finish on the event loop.
 * Expected sums come from the database directly, and what was saved is read through a separate
 * ModelContext once the controller is gone. Two tests run against a PostgreSQL server and a Convex
 * double.
 */
#include "Views/Notebook/Chart/ChartBlockViewModel.h"

#include "Models/CachedChartData.h"
#include "Models/CachedQueryData.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"
#include "Services/SilentAnalyticsService.h"
#include "Views/Notebook/NotebookDataController.h"

#include "Drivers/Convex/ConvexToken.h"

#include "core/DeployLink/ConvexDouble.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/PerTestSettings.h"
#include "support/SampleData.h"
#include "ui/Views/Notebook/ChinookNotebookFixture.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

// Lays the points out category by category: 0 with each series, then 1 with each series. A
// category is named by its number, so keptCategories can read it back. By default there is one
// series with an empty name.
QList<ChartDataPoint> categories(int count, const QStringList &series = {QString()})
{
    QList<ChartDataPoint> points;
    for (int i = 0; i < count; ++i)
        for (const QString &name : series)
            points.append(ChartDataPoint{.x = QString::number(i), .y = 1, .series = name});
    return points;
}

// Drops a category only when it equals its direct neighbour, so the count is right just as long as
// the points of one category stay together, as categories() lays them out.
QList<int> keptCategories(const QList<ChartDataPoint> &points)
{
    QList<int> kept;
    for (const ChartDataPoint &point : points)
        if (kept.isEmpty() || kept.back() != point.x.toInt())
            kept.append(point.x.toInt());
    return kept;
}

QStringList seriesList(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("s%1").arg(i);
    return names;
}

} // namespace

TEST(ChartBlockViewModelPure, ReduceChartDataSpreadsTheCategoryBudgetOverTheSeries)
{
    // The expected categories fit a step of 299 / 159, about 1.88, rounded down: 1.88, 3.76, 5.64
    // and 7.52 give 1, 3, 5 and 7, and the last step reaches 299.
    const QList<int> fromThreeHundred = keptCategories(ChartBlockViewModel::reduceChartData(categories(300), 160));
    ASSERT_EQ(fromThreeHundred.size(), 160);
    EXPECT_EQ(fromThreeHundred.mid(0, 5), (QList<int>{0, 1, 3, 5, 7}));
    EXPECT_EQ(fromThreeHundred.back(), 299);

    // 46 categories of four series are 184 points, over the limit of 160. The limit is shared out
    // as 160 / 4 = 40 categories, each kept with its four points.
    const QList<ChartDataPoint> fourSeries = ChartBlockViewModel::reduceChartData(categories(46, seriesList(4)), 160);
    const QList<int> kept = keptCategories(fourSeries);
    EXPECT_EQ(kept.size(), 40);
    EXPECT_EQ(kept.back(), 44);
    EXPECT_EQ(fourSeries.size(), 160); // every series of a kept category stays

    // A hundred series leave a budget of one category.
    EXPECT_EQ(keptCategories(ChartBlockViewModel::reduceChartData(categories(2, seriesList(100)), 160)), QList<int>{0});
    // Within the budget, and with no budget to speak of, nothing changes.
    EXPECT_EQ(ChartBlockViewModel::reduceChartData(categories(160), 160).size(), 160);
    // A limit of 1 passed in switches the thinning off. The hundred series above come down to one
    // category only after the division 160 / 100, and they are thinned.
    EXPECT_EQ(ChartBlockViewModel::reduceChartData(categories(300), 1).size(), 300);
    EXPECT_TRUE(ChartBlockViewModel::reduceChartData({}, 160).isEmpty());
}

// An aggregate cell that is there but empty gives no point: the plain column beside it is not
// the aggregate. Where the result has no aggregate column, the plain one serves.
TEST(ChartBlockViewModelPure, AnEmptyAggregateCellGivesNoPoint)
{
    const ChartMeasure sum{QStringLiteral("amount"), AggregationFunction::sum};
    // Builds two rows in which only north can have a cell for the sum. With the aggregate column
    // present, south's row lacks that cell, which is the case under test; without it the column is
    // missing from the whole result.
    const auto result = [&](bool withAggregate) {
        CachedQueryData data;
        data.columns = {{QStringLiteral("region"), QStringLiteral("text"), std::nullopt, 0},
                        {QStringLiteral("amount"), QStringLiteral("int4"), std::nullopt, 1}};
        if (withAggregate)
            data.columns.append({sum.alias(), QStringLiteral("int8"), std::nullopt, 2});
        data.rows.push_back({{QStringLiteral("region"), QStringLiteral("north")}, {QStringLiteral("amount"), QStringLiteral("5")}});
        // Has to come before south's row is added, since back() still means north here.
        if (withAggregate)
            data.rows.back().insert(sum.alias(), QStringLiteral("15"));
        data.rows.push_back({{QStringLiteral("region"), QStringLiteral("south")}, {QStringLiteral("amount"), QStringLiteral("7")}});
        return data.toQueryResult();
    };
    // Writes each point as x|y, so one comparison covers which points exist, their order and their
    // values.
    const auto drawn = [](const QList<ChartDataPoint> &points) {
        QStringList texts;
        for (const ChartDataPoint &point : points)
            texts << point.x + u'|' + QString::number(point.y);
        return texts;
    };
    // North takes 15 from the sum's column, not 5 from amount, and south gives no point rather
    // than falling back to its 7.
    EXPECT_EQ(drawn(ChartBlockViewModel::aggregatedPoints(result(true), QStringLiteral("region"), {sum})),
              QStringList{QStringLiteral("north|15")});
    EXPECT_EQ(drawn(ChartBlockViewModel::aggregatedPoints(result(false), QStringLiteral("region"), {sum})),
              (QStringList{QStringLiteral("north|5"), QStringLiteral("south|7")}));
}

TEST(ChartBlockViewModelPure, ReadyToDrawNeedsTheSlotsOfItsChartType)
{
    const auto config = [](ChartType type, bool x, bool y) {
        ChartBlockConfig c;
        c.chartType = type;
        if (x)
            c.setXAxisColumn(QStringLiteral("a"));
        if (y)
            c.setYAxisColumn(QStringLiteral("b"));
        // Wrapped in an optional because shouldFetchChart takes one; a missing configuration,
        // checked last, is not ready either.
        return std::optional<ChartBlockConfig>(c);
    };
    struct Case {
        ChartType type;
        bool x, y, ready;
    };
    // A histogram is ready with x alone, while grouped columns also need y and a pie with only y
    // is not ready. A pivot table stays unready even with both axes filled.
    const Case cases[] = {
        {ChartType::histogram, true, false, true},   {ChartType::groupedColumn, true, false, false},
        {ChartType::groupedColumn, true, true, true}, {ChartType::pie, false, true, false},
        {ChartType::scatter, true, true, true},      {ChartType::pivotTable, true, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChartBlockViewModel::shouldFetchChart(config(c.type, c.x, c.y)), c.ready) << rawValue(c.type).toStdString();
    EXPECT_FALSE(ChartBlockViewModel::shouldFetchChart(std::nullopt));
}

namespace {

// Adds to the notebook fixture a way from a block's position to its view model, a configuration
// that can load at once, and expected values computed without the view model.
class ChartBlockViewModelTest : public ChinookNotebookFixture {
protected:
    // The index follows the order of the controller's blocks, so open() has to come first. An
    // ASSERT cannot be used in a function that returns a value, so a wrong type fails the test
    // here but still returns null to the caller.
    std::shared_ptr<ChartBlockViewModel> viewModel(qsizetype index = 0)
    {
        auto model = std::dynamic_pointer_cast<ChartBlockViewModel>(controller->chartViewModel(controller->blocks().at(index)));
        EXPECT_NE(model, nullptr);
        return model;
    }
    // A configured chart over chinook's invoices.
    QString invoiceConfig(ChartType type = ChartType::groupedColumn) const
    {
        ChartBlockConfig config;
        config.connectionKeychainId = connection->keychainId();
        config.connectionName = connection->name();
        config.databaseType = rawValue(DatabaseType::sqlite);
        config.tableName = QStringLiteral("Invoice");
        config.chartType = type;
        config.setXAxisColumn(QStringLiteral("BillingCountry"));
        config.setYAxisColumn(QStringLiteral("Total"));
        // The sum is stated rather than left to the default, because the default depends on the
        // column's type and that is unknown until the columns have been read.
        config.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("Total"));
        return QString::fromStdString(config.toJson().dump());
    }
    // BillingCountry|SUM(Total) from chinook itself, in country order.
    QStringList invoiceTotals() const
    {
        // Opens the file read-only on a connection of its own, so the expected sums do not pass
        // through the code under test. If opening or preparing fails, the statement stays null, no
        // row is read and the list comes back empty, which then differs from the points of a
        // loaded chart.
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(chinook).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT BillingCountry, SUM(Total) FROM Invoice GROUP BY BillingCountry ORDER BY BillingCountry", -1, &statement,
                           nullptr);
        QStringList rows;
        // Two decimals, as in pointsOf, even out the tiny differences that summing floating-point
        // totals can leave.
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))) + u'|' +
                        QString::number(sqlite3_column_double(statement, 1), 'f', 2);
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }
    // The series is written only where a point has one: Total:USA|523.06 for a chart with two
    // measures, USA|523.06 for one with a single measure.
    static QStringList pointsOf(const QList<ChartDataPoint> &points)
    {
        QStringList rows;
        for (const ChartDataPoint &point : points)
            rows << (point.series.isEmpty() ? QString() : point.series + u':') + point.x + u'|' + QString::number(point.y, 'f', 2);
        return rows;
    }
};

} // namespace

// The live load of a configured chart: connect, tables without a schema, columns, grouped sums.
TEST_F(ChartBlockViewModelTest, ConfiguredChartLoadsTheBarsOfTheMatchingGroupBy)
{
    storeBlock(NotebookBlockKind::chart, invoiceConfig());
    open();
    const auto model = viewModel();
    EXPECT_EQ(model->config()->tableName, QStringLiteral("Invoice"));
    model->loadDataIfNeeded();
    // Ends on points or on an error, so a failed load shows its message in the next check instead
    // of a bare timeout.
    ASSERT_TRUE(pumpUntil([&] { return !model->chartData().isEmpty() || model->chartError(); }));
    EXPECT_EQ(model->chartError(), std::nullopt);
    EXPECT_EQ(pointsOf(model->chartData()), invoiceTotals());
    // SQLite offers no schemas to choose from here, so the list stays empty and none is selected.
    EXPECT_TRUE(model->availableSchemas().isEmpty());
    EXPECT_EQ(model->selectedPickerSchema(), std::nullopt);
    EXPECT_FALSE(model->availableCollections().isEmpty());
    ASSERT_TRUE(model->schemaResult());
    EXPECT_TRUE(model->validColumnNames().contains(QStringLiteral("BillingCountry")));
    EXPECT_FALSE(model->isLoadingChart());
    // The points are the block's cache.
    const auto cached = model->block()->cachedChartData();
    ASSERT_TRUE(cached);
    EXPECT_EQ(pointsOf(cached->toChartData()), invoiceTotals());

    // Two measures name their series by column.
    model->addFieldColumn(QStringLiteral("yAxis"), QStringLiteral("InvoiceId"));
    // No aggregation was stored for InvoiceId. The columns have been read by now, so its numeric
    // type makes the sum the default.
    EXPECT_EQ(model->resolvedAggregation(QStringLiteral("yAxis"), QStringLiteral("InvoiceId")), AggregationFunction::sum);
    // The old points stay until the new ones arrive, so the wait looks for a second series name
    // and not merely for points.
    ASSERT_TRUE(pumpUntil([&] { return ChartDataPoint::seriesNames(model->chartData()).size() == 2; }));
    EXPECT_EQ(ChartDataPoint::seriesNames(model->chartData()), (QStringList{QStringLiteral("Total"), QStringLiteral("InvoiceId")}));

    // A second call does nothing.
    model->loadDataIfNeeded();
    EXPECT_TRUE(model->hasStartedLoading());
}

TEST_F(ChartBlockViewModelTest, AFailedReadKeepsThePointsAndTheCache)
{
    storeBlock(NotebookBlockKind::chart, invoiceConfig());
    open();
    const auto model = viewModel();
    model->loadDataIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return !model->chartData().isEmpty(); }));
    const QStringList before = pointsOf(model->chartData());
    const QString cache = model->block()->cachedResultJSON();

    // Drops the connection, so that the run after it has to fail. The points and the cached text
    // recorded above must both survive that failure.
    wait(model->cleanup());
    wait(model->runChart()); // a table chart is not reconnected by Run
    EXPECT_EQ(model->chartError(), QStringLiteral("Not connected to database"));
    EXPECT_EQ(pointsOf(model->chartData()), before);
    EXPECT_EQ(model->block()->cachedResultJSON(), cache);
    EXPECT_FALSE(model->isLoadingChart());

    // The early messages leave the loading flag and the points alone.
    model->removeFieldColumn(QStringLiteral("yAxis"), QStringLiteral("Total"));
    wait(model->fetchChartData());
    // The x-axis is still set at this point, so the missing measure is what gets reported. Once x
    // is removed as well, the message about the x-axis takes its place.
    EXPECT_EQ(model->chartError(), ChartBlockError::description(ChartBlockError::Kind::noAxesConfigured));
    model->removeFieldColumn(QStringLiteral("xAxis"), QStringLiteral("BillingCountry"));
    wait(model->fetchChartData());
    EXPECT_EQ(model->chartError(), QStringLiteral("Select an X-axis to render chart"));
    EXPECT_EQ(pointsOf(model->chartData()), before);
}

TEST_F(ChartBlockViewModelTest, PublishedDashboardShowsTheCacheAndEditingLoadsLive)
{
    // No country in chinook is called Old, so a chart that shows this point can only have it from
    // the cache.
    const QList<ChartDataPoint> cached{{.x = QStringLiteral("Old"), .y = 3}};
    const QString cache = *CachedChartData::from(cached).jsonText();
    storeBlock(NotebookBlockKind::chart, invoiceConfig(), cache);
    open();
    // Has to be set before the load, since it decides whether loadDataIfNeeded() shows the cache
    // or connects to the source.
    controller->setIsViewingPublished(true);
    const auto published = viewModel();
    published->loadDataIfNeeded();
    // Checked without a wait, because the cache is shown within the call itself.
    EXPECT_EQ(pointsOf(published->chartData()), QStringList{QStringLiteral("Old|3.00")});
    // Without a uri the session has not connected to anything.
    EXPECT_EQ(wait(published->session()->connectedUri()), std::nullopt);

    // In the notebook the cache is not shown; the live load replaces it.
    controller->setIsViewingPublished(false);
    // loadDataIfNeeded() has already had its one effect in the published view, so reloadConfig()
    // is what starts the live load.
    published->reloadConfig();
    EXPECT_EQ(pointsOf(published->chartData()), QStringList{QStringLiteral("Old|3.00")}); // kept until the load delivers
    // The cache holds a single point, so more than one means that the live result has arrived.
    ASSERT_TRUE(pumpUntil([&] { return published->chartData().size() > 1; }));
    EXPECT_EQ(pointsOf(published->chartData()), invoiceTotals());
}

TEST_F(ChartBlockViewModelTest, ADeletedConnectionSaysSo)
{
    storeBlock(NotebookBlockKind::chart, invoiceConfig());
    // Removed and saved before open(), so the block's configuration names a keychain id that no
    // connection has any more.
    writer->remove(*connection);
    writer->save();
    open();
    const auto model = viewModel();
    model->loadDataIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return model->chartError().has_value(); }));
    EXPECT_EQ(model->chartError(), QStringLiteral("Connection not found"));
    EXPECT_TRUE(model->chartData().isEmpty());
}

// What each source choice keeps and resets of the configuration.
TEST_F(ChartBlockViewModelTest, SourceChoicesRewriteTheConfiguration)
{
    // Starts from a pie, a limit of 50 and one filter, all different from the defaults, so that
    // the later reset to grouped columns, 500 and no filter can be told from values left alone.
    ChartBlockConfig start = *ChartBlockConfig::fromJson(nlohmann::ordered_json::parse(invoiceConfig(ChartType::pie).toStdString()));
    start.rowLimit = 50;
    start.filters = {ChartFilterCondition{.field = QStringLiteral("BillingCountry"), .value = QStringLiteral("USA")}};
    // A foreign id, so that the later check proves connectToSource wrote the id of the new
    // connection.
    start.connectionKeychainId = QStringLiteral("other");
    storeBlock(NotebookBlockKind::chart, QString::fromStdString(start.toJson().dump()));
    open();
    const auto model = viewModel();

    // A connection that cannot connect leaves the configuration as it was.
    auto refused = std::make_shared<Connection>(DatabaseType::mysql, QStringLiteral("mysql://nobody@127.0.0.1:1/none"),
                                                QStringLiteral("Gone"), ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    // The wait ends normally although the connection fails: the failure is reported through
    // connectionError(), and the configuration still equals start.
    wait(model->connectToSource(refused));
    EXPECT_TRUE(model->connectionError().has_value());
    EXPECT_FALSE(model->isConnecting());
    EXPECT_EQ(model->config(), start);

    // A table change keeps chart type, limit and filters and empties the slots.
    model->confirmTableSelection(QStringLiteral("Customer"));
    // A copy, so it stays as it is while the model changes and can be compared with what the block
    // has saved.
    auto config = *model->config();
    EXPECT_EQ(config.tableName, QStringLiteral("Customer"));
    EXPECT_EQ(config.chartType, ChartType::pie);
    EXPECT_EQ(config.rowLimit, 50);
    EXPECT_EQ(config.filters.size(), 1);
    EXPECT_TRUE(config.fields.isEmpty());
    // Aggregations belong to a slot and a column, so they would mean nothing for a table with
    // other columns.
    EXPECT_TRUE(config.fieldAggregations.isEmpty());
    EXPECT_EQ(model->block()->chartConfig(), config); // saved

    // A connection resets them, lists its tables and confirms the first one.
    controller->refreshConnections();
    wait(model->connectToSource(connection));
    EXPECT_EQ(model->connectionError(), std::nullopt);
    EXPECT_FALSE(model->isConnecting());
    config = *model->config();
    EXPECT_EQ(config.connectionKeychainId, connection->keychainId());
    EXPECT_EQ(config.databaseType, QStringLiteral("sqlite"));
    EXPECT_EQ(config.chartType, ChartType::groupedColumn);
    EXPECT_EQ(config.rowLimit, 500);
    EXPECT_TRUE(config.filters.isEmpty());
    EXPECT_EQ(config.tableName, model->availableCollections().front()->name());
    EXPECT_EQ(model->block()->chartConfig(), config);
    // The columns of the first table arrive after the connection is made. Waiting for them keeps
    // that load from running on into the next check.
    ASSERT_TRUE(pumpUntil([&] { return model->schemaResult().has_value(); }));

    // A query block without any result cannot be a source; one with a cached result can.
    const QUuid never = QUuid::createUuid();
    // The id belongs to no block in the notebook. The refusal comes before anything is written, so
    // the configuration still equals the one saved above.
    model->connectToQuerySource(never, QStringLiteral("nothing"));
    EXPECT_EQ(model->chartError(), QStringLiteral("Run the source query block first"));
    EXPECT_EQ(model->config(), config);
}

// A source change empties the chart, and the stored points go with it: the published dashboard
// reads them after a reopen and would draw the former source's bars.
TEST_F(ChartBlockViewModelTest, SourceChangesDropTheStoredPointsAsWell)
{
    // Each change gets a chart block of its own, stored in the same order, so i is the index of
    // both. With one shared block, the first change would leave nothing for the others to drop.
    const struct {
        const char *name;
        std::function<void(ChartBlockViewModel &)> change;
    } changes[] = {
        {"table", [](ChartBlockViewModel &model) { model.confirmTableSelection(QStringLiteral("Customer")); }},
        {"schema", [](ChartBlockViewModel &model) { wait(model.loadCollections(std::nullopt)); }},
        {"environment", [](ChartBlockViewModel &model) { wait(model.switchEnvironment(QStringLiteral("staging"))); }},
        {"fields", [](ChartBlockViewModel &model) { model.resetFields(); }},
    };
    for (qsizetype i = 0; i < qsizetype(std::size(changes)); ++i)
        storeBlock(NotebookBlockKind::chart, invoiceConfig());
    open();
    for (qsizetype i = 0; i < qsizetype(std::size(changes)); ++i) {
        SCOPED_TRACE(changes[i].name);
        const auto model = viewModel(i);
        model->loadDataIfNeeded();
        // Waits for the stored points, not just the ones on show. If the change came earlier there
        // would be nothing to drop and the test would prove nothing.
        ASSERT_TRUE(pumpUntil([&] { return model->block()->cachedChartData().has_value(); }));
        changes[i].change(*model);
        EXPECT_TRUE(model->chartData().isEmpty());
    }
    ASSERT_TRUE(pumpUntil([&] { return viewModel(0)->schemaResult().has_value(); })); // the new table's columns
    // The ids are collected while the controller still exists, because afterwards the blocks can
    // only be looked up in the store.
    std::vector<QUuid> ids;
    for (const auto &block : controller->blocks())
        ids.push_back(block->id());
    controller.reset();

    // With the controller gone, a context of its own sees only what has reached the container.
    ModelContext reader(*container);
    for (qsizetype i = 0; i < qsizetype(std::size(changes)); ++i) {
        SCOPED_TRACE(changes[i].name);
        const auto stored = reader.fetch<NotebookBlock>({.predicate = Predicate::equal(QStringLiteral("id"), ids[size_t(i)])});
        // Guards front(), which must not be called on an empty result.
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_TRUE(stored.front()->cachedResultJSON().isEmpty()) << stored.front()->cachedResultJSON().left(80).toStdString();
        EXPECT_TRUE(stored.front()->chartConfig()->fields.isEmpty());
    }
    open();
    controller->setIsViewingPublished(true);
    for (qsizetype i = 0; i < qsizetype(std::size(changes)); ++i) {
        SCOPED_TRACE(changes[i].name);
        const auto published = viewModel(i);
        // A published cache is shown within this call, so points that had been left in the store
        // would already be there at the next check.
        published->loadDataIfNeeded();
        EXPECT_TRUE(published->chartData().isEmpty());
    }
}

// A configuration stored by someone else (the agent) and reloaded: another source, or none,
// drops the stored points as the view model's own source changes do, even when the new
// source's fetch fails; the same source keeps them.
TEST_F(ChartBlockViewModelTest, AReloadedConfigurationForAnotherSourceDropsTheStoredPoints)
{
    // Parses a fresh copy for each case, so one case's change cannot reach the next, and only that
    // change sets the configuration apart from the stored one.
    const auto parsed = [&] { return *ChartBlockConfig::fromJson(nlohmann::ordered_json::parse(invoiceConfig().toStdString())); };
    const struct {
        const char *name;
        std::function<void(ChartBlockConfig &)> change;
        // Whether the stored points survive the reload. They do only in the case that keeps both
        // connection and table.
        bool keeps;
    } cases[] = {
        {"no table", [](ChartBlockConfig &config) { config.tableName.clear(); }, false},
        {"a table that fails", [](ChartBlockConfig &config) { config.tableName = QStringLiteral("NoSuchTable"); }, false},
        {"the same source drawn otherwise", [](ChartBlockConfig &config) { config.chartType = ChartType::line; }, true},
    };
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i)
        storeBlock(NotebookBlockKind::chart, invoiceConfig());
    open();
    std::vector<QUuid> ids;
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto model = viewModel(i);
        model->loadDataIfNeeded();
        ASSERT_TRUE(pumpUntil([&] { return model->block()->cachedChartData().has_value(); }));
        ChartBlockConfig config = parsed();
        cases[i].change(config);
        // The order follows an outside writer: the block gets the new configuration first, then
        // the controller takes the block over, and only then is the view model told to reload.
        model->block()->saveChartConfig(config);
        controller->updateBlock(*model->block());
        controller->refreshChartViewModel(model->block()->id(), config);
        // Waits for the flag rather than for points, since one case has no table to load from and
        // another ends in an error.
        ASSERT_TRUE(pumpUntil([&] { return !model->isLoadingChart(); }));
        ids.push_back(model->block()->id());
    }
    // Lets queued work run before the controller goes, so that a late write would still show up in
    // the check below.
    QCoreApplication::processEvents();
    controller.reset();

    ModelContext reader(*container);
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto stored = reader.fetch<NotebookBlock>({.predicate = Predicate::equal(QStringLiteral("id"), ids[size_t(i)])});
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.front()->cachedChartData().has_value(), cases[i].keeps);
    }
}

TEST_F(ChartBlockViewModelTest, QueryBlockOutputFeedsTheChartWithItsColumns)
{
    // The source block carries a finished result as cached JSON, x from 1 to 10 and y twice that,
    // so no query has to run.
    CachedQueryData data;
    data.columns = {{QStringLiteral("x"), QStringLiteral("int4"), std::nullopt, 0}, {QStringLiteral("y"), QStringLiteral("int4"), std::nullopt, 1}};
    for (int g = 1; g <= 10; ++g)
        data.rows.push_back({{QStringLiteral("x"), QString::number(g)}, {QStringLiteral("y"), QString::number(g * 2)}});
    const auto query = storeBlock(NotebookBlockKind::query, QString(), *data.jsonText());
    storeBlock(NotebookBlockKind::chart);
    open();
    // The query block was stored first and holds index 0, so the chart is at 1.
    const auto model = viewModel(1);
    model->connectToQuerySource(query->id(), QStringLiteral("doubles"));
    // The columns are taken from the cached result within the call, so they are there without a
    // wait.
    ASSERT_TRUE(model->schemaResult());
    EXPECT_EQ(model->schemaResult()->columns.size(), 2);
    EXPECT_EQ(model->schemaResult()->columns[0].formatType, QStringLiteral("int4"));
    EXPECT_EQ(model->schemaResult()->columns[0].isNullable, QStringLiteral("YES"));
    EXPECT_EQ(model->measureColumns().size(), 2);
    model->setFieldColumn(QStringLiteral("xAxis"), QStringLiteral("x"));
    model->setFieldColumn(QStringLiteral("yAxis"), QStringLiteral("y"));
    ASSERT_TRUE(pumpUntil([&] { return model->chartData().size() == 10; }));
    // The rows keep their numeric order: sorted as text, 10 would come right after 1 and the last
    // point would be 9.
    EXPECT_EQ(model->chartData().back().x, QStringLiteral("10"));
    EXPECT_EQ(model->chartData().back().y, 20);
    EXPECT_EQ(wait(model->session()->connectedUri()), std::nullopt); // nothing reached a database
}

// Which edits save and which fetch.
TEST_F(ChartBlockViewModelTest, EditsSaveAndFetchOnlyWhenTheyChangeSomething)
{
    storeBlock(NotebookBlockKind::chart, invoiceConfig());
    open();
    const auto model = viewModel();
    // Two spies tell the effects of an edit apart: the loading flag changes twice for each fetch,
    // on and off, while the block's JSON changes when an edit alters the configuration.
    QSignalSpy loading(model.get(), &ChartBlockViewModel::isLoadingChartChanged);
    QSignalSpy stored(model->block().get(), &NotebookBlock::configJSONChanged);

    // A duplicate column changes nothing.
    model->addFieldColumn(QStringLiteral("yAxis"), QStringLiteral("Total"));
    // A fetch or a save might only begin on the event loop, so one turn of it gives the zero
    // counts below their meaning.
    QCoreApplication::processEvents();
    EXPECT_EQ(stored.count(), 0);
    EXPECT_EQ(loading.count(), 0);

    // An unknown filter id changes nothing; removing one always saves and fetches.
    QSignalSpy stamped(model->block().get(), &NotebookBlock::updatedAtChanged);
    // The condition is built with an id of its own, which matches no filter in the configuration.
    model->updateFilter(ChartFilterCondition{.field = QStringLiteral("BillingCountry"), .value = QStringLiteral("USA")});
    EXPECT_EQ(stamped.count(), 0);
    // A stamp in the millisecond of the last one would change nothing to see.
    const QDateTime lastStamp = model->block()->updatedAt();
    ASSERT_TRUE(pumpUntil([&] { return QDateTime::currentDateTimeUtc() > lastStamp; }));
    // This id matches nothing either, so the JSON text stays as it was. Only the new time stamp
    // shows that a save took place, which is why updatedAt has a spy.
    model->removeFilter(QUuid::createUuid());
    EXPECT_GT(stamped.count(), 0);
    ASSERT_TRUE(pumpUntil([&] { return loading.count() >= 2; })); // started and ended
    EXPECT_EQ(model->chartError(), QStringLiteral("Not connected to database")); // never loaded, so never connected

    // Setting a measure column again resets its aggregation to the default.
    model->setAggregation(AggregationFunction::average, QStringLiteral("yAxis"), QStringLiteral("Total"));
    model->setFieldColumn(QStringLiteral("yAxis"), QStringLiteral("Total"));
    // Without columns the type of Total is unknown and the default falls to a count. In a loaded
    // chart a numeric column defaults to the sum, as InvoiceId does in the live test above.
    EXPECT_EQ(model->config()->aggregation(QStringLiteral("yAxis"), QStringLiteral("Total")), AggregationFunction::count); // no columns read yet

    // The chart type changes without a fetch and keeps the slots.
    EXPECT_TRUE(pumpUntil([&] { return !model->isLoadingChart(); }));
    // Cleared only once the earlier fetches have ended, or their closing signal would be counted
    // against the change of chart type.
    loading.clear();
    model->setChartType(ChartType::pivotTable);
    QCoreApplication::processEvents();
    EXPECT_EQ(loading.count(), 0);
    EXPECT_EQ(model->config()->fields.value(QStringLiteral("xAxis")), QStringList{QStringLiteral("BillingCountry")});

    // Emptying the slots empties the chart and fetches nothing.
    model->resetFields();
    EXPECT_TRUE(model->chartData().isEmpty());
    EXPECT_TRUE(model->config()->fields.isEmpty());
    // Read from the block, so the emptied slots have been saved and not just changed in the view
    // model.
    EXPECT_EQ(model->block()->chartConfig()->fields.size(), 0);
}

// A schema-capable engine: the load picks "public", lists its tables and reads the columns; a
// filter on a real column narrows the bars and one on a missing column is left out.
TEST_F(ChartBlockViewModelTest, PostgreSQLChartPicksPublicAndFiltersOnKnownColumnsOnly)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const QString database = pg::chinookDatabase();
    auto server = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(database), QStringLiteral("chinook"), ConnectionColor::blue,
                                               ConnectionEnvironment::local, std::nullopt);
    writer->insert(server);
    // Names neither a schema nor an aggregation: the load has to find public by itself, and the
    // sum has to follow from the type of total, as the comparison with SUM(total) below confirms.
    ChartBlockConfig config;
    config.connectionKeychainId = server->keychainId();
    config.databaseType = rawValue(DatabaseType::postgres);
    config.tableName = QStringLiteral("invoice");
    config.setXAxisColumn(QStringLiteral("billing_country"));
    config.setYAxisColumn(QStringLiteral("total"));
    storeBlock(NotebookBlockKind::chart, QString::fromStdString(config.toJson().dump()));
    open();
    const auto model = viewModel();
    model->loadDataIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return !model->chartData().isEmpty() || model->chartError(); }, std::chrono::seconds(30)));
    ASSERT_EQ(model->chartError(), std::nullopt);
    EXPECT_EQ(model->selectedPickerSchema(), QStringLiteral("public"));
    EXPECT_TRUE(std::any_of(model->availableSchemas().begin(), model->availableSchemas().end(),
                            [](const InformationSchema &schema) { return schema.name == u"public"; }));
    auto admin = pg::connect(database);
    // The server builds the expected text in the form of pointsOf: country|sum with two decimals,
    // joined by commas. FM drops the padding that to_char would add, which would break the
    // comparison.
    const QString expected = pg::exec(admin.get(), QStringLiteral("SELECT string_agg(c || '|' || to_char(s, 'FM999990.00'), ',' ORDER BY c) FROM "
                                                                  "(SELECT billing_country c, SUM(total) s FROM invoice GROUP BY 1) g"));
    EXPECT_EQ(pointsOf(model->chartData()).join(u','), expected);

    // Sent to the server, a condition on a missing column would make the whole query fail. The
    // single USA bar without an error shows that it was left out and only the second filter
    // applied.
    model->addFilter(ChartFilterCondition{.field = QStringLiteral("nowhere"), .value = QStringLiteral("x")});
    model->addFilter(ChartFilterCondition{.field = QStringLiteral("billing_country"), .value = QStringLiteral("USA")});
    ASSERT_TRUE(pumpUntil([&] { return model->chartData().size() == 1; }));
    EXPECT_EQ(model->chartData().front().x, QStringLiteral("USA"));
    EXPECT_EQ(model->chartError(), std::nullopt);

    // A text measure is counted by default; summed, the server's refusal is the chart's error and
    // the bars stay.
    model->addFieldColumn(QStringLiteral("yAxis"), QStringLiteral("billing_city"));
    EXPECT_EQ(model->resolvedAggregation(QStringLiteral("yAxis"), QStringLiteral("billing_city")), AggregationFunction::count);
    // The filter leaves one country, so two measures make two points.
    ASSERT_TRUE(pumpUntil([&] { return model->chartData().size() == 2; }));
    const QList<ChartDataPoint> counted = model->chartData();
    model->setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("billing_city"));
    ASSERT_TRUE(pumpUntil([&] { return model->chartError().has_value(); }));
    // The word sum shows that the server's own message is passed on, rather than a general one.
    EXPECT_TRUE(model->chartError()->contains(QStringLiteral("sum"))) << model->chartError()->toStdString();
    EXPECT_EQ(pointsOf(model->chartData()), pointsOf(counted));

    // Choosing the schema again keeps the chart's type and filters and empties the slots.
    wait(model->loadCollections(QStringLiteral("public")));
    // Both filters are still there, even the one on the missing column: it is left out of the
    // query, not out of the configuration.
    EXPECT_EQ(model->config()->filters.size(), 2);
    EXPECT_TRUE(model->config()->fields.isEmpty());
    EXPECT_TRUE(model->chartData().isEmpty());
    EXPECT_FALSE(model->availableCollections().isEmpty());
}

// A Convex connection offers its deployments as environments, picks the first without a default,
// and a grouped chart over a component's table sums every document, not the first hundred.
TEST_F(ChartBlockViewModelTest, ConvexSourcePicksAnEnvironmentAndSumsEveryDocument)
{
    VORN_REQUIRE_CONVEX();
    PerTestSettings settings;
    // The suffix is only a colon and a port, so the deployments below, given as loopback hosts,
    // are reached on the double's port.
    QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
    // A name of its own keeps this run's table apart from what other tests have put into the same
    // double.
    const QString component = ConvexDouble::unique("chart");
    nlohmann::json sales = nlohmann::json::array();
    // Amounts 1 to 250 are spread over five regions by i % 5. That is well over a hundred
    // documents, so a sum that stopped at the first hundred would be plainly smaller.
    for (int i = 1; i <= 250; ++i)
        sales.push_back({{"region", "R" + std::to_string(i % 5)}, {"amount", i}});
    ConvexDouble::hook(QStringLiteral("/_test/component"), {{"path", component.toStdString()}, {"schema", nlohmann::json::object()},
                                                           {"tables", {{"sales", sales}}}});
    const auto deployment = [](const char *name, int address) {
        return EmbeddedDeployment{QString::fromUtf8(name), QString::fromUtf8(name), 7, QStringLiteral("127.0.0.%1").arg(address)};
    };
    auto convex = std::make_shared<Connection>(DatabaseType::convex, QString(), QStringLiteral("Shop"), ConnectionColor::blue,
                                               ConnectionEnvironment::local, std::nullopt);
    // The password carries the admin key together with the project and its deployments as one
    // token, so it has to be set before anything connects.
    convex->setPassword(encodeEmbeddedToken(ConvexDouble::adminKey(), {.projectId = 7, .projectName = QStringLiteral("Shop"),
                                                                        .deployments = std::vector{deployment("dev", 1), deployment("prod", 2)}}));
    writer->insert(convex);
    writer->save();
    storeBlock(NotebookBlockKind::chart);
    open();
    const auto model = viewModel();
    // The block was stored without a configuration, so a reload finds nothing and must not invent
    // one.
    model->reloadConfig();
    EXPECT_EQ(model->config(), std::nullopt);

    wait(model->connectToSource(convex));
    // Taken away only after connecting, since the token is where the deployments come from.
    convex->setPassword(std::nullopt);
    ASSERT_EQ(model->connectionError(), std::nullopt);
    ASSERT_FALSE(model->availableEnvironments().isEmpty());
    EXPECT_EQ(model->selectedEnvironment(), model->availableEnvironments().front());
    // The chosen environment is saved as the configuration's databaseName.
    EXPECT_EQ(model->config()->databaseName, model->availableEnvironments().front());
    EXPECT_EQ(model->config()->databaseType, QStringLiteral("convex"));

    // A component takes the place that a schema has in PostgreSQL, so its tables are listed
    // through the same call.
    wait(model->loadCollections(component));
    model->confirmTableSelection(QStringLiteral("sales"));
    ASSERT_TRUE(pumpUntil([&] { return model->schemaResult().has_value() || model->chartError(); }));
    model->setFieldColumn(QStringLiteral("xAxis"), QStringLiteral("region"));
    model->setFieldColumn(QStringLiteral("yAxis"), QStringLiteral("amount"));
    model->setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("amount"));
    // Each edit above may start a fetch of its own, so the wait looks for the final total and not
    // for the first points. It is 250 * 251 / 2 = 31375, while the first hundred amounts would
    // give only 5050. These are whole numbers that a double holds exactly, so == is enough.
    ASSERT_TRUE(pumpUntil([&] {
        double total = 0;
        for (const ChartDataPoint &point : model->chartData())
            total += point.y;
        return total == 250.0 * 251 / 2 || model->chartError();
    })) << pointsOf(model->chartData()).join(u' ').toStdString();
    EXPECT_EQ(model->chartError(), std::nullopt);
    // One bar for each region, R0 to R4.
    EXPECT_EQ(model->chartData().size(), 5);
}

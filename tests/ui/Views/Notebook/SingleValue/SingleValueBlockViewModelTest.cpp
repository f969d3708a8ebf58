/*
 * Checks the single-value block's view model, from its number parsing up to a metric read from a
 * live server. The static parseNumber and aggregateColumn run on plain values and in-memory
 * results, while the fixture tests store a block, open the notebook's controller and drive the
 * model it hands out. Work that returns a task is awaited with wait(); fetches started by a setter
 * run in the background and are awaited with pumpUntil. Expected numbers for Chinook are read from
 * the same file through SQLite itself, so they do not depend on the model under test.
 */
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"

#include "Models/CachedQueryData.h"
#include "Models/CachedSingleValue.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"
#include "Services/SilentAnalyticsService.h"
#include "Utilities/UUIDText.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Shared/FormattedValue.h"
#include "Views/Notebook/SingleValue/SingleValueDisplayView.h"

#include "Drivers/Convex/ConvexToken.h"

#include "core/DeployLink/ConvexDouble.h"
#include "core/Drivers/SQLite/SQLiteTestFiles.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/PerTestSettings.h"
#include "support/SampleData.h"
#include "ui/Views/Notebook/ChinookNotebookFixture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

// The whole text must be one number in C notation. Surrounding blanks, group separators and units
// yield no number, not the prefix before them: "12 kg" is not 12. A leading plus sign, an exponent
// and a hexadecimal literal are accepted, so "0x10" gives 16.
TEST(SingleValueNumberText, WholeCLocaleLiteralsOnly)
{
    const struct {
        const char *text;
        // An empty optional stands for "not a number", which keeps such text apart from a real 0.
        std::optional<double> number;
    } cases[] = {
        {"42", 42},       {"-1.5", -1.5},       {"1e3", 1000},           {"0x10", 16},           {"+7", 7},
        {" 12", {}},      {"12 ", {}},          {"\t1", {}},             {"1,234", {}},          {"12 kg", {}},
        {"", {}},         {"abc", {}},          {"1.5.2", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SingleValueBlockViewModel::parseNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    EXPECT_TRUE(std::isinf(*SingleValueBlockViewModel::parseNumber(QStringLiteral("-Infinity"))));
    // NaN compares unequal to itself, so a row in the table above could not check it with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*SingleValueBlockViewModel::parseNumber(QStringLiteral("nan"))));
    // The explicit length carries the NUL into the string. Without it fromUtf8 would stop after
    // "1" and the text would parse as a valid number.
    EXPECT_EQ(SingleValueBlockViewModel::parseNumber(QString::fromUtf8("1\0" "2", 3)), std::nullopt);
}

namespace {

// One column "v" over the given cells; a missing entry is a row without a member (read back as
// a cell without a value), none a null.
QueryResult columnOf(const QList<std::optional<std::optional<QString>>> &cells)
{
    CachedQueryData data;
    data.columns = {{QStringLiteral("v"), QStringLiteral("text"), std::nullopt, 0}, {QStringLiteral("w"), QStringLiteral("text"), std::nullopt, 1}};
    for (const auto &cell : cells) {
        CachedQueryData::Row row;
        // The second column is filled in each row, so a row that lacks "v" is still a row with
        // content.
        row.insert(QStringLiteral("w"), QStringLiteral("x"));
        // The outer optional decides whether the row has the member at all, the inner one whether
        // that member is null or text.
        if (cell)
            row.insert(QStringLiteral("v"), *cell);
        data.rows.push_back(row);
    }
    return data.toQueryResult();
}

} // namespace

// Three numbers among seven texts that are none: the numeric functions see the three, the
// counts every non-null cell as the database's COUNT(column) does.
TEST(SingleValueQuerySource, AggregationOverMixedCells)
{
    using A = AggregationFunction;
    const QString v = QStringLiteral("v");
    QList<std::optional<std::optional<QString>>> cells{QStringLiteral("4"),  QStringLiteral("1,234"), QStringLiteral("12 kg"),
                                                       QStringLiteral(" 12"), QStringLiteral("2.5"),  QStringLiteral("north"),
                                                       QStringLiteral("north"), QStringLiteral("1e1"), QStringLiteral("12 "),
                                                       QStringLiteral("")};
    // The type matters here: an empty optional<QString> becomes a present entry holding a null,
    // while the bare nullopt below becomes an absent entry.
    cells.append(std::optional<QString>()); // a null cell
    cells.append(std::nullopt);             // no member: a cell without a value
    const QueryResult mixed = columnOf(cells);
    // The numbers are 4, 2.5 and 1e1, so the sum is 16.5 and the average 5.5. The count is 10
    // because the empty string and the non-numeric texts are values too; the null and the absent
    // cell are not. The repeated "north" brings the distinct count to 9. Without aggregation the
    // result is the first cell, 4.
    const struct {
        A aggregation;
        std::optional<double> mixed, empty;
    } cases[] = {
        {A::sum, 16.5, 0},       {A::average, 5.5, {}}, {A::count, 10, 0}, {A::countDistinct, 9, 0},
        {A::min, 2.5, {}},       {A::max, 10, {}},      {A::none, 4, {}},
    };
    const QueryResult texts = columnOf({QStringLiteral("a")});
    // A result without rows still has its columns. Sum and the counts give 0 for it, while
    // average, min, max and the plain value have nothing to give.
    const QueryResult none = columnOf({});
    for (const auto &c : cases) {
        EXPECT_EQ(SingleValueBlockViewModel::aggregateColumn(mixed, v, c.aggregation), c.mixed) << rawValue(c.aggregation).toStdString();
        EXPECT_EQ(SingleValueBlockViewModel::aggregateColumn(none, v, c.aggregation), c.empty) << rawValue(c.aggregation).toStdString();
    }
    // A text column is counted, not shown as 0.
    EXPECT_EQ(SingleValueBlockViewModel::aggregateColumn(texts, v, A::count), 1);
    // A sum over no numbers is 0, as it is over no rows.
    EXPECT_EQ(SingleValueBlockViewModel::aggregateColumn(texts, v, A::sum), 0);
}

// The nulls a driver returns, not only missing cells: chinook's customers, ten with a company.
TEST(SingleValueQuerySource, CountsLeaveOutTheDriversNulls)
{
    using A = AggregationFunction;
    test::SQLiteTestFiles files;
    SQLiteDriver driver;
    wait(driver.connect(test::SQLiteTestFiles::bookmark(files.chinookCopy())));
    // The UNION adds one row of nulls to the 59 customers, giving 60 rows. Subtracting 3 turns a
    // support id of 3 into 0, which checks that a zero counts as a value and is not taken for a
    // null.
    const QList<QueryResult> results = wait(driver.executeReadOnlyQuery(
        QStringLiteral("SELECT Company AS v, SupportRepId - 3 AS n FROM Customer UNION ALL SELECT NULL, NULL"), std::nullopt, QueryOrigin::untyped));
    ASSERT_EQ(results.size(), 1);
    const QueryResult &customers = results.first();
    // The driver may deliver its rows in either list, so the longer one is measured.
    ASSERT_EQ(std::max(customers.rows.size(), customers.rawRows.size()), 60);
    // The command-line count runs on Customer alone, without the added row; both agree because a
    // null adds nothing to COUNT(column).
    EXPECT_EQ(SingleValueBlockViewModel::aggregateColumn(customers, QStringLiteral("v"), A::count),
              test::SQLiteTestFiles::cli(files.path(QStringLiteral("Chinook.sqlite")), QStringLiteral("SELECT COUNT(Company) FROM Customer")).toDouble());
    EXPECT_EQ(SingleValueBlockViewModel::aggregateColumn(customers, QStringLiteral("v"), A::countDistinct), 10);
    EXPECT_EQ(SingleValueBlockViewModel::aggregateColumn(customers, QStringLiteral("n"), A::count), 59);
    wait(driver.disconnect());
}

namespace {

// Builds on the Chinook notebook fixture, with a ready-made configuration and direct access to the
// database file for reading expected values and changing the schema behind the model's back.
class SingleValueBlockViewModelTest : public ChinookNotebookFixture {
protected:
    std::shared_ptr<SingleValueBlockViewModel> viewModel(qsizetype index = 0)
    {
        auto model = std::dynamic_pointer_cast<SingleValueBlockViewModel>(controller->singleValueViewModel(controller->blocks().at(index)));
        // An ASSERT macro returns void and cannot be used in a method that returns a value, so
        // this check reports the failure and goes on.
        EXPECT_NE(model, nullptr);
        return model;
    }
    // Describes the sum of Invoice.Total on the fixture's connection, as the JSON a configured
    // block stores. Tests use it to start from a block that has already been set up.
    QString totalConfig() const
    {
        SingleValueBlockConfig config;
        config.connectionKeychainId = connection->keychainId();
        config.connectionName = connection->name();
        config.databaseType = rawValue(DatabaseType::sqlite);
        config.tableName = QStringLiteral("Invoice");
        config.column = QStringLiteral("Total");
        config.aggregation = AggregationFunction::sum;
        return QString::fromStdString(config.toJson().dump());
    }
    // Reads the first column of the first row through a separate read-only handle, so the expected
    // number bypasses the driver and the view model.
    double chinookValue(const char *sql) const
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(chinook).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        sqlite3_step(statement);
        const double value = sqlite3_column_double(statement, 0);
        // The statement goes before the handle, because sqlite3_close refuses to close a database
        // that still has open statements.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }
    // Changes the file through its own writable handle while the model may be connected to it. It
    // returns void so that ASSERT_EQ can be used; a failure leaves this method but not the calling
    // test.
    void chinookExec(const char *sql) const
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(chinook).constData(), &db);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

} // namespace

// Choosing connection, table and column in turn: the numeric column picks Sum, the number is
// chinook's own and becomes the block's cache; a second load does nothing.
TEST_F(SingleValueBlockViewModelTest, ChoicesLeadToTheTablesSumAndItsCache)
{
    storeBlock(NotebookBlockKind::singleValue);
    open();
    const auto model = viewModel();
    EXPECT_EQ(model->config(), std::nullopt);
    wait(model->connectToSource(connection));
    ASSERT_EQ(model->connectionError(), std::nullopt);
    // Connecting alone already creates a configuration; the table and column are added to it by
    // the later choices.
    ASSERT_TRUE(model->config());
    EXPECT_EQ(model->config()->connectionName, QStringLiteral("Chinook"));
    EXPECT_FALSE(model->isConnecting());
    EXPECT_TRUE(model->availableSchemas().isEmpty());
    EXPECT_FALSE(model->availableCollections().isEmpty());
    EXPECT_EQ(model->block()->singleValueConfig(), model->config()); // saved

    model->confirmTableSelection(QStringLiteral("Invoice"));
    // The columns are read in the background. The test waits for them before choosing one, because
    // the column's type decides which aggregation is picked.
    ASSERT_TRUE(pumpUntil([&] { return model->schemaResult().has_value(); }));
    model->setColumn(QStringLiteral("Total"));
    // The aggregation is set by the time setColumn returns; the number itself follows later from
    // the fetch.
    EXPECT_EQ(model->config()->aggregation, AggregationFunction::sum);
    ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult().has_value() && !model->isLoadingSingleValue(); }));
    // Sums of fractional amounts are compared with a tolerance; the counts further down are whole
    // numbers and are compared exactly.
    EXPECT_NEAR(*model->singleValueResult(), chinookValue("SELECT SUM(Total) FROM Invoice"), 1e-6);
    ASSERT_TRUE(model->block()->cachedSingleValue());
    EXPECT_EQ(model->block()->cachedSingleValue()->value, *model->singleValueResult());

    // A text column counts; an unknown name keeps the aggregation.
    model->setColumn(QStringLiteral("BillingCountry"));
    EXPECT_EQ(model->config()->aggregation, AggregationFunction::count);
    // Waits for the particular number, because the previous one may still be standing and a mere
    // has_value() would be satisfied at once.
    ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult() == chinookValue("SELECT COUNT(BillingCountry) FROM Invoice"); }));
    model->setAggregation(AggregationFunction::countDistinct);
    ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult() == chinookValue("SELECT COUNT(DISTINCT BillingCountry) FROM Invoice"); }));
    model->setColumn(QStringLiteral("nowhere"));
    EXPECT_EQ(model->config()->aggregation, AggregationFunction::countDistinct);
    // Lets the fetch for the unknown column end, so that it does not overlap with the next choice.
    EXPECT_TRUE(pumpUntil([&] { return !model->isLoadingSingleValue(); }));

    // A failed fetch keeps the number and shows the message; the next success clears it.
    model->setColumn(QStringLiteral("BillingCountry"));
    EXPECT_TRUE(pumpUntil([&] { return !model->isLoadingSingleValue(); }));
    // Renaming the table in the file makes the next statement name a table that no longer exists,
    // while the connection itself stays usable.
    chinookExec("ALTER TABLE Invoice RENAME TO Invoices");
    wait(model->fetchSingleValue());
    ASSERT_TRUE(model->singleValueError());
    EXPECT_TRUE(model->singleValueError()->contains(QStringLiteral("Invoice"))) << model->singleValueError()->toStdString();
    // The expected count is read under the new table name. It is the plain count, not the distinct
    // one, since choosing the text column again picked Count once more.
    EXPECT_EQ(*model->singleValueResult(), chinookValue("SELECT COUNT(BillingCountry) FROM Invoices"));
    chinookExec("ALTER TABLE Invoices RENAME TO Invoice");
    // The awaited call covers both the connection and the fetch, so the cleared error can be
    // checked without pumping events.
    wait(model->reconnectAndRefresh());
    EXPECT_EQ(model->singleValueError(), std::nullopt);
    EXPECT_FALSE(model->isConnecting());

    // A run after the block's session was closed connects it again first.
    wait(model->cleanup());
    wait(model->fetchSingleValue());
    EXPECT_EQ(model->singleValueError(), std::nullopt);
    EXPECT_TRUE(model->session()->isConnected());
    EXPECT_EQ(*model->singleValueResult(), chinookValue("SELECT COUNT(BillingCountry) FROM Invoice"));

    // A label is stored without a fetch; an empty one removes it.
    model->setLabel(QStringLiteral("Revenue"));
    EXPECT_EQ(model->block()->singleValueConfig()->label, QStringLiteral("Revenue"));
    model->setLabel(QString());
    EXPECT_EQ(model->block()->singleValueConfig()->label, std::nullopt);
}

// A stored filter on a column the table has narrows the number; one on a column it lacks, and
// an incomplete one, are left out rather than failing the statement.
TEST_F(SingleValueBlockViewModelTest, FiltersOnUnknownColumnsAreLeftOut)
{
    SingleValueBlockConfig config = *SingleValueBlockConfig::fromJson(nlohmann::ordered_json::parse(totalConfig().toStdString()));
    // Invoice has no "region", and the condition on BillingCity has no value, so just the country
    // condition reaches the statement. The expected SQL therefore has a single WHERE term.
    config.filters = {ChartFilterCondition{.field = QStringLiteral("region"), .value = QStringLiteral("x")},
                      ChartFilterCondition{.field = QStringLiteral("BillingCountry"), .value = QStringLiteral("USA")},
                      ChartFilterCondition{.field = QStringLiteral("BillingCity"), .value = QString()}};
    storeBlock(NotebookBlockKind::singleValue, QString::fromStdString(config.toJson().dump()));
    open();
    const auto model = viewModel();
    model->loadDataIfNeeded();
    // An error ends the wait too, so a failed statement is reported by the next check and not as a
    // timeout.
    ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult().has_value() || model->singleValueError(); }));
    EXPECT_EQ(model->singleValueError(), std::nullopt);
    EXPECT_NEAR(*model->singleValueResult(), chinookValue("SELECT SUM(Total) FROM Invoice WHERE BillingCountry = 'USA'"), 1e-6);
    EXPECT_EQ(model->config()->filters.size(), 3); // kept, only not applied
}

// A failure before the configuration is built leaves the previous one, saved and in place.
TEST_F(SingleValueBlockViewModelTest, AFailedConnectionKeepsThePreviousConfiguration)
{
    storeBlock(NotebookBlockKind::singleValue, totalConfig());
    open();
    const auto model = viewModel();
    // A copy taken before the attempt, compared afterwards with both the model's configuration and
    // the one stored in the block.
    const auto before = model->config();
    // The URI names a loopback port on which no PostgreSQL server is expected, so the attempt
    // fails without needing one.
    auto broken = std::make_shared<Connection>(DatabaseType::postgres, QStringLiteral("postgresql://nobody@127.0.0.1:1/none"),
                                               QStringLiteral("Gone"), ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    wait(model->connectToSource(broken));
    EXPECT_TRUE(model->connectionError().has_value());
    EXPECT_FALSE(model->isConnecting());
    EXPECT_EQ(model->config(), before);
    EXPECT_EQ(model->block()->singleValueConfig(), before);
}

// The published dashboard shows the cache without connecting; editing never shows it alone; a
// reset block has no number left to show there.
TEST_F(SingleValueBlockViewModelTest, PublishedCacheAndReset)
{
    // The cached 7 is not the sum of the invoices, so seeing it shows that the number came from
    // the cache and not from a fetch.
    storeBlock(NotebookBlockKind::singleValue, totalConfig(), *CachedSingleValue{.value = 7}.jsonText());
    open();
    controller->setIsViewingPublished(true);
    const auto model = viewModel();
    model->loadDataIfNeeded();
    // No events are pumped: the cached number is in place when loadDataIfNeeded returns.
    EXPECT_EQ(model->singleValueResult(), 7);
    // A session without a URI has not connected.
    EXPECT_EQ(wait(model->session()->connectedUri()), std::nullopt);

    // A reset has to clear four places: the model's configuration, its number, the block's stored
    // JSON and the block's cache. If the cache stayed, the published dashboard would go on showing
    // the old number.
    model->resetConfig();
    EXPECT_EQ(model->config(), std::nullopt);
    EXPECT_EQ(model->singleValueResult(), std::nullopt);
    EXPECT_EQ(model->block()->configJSON(), QString());
    EXPECT_EQ(model->block()->cachedSingleValue(), std::nullopt);

    // Read back from the store, the block shows nothing when published.
    writer.reset();
    // The writer and the controller are both dropped before reopening, so the check below rests on
    // what was stored and not on objects still in memory.
    controller.reset();
    open();
    controller->setIsViewingPublished(true);
    const auto reopened = viewModel();
    reopened->loadDataIfNeeded();
    EXPECT_EQ(reopened->singleValueResult(), std::nullopt);
}

// A query block's result feeds the number in memory; without a result the block says so and
// fetches again by itself once the query block reports one.
TEST_F(SingleValueBlockViewModelTest, QueryBlockResultFeedsTheNumber)
{
    const auto query = storeBlock(NotebookBlockKind::query);
    storeBlock(NotebookBlockKind::singleValue);
    open();
    // The query block was stored first and has index 0, which leaves index 1 for the single-value
    // block.
    const auto model = viewModel(1);
    model->connectToQuerySource(query->id(), QStringLiteral("totals"));
    EXPECT_EQ(model->singleValueError(), SingleValueBlockViewModel::runSourceQueryFirstMessage);
    // Without a result the choice is not taken over: there is a message to show but still no
    // configuration.
    EXPECT_EQ(model->config(), std::nullopt);

    CachedQueryData data;
    data.columns = {{QStringLiteral("n"), QStringLiteral("int4"), std::nullopt, 0}};
    for (int i = 1; i <= 4; ++i)
        data.rows.push_back({{QStringLiteral("n"), QString::number(i)}});
    // The result is put on the block object the controller lists. Choosing the same source again
    // then succeeds where it had just been turned down.
    controller->blocks().at(0)->setCachedResultJSON(*data.jsonText());
    model->connectToQuerySource(query->id(), QStringLiteral("totals"));
    ASSERT_TRUE(model->config());
    EXPECT_EQ(model->config()->sourceQueryBlockId, uuidText(query->id()));
    // The columns come from the cached result, so they are present at once, unlike those of a
    // table, which have to be awaited.
    ASSERT_TRUE(model->schemaResult());
    model->setColumn(QStringLiteral("n"));
    EXPECT_EQ(model->config()->aggregation, AggregationFunction::sum);
    // The rows hold 1, 2, 3 and 4, which sum to 10.
    ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult() == 10.0; }));
    EXPECT_EQ(model->singleValueError(), std::nullopt);
    // The sum was worked out from the cached rows; no database connection was opened for it.
    EXPECT_EQ(wait(model->session()->connectedUri()), std::nullopt);
}

// A Convex connection offers its deployments as environments and picks the first when it names
// none; the metric counts every document, not the first page.
TEST_F(SingleValueBlockViewModelTest, ConvexPicksAnEnvironmentAndCountsEveryDocument)
{
    VORN_REQUIRE_CONVEX();
    PerTestSettings settings;
    QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
    const QString component = ConvexDouble::unique("metric");
    nlohmann::json sales = nlohmann::json::array();
    // Documents 1 to 250 share five regions, R0 to R4. The expected count of 250 differs from the
    // sum of the amounts, 31,375, and from whatever a partial page would give.
    for (int i = 1; i <= 250; ++i)
        sales.push_back({{"region", "R" + std::to_string(i % 5)}, {"amount", i}});
    ConvexDouble::hook(QStringLiteral("/_test/component"), {{"path", component.toStdString()}, {"schema", nlohmann::json::object()},
                                                           {"tables", {{"sales", sales}}}});
    const auto deployment = [](const char *name, int address) {
        return EmbeddedDeployment{QString::fromUtf8(name), QString::fromUtf8(name), 7, QStringLiteral("127.0.0.%1").arg(address)};
    };
    auto convex = std::make_shared<Connection>(DatabaseType::convex, QString(), QStringLiteral("Shop"), ConnectionColor::blue,
                                               ConnectionEnvironment::local, std::nullopt);
    // The token lists two deployments and selects neither, so the model has to choose one itself.
    convex->setPassword(encodeEmbeddedToken(ConvexDouble::adminKey(), {.projectId = 7, .projectName = QStringLiteral("Shop"),
                                                                        .deployments = std::vector{deployment("dev", 1), deployment("prod", 2)}}));
    writer->insert(convex);
    writer->save();
    storeBlock(NotebookBlockKind::singleValue);
    open();
    const auto model = viewModel();
    wait(model->connectToSource(convex));
    convex->setPassword(std::nullopt);
    ASSERT_EQ(model->connectionError(), std::nullopt);
    ASSERT_FALSE(model->availableEnvironments().isEmpty());
    // The choice must agree in three places: the picker, the model's configuration and the
    // configuration saved in the block.
    EXPECT_EQ(model->selectedEnvironment(), model->availableEnvironments().front());
    EXPECT_EQ(model->config()->databaseName, model->availableEnvironments().front());
    EXPECT_EQ(model->block()->singleValueConfig()->databaseName, model->availableEnvironments().front());

    // The tables of this component are listed first, so that "sales" is one of them when it is
    // confirmed.
    wait(model->loadCollections(component));
    model->confirmTableSelection(QStringLiteral("sales"));
    ASSERT_TRUE(pumpUntil([&] { return model->schemaResult().has_value() || model->singleValueError(); }));
    model->setColumn(QStringLiteral("amount"));
    model->setAggregation(AggregationFunction::count);
    // Both setters above can start a fetch, so the wait is for the count itself and not for
    // whichever number arrives first.
    ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult() == 250.0 || model->singleValueError(); }));
    EXPECT_EQ(model->singleValueError(), std::nullopt);
}

// ---- End to end on PostgreSQL: a database of the test's own whose role logs its statements.

namespace {

// Gives the suite one database and one role of the same name, created before its first test and
// dropped after its last. Statement logging is switched on for the role, so a test can check what
// the model sent to the server.
class SingleValuePostgreSQLTest : public SingleValueBlockViewModelTest {
protected:
    // An empty role means that no server was configured and nothing was created; teardown relies
    // on this.
    static inline QString role, password;

    static void SetUpTestSuite()
    {
        if (serverAddress("VORN_TEST_PG_URI").isEmpty())
            return;
        // The process id keeps runs side by side apart. The name has just letters, digits and
        // underscores, so it can stand unquoted in the SQL below, as the hexadecimal password can
        // stand between its quotes.
        role = QStringLiteral("vorn_metric_%1").arg(QCoreApplication::applicationPid());
        password = QString::number(QRandomGenerator::global()->generate64(), 16);
        auto admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
        // Leftovers under the same name go first, the database before the role, because PostgreSQL
        // does not drop a role that still owns a database.
        pg::exec(admin.get(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(role));
        pg::exec(admin.get(), QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD '%2'; ALTER ROLE %1 SET log_statement = 'all'")
                                  .arg(role, password));
        // Sent on its own, since CREATE DATABASE cannot run in a transaction block and several
        // statements sent as one string share an implicit transaction.
        pg::exec(admin.get(), QStringLiteral("CREATE DATABASE %1 OWNER %1").arg(role));
        auto inside = pg::connect(role);
        // The amounts run from 1001.25 to 2250. Their sum is 1.25 × 500,500 + 1,000 × 1,000 =
        // 1,625,625. The table is created by the administrator and then handed to the role, whose
        // login the tested connection uses.
        pg::exec(inside.get(), QStringLiteral("CREATE TABLE public.orders(id int PRIMARY KEY, region text, amount numeric);"
                                              "INSERT INTO public.orders SELECT i, 'R' || (i % 5), i * 1.25 + 1000 FROM generate_series(1, 1000) i;"
                                              "ALTER TABLE public.orders OWNER TO %1")
                                   .arg(role));
    }
    static void TearDownTestSuite()
    {
        if (role.isEmpty())
            return;
        // Failures while cleaning up are swallowed, so they do not turn a passed suite into a
        // failed one.
        try {
            auto admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
            // Open sessions are ended first, because a database with connected sessions cannot be
            // dropped.
            pg::exec(admin.get(), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'").arg(role));
            pg::exec(admin.get(), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(role));
            pg::exec(admin.get(), QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        } catch (...) {
        }
    }

    // The statements the role ran so far.
    static QStringList loggedStatements() { return pg::loggedStatements(role); }
};

} // namespace

TEST_F(SingleValuePostgreSQLTest, SumOfAmountIsOneAggregateStatementAndTheServersSum)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    auto server = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(role, role, password), QStringLiteral("orders db"),
                                               ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    writer->insert(server);
    writer->save();
    storeBlock(NotebookBlockKind::singleValue);
    open();
    const auto model = viewModel();
    wait(model->connectToSource(server));
    ASSERT_EQ(model->connectionError(), std::nullopt);
    EXPECT_EQ(model->selectedPickerSchema(), QStringLiteral("public"));
    model->confirmTableSelection(QStringLiteral("orders"));
    ASSERT_TRUE(pumpUntil([&] { return model->schemaResult().has_value(); }, std::chrono::seconds(30)));
    model->setColumn(QStringLiteral("amount"));
    EXPECT_EQ(model->config()->aggregation, AggregationFunction::sum);
    ASSERT_TRUE(pumpUntil([&] { return model->singleValueResult().has_value() || model->singleValueError(); }, std::chrono::seconds(30)));
    ASSERT_EQ(model->singleValueError(), std::nullopt);

    // The check runs on the administrator's connection to the same database, which keeps it out of
    // the role's log.
    auto admin = pg::connect(role);
    const double expected = pg::exec(admin.get(), QStringLiteral("SELECT SUM(amount) FROM public.orders")).toDouble();
    // An exact comparison holds here, because 1,625,625 is a whole number that a double represents
    // exactly.
    EXPECT_EQ(*model->singleValueResult(), expected);
    EXPECT_EQ(abbreviatedString(*model->singleValueResult(), "en_US"), QStringLiteral("1.6M")); // 1,625,625
    EXPECT_EQ(abbreviatedString(*model->singleValueResult(), "de_DE"), QStringLiteral("1,6M"));
    // A default-constructed QLocale copies the current default, which is put back before the next
    // ASSERT could leave the test early.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    SingleValueDisplayView view(model, std::nullopt, true);
    EXPECT_EQ(view.valueLabel()->text(), QStringLiteral("1.6M"));
    QLocale::setDefault(before);
    // The log can lag behind the result, so the statement is awaited. QStringList::contains
    // compares whole entries, so the SQL has to match to the letter.
    ASSERT_TRUE(pumpUntil([&] { return loggedStatements().contains(QStringLiteral("SELECT SUM(\"amount\") AS \"metric_value\" FROM \"public\".\"orders\"")); },
                          std::chrono::seconds(10)));
    // One entry shows that the number took one aggregate statement and that the display view did
    // not send it again.
    EXPECT_EQ(loggedStatements().count(QStringLiteral("SELECT SUM(\"amount\") AS \"metric_value\" FROM \"public\".\"orders\"")), 1);
}

/*
 * Runs a chart block over real databases and checks the bars it draws against sums the database
 * computes itself. The fixture stores a notebook and a chart block through one context, then loads
 * them through a data controller built on the same container. From there the view model fetches
 * the points and the block controller shows them in its preview. Loading is asynchronous, so the
 * tests start it and pump the event loop until the preview reports a chart or an error. SQLite and
 * PostgreSQL share one checking routine, and a further test covers a chart whose source block does
 * not exist.
 */
#include "Views/Notebook/Chart/ChartBlockController.h"

#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"
#include "Services/SilentAnalyticsService.h"
#include "Views/Notebook/Chart/BarChartView.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/Chart/ChartPreviewView.h"
#include "Views/Notebook/NotebookDataController.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/SampleData.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace pg = vorn::test::postgres;

namespace vorn {
namespace {

using test::pumpUntil;
using test::wait;

// A notebook window's data controller over a real store, with one chart block over chinook's
// invoices (billing country x sum of total) on the engine the test names.
class ChartBlockControllerTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, which matters because the store
    // file is created inside this folder.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        writer = std::make_unique<ModelContext>(*container);
        notebook = std::make_shared<Notebook>(QStringLiteral("Sales"), QString(), NotebookStatus::exploratory);
        writer->insert(notebook);
    }

    // What differs between engines for the same chart. The uri is in the form its engine expects
    // (an encoded bookmark for SQLite), and schema stays empty where the engine has none.
    struct Source {
        DatabaseType type;
        QString uri;
        std::optional<QString> schema;
        QString table, country, total;
    };

    std::shared_ptr<NotebookBlock> addInvoiceChart(const Source &source)
    {
        connection = std::make_shared<Connection>(source.type, source.uri, QStringLiteral("Chinook"), ConnectionColor::blue,
                                                  ConnectionEnvironment::local, std::nullopt);
        writer->insert(connection);
        ChartBlockConfig config;
        config.connectionKeychainId = connection->keychainId();
        config.connectionName = connection->name();
        config.databaseType = rawValue(source.type);
        config.schemaName = source.schema;
        config.tableName = source.table;
        config.setXAxisColumn(source.country);
        config.setYAxisColumn(source.total);
        // The aggregation is stored per slot and column, so the slot key and the column name must
        // match the Y axis set just above.
        config.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), source.total);
        auto block = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::chart, 1);
        block->setConfigJSON(QString::fromStdString(config.toJson().dump()));
        writer->insert(block);
        // The data controller is built from the container, not from this context, so the notebook,
        // connection and block have to be saved before load() looks for them.
        writer->save();
        controller = std::make_unique<NotebookDataController>(
            notebook->id(), *container,
            NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                               .analytics = std::make_shared<SilentAnalyticsService>()});
        controller->load();
        return controller->blocks().front();
    }

    std::shared_ptr<ChartBlockViewModel> viewModelOf(const std::shared_ptr<NotebookBlock> &block)
    {
        // The cast gives null when the block's view model is of another type, so a caller that
        // needs it must check.
        return std::dynamic_pointer_cast<ChartBlockViewModel>(controller->chartViewModel(block));
    }

    // Loads the chart in a block controller and checks that its columns are the engine's own
    // GROUP BY: the points, and bar heights in proportion to them.
    void expectBarsOfGroupBy(const Source &source, const QStringList &groupBy)
    {
        const auto block = addInvoiceChart(source);
        const auto viewModel = viewModelOf(block);
        ASSERT_NE(viewModel, nullptr);
        ChartBlockController blockController(block, viewModel, controller.get());
        // The height leaves room for the wait further down, which expects bars taller than 300
        // pixels.
        blockController.resize(900, 420);
        blockController.show();
        // Showing the block does not fetch anything by itself; the preview stays empty until
        // loadDataIfNeeded().
        EXPECT_EQ(blockController.preview()->shown(), ChartPreviewView::Shown::empty);

        viewModel->loadDataIfNeeded();
        // An error ends the wait too, so a failed load is reported at once by the next assertion
        // with its text, not as a timeout.
        ASSERT_TRUE(pumpUntil([&] {
            const auto shown = blockController.preview()->shown();
            return shown == ChartPreviewView::Shown::chart || shown == ChartPreviewView::Shown::error;
        }));
        ASSERT_EQ(viewModel->chartError(), std::nullopt);
        auto *bars = blockController.preview()->content()->findChild<BarChartView *>();
        ASSERT_NE(bars, nullptr);
        // The new chart takes its place in the block at the layout's next pass.
        ASSERT_TRUE(pumpUntil([&] { return bars->height() > 300; }));
        // Each point becomes "country|sum" with two decimals, so 37.6 reads "Chile|37.60". The
        // expected list uses the same form, and the comparison also covers the order of the bars.
        QStringList drawn;
        for (const ChartDataPoint &point : bars->data())
            drawn << point.x + u'|' + QString::number(point.y, 'f', 2);
        EXPECT_EQ(drawn, groupBy);

        const QList<ChartRendererView::MarkProbe> probes = bars->markProbes();
        ASSERT_EQ(probes.size(), groupBy.size());
        // The position of the largest value in data() is used as an index into the probes, which
        // relies on both lists having the same order and length.
        const auto highest = std::max_element(bars->data().begin(), bars->data().end(),
                                              [](const ChartDataPoint &a, const ChartDataPoint &b) { return a.y < b.y; });
        const double topHeight = probes[highest - bars->data().begin()].bounds.height();
        ASSERT_GT(topHeight, 100);
        // Checks the scale by ratio and not by pixels: a value half as large as the highest must
        // give a bar half as tall, within 0.001.
        for (qsizetype i = 0; i < probes.size(); ++i) {
            EXPECT_EQ(probes[i].bounds.bottom(), probes[0].bounds.bottom()); // on the zero line
            EXPECT_NEAR(probes[i].bounds.height() / topHeight, bars->data()[i].y / highest->y, 0.001) << drawn[i].toStdString();
        }

        // A second controller of the block reuses the view model and its points at once.
        ChartBlockController again(block, viewModelOf(block), controller.get());
        EXPECT_EQ(again.viewModel(), viewModel);
        EXPECT_EQ(again.preview()->shown(), ChartPreviewView::Shown::chart);

        // Removing the block disconnects its session in the background.
        blockController.cleanupSession();
        // cleanupSession() returns before the connection is closed, so the session is asked again
        // on each round until it has no connected URI.
        ASSERT_TRUE(pumpUntil([&] { return !wait(viewModel->session()->connectedUri()); }));
    }

    // Members are destroyed in reverse order: the data controller goes first, then the context and
    // the container, and the folder with the store file last. Keep this order when adding members.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> writer;
    std::shared_ptr<Notebook> notebook;
    std::shared_ptr<Connection> connection;
    std::unique_ptr<NotebookDataController> controller;
};

// Works on a private copy of the database and computes the expected sums with the SQLite library
// directly, so they do not depend on the application's own driver.
TEST_F(ChartBlockControllerTest, SQLiteInvoicesShowTheBarsOfTheMatchingGroupBy)
{
    const QString chinook = folder.filePath(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(test::chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), chinook));
    // QFile::copy() carries the source's permissions over, so a read-only sample would otherwise
    // give a read-only copy.
    QFile::setPermissions(chinook, QFile::ReadOwner | QFile::WriteOwner);

    QStringList groupBy;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(chinook).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT BillingCountry, SUM(Total) FROM Invoice GROUP BY BillingCountry ORDER BY BillingCountry", -1, &statement, nullptr);
    // The text pointer of a column is valid only until the next step, so it is turned into a
    // QString within the same round.
    while (sqlite3_step(statement) == SQLITE_ROW)
        groupBy << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))) + u'|' +
                       QString::number(sqlite3_column_double(statement, 1), 'f', 2);
    // The statement has to be finalized first; sqlite3_close() refuses to close a connection that
    // still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Also catches a failed open or query above, whose results are not checked: the list would
    // then be empty.
    ASSERT_EQ(groupBy.size(), 24);

    const auto &bookmarks = BookmarkManager::shared();
    expectBarsOfGroupBy({DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(chinook), chinook), std::nullopt,
                         QStringLiteral("Invoice"), QStringLiteral("BillingCountry"), QStringLiteral("Total")},
                        groupBy);
}

// A chart drawn from a query block that has no result yet says so, and shows nothing else.
TEST_F(ChartBlockControllerTest, AChartWithoutItsSourceShowsTheViewModelsError)
{
    ChartBlockConfig config;
    config.connectionName = QStringLiteral("revenue");
    config.tableName = QStringLiteral("revenue");
    // A fresh random id matches no block in this notebook, so the source cannot be found. Ids are
    // stored without braces and in upper case.
    config.sourceQueryBlockId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    config.setXAxisColumn(QStringLiteral("month"));
    config.setYAxisColumn(QStringLiteral("total"));
    auto stored = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::chart, 1);
    stored->setConfigJSON(QString::fromStdString(config.toJson().dump()));
    writer->insert(stored);
    writer->save();
    controller = std::make_unique<NotebookDataController>(
        notebook->id(), *container,
        NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                           .analytics = std::make_shared<SilentAnalyticsService>()});
    controller->load();
    const auto block = controller->blocks().front();
    const auto viewModel = viewModelOf(block);
    ChartBlockController blockController(block, viewModel, controller.get());
    blockController.show();
    viewModel->loadDataIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return blockController.preview()->shown() == ChartPreviewView::Shown::error; }));
    QStringList texts;
    for (QLabel *label : blockController.preview()->content()->findChildren<QLabel *>())
        texts << label->text();
    // Comparing the whole list proves that this is the single label in the preview.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Run the source query block first")});

    // A session that never connected is cleaned up all the same, and the view model stays usable.
    const std::weak_ptr<ChartBlockViewModel> alive = viewModel;
    blockController.cleanupSession();
    QCoreApplication::processEvents();
    EXPECT_FALSE(alive.expired());
    EXPECT_EQ(wait(viewModel->session()->connectedUri()), std::nullopt);
    EXPECT_EQ(viewModel->chartError(), QStringLiteral("Run the source query block first"));
}

TEST_F(ChartBlockControllerTest, PostgreSQLInvoicesShowTheBarsOfTheMatchingGroupBy)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const QString database = pg::chinookDatabase();
    auto admin = pg::connect(database);
    // The server returns all groups as one string. The number pattern keeps a digit before the
    // point and two after it, without padding, which matches the text built from the drawn points.
    // Splitting at commas works as long as no country name contains one.
    const QStringList groupBy =
        pg::exec(admin.get(), QStringLiteral("SELECT string_agg(billing_country || '|' || to_char(s, 'FM9999990.00'), ',' ORDER BY "
                                             "billing_country) FROM (SELECT billing_country, SUM(total) s FROM public.invoice "
                                             "GROUP BY billing_country) t"))
            .split(u',');
    // Splitting an empty answer still gives one empty entry, so a count is checked and not mere
    // presence.
    ASSERT_EQ(groupBy.size(), 24);
    expectBarsOfGroupBy({DatabaseType::postgres, pg::uri(database), QStringLiteral("public"), QStringLiteral("invoice"),
                         QStringLiteral("billing_country"), QStringLiteral("total")},
                        groupBy);
}

} // namespace
} // namespace vorn

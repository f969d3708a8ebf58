/*
 * Runs published dashboards end to end over a copy of chinook's SQLite file. Each test stores a
 * notebook, a connection and blocks, saves them, and then opens a NotebookDataController and a
 * DashboardGridController on the same container. Queries and charts finish while the event loop
 * runs, so the tests wait with pumpUntil() before they look at an item. The first test covers the
 * look of the different kinds of block, and the other two show that input on a published item
 * leaves its data as it was.
 */
#include "Views/Notebook/Dashboard/DashboardGridController.h"

#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/SingleValueBlockConfig.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"
#include "Services/SilentAnalyticsService.h"
#include "Shared/Palette.h"
#include "Views/Notebook/Chart/ChartConfigController.h"
#include "Views/Notebook/Chart/ChartPreviewView.h"
#include "Views/Notebook/Dashboard/DashboardBaseItem.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/QueryBlockViewModelInterface.h"
#include "Views/Notebook/SingleValue/SingleValueDisplayView.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableView.h"
#include "Views/Documents/TabContent/TableListView/Components/TextCellView.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include "support/SampleData.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::pumpUntil;

// A published notebook and a connection to a copy of chinook's SQLite file, in a store of their own.
struct PublishedChinook {
    // Prepares the store but does not save it: the notebook and the connection wait in the writer
    // until the test has added its block and calls save(). A failed ASSERT returns from this
    // method alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void open(const QString &title)
    {
        ASSERT_TRUE(folder.isValid());
        const QString chinook = folder.filePath(QStringLiteral("chinook.sqlite"));
        ASSERT_TRUE(QFile::copy(test::chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), chinook));
        // The copy takes over the sample's permissions, which may be read-only, so write access is
        // given to the owner.
        QFile::setPermissions(chinook, QFile::ReadOwner | QFile::WriteOwner);
        const auto &bookmarks = BookmarkManager::shared();
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        writer = std::make_unique<ModelContext>(*container);
        notebook = std::make_shared<Notebook>(title, QString(), NotebookStatus::exploratory);
        // This flag is what showDashboard() relies on: it does not turn the published view on
        // itself.
        notebook->setIsPublished(true);
        writer->insert(notebook);
        // The bookmark is made from the path of the copy, so queries run against the file in the
        // temporary folder and not against the shared sample.
        connection = std::make_shared<Connection>(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(chinook), chinook),
                                                  QStringLiteral("Chinook"), ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        writer->insert(connection);
    }

    // The published dashboard of what is stored, in a window of its own, shown.
    void showDashboard()
    {
        // The controller reads from the container, so the writer must have saved before this is
        // called.
        data = std::make_unique<NotebookDataController>(
            notebook->id(), *container,
            NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                               .analytics = std::make_shared<SilentAnalyticsService>()});
        data->load();
        // Nothing here asks for the published view. load() has to arrive at it from the stored
        // notebook, and the test stops if it does not.
        ASSERT_TRUE(data->isViewingPublished());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the grid's parent and deletes it. The member is a plain pointer for the
        // tests to use while the window lives.
        grid = new DashboardGridController(*data, nullptr, window.get());
        layout->addWidget(grid);
        window->resize(1000, 700);
        window->show();
    }

    // The order of the members matters, since they are destroyed from the last to the first: the
    // window with its grid, then the data controller the grid refers to, then the writer and the
    // container, and at the end the folder that holds their files.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> writer;
    std::shared_ptr<Notebook> notebook;
    std::shared_ptr<Connection> connection;
    std::unique_ptr<NotebookDataController> data;
    std::unique_ptr<QWidget> window;
    DashboardGridController *grid = nullptr;
};

// A published dashboard over a copy of chinook's SQLite file: a text block, a chart of invoice
// totals by country beside an empty single-value card, and a query of tracks. With
// VORN_SCREENSHOT_DIR set, the dashboard is saved there in the light and the dark appearance.
TEST(DashboardChinookTest, APublishedDashboardShowsEveryKindOfBlock)
{
    // Declared before the container and the controllers, so the folder is removed after they are
    // gone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString chinook = folder.filePath(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(test::chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), chinook));
    QFile::setPermissions(chinook, QFile::ReadOwner | QFile::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    const QString uri = bookmarks.encodeBookmark(bookmarks.createBookmarkData(chinook), chinook);

    ModelContainer container(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
    ModelContext writer(container);
    auto notebook = std::make_shared<Notebook>(QStringLiteral("Chinook sales"), QString(), NotebookStatus::exploratory);
    writer.insert(notebook);
    auto connection = std::make_shared<Connection>(DatabaseType::sqlite, uri, QStringLiteral("Chinook"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    writer.insert(connection);
    qint64 order = 0;
    // Inserts a block and hands it back so that the caller can fill in its configuration before
    // the one save() below. The same number serves as sort order and dashboard order, and it goes
    // up after each block: text 0, chart 1, single value 2, tracks 3, broken 4. The checks further
    // down find the blocks by these positions.
    const auto add = [&](NotebookBlockKind kind, const QString &title, double height, double fraction, bool isInline) {
        auto block = std::make_shared<NotebookBlock>(notebook->id(), kind, order);
        block->setTitle(title);
        block->setBlockHeight(height);
        block->setBlockWidthFraction(fraction);
        block->setDashboardInline(isInline);
        block->setDashboardSortOrder(order++);
        writer.insert(block);
        return block;
    };
    add(NotebookBlockKind::text, QString(), 60, 1, false)
        ->setTextContent(QStringLiteral("# Sales by country\nInvoice totals per **billing country**, and the first tracks of the catalogue."));
    // Describes a chart with one value for each BillingCountry, the sum of Total over that
    // country's invoices.
    ChartBlockConfig chart;
    chart.connectionKeychainId = connection->keychainId();
    chart.connectionName = connection->name();
    chart.databaseType = rawValue(DatabaseType::sqlite);
    chart.tableName = QStringLiteral("Invoice");
    chart.setXAxisColumn(QStringLiteral("BillingCountry"));
    chart.setYAxisColumn(QStringLiteral("Total"));
    chart.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("Total"));
    add(NotebookBlockKind::chart, QStringLiteral("Revenue by country"), 300, 0.65, false)
        ->setConfigJSON(QString::fromStdString(chart.toJson().dump()));
    SingleValueBlockConfig single;
    single.connectionKeychainId = connection->keychainId();
    single.connectionName = connection->name();
    single.databaseType = rawValue(DatabaseType::sqlite);
    single.tableName = QStringLiteral("Invoice");
    single.column = QStringLiteral("Total");
    single.aggregation = AggregationFunction::sum;
    // Inline with a width of 0.35, which together with the chart's 0.65 makes one full row.
    add(NotebookBlockKind::singleValue, QStringLiteral("Invoices"), 120, 0.35, true)
        ->setConfigJSON(QString::fromStdString(single.toJson().dump()));
    auto query = add(NotebookBlockKind::query, QStringLiteral("Tracks"), 260, 1, false);
    // The statement's own LIMIT of 12 is far below the row limit of 500, so the 12 rows expected
    // later come from the SQL.
    query->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                 .databaseType = rawValue(DatabaseType::sqlite), .databaseName = QString(),
                                 .schemaName = std::nullopt,
                                 .queryText = QStringLiteral("SELECT Name, Composer, Milliseconds FROM Track ORDER BY TrackId LIMIT 12"),
                                 .outputName = QStringLiteral("tracks"), .rowLimit = 500});
    auto broken = add(NotebookBlockKind::query, QStringLiteral("Broken"), 100, 1, false);
    // Names a table that chinook does not have, so SQLite refuses the statement and the block ends
    // with an error in place of a result.
    broken->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                  .databaseType = rawValue(DatabaseType::sqlite), .databaseName = QString(),
                                  .schemaName = std::nullopt, .queryText = QStringLiteral("SELECT nope FROM Nowhere"),
                                  .outputName = QStringLiteral("broken"), .rowLimit = 500});
    // One save for the notebook, the connection and the five blocks, made before the data
    // controller opens the store.
    writer.save();

    NotebookDataController data(notebook->id(), container,
                                NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                                                   .analytics = std::make_shared<SilentAnalyticsService>()});
    data.load();
    // This notebook was stored without being marked as published, unlike the one in
    // PublishedChinook, so the dashboard and its published view are switched on by hand after
    // load().
    data.setViewMode(NotebookViewMode::dashboard);
    data.setIsViewingPublished(true);

    QWidget window;
    // Makes the window paint its own background from its palette, which the screenshots below set
    // for each appearance.
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new DashboardGridController(data, nullptr, &window);
    layout->addWidget(grid);
    window.resize(1100, 980);
    window.show();

    // The blocks come in dashboard order, so index 3 is the tracks query and index 4 the broken
    // one. The size is asserted first because the indexes below rely on it.
    const auto blocks = data.cachedDashboardBlocks();
    ASSERT_EQ(blocks.size(), 5u);
    ASSERT_TRUE(pumpUntil([&] { return grid->itemForBlock(blocks[3]->id()) != nullptr; }));
    const auto queryModel = data.queryViewModel(blocks[3]);
    // The query runs while events are pumped, so its result is awaited and not read straight after
    // the item appears.
    ASSERT_TRUE(pumpUntil([&] { return queryModel->queryResult().has_value(); }));
    EXPECT_EQ(queryModel->queryResult()->rows.size(), 12);
    // A failed run shows its error in red in place of the grid.
    auto *brokenItem = qobject_cast<DashboardQueryItem *>(grid->itemForBlock(blocks[4]->id()));
    ASSERT_TRUE(brokenItem);
    ASSERT_TRUE(pumpUntil([&] { return data.queryViewModel(blocks[4])->queryError().has_value(); }));
    // The model gets its error first and the label may follow later, hence two waits. The error
    // can be dereferenced here because the wait before has seen that it holds a value.
    ASSERT_TRUE(pumpUntil([&] { return brokenItem->emptyLabel()->text() == *data.queryViewModel(blocks[4])->queryError(); }));
    EXPECT_TRUE(brokenItem->emptyLabel()->isVisible());
    // After a failed run there is no results grid at all, not an empty one.
    EXPECT_FALSE(brokenItem->resultsCoordinator());
    EXPECT_EQ(brokenItem->emptyLabel()->palette().color(QPalette::WindowText), Palette::shared().color(NamedColor::systemRed));
    auto *tracks = qobject_cast<DashboardQueryItem *>(grid->itemForBlock(blocks[3]->id()));
    // The successful query is the opposite case: it has a coordinator for its grid, and the label
    // that would hold a message is hidden.
    ASSERT_TRUE(pumpUntil([&] { return tracks->resultsCoordinator() != nullptr; }));
    EXPECT_FALSE(tracks->emptyLabel()->isVisible());

    // The number of the single-value block, captioned by its title.
    auto *singleItem = qobject_cast<DashboardSingleValueItem *>(grid->itemForBlock(blocks[2]->id()));
    ASSERT_TRUE(singleItem && singleItem->displayView());
    // The value label is hidden until there is a number to show, so its visibility marks the end
    // of the loading.
    ASSERT_TRUE(pumpUntil([&] { return singleItem->displayView()->valueLabel()->isVisible(); }));
    EXPECT_FALSE(singleItem->displayView()->valueLabel()->text().isEmpty());
    EXPECT_EQ(singleItem->displayView()->labelField()->text(), "Invoices");
    // The caption is a line edit, so in the published view it has to be read-only to keep the
    // title from being changed there.
    EXPECT_TRUE(singleItem->displayView()->labelField()->isReadOnly());

    auto *preview = grid->itemForBlock(blocks[1]->id())->findChild<ChartPreviewView *>();
    ASSERT_TRUE(preview);
    // The preview can show other things than a chart, so the wait is for the chart state and not
    // just for the preview to exist.
    ASSERT_TRUE(pumpUntil([&] { return preview->shown() == ChartPreviewView::Shown::chart; }));

    for (const auto id : {blocks[0]->id(), blocks[1]->id(), blocks[2]->id(), blocks[3]->id()})
        EXPECT_TRUE(grid->itemForBlock(id)->isPublished());
    // The text block was stored with an empty title, and its item falls back to a name made from
    // the kind.
    EXPECT_EQ(grid->itemForBlock(blocks[0]->id())->findChild<QLabel *>(QStringLiteral("BlockTitle"))->text(), "Untitled Text");
    auto *text = qobject_cast<DashboardTextItem *>(grid->itemForBlock(blocks[0]->id()));
    ASSERT_TRUE(text);
    // The text view holds the Markdown source, so the heading still begins with its number sign.
    EXPECT_TRUE(text->textView()->toPlainText().startsWith(QStringLiteral("# Sales by country")));

    const QString shots = qEnvironmentVariable("VORN_SCREENSHOT_DIR");
    // Without the variable the test ends here, before the shared palette is touched.
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    for (const bool dark : {false, true}) {
        // The order matters: the appearance changes first, then the cached blocks are dropped, and
        // then the published view is left and entered again, so that the dashboard is brought up
        // under the new appearance.
        Palette::shared().setApplicationAppearance(dark);
        data.invalidateDashboardBlocks();
        data.setIsViewingPublished(false);
        data.setIsViewingPublished(true);
        // Several rounds, because handling one event can queue others, such as a layout followed
        // by a repaint.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QPalette palette = window.palette();
        // The window is a plain widget with a palette of its own, so its background is set here to
        // match the appearance.
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
        window.setPalette(palette);
        window.grab().save(QDir(shots).filePath(dark ? "dashboard-dark.png" : "dashboard-light.png"));
    }
    // The palette is shared by the whole process, so the override is taken off again for the tests
    // that run after this one.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

// A chart on the published dashboard is its chart alone: no configuration panel, and clicks,
// drags, typing and the wheel anywhere over the item leave the stored block as it was.
TEST(DashboardChinookTest, APublishedChartItemShowsOnlyItsChartAndNothingChangesTheBlock)
{
    PublishedChinook store;
    ASSERT_NO_FATAL_FAILURE(store.open(QStringLiteral("Chinook sales")));
    ModelContainer &container = *store.container;
    ModelContext &writer = *store.writer;
    const std::shared_ptr<Notebook> &notebook = store.notebook;
    const std::shared_ptr<Connection> &connection = store.connection;
    ChartBlockConfig chart;
    chart.connectionKeychainId = connection->keychainId();
    chart.connectionName = connection->name();
    chart.databaseType = rawValue(DatabaseType::sqlite);
    chart.tableName = QStringLiteral("Invoice");
    chart.setXAxisColumn(QStringLiteral("BillingCountry"));
    chart.setYAxisColumn(QStringLiteral("Total"));
    chart.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("Total"));
    auto block = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::chart, 0);
    block->setTitle(QStringLiteral("Revenue by country"));
    block->setBlockHeight(360);
    block->saveChartConfig(chart);
    writer.insert(block);
    writer.save();
    // Reads the block back as a list of strings, so that one comparison covers its configuration,
    // title, size, order and visibility. Each call opens a new context on the container, which
    // reads what was saved and not the object the writer still holds. Taking the first block is
    // enough because this store has just one.
    const auto stored = [&] {
        ModelContext reader(container);
        const auto found = reader.fetch<NotebookBlock>();
        const auto &b = *found.front();
        return QStringList{b.configJSON(), b.title(), QString::number(b.blockHeight()), QString::number(b.blockWidthFraction()),
                           QString::number(b.dashboardSortOrder()), QString::number(b.dashboardInline()),
                           QString::number(b.isHiddenInDashboard())};
    };
    // Taken before the dashboard opens, so a change made merely by opening it would also show up
    // in the comparison at the end.
    const QStringList before = stored();

    ASSERT_NO_FATAL_FAILURE(store.showDashboard());
    NotebookDataController &data = *store.data;
    DashboardGridController *grid = store.grid;
    ASSERT_TRUE(pumpUntil([&] { return grid->itemForBlock(block->id()) != nullptr; }));
    auto *item = qobject_cast<DashboardChartItem *>(grid->itemForBlock(block->id()));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->preview());
    // The input below has to land on a drawn chart, not on a placeholder that is still loading.
    ASSERT_TRUE(pumpUntil([&] { return item->preview()->shown() == ChartPreviewView::Shown::chart; }));
    EXPECT_EQ(item->findChild<ChartConfigController *>(), nullptr);
    // No line edit of any sort may be inside the item, which rules out an editable title as well
    // as fields of a configuration panel.
    EXPECT_TRUE(item->findChildren<QLineEdit *>().isEmpty());

    // Covers the item with a lattice of points 48 apart across and 24 down, starting 4 in from the
    // corner: x is 4, 52, 100 and so on. Small controls are thus likely to be hit without naming
    // them.
    for (int y = 4; y < item->height(); y += 24) {
        for (int x = 4; x < item->width(); x += 48) {
            // childAt() gives the visible child under the point, or null where the item itself is
            // exposed, in which case the item takes the events. The point is then converted, since
            // QTest expects it in the coordinates of the widget it is sent to.
            QWidget *target = item->childAt(x, y);
            if (!target)
                target = item;
            const QPoint at = target->mapFrom(item, QPoint(x, y));
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            QTest::mouseDClick(target, Qt::LeftButton, {}, at);
            // Keys go to whatever holds the focus after the clicks, as real typing would. With no
            // focus there is nothing to type into and the step is skipped.
            if (QWidget *focused = QApplication::focusWidget()) {
                QTest::keyClicks(focused, QStringLiteral("x"));
                QTest::keyClick(focused, Qt::Key_Backspace);
                QTest::keyClick(focused, Qt::Key_Down);
                QTest::keyClick(focused, Qt::Key_Return);
            }
            // The move of 40 by 30 is well past Qt's default drag distance of 10, so a widget that
            // supports dragging would start one.
            QTest::mousePress(target, Qt::LeftButton, {}, at);
            QTest::mouseMove(target, at + QPoint(40, 30));
            QTest::mouseRelease(target, Qt::LeftButton, {}, at + QPoint(40, 30));
            // Whatever opened closes again.
            for (QWidget *popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
                popup->close();
        }
    }
    // Lets work that the input has queued run first, so that a late write to the store would still
    // be seen by the comparison.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(stored(), before);
    ASSERT_TRUE(data.chartViewModel(block)->config());
    // The configuration held in memory must be unchanged too, as an edit could sit there without
    // having been saved.
    EXPECT_EQ(*data.chartViewModel(block)->config(), chart);
}

// A query's grid on the published dashboard shows its rows and nothing more: a double-click or
// Return opens no cell for typing, and the context menu offers neither Add Row nor Delete Row.
TEST(DashboardChinookTest, APublishedQueryItemOffersNoCellEditingAndNoRowsToAddOrDelete)
{
    PublishedChinook store;
    ASSERT_NO_FATAL_FAILURE(store.open(QStringLiteral("Chinook")));
    ModelContext &writer = *store.writer;
    const std::shared_ptr<Notebook> &notebook = store.notebook;
    const std::shared_ptr<Connection> &connection = store.connection;
    auto block = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::query, 0);
    block->setTitle(QStringLiteral("Tracks"));
    block->setBlockHeight(300);
    block->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                 .databaseType = rawValue(DatabaseType::sqlite), .databaseName = QString(),
                                 .schemaName = std::nullopt,
                                 .queryText = QStringLiteral("SELECT Name, Composer FROM Track ORDER BY TrackId LIMIT 5"),
                                 .outputName = QStringLiteral("tracks"), .rowLimit = 500});
    writer.insert(block);
    writer.save();

    ASSERT_NO_FATAL_FAILURE(store.showDashboard());
    DashboardGridController *dashboard = store.grid;
    QWidget &window = *store.window;
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // typing below depends on it.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(pumpUntil([&] { return dashboard->itemForBlock(block->id()) != nullptr; }));
    auto *item = qobject_cast<DashboardQueryItem *>(dashboard->itemForBlock(block->id()));
    ASSERT_TRUE(item);
    // The coordinator appears once there is a result, so it is checked before its count is read.
    // The 5 rows are those of the statement's LIMIT.
    ASSERT_TRUE(pumpUntil([&] { return item->resultsCoordinator() && item->resultsCoordinator()->totalCount() == 5; }));
    TableCoordinator &grid = *item->resultsCoordinator();
    CustomTableView *table = grid.tableView();
    // A cell has no usable rectangle until the table is laid out, and the clicks need one. Rows
    // and columns count from 0, so index (1, 0) lies in the second row.
    ASSERT_TRUE(pumpUntil([&] { return table->isVisible() && table->visualRect(grid.index(1, 0)).isValid(); }));
    const QString first = grid.cellState(1, 0).text;
    ASSERT_FALSE(first.isEmpty());
    // visualRect() is in viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the table.
    const QPoint cell = table->visualRect(grid.index(1, 0)).center();

    // A field may open to select and copy from, but typing into it changes nothing.
    const auto typeInto = [&](const char *how) {
        SCOPED_TRACE(how);
        // Two outcomes are accepted. If a text field has opened, it must be read-only, keep its
        // text while being typed into, and change nothing when Return closes it. If none has
        // opened, the same letters go to the focused widget, where they must have no effect
        // either.
        if (TextCellView *open = TextCellView::currentEditingCell()) {
            EXPECT_TRUE(open->textField()->isReadOnly());
            QTest::keyClicks(open->textField(), QStringLiteral("typed"));
            EXPECT_EQ(open->textField()->text(), first);
            QTest::keyClick(open->textField(), Qt::Key_Return);
        } else if (QWidget *focused = QApplication::focusWidget()) {
            QTest::keyClicks(focused, QStringLiteral("typed"));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.cellState(1, 0).text, first);
        // The flag is checked besides the text, because a cell could be marked as edited while its
        // text is still the same.
        EXPECT_FALSE(grid.cellState(1, 0).isModified);
        // An open field is closed so that the next way of opening starts from a grid with no cell
        // in editing.
        if (TextCellView::currentEditingCell())
            TextCellView::exitCurrentEditMode();
    };
    // A single click comes first to make the cell current, as a user's would, and the double-click
    // then tries to open it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
    typeInto("double-click");
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    // Return is sent to the table itself, with the cell just clicked as the one it would open.
    QTest::keyClick(table, Qt::Key_Return);
    typeInto("Return");

    QTest::mousePress(table->viewport(), Qt::RightButton, {}, cell);
    // Called directly to bring the menu items up to date for the clicked cell, so the test does
    // not have to open the menu.
    grid.menuNeedsUpdate();
    EXPECT_FALSE(grid.editMenuItem()->isEnabled());
    EXPECT_FALSE(grid.addRowMenuItem()->isEnabled());
    EXPECT_FALSE(grid.deleteMenuItem()->isEnabled());
    // Copy being enabled shows that the menu has a cell to work on, so the three disabled items
    // above are not merely the result of an empty selection.
    EXPECT_TRUE(grid.copyMenuItem()->isEnabled());
}

} // namespace
} // namespace vorn

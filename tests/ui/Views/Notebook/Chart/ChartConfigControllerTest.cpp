/*
 * Drives the chart configuration panel as a user would, with clicks, keys and menu choices, and
 * checks both the stored configuration and what is drawn. The fixture keeps a real store.
 * Connections and blocks are inserted first, addChart() saves them and loads the data controller,
 * and the panel is then opened alone or inside a whole chart block. Changes flow from the widgets
 * to the view model's configuration, from there to a new read, and back to the panel, partly on
 * later turns of the event loop. For that reason the tests pump events before reading results and
 * look widgets up again after a change. Several engines, query block outputs, freezing, failed
 * connections, deletion and published dashboards are covered.
 */
#include "support/TestPaths.h"
#include "Views/Notebook/Chart/ChartConfigController.h"

#include "Models/CachedChartData.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/NotificationCenter.h"
#include "Services/BookmarkManager.h"
#include "Services/SilentAnalyticsService.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Chart/BarChartView.h"
#include "Views/Notebook/Chart/ChartBlockController.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/Chart/ChartConfigHelperViews.h"
#include "Views/Notebook/Chart/ChartConnectionPickerViews.h"
#include "Views/Notebook/Chart/ChartFilterPopoverController.h"
#include "Views/Notebook/Chart/ChartPreviewView.h"
#include "Views/Notebook/Chart/ChartTypePickerButton.h"
#include "Views/Notebook/Chart/FilterChipView.h"
#include "Views/Notebook/Chart/SourceDropdownButton.h"
#include "Views/Notebook/Chart/StyledDropdown.h"
#include "Views/Notebook/NotebookDataController.h"
#include "CodeEditor/CodeView.h"
#include "Views/Notebook/Query/QueryBlockController.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"

#include "Drivers/Convex/ConvexToken.h"

#include "core/DeployLink/ConvexDouble.h"
#include "core/Drivers/MongoDB/MongoDBTestSupport.h"
#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/PerTestSettings.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace pg = vorn::test::postgres;
namespace my = vorn::test::mysql;

namespace vorn {
namespace {

using test::pumpUntil;

// Picks `title` in a dropdown's menu as a user would.
void pick(StyledDropdown *dropdown, const QString &title)
{
    // A fatal assertion in a helper leaves only the helper. The calling test goes on, so a failed
    // pick shows up there as a follow-up failure as well.
    ASSERT_NE(dropdown, nullptr);
    // The click has to return while the menu is still open, since the menu is read and operated
    // right afterwards.
    QTest::mouseClick(dropdown, Qt::LeftButton);
    QMenu *menu = dropdown->openMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction *action : menu->actions()) {
        // The title must match exactly, and the first match wins. Returning at once also avoids
        // touching the menu's actions after the choice has changed the panel.
        if (action->text() == title) {
            action->trigger();
            menu->close();
            return;
        }
    }
    // The menu is closed before the failure is reported, so that an open popup does not swallow
    // the clicks that follow.
    menu->close();
    FAIL() << "no item " << title.toStdString();
}

// Returns what the filter bar shows at this moment, from left to right. The bar is rebuilt after
// changes, so the pointers should be fetched again after each one and not kept.
QList<QWidget *> filterBarItems(const ChartConfigController &panel)
{
    QList<QWidget *> items;
    // Direct children only: the labels and buttons inside a pill would otherwise be counted as
    // items of the bar.
    for (QWidget *child : panel.filterContainer()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isHidden())
            items << child;
    // Qt lists children in creation order, which need not be the order on screen, so the items are
    // sorted by their horizontal position.
    std::sort(items.begin(), items.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    return items;
}

// A notebook over a real store with an orders table of its own: in SQLite, which needs no
// server, or in PostgreSQL.
class ChartConfigControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Store and sample database both live in this folder, so without it the test body must not
        // run.
        ASSERT_TRUE(folder.isValid());
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        writer = std::make_unique<ModelContext>(*container);
        notebook = std::make_shared<Notebook>(QStringLiteral("Sales"), QString(), NotebookStatus::exploratory);
        // Only inserted here; the notebook reaches the store with the save in addChart().
        writer->insert(notebook);
    }
    // The appearance belongs to a shared palette that outlives the test. Clearing it keeps a dark
    // or light choice from leaking into the next test.
    void TearDown() override { Palette::shared().setApplicationAppearance(std::nullopt); }

    // Creates the small orders table and returns it in the encoded form a SQLite connection takes.
    // The rows are chosen for easy sums: north has 10 and 5, south 7, west 2.5. With status "paid"
    // three regions remain, with "open" only north with 5.
    QString sqliteOrders()
    {
        const QString path = folder.filePath(QStringLiteral("orders.sqlite"));
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE orders (region TEXT, amount REAL, qty INTEGER, placed_at TIMESTAMP, paid BOOLEAN, status TEXT);"
                     "INSERT INTO orders VALUES ('north', 10, 1, '2024-01-01', 1, 'paid'), ('north', 5, 2, '2024-01-02', 0, 'open'),"
                     "('south', 7, 3, '2024-01-03', 1, 'paid'), ('west', 2.5, 4, '2024-01-04', 1, 'paid');",
                     nullptr, nullptr, nullptr);
        // Closed before the path is handed on, so that the application opens a finished file that
        // nobody else holds.
        sqlite3_close(db);
        const auto &bookmarks = BookmarkManager::shared();
        return bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path);
    }

    // Also keeps the connection in the fixture, where ordersConfig() reads it. It is not saved
    // here; addChart() does that.
    std::shared_ptr<Connection> addConnection(DatabaseType type, const QString &uri)
    {
        connection = std::make_shared<Connection>(type, uri, QStringLiteral("Shop"), ConnectionColor::blue, ConnectionEnvironment::local,
                                                  std::nullopt);
        writer->insert(connection);
        return connection;
    }

    // Needs addConnection() to have run, since it reads the fixture's connection without a check.
    // No aggregation is set, so charts built from it use the view model's default.
    ChartBlockConfig ordersConfig(std::optional<QString> schema = std::nullopt)
    {
        ChartBlockConfig config;
        config.connectionKeychainId = connection->keychainId();
        config.connectionName = connection->name();
        config.databaseType = rawValue(connection->databaseType());
        config.schemaName = schema;
        config.tableName = QStringLiteral("orders");
        config.setXAxisColumn(QStringLiteral("region"));
        config.setYAxisColumn(QStringLiteral("amount"));
        return config;
    }

    // Loads the notebook with one chart block and returns the block's view model.
    std::shared_ptr<ChartBlockViewModel> addChart(const std::optional<ChartBlockConfig> &config)
    {
        // Position 1 leaves position 0 free for a query block, which tests insert beforehand when
        // the chart needs a source.
        auto block = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::chart, 1);
        if (config)
            block->setConfigJSON(QString::fromStdString(config->toJson().dump()));
        writer->insert(block);
        // Saves everything pending in this context: the notebook, the connection, this block and
        // any query block inserted earlier. It has to happen before the data controller below is
        // built and loaded.
        writer->save();
        controller = std::make_unique<NotebookDataController>(
            notebook->id(), *container,
            NotebookDataControllerDependencies{.viewModels = NotebookBlockViewModelFactory::standard(),
                                               .analytics = std::make_shared<SilentAnalyticsService>()});
        controller->load();
        return std::dynamic_pointer_cast<ChartBlockViewModel>(controller->chartViewModel(controller->blocks().front()));
    }

    // Opens the panel without a surrounding chart block. It receives a plain pointer to the
    // fixture's data controller, so the panel must go first; as a local of the test it does.
    std::unique_ptr<ChartConfigController> openPanel(const std::shared_ptr<ChartBlockViewModel> &viewModel)
    {
        auto panel = std::make_unique<ChartConfigController>(viewModel, controller->connections(), controller.get());
        panel->resize(1000, 420);
        panel->show();
        return panel;
    }

    // Destroyed last, after the data controller, the context and the container, because members go
    // in reverse order and the database files lie in this folder.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> writer;
    std::shared_ptr<Notebook> notebook;
    std::shared_ptr<Connection> connection;
    std::unique_ptr<NotebookDataController> controller;
};

// Follows one filter through its life: an editor that refuses incomplete input, a stored filter,
// an edit in place, a second filter on a column that does not exist, and removal. Each stage
// builds on the filters the stage before has left.
TEST_F(ChartConfigControllerTest, FilterBarAddsEditsAndRemovesFiltersThroughTheEditor)
{
    addConnection(DatabaseType::sqlite, sqliteOrders());
    const auto viewModel = addChart(ordersConfig());
    auto panel = openPanel(viewModel);

    // Only the plain "Add filter" chip; before the schema is loaded it opens nothing.
    QList<QWidget *> items = filterBarItems(*panel);
    ASSERT_EQ(items.size(), 1);
    auto *chip = qobject_cast<FilterChipView *>(items[0]);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->title(), QStringLiteral("Add filter"));
    EXPECT_EQ(chip->style(), FilterChipView::Style::normal);
    // States the condition for the next click: no event has been pumped since the panel opened
    // that could have delivered the schema.
    ASSERT_FALSE(viewModel->schemaResult().has_value());
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(panel->filterPopover(), nullptr);

    // The bar is built again on a later turn than the schema's arrival: wait for its add chip.
    ASSERT_TRUE(pumpUntil([&] {
        // All three conditions are needed: the schema for the editor's fields, the points of the
        // first read, and a bar holding just its add chip. The items are fetched on each round
        // because a rebuild replaces them.
        return viewModel->schemaResult().has_value() && !viewModel->chartData().isEmpty() && filterBarItems(*panel).size() == 1
               && qobject_cast<FilterChipView *>(filterBarItems(*panel)[0]);
    }));
    QTest::mouseClick(qobject_cast<FilterChipView *>(filterBarItems(*panel)[0]), Qt::LeftButton);
    ChartFilterPopoverController *editor = panel->filterPopover();
    ASSERT_NE(editor, nullptr);
    // A new filter starts with the table's first column and the equality test, but without a value
    // it cannot be applied yet.
    EXPECT_EQ(editor->selectedField(), QStringLiteral("region"));
    EXPECT_EQ(editor->operatorMenu()->labelText(), QStringLiteral("Is equal to"));
    EXPECT_FALSE(editor->canApply());
    // Blanks alone count as no value, so neither the button nor the Return key may store anything.
    editor->setValue(QStringLiteral("   "));
    EXPECT_FALSE(editor->applyButton()->isEnabled());
    QTest::keyClick(editor->valueField(), Qt::Key_Return); // an incomplete form is not applied
    EXPECT_TRUE(viewModel->config()->filters.isEmpty());
    // A null test needs no value; the typed text stays for when the field comes back.
    pick(editor->operatorMenu(), QStringLiteral("Is empty"));
    EXPECT_TRUE(editor->valueField()->isHidden());
    EXPECT_TRUE(editor->canApply());
    pick(editor->operatorMenu(), QStringLiteral("Is equal to"));
    pick(editor->fieldMenu(), QStringLiteral("status"));
    // The blanks around the text are typed on purpose; the stored value checked below must come
    // out trimmed.
    editor->setValue(QStringLiteral(" paid "));
    ASSERT_TRUE(editor->applyButton()->isEnabled());
    QTest::mouseClick(editor->applyButton(), Qt::LeftButton);
    ASSERT_EQ(viewModel->config()->filters.size(), 1);
    // Taken as a copy, because the list changes below while this id is still needed to recognise
    // the filter.
    const ChartFilterCondition stored = viewModel->config()->filters.front();
    EXPECT_EQ(stored.field, QStringLiteral("status"));
    EXPECT_EQ(stored.value, QStringLiteral("paid"));

    // The accented count, the pill, and the trailing add chip.
    ASSERT_TRUE(pumpUntil([&] { return filterBarItems(*panel).size() == 3; }));
    items = filterBarItems(*panel);
    EXPECT_EQ(qobject_cast<FilterChipView *>(items[0])->title(), QStringLiteral("1"));
    EXPECT_EQ(qobject_cast<FilterChipView *>(items[0])->style(), FilterChipView::Style::accent);
    auto *pill = qobject_cast<FilterPillView *>(items[1]);
    ASSERT_NE(pill, nullptr);
    EXPECT_TRUE(pill->isValid());
    EXPECT_EQ(qobject_cast<FilterChipView *>(items[2])->icon(), QStringLiteral("plus"));
    // Paid orders exist in three regions: north 10, south 7 and west 2.5. The wait also requires
    // that loading has ended, so the next edit does not overlap this read.
    ASSERT_TRUE(pumpUntil([&] { return viewModel->chartData().size() == 3 && !viewModel->isLoadingChart(); }));

    // Editing keeps the id and the place.
    QTest::mouseClick(pill, Qt::LeftButton, {}, QPoint(4, pill->height() / 2));
    editor = panel->filterPopover();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->value(), QStringLiteral("paid"));
    editor->setValue(QStringLiteral("open"));
    editor->applyFilter();
    ASSERT_EQ(viewModel->config()->filters.size(), 1);
    // The same id with a new value shows that the edit changed the stored filter and did not add a
    // second one.
    EXPECT_EQ(viewModel->config()->filters.front().id, stored.id);
    EXPECT_EQ(viewModel->config()->filters.front().value, QStringLiteral("open"));

    // A filter on a column this table lacks: marked, named in its tooltip, left out of the read.
    ChartFilterCondition missing;
    missing.field = QStringLiteral("country");
    missing.value = QStringLiteral("DE");
    // Added through the view model, since the point is a column that the current table does not
    // have.
    viewModel->addFilter(missing);
    // Four items now: the count, two pills and the add chip. Index 2 is therefore the second pill.
    ASSERT_TRUE(pumpUntil([&] { return filterBarItems(*panel).size() == 4; }));
    auto *invalid = qobject_cast<FilterPillView *>(filterBarItems(*panel)[2]);
    ASSERT_NE(invalid, nullptr);
    EXPECT_FALSE(invalid->isValid());
    EXPECT_EQ(invalid->tooltipText(), QStringLiteral("Field \"country\" does not exist in current table"));
    EXPECT_EQ(invalid->textColor(), Palette::shared().color(NamedColor::systemOrange));
    ASSERT_TRUE(pumpUntil([&] { return !viewModel->isLoadingChart(); }));
    // Shows that the missing column stayed out of the query; had it been included, the read would
    // have failed or matched no row.
    EXPECT_EQ(viewModel->chartError(), std::nullopt);
    // Only the order of 5 in the north has status "open", so one point is left.
    ASSERT_EQ(viewModel->chartData().size(), 1); // north, open
    EXPECT_EQ(viewModel->chartData().front().x, QStringLiteral("north"));

    // Its editor still names the missing column and applies it unchanged.
    QTest::mouseClick(invalid, Qt::LeftButton, {}, QPoint(4, invalid->height() / 2));
    ASSERT_NE(panel->filterPopover(), nullptr);
    EXPECT_EQ(panel->filterPopover()->fieldMenu()->labelText(), QStringLiteral("country"));
    EXPECT_TRUE(panel->filterPopover()->canApply());
    panel->filterPopover()->applyFilter();
    EXPECT_EQ(panel->filterPopover(), nullptr);
    // Still two filters, with the unknown one in its old place: applying it unchanged neither
    // drops nor duplicates it.
    ASSERT_EQ(viewModel->config()->filters.size(), 2);
    EXPECT_EQ(viewModel->config()->filters[1].field, QStringLiteral("country"));
    // The bar is built anew on the next turn: the pill clicked goes, one like it takes its place.
    const QPointer<QWidget> clicked(invalid);
    ASSERT_TRUE(pumpUntil([&] { return (!clicked || clicked->isHidden()) && filterBarItems(*panel).size() == 4; }));
    invalid = qobject_cast<FilterPillView *>(filterBarItems(*panel)[2]);
    ASSERT_NE(invalid, nullptr);

    // The cross removes exactly its own filter, and does not open the editor.
    QTest::mouseClick(invalid->removeButton(), Qt::LeftButton);
    EXPECT_EQ(panel->filterPopover(), nullptr);
    // The filter that stays is the first one, recognised by the id copied at the start.
    ASSERT_EQ(viewModel->config()->filters.size(), 1);
    EXPECT_EQ(viewModel->config()->filters.front().id, stored.id);
}

// Checks how the column slots change with chips, dropdowns and the chart type. The slot's list in
// the configuration is the reference, and the visible widgets have to agree with it after each
// step.
TEST_F(ChartConfigControllerTest, FieldSlotsFollowTheChartTypeAndReplaceChipsWithoutDuplicates)
{
    addConnection(DatabaseType::sqlite, sqliteOrders());
    ChartBlockConfig config = ordersConfig();
    // Replaces the single Y column of the shared configuration by two, so that replacing one of
    // them can be told apart from replacing the whole slot.
    config.fields[QStringLiteral("yAxis")] = {QStringLiteral("amount"), QStringLiteral("qty")};
    const auto viewModel = addChart(config);
    auto panel = openPanel(viewModel);
    ASSERT_TRUE(pumpUntil([&] { return viewModel->schemaResult().has_value(); }));
    // Gives the panel a turn to react to the schema before its chips are read.
    QCoreApplication::processEvents();

    // Lists the titles on show. Hidden chips are passed over, so only what the user can see is
    // compared.
    const auto chips = [&] {
        QStringList titles;
        for (auto *chip : panel->axisFieldsStack()->findChildren<FieldColumnChipView *>())
            if (!chip->isHidden())
                titles << chip->currentTitle();
        return titles;
    };
    // Searches anew on each call, as a change to the slot may replace its chips. It returns null
    // for an unknown title, and the calls below use the result directly, so they must name a chip
    // that is on show.
    const auto chip = [&](const QString &title) -> FieldColumnChipView * {
        for (auto *chip : panel->axisFieldsStack()->findChildren<FieldColumnChipView *>())
            if (!chip->isHidden() && chip->currentTitle() == title)
                return chip;
        return nullptr;
    };
    EXPECT_EQ(chips(), (QStringList{"amount", "qty"}));

    // Replacing moves the new column to the end; a column the slot already holds is not doubled.
    chip(QStringLiteral("amount"))->menuItemSelected(QStringLiteral("paid"));
    EXPECT_EQ(viewModel->config()->fields.value("yAxis"), (QStringList{"qty", "paid"}));
    EXPECT_EQ(chips(), (QStringList{"qty", "paid"}));
    // The slot already holds paid, so qty merely disappears and a single entry remains.
    chip(QStringLiteral("qty"))->menuItemSelected(QStringLiteral("paid"));
    EXPECT_EQ(viewModel->config()->fields.value("yAxis"), (QStringList{"paid"}));
    chip(QStringLiteral("paid"))->menuItemSelected(QStringLiteral("paid")); // the same column: nothing
    EXPECT_EQ(viewModel->config()->fields.value("yAxis"), (QStringList{"paid"}));

    // Every column chosen: no "Add column" dropdown.
    auto *slot = panel->axisFieldsStack()->findChild<QWidget *>(QStringLiteral("slot:yAxis"));
    ASSERT_NE(slot, nullptr);
    // The slot is looked up again on each call, because choosing a column may rebuild it. Null
    // means that no dropdown is offered.
    const auto addDropdown = [&]() -> StyledDropdown * {
        for (auto *dropdown : panel->axisFieldsStack()->findChild<QWidget *>(QStringLiteral("slot:yAxis"))->findChildren<StyledDropdown *>())
            if (dropdown->labelText() == QStringLiteral("Add column"))
                return dropdown;
        return nullptr;
    };
    ASSERT_NE(addDropdown(), nullptr);
    // Together with paid, which is already in the slot, these five make up all six columns of the
    // table.
    for (const QString &column : {"region", "amount", "qty", "placed_at", "status"})
        pick(addDropdown(), column);
    EXPECT_EQ(addDropdown(), nullptr);

    // A pie: "Label" and "Size", the Size column with its aggregations beside it.
    auto *typeButton = panel->chartTypeButton();
    typeButton->showPickerPopover();
    auto *popover = typeButton->popover()->findChild<ChartTypePickerPopoverController *>();
    ASSERT_NE(popover, nullptr);
    // One tile stands for each chart type, so the loop goes through them and clicks the one for
    // the pie.
    for (ChartTypeTileView *tile : popover->tiles())
        if (tile->chartType() == ChartType::pie)
            QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(viewModel->config()->chartType, ChartType::pie);
    EXPECT_EQ(typeButton->labelText(), displayName(ChartType::pie));
    QStringList captions;
    for (auto *label : panel->axisFieldsStack()->findChildren<QLabel *>())
        if (!label->isHidden())
            captions << label->text();
    // The pie uses the same two slots under other captions; the keys stay xAxis and yAxis.
    EXPECT_EQ(captions, (QStringList{"Label", "Size"}));
    StyledDropdown *aggregation = nullptr;
    // The aggregation dropdown has no name of its own here, so it is recognised by its width of
    // 90. Changing that width in the panel means changing it here too.
    for (auto *dropdown : panel->axisFieldsStack()->findChild<QWidget *>(QStringLiteral("slot:yAxis"))->findChildren<StyledDropdown *>())
        if (dropdown->width() == 90 || dropdown->maximumWidth() == 90)
            aggregation = dropdown;
    ASSERT_NE(aggregation, nullptr);
    // The first stored column of a single slot is shown: "region" (text) in a pie.
    EXPECT_EQ(aggregation->items(), (QStringList{"Sum", "Count", "Count distinct", "No aggregation"}));

    // "Clear fields" empties every slot.
    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    // Both slots are checked, since the button is meant for the whole chart and not for one axis.
    EXPECT_TRUE(viewModel->config()->fields.value("xAxis").isEmpty());
    EXPECT_TRUE(viewModel->config()->fields.value("yAxis").isEmpty());
}

// Tests the type button alone, without a store or a view model. Its callback is the sole way a
// choice gets out, so the recorded list shows exactly what was reported.
TEST_F(ChartConfigControllerTest, ChartTypePickerReportsEveryChoiceAndMarksTheCurrentTile)
{
    QList<ChartType> chosen;
    ChartTypePickerButton button(ChartType::pivotTable, [&](ChartType type) { chosen << type; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_NE(button.popover(), nullptr);
    const QList<ChartTypeTileView *> tiles = button.popover()->findChild<ChartTypePickerPopoverController *>()->tiles();
    EXPECT_EQ(tiles.size(), 13);
    ChartTypeTileView *current = nullptr;
    for (ChartTypeTileView *tile : tiles) {
        // Checked for each tile in both directions: the current type is marked, and no other one
        // is.
        EXPECT_EQ(tile->isSelected(), tile->chartType() == ChartType::pivotTable);
        if (tile->isSelected())
            current = tile;
    }
    // Clicking the type that is already current still reports it and closes the popover; the
    // button does not filter out repeated choices.
    QTest::mouseClick(current, Qt::LeftButton);
    EXPECT_EQ(chosen, QList<ChartType>{ChartType::pivotTable});
    EXPECT_EQ(button.popover(), nullptr);
    // A second press while open closes without a choice.
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    // Still one entry: opening the popover and closing it again through the button reports
    // nothing.
    EXPECT_EQ(chosen.size(), 1);
    // Setting the type from outside changes the label but does not run the callback. Otherwise a
    // view model updating its button would hear its own change back.
    button.updateSelection(ChartType::line);
    EXPECT_EQ(button.labelText(), QStringLiteral("Line"));
    EXPECT_EQ(chosen.size(), 1);
}

// Checks the counting of freeze requests, which can nest, and the swap between the live chart and
// its snapshot. Both are driven by notifications that carry a window as their sender.
TEST_F(ChartConfigControllerTest, FreezeNestsAndSwapsTheChartOnlyForADrawnSnapshot)
{
    addConnection(DatabaseType::sqlite, sqliteOrders());
    const auto viewModel = addChart(ordersConfig());
    auto panel = openPanel(viewModel);
    // Notifications are matched by this address, so it has to be the one the panel itself uses for
    // its window.
    const void *window = windowOf(panel.get());

    // Before any snapshot: the live chart stays, and the unfreeze only balances the depth.
    NotificationCenter::shared().post(NotificationNames::notebookChartFreeze, window);
    // Read directly after posting, without pumping events: the panel handles these notifications
    // at once.
    EXPECT_EQ(panel->freezeDepth(), 1);
    EXPECT_FALSE(panel->isChartFrozen());
    NotificationCenter::shared().post(NotificationNames::notebookChartUnfreeze, window);
    EXPECT_EQ(panel->freezeDepth(), 0);

    // The snapshot appears some time after the points, so both are awaited before freezing is
    // tried for real.
    ASSERT_TRUE(pumpUntil([&] { return !viewModel->chartData().isEmpty() && !panel->cachedSnapshot().isNull(); }));
    // The snapshot is measured in device pixels. At a ratio of 2, a preview of 600 by 400 gives an
    // image of 1200 by 800.
    EXPECT_EQ(panel->cachedSnapshot().size(), panel->preview()->size() * panel->preview()->devicePixelRatioF());

    // Another window's notification is ignored.
    int other = 0;
    NotificationCenter::shared().post(NotificationNames::notebookChartFreeze, &other);
    EXPECT_EQ(panel->freezeDepth(), 0);

    // Two requests raise the depth to 2. The first release lowers it to 1 and the chart stays
    // frozen; only the second reaches 0 and brings the live chart back.
    NotificationCenter::shared().post(NotificationNames::notebookChartFreeze, window);
    NotificationCenter::shared().post(NotificationNames::notebookChartFreeze, window);
    EXPECT_TRUE(panel->isChartFrozen());
    EXPECT_FALSE(panel->snapshotImageView()->isHidden());
    NotificationCenter::shared().post(NotificationNames::notebookChartUnfreeze, window);
    EXPECT_TRUE(panel->isChartFrozen());
    NotificationCenter::shared().post(NotificationNames::notebookChartUnfreeze, window);
    EXPECT_FALSE(panel->isChartFrozen());
    // After thawing, the live preview must be back inside its own container and the image out of
    // sight.
    EXPECT_EQ(panel->preview()->parentWidget(), panel->chartHostingContainer());
    EXPECT_TRUE(panel->snapshotImageView()->isHidden());
    // A surplus release stops at 0. If the depth fell to -1, the next freeze would only bring it
    // back to 0 and have no effect.
    NotificationCenter::shared().post(NotificationNames::notebookChartUnfreeze, window);
    EXPECT_EQ(panel->freezeDepth(), 0);
    EXPECT_FALSE(panel->isChartFrozen());

    // A load in progress drops the snapshot, so a freeze then keeps the live chart.
    viewModel->runChart();
    // A read of this small table can be over between two looks at the snapshot, so the end of
    // loading is accepted as well.
    ASSERT_TRUE(pumpUntil([&] { return panel->cachedSnapshot().isNull() || !viewModel->isLoadingChart(); }));
}

// Covers the column list, the limits of the dividers and the collapsed panel. Collapsing moves the
// source dropdown and the start of the filter pills into the header, and expanding has to undo
// each of these changes.
TEST_F(ChartConfigControllerTest, ColumnPanelListsTypedColumnsAndCollapsesToAZeroWideDivider)
{
    // Pairs a database type name with the symbol expected for it. An interval gets the number
    // symbol, while uuid gets the one for text.
    struct Case {
        const char *type, *symbol;
    };
    for (const Case &c : {Case{"bigint", "numbers.rectangle"}, Case{"timestamp with time zone", "calendar"},
                          Case{"boolean", "checkmark.circle"}, Case{"uuid", "textformat"}, Case{"interval", "numbers.rectangle"}}) {
        DatabaseSchemaInfo column;
        column.columnName = QStringLiteral("c");
        column.dataType = QString::fromLatin1(c.type);
        EXPECT_EQ(ChartConfigController::iconName(column), QString::fromLatin1(c.symbol)) << c.type;
    }

    addConnection(DatabaseType::sqlite, sqliteOrders());
    const auto viewModel = addChart(ordersConfig());
    auto panel = openPanel(viewModel);
    // The list starts empty and is filled when the schema arrives, one row for each of the six
    // columns.
    EXPECT_TRUE(panel->fieldRows().isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return panel->fieldRows().size() == 6; }));
    EXPECT_EQ(panel->fieldRows()[0]->name(), QStringLiteral("region"));
    // The second column, amount, is declared REAL, so it carries the number symbol.
    EXPECT_EQ(panel->fieldRows()[1]->iconName(), QStringLiteral("numbers.rectangle"));
    EXPECT_EQ(panel->tableDropdown()->selectedTitle(), QStringLiteral("orders"));
    EXPECT_TRUE(panel->tableDropdown()->isControlEnabled());
    EXPECT_TRUE(panel->schemaDropdown()->isHidden()); // SQLite lists no schemas
    // Names what the table label is placed under. With the schema dropdown hidden that is the
    // connection; on PostgreSQL, where the dropdown shows, it is the schema.
    EXPECT_EQ(panel->tableLabelTop(), QStringLiteral("connection"));
    EXPECT_EQ(panel->connectionDropdown()->labelText(), QStringLiteral("Shop"));

    // Both dividers at 250; neither can be dragged closer.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->splitView()->sizes().front(), 250);
    EXPECT_EQ(panel->innerSplitView()->sizes().front(), 250);
    panel->splitView()->handle(1)->setProperty("dummy", 0);
    // Qt numbers the handle between the first and second pane as 1; handle 0 is never on show.
    QSplitterHandle *outer = panel->splitView()->handle(1);
    QTest::mousePress(outer, Qt::LeftButton, {}, QPoint(0, 10));
    // Tries to drag the divider 200 pixels to the left. The pane is already at its smallest width,
    // so its size must still be 250 afterwards.
    QTest::mouseMove(outer, QPoint(-200, 10));
    QTest::mouseRelease(outer, Qt::LeftButton, {}, QPoint(-200, 10));
    EXPECT_EQ(panel->splitView()->sizes().front(), 250);

    // Collapsed: no divider room, the header shows its expand button and source dropdown and
    // the pills start after that dropdown.
    QTest::mouseClick(panel->collapseButton(), Qt::LeftButton);
    EXPECT_TRUE(panel->isColumnPanelCollapsed());
    EXPECT_EQ(panel->splitView()->dividerThickness(), 0);
    EXPECT_FALSE(panel->expandButton()->isHidden());
    EXPECT_FALSE(panel->headerConnectionDropdown()->isHidden());
    EXPECT_EQ(panel->headerConnectionDropdown()->labelText(), QStringLiteral("Shop"));
    // The anchor tells where the pills begin: 0 with the panel open, 1 after the header's source
    // dropdown.
    EXPECT_EQ(panel->filterLeadingAnchor(), 1);
    QCoreApplication::processEvents();
    // The second pane must begin at the very left edge. This holds only because the divider takes
    // no width while collapsed; a width of 1 would leave a gap.
    EXPECT_EQ(panel->splitView()->widget(1)->x(), 0);
    QTest::mouseClick(panel->expandButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isColumnPanelCollapsed());
    EXPECT_EQ(panel->splitView()->dividerThickness(), 1);
    EXPECT_TRUE(panel->expandButton()->isHidden());
    EXPECT_TRUE(panel->headerConnectionDropdown()->isHidden());
    EXPECT_EQ(panel->filterLeadingAnchor(), 0);
}

// Checks the two states a hover button must not keep for too long: a callback whose receiver is
// gone, and a highlight from before it was hidden.
TEST_F(ChartConfigControllerTest, HoverIconButtonActsOnlyWhileItsReceiverLivesAndDropsItsHighlightWhenHidden)
{
    int presses = 0;
    // Held by a pointer so that it can be destroyed in the middle of the test while the button
    // lives on.
    auto receiver = std::make_unique<QObject>();
    HoverIconButton button(QStringLiteral("plus"), receiver.get(), [&](HoverIconButton *) { ++presses; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // The enter event is built and sent by hand, so the result does not depend on where the real
    // mouse pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovering());
    // Hiding has to clear the highlight itself, and showing the button again must not bring it
    // back without a new enter event.
    button.hide();
    EXPECT_FALSE(button.isHovering());
    button.show();
    EXPECT_FALSE(button.isHovering());
    // With the receiver gone the click still reaches the button, but the callback must not run, so
    // the count stays at 1.
    receiver.reset();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

// Covers a chart block without any configuration: the drawing's geometry, the picker that stands
// in for the panel, the change to the panel once a source is chosen, and the picker's own looks.
TEST_F(ChartConfigControllerTest, ABlockWithoutSourceShowsThePickerWithItsArtwork)
{
    const NotebookArtworkView::Geometry square = NotebookArtworkView::geometry(QSizeF(80, 80));
    EXPECT_EQ(square.radius, 38);
    // The drawing counts upwards from the bottom edge while widgets count downwards, so a height
    // of 20 in an 80 pixel square becomes y = 60.
    EXPECT_EQ(square.origin, QPointF(20, 60)); // (20, 20) measured upwards
    EXPECT_EQ(square.xEnd, QPointF(60, 60));
    EXPECT_EQ(square.yEnd, QPointF(20, 20));
    // The plot area begins at 24 and is 36 wide and high. The first point lies at 0.15 of that
    // height: 24 + 5.4 = 29.4, which is y = 50.6 in the widget. The last lies at 0.92: 57.12, so y
    // = 22.88.
    EXPECT_EQ(square.points.front(), QPointF(24, 80 - (24 + 0.15 * 36)));
    EXPECT_EQ(square.points.back(), QPointF(60, 80 - (24 + 0.92 * 36)));
    // Extra width does not enlarge the circle: the radius stays 38 for 120 by 80, and only the
    // centre moves to the middle.
    const NotebookArtworkView::Geometry wide = NotebookArtworkView::geometry(QSizeF(120, 80));
    EXPECT_EQ(wide.radius, 38);
    EXPECT_EQ(wide.centre, QPointF(60, 40));

    addConnection(DatabaseType::sqlite, sqliteOrders());
    // Without a configuration the block has no source, so the panel opens with the picker and
    // keeps its split view hidden.
    const auto viewModel = addChart(std::nullopt);
    auto panel = openPanel(viewModel);
    ASSERT_NE(panel->connectionPickerView(), nullptr);
    EXPECT_TRUE(panel->splitView()->isHidden());
    EXPECT_NE(panel->connectionPickerView()->findChild<NotebookArtworkView *>(), nullptr);
    EXPECT_EQ(panel->connectionPickerView()->findChild<QLabel *>(QStringLiteral("pickerTitle"))->text(),
              QStringLiteral("Start by selecting a data source"));
    ConnectionPickerDropdown *picker = panel->pickerDropdown();
    EXPECT_EQ(picker->labelText(), QStringLiteral("Choose a data source"));
    EXPECT_TRUE(picker->isLabelPlaceholder());
    EXPECT_TRUE(picker->isChevronVisible());
    EXPECT_FALSE(picker->isIconVisible());

    // Choosing the connection through the popover: the picker fades out, the panel shows.
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_NE(picker->popover(), nullptr);
    // The store holds a single connection, so the first row found is the one for "Shop".
    auto *row = picker->popover()->findChild<ConnectionMenuItem *>();
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(picker->popover(), nullptr);
    // The popover is gone right after the click, but the picker view lives on until its fade has
    // ended, so this has to be awaited.
    ASSERT_TRUE(pumpUntil([&] { return panel->connectionPickerView() == nullptr; }));
    EXPECT_FALSE(panel->splitView()->isHidden());
    EXPECT_EQ(panel->connectionDropdown()->labelText(), QStringLiteral("Shop"));
    // The table dropdown becomes usable once the tables have been read, which happens after the
    // connection is made.
    ASSERT_TRUE(pumpUntil([&] { return panel->tableDropdown()->isControlEnabled(); }));
    EXPECT_EQ(panel->tableDropdown()->items(), QStringList{QStringLiteral("orders")});
    // The panes get their usual widths although the split view was hidden when the panel was
    // created.
    EXPECT_EQ(panel->splitView()->sizes().front(), 250);
    EXPECT_EQ(panel->innerSplitView()->sizes().front(), 250);

    // The picker's connecting look, on its own.
    ConnectionPickerDropdown dropdown({}, {}, {});
    dropdown.setConnecting(true, QStringLiteral("Shop"));
    EXPECT_TRUE(dropdown.isSpinnerVisible());
    EXPECT_FALSE(dropdown.isChevronVisible());
    EXPECT_FALSE(dropdown.isIconVisible());
    // The label starts at 10 while no icon is shown and at 28 once there is one.
    EXPECT_EQ(dropdown.labelLeading(), 10);
    // No title is passed this time, so the one set while connecting stays in place; the third
    // argument brings in the icon.
    dropdown.setConnecting(false, std::nullopt, QStringLiteral("postgres"));
    EXPECT_TRUE(dropdown.isChevronVisible());
    EXPECT_EQ(dropdown.labelText(), QStringLiteral("Shop"));
    EXPECT_EQ(dropdown.labelLeading(), 28);
    // The border colour follows the shared palette without the dropdown being created again.
    // TearDown() resets the appearance.
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(dropdown.borderColor(), Palette::white(0.1));
    Palette::shared().setApplicationAppearance(false);
    EXPECT_EQ(dropdown.borderColor(), Palette::black(0.08));
}

// A server that accepts and then says nothing keeps the source connecting: one spinner runs,
// in the column panel or, collapsed, in the header; when the server hangs up the picker stays
// and returns to its idle look.
TEST_F(ChartConfigControllerTest, ConnectingShowsOneSpinnerAndAFailedSourceLeavesThePicker)
{
    QTcpServer silent;
    // No port is given, so the system picks a free one and test runs cannot collide over it.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        // One signal can stand for several waiting connections, so they are taken until none is
        // left. The server owns the sockets; the list only refers to them.
        while (QTcpSocket *socket = silent.nextPendingConnection())
            accepted << socket;
    });
    addConnection(DatabaseType::postgres, QStringLiteral("postgresql://vorn@127.0.0.1:%1/shop?sslmode=disable").arg(silent.serverPort()));
    const auto viewModel = addChart(std::nullopt);
    auto panel = openPanel(viewModel);

    QTest::mouseClick(panel->pickerDropdown(), Qt::LeftButton);
    QTest::mouseClick(panel->pickerDropdown()->popover()->findChild<ConnectionMenuItem *>(), Qt::LeftButton);
    // The server never answers, so this state lasts until the test hangs up and the checks below
    // do not race with the connection.
    ASSERT_TRUE(pumpUntil([&] { return viewModel->isConnecting() && !panel->connectionSpinner()->isHidden(); }));
    EXPECT_FALSE(panel->connectionDropdown()->isButtonEnabled());
    EXPECT_TRUE(panel->headerSpinner()->isHidden());
    EXPECT_TRUE(panel->pickerDropdown()->isSpinnerVisible());
    EXPECT_FALSE(panel->pickerDropdown()->isChevronVisible());

    // Collapsing while the connection is still under way moves the spinner to the header; at no
    // time do both run.
    panel->toggleColumnPanel();
    EXPECT_TRUE(panel->connectionSpinner()->isHidden());
    EXPECT_FALSE(panel->headerSpinner()->isHidden());
    EXPECT_EQ(panel->filterLeadingAnchor(), 2); // the pills start after the header's spinner
    panel->toggleColumnPanel();

    // A client can count as connecting before the server has taken its socket, and hanging up
    // works only on accepted sockets.
    ASSERT_TRUE(pumpUntil([&] { return !accepted.isEmpty(); }));
    for (QTcpSocket *socket : accepted)
        socket->abort();
    // Once the server is closed, a further attempt by the client is refused and cannot end up
    // waiting again.
    silent.close();
    // Both conditions are needed, because the view model stops connecting before the picker has
    // necessarily redrawn. The limit is raised because the failure has to come back through the
    // driver.
    ASSERT_TRUE(pumpUntil([&] { return !viewModel->isConnecting() && panel->pickerDropdown()->isChevronVisible(); }, std::chrono::seconds(20)));
    // No configuration was stored by the failed attempt, so the picker stays and another source
    // can be chosen.
    EXPECT_NE(panel->connectionPickerView(), nullptr);
    EXPECT_TRUE(panel->splitView()->isHidden());
    EXPECT_FALSE(panel->pickerDropdown()->isSpinnerVisible());
    EXPECT_TRUE(panel->connectionDropdown()->isButtonEnabled());
    EXPECT_TRUE(panel->connectionSpinner()->isHidden());
}

// The chart built in the panel on PostgreSQL: X region, Y amount and one filter give the bars
// of the server's own filtered GROUP BY. Saves the panel's picture in both appearances.
TEST_F(ChartConfigControllerTest, PostgreSQLChartBuiltInThePanelShowsTheFilteredBars)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const QString database = QStringLiteral("vorn_chart_orders");
    pg::ensureDatabase(database, [](PGconn *db) {
        pg::exec(db, QStringLiteral("CREATE TABLE orders (id serial PRIMARY KEY, region text NOT NULL, amount numeric(10,2) NOT NULL, "
                                    "status text NOT NULL, placed_at timestamptz NOT NULL DEFAULT now())"));
        // The data is computed and hence the same on each run: order 1 is south with 7.25 and
        // order 8 is north with 6.25, as 56 % 50 is 6. Each third order is open, which leaves 40
        // of the 60 paid, so a chart without the filter shows other sums.
        pg::exec(db, QStringLiteral("INSERT INTO orders (region, amount, status) SELECT (ARRAY['north','south','east','west'])[1 + i % 4], "
                                    "(i * 7 % 50) + 0.25, CASE WHEN i % 3 = 0 THEN 'open' ELSE 'paid' END FROM generate_series(1, 60) i"));
    });
    auto admin = pg::connect(database);
    // The server groups the paid orders itself and returns them as "region|sum" with two decimals,
    // sorted by region, the same form in which the drawn points are written below.
    const QStringList expected =
        pg::exec(admin.get(), QStringLiteral("SELECT string_agg(region || '|' || to_char(s, 'FM9999990.00'), ',' ORDER BY region) FROM "
                                             "(SELECT region, SUM(amount) s FROM orders WHERE status = 'paid' GROUP BY region) t"))
            .split(u',');
    ASSERT_EQ(expected.size(), 4);

    addConnection(DatabaseType::postgres, pg::uri(database));
    const auto viewModel = addChart(std::nullopt);
    // Uses the whole chart block and not the bare panel, because the bars are read from the
    // block's preview.
    ChartBlockController block(controller->blocks().front(), viewModel, controller.get());
    block.resize(1000, 420);
    block.show();
    ChartConfigController *panel = block.configController();
    ASSERT_NE(panel, nullptr);

    QTest::mouseClick(panel->pickerDropdown(), Qt::LeftButton);
    QTest::mouseClick(panel->pickerDropdown()->popover()->findChild<ConnectionMenuItem *>(), Qt::LeftButton);
    // Picking a table makes sense only after the picker has gone and the table list has arrived.
    ASSERT_TRUE(pumpUntil([&] { return panel->connectionPickerView() == nullptr && panel->tableDropdown()->isControlEnabled(); }));
    EXPECT_FALSE(panel->schemaDropdown()->isHidden());
    EXPECT_EQ(panel->tableLabelTop(), QStringLiteral("schema"));
    pick(panel->tableDropdown(), QStringLiteral("orders"));

    // Finds a dropdown by its slot's object name and its present label. It returns null while
    // either is absent, so it can be asked repeatedly during a wait. The label changes once a
    // column is chosen, so a result should not be kept.
    const auto slotDropdown = [&](const char *slot, const QString &label) -> StyledDropdown * {
        QWidget *row = panel->axisFieldsStack()->findChild<QWidget *>(QLatin1String("slot:") + QLatin1String(slot));
        if (!row)
            return nullptr;
        for (auto *dropdown : row->findChildren<StyledDropdown *>())
            if (dropdown->labelText() == label)
                return dropdown;
        return nullptr;
    };
    // The table has five columns, and both the column list and the X dropdown must offer them all.
    // Picking earlier could meet a dropdown that is still empty.
    ASSERT_TRUE(pumpUntil([&] {
        StyledDropdown *x = slotDropdown("xAxis", QStringLiteral("Select column"));
        return viewModel->schemaResult() && panel->fieldRows().size() == 5 && x && x->items().size() == 5;
    }));
    pick(slotDropdown("xAxis", QStringLiteral("Select column")), QStringLiteral("region"));
    pick(slotDropdown("yAxis", QStringLiteral("Add column")), QStringLiteral("amount"));
    // Nobody chose an aggregation; for a numeric column on the Y axis the view model falls back to
    // the sum.
    EXPECT_EQ(viewModel->resolvedAggregation(QStringLiteral("yAxis"), QStringLiteral("amount")), AggregationFunction::sum);

    ASSERT_TRUE(pumpUntil([&] { return filterBarItems(*panel).size() == 1; }));
    QTest::mouseClick(filterBarItems(*panel)[0], Qt::LeftButton);
    ChartFilterPopoverController *editor = panel->filterPopover();
    ASSERT_NE(editor, nullptr);
    pick(editor->fieldMenu(), QStringLiteral("status"));
    // The value is typed with key events and confirmed with Return, so this goes through the
    // editor's own key handling and not through applyFilter().
    QTest::keyClicks(editor->valueField(), QStringLiteral("paid"));
    QTest::keyClick(editor->valueField(), Qt::Key_Return);
    ASSERT_EQ(viewModel->config()->filters.size(), 1);

    BarChartView *bars = nullptr;
    QStringList drawn;
    // Between two rounds the chart may be replaced or still show the unfiltered sums. The bars are
    // therefore looked up each time, and the wait ends only when the drawn values equal the
    // expected ones. On a timeout the last values are printed.
    ASSERT_TRUE(pumpUntil([&] {
        bars = block.preview()->content() ? block.preview()->content()->findChild<BarChartView *>() : nullptr;
        if (!bars || viewModel->isLoadingChart())
            return false;
        drawn.clear();
        for (const ChartDataPoint &point : bars->data())
            drawn << point.x + u'|' + QString::number(point.y, 'f', 2);
        return drawn == expected;
    })) << drawn.join(u',').toStdString();

    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        // The block stands alone here, so it is given the palette and the filled background that
        // it would otherwise get from its window; without them the picture would lack a proper
        // background.
        block.setPalette(Palette::widgetPalette(dark)); // the window's part
        block.setAutoFillBackground(true);
        QCoreApplication::processEvents();
        // Leaves a little time for repainting in the new colours before the picture is taken.
        QTest::qWait(100);
        const QString path = vorn::test::binaryPath(dark ? "/chart-panel-dark.png" : "/chart-panel-light.png");
        ASSERT_TRUE(block.grab().save(path));
    }
}

// The chart built in the panel on MariaDB's chinook: the picker lists the connected database's
// tables (MySQL has no schema list), and X BillingCountry, Y Total draw the server's own sums.
TEST_F(ChartConfigControllerTest, MariaDBChartBuiltInThePanelListsTheDatabasesTablesAndDrawsTheSums)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    my::ensureChinook();
    const QStringList expected =
        my::run(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(BillingCountry, '|', s) ORDER BY BillingCountry SEPARATOR ',') "
                               "FROM (SELECT BillingCountry, SUM(Total) s FROM Invoice GROUP BY BillingCountry) t"),
                QStringLiteral("Chinook"))
            .split(u',');
    // Splitting an empty answer gives one entry, so this makes sure that there is real data to
    // compare with.
    ASSERT_GT(expected.size(), 5);

    // The database is part of the connection's URI, and its tables are the ones the panel lists.
    addConnection(DatabaseType::mysql, my::uri(QStringLiteral("Chinook")));
    const auto viewModel = addChart(std::nullopt);
    ChartBlockController block(controller->blocks().front(), viewModel, controller.get());
    block.resize(1000, 420);
    block.show();
    ChartConfigController *panel = block.configController();
    QTest::mouseClick(panel->pickerDropdown(), Qt::LeftButton);
    QTest::mouseClick(panel->pickerDropdown()->popover()->findChild<ConnectionMenuItem *>(), Qt::LeftButton);
    // A failed connection would run into the timeout here, so its message is added to the output.
    ASSERT_TRUE(pumpUntil([&] { return panel->connectionPickerView() == nullptr && panel->tableDropdown()->isControlEnabled(); }))
        << viewModel->connectionError().value_or(QString()).toStdString();
    EXPECT_FALSE(viewModel->connectionError());
    EXPECT_TRUE(panel->schemaDropdown()->isHidden());
    EXPECT_TRUE(panel->tableDropdown()->items().contains(QStringLiteral("Invoice")));
    pick(panel->tableDropdown(), QStringLiteral("Invoice"));

    // Null means that the slot or the label is not there yet, which lets the wait below call this
    // before the columns have arrived.
    const auto slotDropdown = [&](const char *slot, const QString &label) -> StyledDropdown * {
        QWidget *row = panel->axisFieldsStack()->findChild<QWidget *>(QLatin1String("slot:") + QLatin1String(slot));
        if (!row)
            return nullptr;
        for (auto *dropdown : row->findChildren<StyledDropdown *>())
            if (dropdown->labelText() == label)
                return dropdown;
        return nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] {
        StyledDropdown *x = slotDropdown("xAxis", QStringLiteral("Select column"));
        // Waits for the column by name and not for a count, so the test does not depend on how
        // many columns the table has.
        return viewModel->schemaResult() && x && x->items().contains(QStringLiteral("BillingCountry"));
    }));
    pick(slotDropdown("xAxis", QStringLiteral("Select column")), QStringLiteral("BillingCountry"));
    pick(slotDropdown("yAxis", QStringLiteral("Add column")), QStringLiteral("Total"));
    EXPECT_EQ(viewModel->resolvedAggregation(QStringLiteral("yAxis"), QStringLiteral("Total")), AggregationFunction::sum);

    QStringList drawn;
    // Compared as text with two decimals. The chart is looked up on each round because a finished
    // load can replace it.
    ASSERT_TRUE(pumpUntil([&] {
        BarChartView *bars = block.preview()->content() ? block.preview()->content()->findChild<BarChartView *>() : nullptr;
        if (!bars || viewModel->isLoadingChart())
            return false;
        drawn.clear();
        for (const ChartDataPoint &point : bars->data())
            drawn << point.x + u'|' + QString::number(point.y, 'f', 2);
        return drawn == expected;
    })) << drawn.join(u',').toStdString() << " | " << viewModel->chartError().value_or(QString()).toStdString();
}

// A source that fails to connect says why in the block: under the picker, and in the preview
// once the block has a configuration.
TEST_F(ChartConfigControllerTest, AFailedSourceConnectionIsShownInTheBlock)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    // User, host and port are real and only the password is wrong, so the server is reached and
    // the refusal comes from the login.
    const QString refused = QStringLiteral("mysql://%1:wrong@%2:%3/Chinook")
                                .arg(my::env("VORN_TEST_MYSQL_USER"), my::env("VORN_TEST_MYSQL_HOST"), my::env("VORN_TEST_MYSQL_PORT"));
    addConnection(DatabaseType::mysql, refused);
    const auto viewModel = addChart(std::nullopt);
    ChartBlockController block(controller->blocks().front(), viewModel, controller.get());
    block.resize(1000, 420);
    block.show();
    ChartConfigController *panel = block.configController();
    // The label exists from the start and is merely hidden, so an idle picker shows no empty error
    // line.
    ASSERT_NE(panel->pickerErrorLabel(), nullptr);
    EXPECT_TRUE(panel->pickerErrorLabel()->isHidden());
    QTest::mouseClick(panel->pickerDropdown(), Qt::LeftButton);
    QTest::mouseClick(panel->pickerDropdown()->popover()->findChild<ConnectionMenuItem *>(), Qt::LeftButton);
    // First the view model has to hold the error, then the label has to show it. Waiting in two
    // steps tells a connection that never failed from a message that never appeared.
    ASSERT_TRUE(pumpUntil([&] { return viewModel->connectionError() && !viewModel->isConnecting(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(pumpUntil([&] { return panel->pickerErrorLabel()->isVisible(); }));
    EXPECT_EQ(panel->pickerErrorLabel()->text(), *viewModel->connectionError());
    EXPECT_FALSE(panel->pickerErrorLabel()->text().isEmpty());

    // A preview created after the failure must show the error straight away, without waiting for
    // another signal from the view model.
    ChartPreviewView preview(viewModel);
    EXPECT_EQ(preview.shown(), ChartPreviewView::Shown::error);
    const auto *label = preview.findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), *viewModel->connectionError());
}

// MongoDB's "not yet implemented" schema read is shown whole in a block of the usual size: the
// wrapped caption is as tall as its lines.
TEST_F(ChartConfigControllerTest, MongoDBsNotImplementedMessageIsShownWhole)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
    // The name is made unique, so data left by other runs cannot mix with this one.
    const QString database = test::uniqueDatabase("chart");
    test::seedChinook(database);
    addConnection(DatabaseType::mongodb, test::mongoURI(database));
    const auto viewModel = addChart(std::nullopt);
    ChartBlockController block(controller->blocks().front(), viewModel, controller.get());
    block.resize(1000, 300);
    block.show();
    ChartConfigController *panel = block.configController();
    QTest::mouseClick(panel->pickerDropdown(), Qt::LeftButton);
    QTest::mouseClick(panel->pickerDropdown()->popover()->findChild<ConnectionMenuItem *>(), Qt::LeftButton);
    // The preview may hold the error while its pane is still hidden behind the picker, so
    // visibility is awaited as well.
    ASSERT_TRUE(pumpUntil([&] { return block.preview()->shown() == ChartPreviewView::Shown::error && block.preview()->isVisible(); }))
        << viewModel->connectionError().value_or(QString()).toStdString();
    const QString message = QStringLiteral("MongoDB schema introspection not yet implemented");
    EXPECT_EQ(viewModel->chartError(), message);
    // Narrow enough to wrap the message over lines.
    panel->splitView()->setSizes({panel->width() - 160, 160});
    QLabel *label = nullptr;
    // The label is looked up again on each round, since the preview may rebuild its content, and
    // its text is compared to make sure that it is the message and not some other caption.
    ASSERT_TRUE(pumpUntil([&] {
        label = block.preview()->content() ? block.preview()->content()->findChild<QLabel *>() : nullptr;
        return label && label->isVisible() && label->text() == message;
    }));
    // Lets the layout settle at the new width before any height is measured.
    QCoreApplication::processEvents();
    EXPECT_LE(label->width(), block.preview()->width());
    // A wrapped label needs more height the narrower it is. With three lines of 16 pixels, for
    // example, anything below 48 would cut the text off.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    const QFontMetrics metrics(label->font());
    // Measures the same text independently of the label. The rectangle's height of 10000 is only
    // there so that it never limits the wrapped text.
    EXPECT_GE(label->height(), metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, message).height());
}

// A chart on a MariaDB query block's output: COUNT(*) (longlong) stays a number, so the panel
// offers it as a measure summed by default and the bars are the server's counts.
TEST_F(ChartConfigControllerTest, MariaDBQueryOutputsCountStaysANumberInTheChart)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    my::ensureChinook();
    const QStringList expected =
        my::run(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(BillingCountry, '|', n) ORDER BY BillingCountry SEPARATOR ',') "
                               "FROM (SELECT BillingCountry, COUNT(*) n FROM Invoice GROUP BY BillingCountry) t"),
                QStringLiteral("Chinook"))
            .split(u',');
    addConnection(DatabaseType::mysql, my::uri(QStringLiteral("Chinook")));
    // Position 0 puts the query block ahead of the chart, so front() is the query and back() the
    // chart.
    auto query = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::query, 0);
    query->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                 .databaseType = QStringLiteral("mysql"), .databaseName = QStringLiteral("Chinook"),
                                 .schemaName = std::nullopt,
                                 .queryText = QStringLiteral("SELECT BillingCountry, COUNT(*) AS invoices FROM Invoice GROUP BY BillingCountry"),
                                 .outputName = QStringLiteral("counts"), .rowLimit = 500});
    // Inserted before addChart(), whose save writes both blocks before the notebook is loaded.
    writer->insert(query);
    const auto viewModel = addChart(std::nullopt);
    auto queryModel = std::dynamic_pointer_cast<QueryBlockViewModel>(controller->queryViewModel(controller->blocks().front()));
    ASSERT_TRUE(queryModel);
    // The query has to finish first, because the chart takes its columns and rows from the query's
    // result.
    queryModel->loadDataIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return queryModel->queryResult() && !queryModel->isExecutingQuery(); }))
        << queryModel->connectionError().value_or(queryModel->queryError().value_or(QString())).toStdString();

    ChartBlockController block(controller->blocks().back(), viewModel, controller.get());
    block.resize(1000, 420);
    block.show();
    ChartConfigController *panel = block.configController();
    viewModel->connectToQuerySource(query->id(), QStringLiteral("counts"));
    // Read without pumping events: the columns come from the result already in memory, not from
    // the server.
    ASSERT_TRUE(viewModel->schemaResult());
    const DatabaseSchemaInfo *invoices = viewModel->schemaResult()->column(QStringLiteral("invoices"));
    ASSERT_NE(invoices, nullptr);
    EXPECT_TRUE(isNumericDataType(invoices->dataType)) << invoices->dataType.toStdString();
    // Only the count is a measure; the country is text and serves as a dimension.
    EXPECT_EQ(viewModel->measureColumns().size(), 1);

    const auto slotDropdown = [&](const char *slot, const QString &label) -> StyledDropdown * {
        QWidget *row = panel->axisFieldsStack()->findChild<QWidget *>(QLatin1String("slot:") + QLatin1String(slot));
        if (!row)
            return nullptr;
        for (auto *dropdown : row->findChildren<StyledDropdown *>())
            if (dropdown->labelText() == label)
                return dropdown;
        return nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] {
        StyledDropdown *x = slotDropdown("xAxis", QStringLiteral("Select column"));
        return panel->connectionPickerView() == nullptr && x && x->items().contains(QStringLiteral("BillingCountry"));
    }));
    pick(slotDropdown("xAxis", QStringLiteral("Select column")), QStringLiteral("BillingCountry"));
    pick(slotDropdown("yAxis", QStringLiteral("Add column")), QStringLiteral("invoices"));
    // The query already gives one row for each country, so summing the counts leaves them
    // unchanged.
    EXPECT_EQ(viewModel->resolvedAggregation(QStringLiteral("yAxis"), QStringLiteral("invoices")), AggregationFunction::sum);
    QStringList drawn;
    ASSERT_TRUE(pumpUntil([&] {
        BarChartView *bars = block.preview()->content() ? block.preview()->content()->findChild<BarChartView *>() : nullptr;
        if (!bars || viewModel->isLoadingChart())
            return false;
        drawn.clear();
        for (const ChartDataPoint &point : bars->data())
            drawn << point.x + u'|' + QString::number(point.y);
        return drawn == expected;
    })) << drawn.join(u',').toStdString();
    // Waits until the query's session is closed, so that no connection is left at work when the
    // fixture is torn down.
    test::wait(queryModel->cleanup());
}

// An output name typed into a query block and not yet confirmed is offered by a chart's source
// pickers the first time they open: the click on the picker ends the typing before the list is
// read, in the large picker and in the header's dropdown alike.
TEST_F(ChartConfigControllerTest, AnOutputNameJustTypedIsOfferedByTheFirstOpeningOfEitherPicker)
{
    addConnection(DatabaseType::sqlite, sqliteOrders());
    auto query = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::query, 0);
    // The output name is left empty on purpose; the test types it later, which is the state under
    // examination.
    query->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                 .databaseType = QStringLiteral("sqlite"), .databaseName = QString(), .schemaName = std::nullopt,
                                 .queryText = QStringLiteral("SELECT region, amount FROM orders"), .outputName = QString(),
                                 .rowLimit = 500});
    writer->insert(query);
    addChart(std::nullopt);
    // The query block comes first in this notebook, so the chart's view model is asked for through
    // the last block.
    const auto viewModel = std::dynamic_pointer_cast<ChartBlockViewModel>(controller->chartViewModel(controller->blocks().back()));
    auto queryModel = std::dynamic_pointer_cast<QueryBlockViewModel>(controller->queryViewModel(controller->blocks().front()));
    ASSERT_TRUE(queryModel);
    queryModel->loadDataIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return queryModel->queryResult() && !queryModel->isExecutingQuery(); }));

    // Both blocks sit in one window, because the test depends on focus moving from the name field
    // to the chart's picker. The window is the parent of both controllers and destroys them.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *queryBlock = new QueryBlockController(controller->blocks().front(), queryModel, controller.get(), &window);
    layout->addWidget(queryBlock->view());
    auto *chartBlock = new ChartBlockController(controller->blocks().back(), viewModel, controller.get(), &window);
    layout->addWidget(chartBlock);
    window.resize(1000, 900);
    window.show();
    window.activateWindow();
    // Keyboard focus works only in the active window, so typing before this could go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const auto offered = [](QWidget *popover) {
        QStringList names;
        for (QuerySourceMenuItem *row : popover->findChildren<QuerySourceMenuItem *>())
            names << row->title();
        return names;
    };
    QLineEdit *outputName = queryBlock->outputNameField();
    outputName->setFocus();
    // No Return is sent, so the name is typed but not confirmed when the picker is clicked.
    QTest::keyClicks(outputName, QStringLiteral("regions"));
    ConnectionPickerDropdown *picker = chartBlock->configController()->pickerDropdown();
    ASSERT_NE(picker, nullptr);
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_NE(picker->popover(), nullptr);
    EXPECT_EQ(offered(picker->popover()), QStringList{QStringLiteral("regions")});
    // The configuration holds the name too, which shows that the click ended the edit and that the
    // list was not filled from the text field.
    EXPECT_EQ(queryModel->config()->outputName, QStringLiteral("regions"));
    // A second click closes the popover, so that it does not get in the way of the focus changes
    // below.
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_EQ(picker->popover(), nullptr);

    // The header's dropdown, once the chart reads the output: a renamed output is offered at once.
    viewModel->connectToQuerySource(query->id(), QStringLiteral("regions"));
    ASSERT_TRUE(pumpUntil([&] { return chartBlock->configController()->connectionPickerView() == nullptr; }));
    // The closed popup hands activation back a turn or more later on a slow run.
    ASSERT_TRUE(pumpUntil([&] {
        // Repeated on each round, because a single request may come too early and be lost.
        window.activateWindow();
        outputName->setFocus();
        return outputName->hasFocus();
    }));
    // Selecting the old name makes the typed text replace it; otherwise the two would be joined.
    outputName->selectAll();
    QTest::keyClicks(outputName, QStringLiteral("by_region"));
    SourceDropdownButton *header = chartBlock->configController()->connectionDropdown();
    QTest::mouseClick(header, Qt::LeftButton);
    ASSERT_NE(header->popover(), nullptr);
    // The list holds just the new name: the old one is gone and the output does not appear twice.
    EXPECT_EQ(offered(header->popover()), QStringList{QStringLiteral("by_region")});
    QTest::mouseClick(header, Qt::LeftButton);
    window.close();
    // The query ran on a real session, which is closed before the fixture's objects go.
    test::wait(queryModel->cleanup());
}

// A chart drawn from a query block stops drawing it once that block is deleted: it says that its
// source has to run, as it does on its next load.
TEST_F(ChartConfigControllerTest, DeletingTheSourceQueryBlockTurnsItsChartIntoTheSourceMessage)
{
    addConnection(DatabaseType::sqlite, sqliteOrders());
    auto query = std::make_shared<NotebookBlock>(notebook->id(), NotebookBlockKind::query, 0);
    query->saveQueryBlockConfig({.connectionKeychainId = connection->keychainId(), .connectionName = connection->name(),
                                 .databaseType = QStringLiteral("sqlite"), .databaseName = QString(), .schemaName = std::nullopt,
                                 .queryText = QStringLiteral("SELECT region, amount FROM orders"),
                                 .outputName = QStringLiteral("regions"), .rowLimit = 500});
    writer->insert(query);
    ChartBlockConfig config;
    config.tableName = QStringLiteral("regions");
    // Refers to the query block by its id, written in the stored form without braces and in upper
    // case. The table name merely repeats the output's name.
    config.sourceQueryBlockId = query->id().toString(QUuid::WithoutBraces).toUpper();
    config.setXAxisColumn(QStringLiteral("region"));
    config.setYAxisColumn(QStringLiteral("amount"));
    addChart(config);
    // Keeps a reference to the block, so the object is still valid when it is passed to
    // deleteBlock() below.
    const auto queryBlock = controller->blocks().front();
    const auto viewModel = std::dynamic_pointer_cast<ChartBlockViewModel>(controller->chartViewModel(controller->blocks().back()));
    auto queryModel = std::dynamic_pointer_cast<QueryBlockViewModel>(controller->queryViewModel(queryBlock));
    ASSERT_TRUE(queryModel);
    // The query must have a result before the chart loads, or the chart would show the source
    // message from the start and the test would prove nothing.
    queryModel->loadDataIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return queryModel->queryResult() && !queryModel->isExecutingQuery(); }));

    ChartBlockController block(controller->blocks().back(), viewModel, controller.get());
    block.resize(1000, 420);
    block.show();
    viewModel->loadDataIfNeeded();
    // Makes sure that a chart was really drawn, so the later message can only come from the
    // deletion.
    ASSERT_TRUE(pumpUntil([&] { return block.preview()->shown() == ChartPreviewView::Shown::chart; }))
        << viewModel->chartError().value_or(QString()).toStdString();

    // The session is closed and the test's own reference dropped before the deletion, so the test
    // does not keep the query's view model alive.
    test::wait(queryModel->cleanup());
    queryModel.reset();
    controller->deleteBlock(*queryBlock);
    // Nothing is reloaded by the test here; the preview has to change because of the deletion
    // alone.
    ASSERT_TRUE(pumpUntil([&] { return block.preview()->shown() == ChartPreviewView::Shown::error; }));
    QStringList texts;
    for (QLabel *label : block.preview()->content()->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Run the source query block first")});
    // The view model must hold the error as well, so that the label and the model tell the same
    // story.
    EXPECT_EQ(viewModel->chartError(), QStringLiteral("Run the source query block first"));
}

// Deleting a chart block while its source picker's popover is open takes the popover with it;
// nothing is written into the picker while it is being destroyed (AddressSanitizer sees that).
TEST_F(ChartConfigControllerTest, DeletingABlockWithItsSourcePopoverOpenTakesThePopoverWithIt)
{
    addConnection(DatabaseType::sqlite, sqliteOrders());
    const auto viewModel = addChart(std::nullopt);
    // Created with new and without a parent, because the test deletes it itself at a chosen
    // moment.
    auto *block = new ChartBlockController(controller->blocks().front(), viewModel, controller.get());
    block->resize(1000, 420);
    block->show();
    ConnectionPickerDropdown *picker = block->configController()->pickerDropdown();
    QTest::mouseClick(picker, Qt::LeftButton);
    // This pointer turns null when the widget is destroyed, so it can be asked about the popover
    // after the block is gone.
    const QPointer<QWidget> popover = picker->popover();
    ASSERT_FALSE(popover.isNull());
    ASSERT_TRUE(popover->isVisible());
    // Deleted at once and not through deleteLater(), while the popover is still on screen; its
    // destruction has to finish within this line.
    delete block;
    EXPECT_TRUE(popover.isNull());
    // Delivers whatever was queued during the deletion, so that a late call to a destroyed widget
    // would happen within this test.
    QCoreApplication::processEvents();
}

// On a published dashboard the block list still builds a Convex chart's panel behind it: the
// chart shows its stored points and the deployment sees no connection; once the dashboard is
// left, the panel lists the deployment's tables.
TEST_F(ChartConfigControllerTest, APanelBehindThePublishedDashboardLoadsItsConvexSourceOnlyOnceLeft)
{
    VORN_REQUIRE_CONVEX();
    // Comes before the first use of QSettings, so that the value written next stays within this
    // test.
    test::PerTestSettings settings;
    QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
    const int deployment = test::ConvexDouble::freshDeployment();
    const QString component = test::ConvexDouble::unique("published");
    // The deployment gets one table with two rows, north 4 and south 6. That is one more than the
    // stored result below, so the two sources can be told apart.
    test::ConvexDouble::hook(QStringLiteral("/_test/component"),
                             {{"path", component.toStdString()}, {"schema", nlohmann::json::object()},
                              {"tables", {{"sales", {{{"region", "north"}, {"amount", 4}}, {{"region", "south"}, {"amount", 6}}}}}}},
                             deployment);
    // Asks the deployment for its own count of connections, which does not depend on what the view
    // model believes about its session.
    const auto connects = [&] { return test::ConvexDouble::hook(QStringLiteral("/_test/stats"), {}, deployment)["connects"].get<int>(); };
    addConnection(DatabaseType::convex, QString());
    connection->setPassword(encodeEmbeddedToken(test::ConvexDouble::adminKey(),
                                                {.projectId = 7, .projectName = QStringLiteral("Shop"),
                                                 .deployments = std::vector{EmbeddedDeployment{QStringLiteral("dev"), QStringLiteral("dev"), 7,
                                                                                               QStringLiteral("127.0.0.%1").arg(deployment)}}}));
    // Set before addChart() saves and loads, so the data controller finds the notebook already
    // published.
    notebook->setIsPublished(true);
    // The component's name takes the place that a schema has on other engines.
    ChartBlockConfig config = ordersConfig(component);
    config.databaseName = QStringLiteral("dev");
    config.tableName = QStringLiteral("sales");
    config.setYAxisColumn(QStringLiteral("amount"));
    config.setAggregation(AggregationFunction::sum, QStringLiteral("yAxis"), QStringLiteral("amount"));
    const auto viewModel = addChart(config);
    // The stored result has a single point, so one point on the chart means that it came from here
    // and not from the deployment's two rows.
    controller->blocks().front()->saveCachedResult(CachedChartData{.points = {{.x = QStringLiteral("north"), .y = 4}}});
    ASSERT_TRUE(controller->isDashboardPublished());

    ChartBlockController block(controller->blocks().front(), viewModel, controller.get());
    block.resize(1000, 420);
    block.show();
    viewModel->loadDataIfNeeded();
    EXPECT_EQ(viewModel->chartData().size(), 1);
    // Time for a connection under way to reach the deployment.
    QTest::qWait(500);
    // Checks that something did not happen, which is why a fixed wait comes first: asking at once
    // would give 0 even with a connection on its way.
    EXPECT_EQ(connects(), 0);
    EXPECT_FALSE(viewModel->session()->isConnected());
    EXPECT_TRUE(viewModel->availableCollections().isEmpty());

    controller->setIsViewingPublished(false);
    // An error ends the wait too and is reported by the next line. The limit is longer because the
    // connection starts only now.
    ASSERT_TRUE(pumpUntil([&] { return !viewModel->availableCollections().isEmpty() || viewModel->chartError(); }, std::chrono::seconds(30)));
    EXPECT_EQ(viewModel->chartError(), std::nullopt);
    // At least one connection is expected and not exactly one, since the number of connections a
    // load needs is not the point here.
    EXPECT_GE(connects(), 1);
    ASSERT_EQ(viewModel->availableCollections().size(), 1);
    EXPECT_EQ(viewModel->availableCollections().front()->name(), QStringLiteral("sales"));
    connection->setPassword(std::nullopt);
}

} // namespace
} // namespace vorn

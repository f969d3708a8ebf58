/*
 * Checks the grid against a real PostgreSQL server: how server types appear in cells and headers,
 * how the foreign key arrow navigates, and whether edits reach the table. The fixture creates the
 * tables, connects, loads a page through the data controller and builds a grid that shares the
 * controller's modification tracker. Edits made in the grid are therefore what
 * commitModifications() sends, and a separate query reads the result back. The fixture needs the
 * server named by an environment variable.
 */
#include "ui/Views/Documents/GridTestSupport.h"

#include "Views/Documents/TabContent/TableListView/Components/EnumCellView.h"

#include "Utilities/NotificationNames.h"

#include "ui/Views/Documents/PostgreSQLTables.h"

#include <QCoreApplication>

using namespace vorn;
using namespace vorn::test;

namespace {

// A PostgreSQL table with an enum, a foreign key, jsonb and numeric(20,2), loaded by a real
// data controller over the real driver and shown in a grid; read back with libpq.
class TableGridPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // Row 1 fills every column and row 2 holds NULL in all but its id, so each type can be
        // checked with and without a value.
        tables.create("DROP TABLE IF EXISTS grid_people, grid_teams; DROP TYPE IF EXISTS grid_mood;",
                      "CREATE TYPE grid_mood AS ENUM ('happy', 'sad');"
                      "CREATE TABLE grid_teams(id integer PRIMARY KEY, title text);"
                      "INSERT INTO grid_teams VALUES (7, 'core');"
                      "CREATE TABLE grid_people(id integer PRIMARY KEY, mood grid_mood, team integer REFERENCES grid_teams(id),"
                      " doc jsonb, pay numeric(20,2));"
                      "INSERT INTO grid_people VALUES (1, 'sad', 7, '{\"b\": 1, \"a\": [true]}', 123456789012345678.25),"
                      " (2, NULL, NULL, NULL, NULL);");
        instance = tables.connect(center);
        ASSERT_TRUE(instance->isReady());
        // Table names that the application sees go through sql(), while statements given to the
        // tables helper use the plain names.
        controller = openTableTab(instance, center, sql("grid_people"), tab);
        ASSERT_TRUE(controller->cachedSchema());
        grid = std::make_unique<ShownGrid>(TableCoordinator::Options{
            .schema = controller->cachedSchema(),
            .queryResult = controller->currentQueryResult(),
            .tableName = tab->name(),
            .modificationTracker = &controller->modificationTracker(),
            .onForeignKeyNavigation = [this](const QString &table, const QString &column, const QString &value) {
                // Records each navigation instead of opening anything, so a test can check both
                // the target and the number of calls.
                navigations << QStringList{table, column, value};
            },
            .showPaddingRows = true},
            QSize(2000, 500));
    }
    // The grid goes first because it holds a pointer to the controller's tracker. The instance may
    // still be null if SetUp stopped early.
    void TearDown() override
    {
        grid.reset();
        if (instance)
            test::wait(instance->disconnect());
    }
    QString sql(const QString &text) const { return tables.sql(text); }
    int column(const char *name) const { return grid->coordinator->columnIndex(QString::fromUtf8(name)); }
    // Finds a row by its displayed id, since the page's order is not taken for granted. It returns
    // -1 if no row matches, which callers can assert on.
    int rowWithID(int id) const
    {
        for (int r = 0; r < grid->coordinator->totalCount(); ++r)
            if (grid->coordinator->cellState(r, column("id")).text == QString::number(id))
                return r;
        return -1;
    }

    PostgreSQLTables tables{QStringLiteral("grid")};
    // Declared before the instance and the controller, so it is destroyed after the fixture has
    // released them.
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<DatabaseTab> tab;
    std::shared_ptr<TableDataController> controller;
    std::unique_ptr<ShownGrid> grid;
    // One entry per navigation, in the order table, column, value.
    QList<QStringList> navigations;
    IsolatedSettings settings;
};

TEST_F(TableGridPostgreSQLTest, CellsAndHeadersOfTheServersTypes)
{
    const int first = rowWithID(1);
    const int second = rowWithID(2);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    auto &coordinator = *grid->coordinator;
    EXPECT_EQ(coordinator.cellState(first, column("mood")).kind, TableCoordinator::CellState::Kind::enumeration);
    EXPECT_EQ(coordinator.cellState(first, column("mood")).text, "sad");
    EXPECT_EQ(coordinator.cellState(second, column("mood")).text, "(NULL)");
    // These 20 digits are more than a double can hold, so the exact text shows that the value was
    // not converted on its way to the cell.
    EXPECT_EQ(coordinator.cellState(first, column("pay")).text, "123456789012345678.25");
    EXPECT_TRUE(coordinator.cellState(first, column("team")).isForeignKey);
    // Looks only for a key, because jsonb does not keep the spacing and key order of its input.
    EXPECT_TRUE(coordinator.cellState(first, column("doc")).text.contains(QStringLiteral("\"a\"")));
    EXPECT_TRUE(coordinator.headerCell(column("team"))->isForeignKey);
    // The tooltip names the referenced schema, table and column, and not just the local one.
    EXPECT_EQ(coordinator.headerCell(column("team"))->tooltipText,
              QStringLiteral("Foreign key relation: team → public.%1.id").arg(sql("grid_teams")));
    EXPECT_STREQ(coordinator.headerCell(column("doc"))->getDataTypeIcon()->symbol, "curlybraces");
    EXPECT_STREQ(coordinator.headerCell(column("id"))->getDataTypeIcon()->symbol, "number");
}

TEST_F(TableGridPostgreSQLTest, TheForeignKeyArrowOpensTheReferencedRowOnce)
{
    // A second grid over the same page must not act on this grid's click.
    ShownGrid other({.schema = controller->cachedSchema(), .queryResult = controller->currentQueryResult(),
                     .tableName = tab->name(), .onForeignKeyNavigation = [this](const QString &, const QString &, const QString &) {
                         navigations << QStringList{"other"};
                     }});
    // The second grid's window was shown later, so this one is made active again before the click.
    grid->window.activateWindow();
    const int row = rowWithID(1);
    const QRect cell = grid->table()->visualRect(grid->coordinator->index(row, column("team")));
    // Six pixels inside the cell's right edge is where the arrow takes the click.
    QTest::mouseClick(grid->table()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 6, cell.center().y()));
    ShownGrid::settle();
    // Exactly one entry proves that the arrow fired once and that the other grid, which would have
    // added "other", stayed silent.
    EXPECT_EQ(navigations, (QList<QStringList>{{sql("grid_teams"), "id", "7"}}));
    // Following the arrow also selects the cell, as any other click there would.
    EXPECT_EQ(grid->table()->currentCellLocation(), (CustomTableView::CellLocation{row, column("team")}));
    // A click left of the arrow only selects.
    QTest::mouseClick(grid->table()->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 10, cell.center().y()));
    ShownGrid::settle();
    EXPECT_EQ(navigations.size(), 1);
}

// Makes one text edit and one enum choice in the same row, then sends both with a single commit.
TEST_F(TableGridPostgreSQLTest, AnEnumChoiceAndATypedNumberReachTheServerOnCommit)
{
    const int row = rowWithID(2);
    grid->click(row, column("pay"));
    grid->doubleClick(row, column("pay"));
    ASSERT_TRUE(TextCellView::currentEditingCell());
    // The cell is NULL and its field starts empty, so there is no old text to select first. The
    // number has 19 digits, again too many for a double.
    QTest::keyClicks(TextCellView::currentEditingCell()->textField(), QStringLiteral("98765432109876543.21"));
    grid->key(Qt::Key_Return);
    grid->click(row, column("mood"));
    auto *popup = grid->table()->viewport()->findChild<EnumCellView *>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->popupButton()->itemText(0), "(NULL)");
    popup->popupButton()->setCurrentIndex(popup->popupButton()->findText("happy"));
    // The handler is called directly because setting the index in code is not a user's choice to
    // QComboBox.
    popup->popupValueChanged();
    popup->popupButton()->hidePopup();
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    // The server turns both values into text itself, so the comparison involves no rounding or
    // formatting on the client side.
    EXPECT_EQ(tables.query("SELECT mood::text || ' ' || pay::text FROM grid_people WHERE id = 2"),
              "happy 98765432109876543.21");
}

} // namespace

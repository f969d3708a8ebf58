/*
 * Drives a shown table grid with small generated pages and checks what its coordinator makes of
 * them: column order and widths, selection, read-only rules, header icons, sorting, reloads and
 * NULL cells. numbered() and schemaColumn() build the input, ShownGrid puts it in a window and
 * sends clicks and keys, and the tests read the outcome from the coordinator, the header or the
 * modification tracker. A header section has a logical index, which identifies the column, and a
 * visual one, its place on screen; visualNames() goes from the second to the first. Effects that
 * arrive through the event loop need settle() before they are checked.
 */
#include "ui/Views/Documents/GridTestSupport.h"

#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderCell.h"
#include "Views/Documents/TabContent/TableListView/TableListViewController.h"

#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"

#include <QClipboard>
#include <QScreen>

using namespace vorn;
using namespace vorn::test;

namespace {

DatabaseValue text(const char *value) { return DatabaseValue::ofString(QString::fromUtf8(value)); }
DatabaseValue integer(qint64 value) { return DatabaseValue::ofInt(value); }

// Cell values can be told from their place: "id" holds the row number as an integer, any other
// column its own name plus the row number. Row 5 of "name" is "name5", so a cell shown under the
// wrong column or row is noticed at once. Only "id" is described as integer, the rest as text.
QueryResult numbered(int rows, const QStringList &columns = {QStringLiteral("id"), QStringLiteral("name")})
{
    QList<std::pair<QString, QString>> described;
    for (const QString &column : columns)
        described << std::pair{column, column == QLatin1String("id") ? QStringLiteral("integer") : QStringLiteral("text")};
    QList<QList<std::optional<DatabaseValue>>> values;
    for (int r = 0; r < rows; ++r) {
        QList<std::optional<DatabaseValue>> row;
        for (const QString &column : columns)
            row << (column == QLatin1String("id") ? integer(r) : text(qPrintable(column + QString::number(r))));
        values << row;
    }
    return page(described, values);
}

DatabaseSchemaInfo schemaColumn(const char *name, const char *type, bool readOnly = false)
{
    DatabaseSchemaInfo info;
    info.columnName = QString::fromUtf8(name);
    info.dataType = QString::fromUtf8(type);
    info.isNullable = QStringLiteral("YES");
    info.isReadOnly = readOnly;
    return info;
}

// Lists the column names from left to right as displayed. columns() is in logical order and does
// not change when the user moves a section, so each visual place is first mapped to its logical
// index.
QStringList visualNames(const TableCoordinator &coordinator)
{
    QStringList names;
    auto *header = coordinator.tableView()->horizontalHeader();
    for (int visual = 0; visual < coordinator.columnCount(); ++visual)
        names << coordinator.columns().at(header->logicalIndex(visual)).name;
    return names;
}

class TableCoordinatorTest : public ::testing::Test {
protected:
    // The framework builds a new fixture for each test, so these settings begin and end with the
    // test that uses them.
    IsolatedSettings settings;
};

// The structural update, case by case, as the user has arranged the columns.
TEST_F(TableCoordinatorTest, UpdateRowsKeepsAppendsOrRebuildsColumns)
{
    ShownGrid grid({.queryResult = numbered(4, {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("note")}),
                    .tableName = QStringLiteral("people")});
    auto &coordinator = *grid.coordinator;
    auto *header = grid.table()->horizontalHeader();
    // The user drags "name" wider and moves "note" to the front.
    header->resizeSection(1, 333);
    // moveSection() takes visual positions, while resizeSection() takes a logical index. Nothing
    // has moved yet, so both numberings still agree here: visual 2 is "note", and moving it to 0
    // turns id, name, note into note, id, name.
    header->moveSection(2, 0);
    ASSERT_EQ(visualNames(coordinator), (QStringList{"note", "id", "name"}));

    // Same names in another order: order and widths stay.
    coordinator.updateRows(numbered(6, {QStringLiteral("name"), QStringLiteral("note"), QStringLiteral("id")}), std::nullopt);
    EXPECT_EQ(visualNames(coordinator), (QStringList{"note", "id", "name"}));
    // The logical index is looked up again after each update, since the incoming page may list its
    // columns in another order and a remembered number could then point at a different column.
    EXPECT_EQ(header->sectionSize(coordinator.columnIndex(QStringLiteral("name"))), 333);
    EXPECT_EQ(coordinator.rowCount(), 6);
    // The new page lists "name" first, so this also proves that cells follow their column by name
    // and not by the position they had in the previous page.
    EXPECT_EQ(coordinator.data(coordinator.index(5, coordinator.columnIndex(QStringLiteral("name"))), Qt::DisplayRole), "name5");

    // A superset appends the new columns at the right end, in result order.
    coordinator.updateRows(numbered(2, {QStringLiteral("b"), QStringLiteral("id"), QStringLiteral("a"), QStringLiteral("name"),
                                        QStringLiteral("note")}),
                           std::nullopt);
    // The result order is b, id, a, name, note. The three known columns keep the user's
    // arrangement, and the two new ones follow as b, a, the order in which the result names them.
    EXPECT_EQ(visualNames(coordinator), (QStringList{"note", "id", "name", "b", "a"}));
    EXPECT_EQ(header->sectionSize(coordinator.columnIndex(QStringLiteral("name"))), 333);

    // A lost column rebuilds; a width seen before comes back from the cache, the dragged one too.
    coordinator.updateRows(numbered(2, {QStringLiteral("id"), QStringLiteral("name")}), std::nullopt);
    // mid(1) drops the leading "note", so the expected order is id, name.
    EXPECT_EQ(visualNames(coordinator), (QStringList{"note", "id", "name"}).mid(1));
    EXPECT_EQ(header->sectionSize(coordinator.columnIndex(QStringLiteral("name"))), 333);
    EXPECT_TRUE(coordinator.knownColumns().contains(QStringLiteral("id")));

    // No result columns: the schema's columns.
    DatabaseSchemaResult schema{.tableName = QStringLiteral("people"),
                                .columns = {schemaColumn("x", "integer"), schemaColumn("y", "text")}};
    coordinator.updateRows(QueryResult{}, schema);
    EXPECT_EQ(visualNames(coordinator), (QStringList{"x", "y"}));
    // Columns taken from the schema bring no rows with them; the row count still comes from the
    // empty result.
    EXPECT_EQ(coordinator.rowCount(), 0);
}

// With neither a result nor a schema there is nothing to build columns from, so the menu and the
// undo handler wait as well. A second empty update must not install them either.
TEST_F(TableCoordinatorTest, NeitherColumnsNorSchemaInstallsNothing)
{
    ShownGrid grid({.tableName = QStringLiteral("empty")});
    EXPECT_EQ(grid.coordinator->columnCount(), 0);
    EXPECT_EQ(grid.coordinator->menu(), nullptr);
    EXPECT_FALSE(grid.table()->undoHandler);
    grid.coordinator->updateRows(QueryResult{}, std::nullopt);
    EXPECT_EQ(grid.coordinator->columnCount(), 0);
    EXPECT_EQ(grid.coordinator->menu(), nullptr);
    // The first page with columns installs them, the menu and the undo handler.
    grid.coordinator->updateRows(numbered(3), std::nullopt);
    EXPECT_EQ(grid.coordinator->columnCount(), 2);
    EXPECT_NE(grid.coordinator->menu(), nullptr);
    EXPECT_TRUE(grid.table()->undoHandler);
}

TEST_F(TableCoordinatorTest, ASelectionBeyondTheNewPageIsCleared)
{
    ShownGrid grid({.queryResult = numbered(20), .tableName = QStringLiteral("people")});
    // Row 12 exists among 20 rows but not among the 5 of the next page. Keeping the location would
    // leave the table pointing at a row that is no longer there.
    grid.click(12, 1);
    ASSERT_EQ(grid.table()->currentCellLocation(), (CustomTableView::CellLocation{12, 1}));
    grid.coordinator->updateRows(numbered(5), std::nullopt);
    EXPECT_FALSE(grid.table()->currentCellLocation());
    // The remembered column has to be reset together with the location; -1 stands for no column.
    EXPECT_EQ(grid.table()->storedClickedColumn, -1);
    // A selection that still fits stays.
    grid.click(3, 0);
    grid.coordinator->updateRows(numbered(5), std::nullopt);
    EXPECT_EQ(grid.table()->currentCellLocation(), (CustomTableView::CellLocation{3, 0}));
}

TEST_F(TableCoordinatorTest, PaddingRowsFollowTheDataAndTakeNoSelection)
{
    ShownGrid grid({.queryResult = numbered(10), .tableName = QStringLiteral("people"), .showPaddingRows = true});
    // Ten data rows and three padding rows make 13. Data occupies rows 0 to 9, so rows 10 to 12
    // are padding: a click on 11 selects nothing, and the down key pressed on 9 has nowhere to go.
    EXPECT_EQ(grid.table()->numberOfRows(), 13);
    grid.click(11, 0);
    EXPECT_TRUE(grid.table()->selectedRowIndexes().isEmpty());
    grid.click(9, 0);
    grid.key(Qt::Key_Down);
    EXPECT_EQ(grid.table()->selectedRowIndexes(), QList<int>{9});
    EXPECT_FALSE(grid.coordinator->isTextCell(10, 0));
}

// A selected row's tint spans the grid past its last column: what the window shows there must be
// what a fresh drawing shows, for the rows the selection left as for the one it reached.
TEST_F(TableCoordinatorTest, MovingTheSelectionRepaintsTheWholeRowsItLeavesAndReaches)
{
    ShownGrid grid({.queryResult = numbered(10), .tableName = QStringLiteral("people")});
    QWidget *viewport = grid.table()->viewport();
    // Six pixels in from the right edge of the viewport, a spot that must lie beyond the last
    // column. The assertion below stops the test if the columns reach that far, because it would
    // then compare cell contents instead of the empty part of the row.
    const int x = viewport->width() - 6;
    // The rightmost column is the one at the last visual place, whose logical index may differ
    // once sections have been moved.
    const int lastColumn = grid.table()->horizontalHeader()->logicalIndex(grid.table()->numberOfColumns() - 1);
    ASSERT_LT(grid.table()->visualRect(grid.coordinator->index(0, lastColumn)).right(), x) << "no room past the last column";
    grid.click(0, 0);
    grid.settle();
    // Settling after each key press lets every move paint by itself. Three presses take the
    // selection from row 0 to row 3, so rows 0, 1 and 2 have each been selected and left again.
    for (int press = 0; press < 3; ++press) {
        grid.key(Qt::Key_Down);
        grid.settle();
    }
    ASSERT_EQ(grid.table()->selectedRowIndexes(), QList<int>{3});
    // The screen grab holds the pixels the window currently displays, including leftovers of an
    // earlier paint, while grab() on the viewport draws the widget anew. A row that was not
    // repainted in full shows up as a difference between the two.
    const QImage shown = grid.window.screen()->grabWindow(grid.window.winId()).toImage();
    const QImage fresh = viewport->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // Rows 0 to 2 were left, row 3 was reached and row 4 was never touched, so the loop covers all
    // three situations.
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        // The point is in viewport coordinates, which fit the fresh image directly. For the
        // window's image it has to be mapped first, because the viewport is offset inside the
        // window.
        const QPoint point(x, grid.cellCenter(row, 0).y());
        EXPECT_EQ(QColor(shown.pixel(viewport->mapTo(&grid.window, point))).name().toStdString(),
                  QColor(fresh.pixel(point)).name().toStdString());
    }
    // The tint is there to see: the selected row's empty area differs from the first row's.
    EXPECT_NE(fresh.pixel(x, grid.cellCenter(3, 0).y()), fresh.pixel(x, grid.cellCenter(0, 0).y()));
}

// A value of many megabytes shows as any long value does: its start on one line, cut with an
// ellipsis (it once drew two clipped lines, after seconds of shaping text nobody could see).
TEST_F(TableCoordinatorTest, AHugeValueShowsItsStartCutLikeALongOne)
{
    // Two characters repeated 25 * 1024 * 1024 times give 52,428,800 characters, about 100 MiB in
    // QString's 16-bit units.
    const QString huge = QStringLiteral("ab").repeated(25 * 1024 * 1024);
    // The shorter value has the same first 4000 characters. If both cells show only the start of
    // their value, cut at the same place, they must draw the same glyphs.
    const QString longer = huge.left(4000);
    ShownGrid grid({.queryResult = page({{"v", "text"}}, {{DatabaseValue::ofString(huge)}, {DatabaseValue::ofString(longer)}}),
                    .tableName = QStringLiteral("huge")});
    grid.settle();
    const QImage shown = grid.table()->viewport()->grab().toImage();
    const QRect first = grid.table()->visualRect(grid.coordinator->index(0, 0));
    const QRect second = grid.table()->visualRect(grid.coordinator->index(1, 0));
    ASSERT_EQ(first.size(), second.size());
    // Alternating rows may tint the second one: compare the text's pixels, not the background.
    const auto ink = [&](const QRect &cell) {
        // The pixel at (1, 1) is taken as the cell's background, and each pixel of another colour
        // becomes a 1 in the mask. The masks of two rows can then be equal even if their
        // backgrounds differ.
        QImage image = shown.copy(cell);
        const QRgb background = image.pixel(1, 1);
        QImage mask(image.size(), QImage::Format_Mono);
        mask.fill(0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    mask.setPixel(x, y, 1);
        return mask;
    };
    const QImage hugeInk = ink(first);
    EXPECT_EQ(hugeInk, ink(second));
    // Two blank cells would also have equal masks, so at least one drawn pixel is required before
    // the comparison above means anything.
    bool inked = false;
    for (int y = 0; y < hugeInk.height() && !inked; ++y)
        for (int x = 0; x < hugeInk.width() && !inked; ++x)
            inked = hugeInk.pixelIndex(x, y) == 1;
    EXPECT_TRUE(inked);
}

TEST_F(TableCoordinatorTest, SelectionIsPublishedToTheTabAndTheHost)
{
    // The coordinator keeps the address of this tab. Locals are destroyed in reverse order, so
    // declaring the tab before the grid lets it outlive the grid.
    DatabaseTab tab(QStringLiteral("people"), DatabaseTab::TabType::browse, DatabaseTab::QueryState::idle());
    // The host callback gets a row pointer, or null once the selection is gone, which is recorded
    // here as nullopt. The log shows both how often the callback ran and with what.
    QList<std::optional<QString>> selected;
    ShownGrid grid({.queryResult = numbered(3), .tableName = QStringLiteral("people"),
                    .onRowSelected = [&](const QueryRow *row) {
                        selected << (row ? std::optional(row->cell(QStringLiteral("name"))->value->asText()) : std::nullopt);
                    }});
    grid.coordinator->currentTab = &tab;
    grid.click(2, 1);
    grid.settle();
    // One click must give exactly one entry. Clicking sets the row and the column, and a second
    // call for the same selection would make this list longer.
    ASSERT_EQ(selected, (QList<std::optional<QString>>{QStringLiteral("name2")}));
    EXPECT_EQ(tab.selectedRowIndex(), 2);
    EXPECT_EQ(tab.selectedColumnOrder(), (QStringList{"id", "name"}));
    ASSERT_TRUE(tab.selectedRawRowData());
    EXPECT_EQ(tab.selectedRawRowData()->value(QStringLiteral("id")), integer(2));
    // Escape clears the selection, and the tab has to forget all that was published to it: the row
    // index, the column order and the raw row.
    grid.key(Qt::Key_Escape);
    grid.settle();
    EXPECT_EQ(selected.last(), std::nullopt);
    EXPECT_FALSE(tab.selectedRowIndex());
    EXPECT_FALSE(tab.selectedColumnOrder());
    EXPECT_FALSE(tab.selectedRawRowData());
}

TEST_F(TableCoordinatorTest, ReadOnlyRules)
{
    // The two results differ in "_creationTime". Without a schema its presence next to "_id" makes
    // both columns read-only; "_id" alone stays an ordinary editable column.
    const QueryResult documents = numbered(2, {QStringLiteral("_id"), QStringLiteral("_creationTime"), QStringLiteral("title")});
    const QueryResult onlyID = numbered(2, {QStringLiteral("_id"), QStringLiteral("title")});
    // The flags run against what the names suggest: "_id" is writable and "title" is not. A rule
    // that looked at names although a schema is present would therefore fail.
    DatabaseSchemaResult schema{.columns = {schemaColumn("_id", "text", false), schemaColumn("title", "text", true)}};
    struct Case {
        const char *name;
        std::optional<DatabaseSchemaResult> schema;
        QueryResult result;
        bool gridReadOnly;
        QStringList readOnly;
        int firstEditable;
    };
    // The last number is the first column that can be edited. In the third case columns 0 and 1
    // are read-only, which gives 2. In the read-only grid no column qualifies and the answer is 0,
    // so 0 by itself does not prove that column 0 can be edited.
    const QList<Case> cases{
        {"read-only grid", schema, onlyID, true, {"_id", "title"}, 0},
        {"schema decides, even for _id", schema, onlyID, false, {"title"}, 0},
        {"schema-less system columns", std::nullopt, documents, false, {"_id", "_creationTime"}, 2},
        {"_id alone is editable", std::nullopt, onlyID, false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownGrid grid({.schema = c.schema, .queryResult = c.result, .isReadOnly = c.gridReadOnly});
        QStringList readOnly;
        for (const auto &column : grid.coordinator->columns())
            if (grid.coordinator->isColumnReadOnly(column.name))
                readOnly << column.name;
        EXPECT_EQ(readOnly, c.readOnly);
        EXPECT_EQ(grid.coordinator->firstEditableColumnIndex(), c.firstEditable);
    }
}

TEST_F(TableCoordinatorTest, HeaderIconsFollowTheTypeNameRules)
{
    // Several names fit more than one rule, and the table fixes which one wins. "datetime" is a
    // calendar although it contains "time", "point" and "interval" count as numbers, and
    // "varbinary" gets the text icon where "bytea" gets "cpu". Case does not matter, as
    // "VARCHAR(255)" and "Id" show. Reordering the rules can change these pairs.
    const QList<std::pair<const char *, const char *>> cases{
        {"character varying", "textformat.alt"}, {"VARCHAR(255)", "textformat.alt"}, {"tinytext", "textformat.alt"},
        {"varbinary", "textformat.alt"},         {"bigint", "number"},                {"integer", "number"},
        {"point", "number"},                     {"interval", "number"},              {"Id", "number"},
        {"timestamp with time zone", "calendar"}, {"datetime", "calendar"},           {"time without time zone", "clock"},
        {"double precision", "dollarsign"},      {"decimal(10,2)", "questionmark.circle"}, {"numeric", "dollarsign"},
        {"boolean", "switch.2"},                 {"uuid", "barcode"},                 {"jsonb", "curlybraces"},
        {"bytea", "cpu"},                        {"enum", "list.bullet"},             {"unknownThing", "tag"},
        {"xml", "ellipsis.curlybraces"},         {"array", "square.stack"},
    };
    for (const auto &[type, symbol] : cases)
        EXPECT_STREQ(CustomTableHeaderCell::iconForType(QString::fromUtf8(type)).symbol, symbol) << type;
    CustomTableHeaderCell cell;
    // "integer" by itself gives "number", as the table above shows; with the last argument set the
    // cell shows "link" instead, so that flag takes precedence over the type.
    cell.configure(QStringLiteral("integer"), std::nullopt, true);
    EXPECT_STREQ(cell.getDataTypeIcon()->symbol, "link");
    // Without a type there is no icon at all, which differs from an unknown type name, shown as
    // "tag".
    cell.configure(std::nullopt, std::nullopt, false);
    EXPECT_FALSE(cell.getDataTypeIcon());
    EXPECT_EQ(cell.getSortIcon(), nullptr);
}

TEST_F(TableCoordinatorTest, ForeignKeyTooltips)
{
    // Builds a schema whose single column carries a foreign key. Each part of the reference may be
    // absent, so the cases can leave out one at a time.
    auto withKey = [](std::optional<QString> schema, std::optional<QString> table, std::optional<QStringList> columns) {
        DatabaseSchemaInfo info = schemaColumn("customer_id", "integer");
        ConstraintInfo key;
        key.type = ConstraintType::foreignKey;
        key.referencedSchema = std::move(schema);
        key.referencedTable = std::move(table);
        key.referencedColumns = std::move(columns);
        info.constraints << key;
        return DatabaseSchemaResult{.columns = {info}};
    };
    struct Case {
        DatabaseSchemaResult schema;
        std::optional<QString> tooltip;
    };
    // An empty schema name disappears together with its dot, and absent columns end the text after
    // the table. Without a table there is no relation to describe and the tooltip falls back to
    // the type. That is "text", from the result, although the schema calls the column "integer".
    const QList<Case> cases{
        {withKey(QStringLiteral("public"), QStringLiteral("customers"), QStringList{"id"}),
         QStringLiteral("Foreign key relation: customer_id → public.customers.id")},
        {withKey(QString(), QStringLiteral("customers"), QStringList{"id"}), QStringLiteral("Foreign key relation: customer_id → customers.id")},
        {withKey(QStringLiteral("public"), QStringLiteral("customers"), std::nullopt),
         QStringLiteral("Foreign key relation: customer_id → public.customers")},
        {withKey(QStringLiteral("public"), std::nullopt, QStringList{"id"}), QStringLiteral("text")},
    };
    for (const Case &c : cases) {
        ShownGrid grid({.schema = c.schema, .queryResult = numbered(1, {QStringLiteral("customer_id")})});
        const CustomTableHeaderCell *cell = grid.coordinator->headerCell(0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->tooltipText, c.tooltip);
        // This holds for the case without a table too: the constraint alone marks the column as a
        // key, whether or not a relation text could be built.
        EXPECT_TRUE(cell->isForeignKey);
    }
    // A query result without schema: the result's type, no key.
    ShownGrid plain({.queryResult = numbered(1)});
    EXPECT_EQ(plain.coordinator->headerCell(0)->getFieldType(), QStringLiteral("integer"));
    EXPECT_FALSE(plain.coordinator->headerCell(0)->isForeignKey);
}

TEST_F(TableCoordinatorTest, HeaderClicksCycleTheSortAndNeverSortRows)
{
    QList<std::pair<QString, bool>> sorts;
    // The callback only records the column and the direction. The grid reports what was asked for
    // and leaves fetching sorted rows to its host.
    ShownGrid grid({.queryResult = numbered(3), .onSort = [&](const QString &c, bool a) { sorts << std::pair{c, a}; }});
    auto *header = grid.coordinator->headerView();
    auto clickHeader = [&](int column) {
        // Aims at the middle of the section, since a press near an edge would take hold of the
        // resize handle instead of clicking the header.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 16));
    };
    clickHeader(1);
    EXPECT_STREQ(grid.coordinator->headerCell(1)->getSortIcon(), "chevron.up");
    clickHeader(1);
    EXPECT_STREQ(grid.coordinator->headerCell(1)->getSortIcon(), "chevron.down");
    clickHeader(1);
    EXPECT_EQ(grid.coordinator->headerCell(1)->getSortIcon(), nullptr);
    clickHeader(1);
    clickHeader(0);
    // Clicks on one column go ascending, descending, none; the third reports an empty column name
    // with true. The fourth starts over with "name" ascending, and the click on column 0 begins at
    // ascending for "id" and takes the icon away from "name".
    EXPECT_EQ(sorts, (QList<std::pair<QString, bool>>{{"name", true}, {"name", false}, {"", true}, {"name", true}, {"id", true}}));
    EXPECT_EQ(grid.coordinator->headerCell(1)->getSortIcon(), nullptr);
    EXPECT_EQ(grid.coordinator->data(grid.coordinator->index(0, 1), Qt::DisplayRole), "name0");
}

TEST_F(TableCoordinatorTest, SampleSizesAndIndices)
{
    // The pairs sit on both sides of each step. Up to 50 rows all are sampled, then 50 up to 500
    // rows, 100 up to 5000 and 200 beyond that.
    const QList<std::pair<qint64, int>> sizes{{0, 0}, {50, 50}, {51, 50}, {500, 50}, {501, 100}, {5000, 100}, {5001, 200}};
    for (const auto &[rows, size] : sizes)
        EXPECT_EQ(TableCoordinator::determineSampleSize(rows), size) << rows;
    EXPECT_TRUE(TableCoordinator::generateSampleIndices(0, 0).isEmpty());
    EXPECT_EQ(TableCoordinator::generateSampleIndices(50, 50).size(), 50);
    // Each count is the first of its bracket: 51 asks for 50 samples, 501 for 100 and 5001 for
    // 200.
    for (const qint64 rows : {51, 501, 5001}) {
        const auto indices = TableCoordinator::generateSampleIndices(rows, TableCoordinator::determineSampleSize(rows));
        EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));
        // An upper bound only: the list may hold fewer indices than the sample size asks for.
        EXPECT_LE(indices.size(), TableCoordinator::determineSampleSize(rows));
        // The first five and the last five rows must be in every sample. For 51 rows these are 0
        // to 4 and 46 to 50.
        for (qint64 edge = 0; edge < 5; ++edge) {
            EXPECT_TRUE(indices.contains(edge));
            EXPECT_TRUE(indices.contains(rows - 1 - edge));
        }
        EXPECT_GE(indices.first(), 0);
        EXPECT_LT(indices.last(), rows);
    }
    // An absent value and a null value are both measured as the placeholder, so a column of NULLs
    // is wide enough to show it.
    EXPECT_EQ(TableCoordinator::formatValueForWidthCalculation(std::nullopt), "(NULL)");
    EXPECT_EQ(TableCoordinator::formatValueForWidthCalculation(DatabaseValue::null()), "(NULL)");
    // Only the first 50 of the 80 characters are measured, followed by three dots, so one long
    // value costs no more than a short one.
    EXPECT_EQ(TableCoordinator::formatValueForWidthCalculation(DatabaseValue::ofString(QString(80, QLatin1Char('x')))),
              QString(50, QLatin1Char('x')) + "...");
}

TEST_F(TableCoordinatorTest, WidthsComeFromTheContent)
{
    QueryResult result = numbered(3);
    // A list of 120 numbers is far wider as text than a column may become, so the measured width
    // stops at 400. Only row 0 gets this cell; the other two rows have no "list" entry, and
    // measuring has to cope with that.
    DatabaseValue::Array long_;
    for (int i = 0; i < 120; ++i)
        long_ << integer(i);
    result.columns << QueryColumnInfo{QStringLiteral("list"), QStringLiteral("array"), std::nullopt, 2};
    result.rows[0].insert(QStringLiteral("list"), QueryRowInfo{.value = DatabaseValue::ofArray(long_), .dataType = "array"});
    ShownGrid grid({.queryResult = result});
    EXPECT_EQ(grid.coordinator->columnWidthCache().value(QStringLiteral("list")), 400);
    EXPECT_EQ(grid.table()->horizontalHeader()->sectionSize(2), 400);
    // An empty page: the header's width plus 45.
    ShownGrid empty({.queryResult = numbered(0), .tableName = QStringLiteral("other")});
    const QFontMetricsF header(TextStyles::systemFont(12, QFont::Medium));
    EXPECT_NEAR(empty.coordinator->columnWidthCache().value(QStringLiteral("name")), header.horizontalAdvance("name") + 45, 0.01);
    // There is no column 7 in this grid, and the answer is a default of 100 rather than a failed
    // lookup.
    EXPECT_EQ(empty.coordinator->sizeToFitWidthOfColumn(7), 100);
}

// Page 1 holds short values, a later page longer ones: measured columns widen to fit them and
// never narrow again, while a width the user dragged stays as dragged.
TEST_F(TableCoordinatorTest, ALaterPageWidensMeasuredColumnsOnly)
{
    const auto withNames = [](const QString &name, const QString &note) {
        return page({{"id", "integer"}, {"name", "text"}, {"note", "text"}}, {{integer(999), text(qPrintable(name)), text(qPrintable(note))}});
    };
    ShownGrid grid({.queryResult = withNames("a", "b"), .tableName = QStringLiteral("paged")});
    auto *header = grid.table()->horizontalHeader();
    const int name = grid.coordinator->columnIndex(QStringLiteral("name"));
    const int note = grid.coordinator->columnIndex(QStringLiteral("note"));
    const int narrow = header->sectionSize(name);
    // Resizing the section directly counts as the user's drag. From here on "note" is no longer a
    // measured column, while "name" still is.
    header->resizeSection(note, 77);
    const QString longer = QStringLiteral("a value much longer than the first page held");
    // Both columns receive the same long text, so the difference between them can only come from
    // the drag.
    grid.coordinator->updateRows(withNames(longer, longer), std::nullopt);
    const QFontMetricsF cell(TextStyles::systemFont(12));
    EXPECT_GT(header->sectionSize(name), narrow);
    // The text's width plus 30 is the least that shows the value whole. It is cut to an integer
    // because header sections are sized in whole pixels.
    EXPECT_GE(header->sectionSize(name), int(cell.horizontalAdvance(longer) + 30));
    EXPECT_EQ(header->sectionSize(note), 77);
    const int wide = header->sectionSize(name);
    // Back to the short values of the first page: "name" keeps its wider size, so columns do not
    // jump while the user pages back and forth.
    grid.coordinator->updateRows(withNames("a", "b"), std::nullopt);
    EXPECT_EQ(header->sectionSize(name), wide);
}

TEST_F(TableCoordinatorTest, DraggedWidthsAndOrderComeBackForTheSameKey)
{
    {
        // The inner block destroys this grid before the next one is built, so the layout can only
        // return from what was stored outside the grid. Table name and namespace together identify
        // it; the "else" grid further down has the same table name and still starts with the
        // default order.
        ShownGrid grid({.queryResult = numbered(3), .tableName = QStringLiteral("people"), .cacheNamespace = QStringLiteral("store")});
        grid.table()->horizontalHeader()->resizeSection(1, 251);
        grid.table()->horizontalHeader()->moveSection(1, 0);
        // After the drag, the width offered to fit the column is the dragged 251 and not a newly
        // measured one. The argument is a logical index, so 1 is still "name" after the move.
        EXPECT_EQ(grid.coordinator->sizeToFitWidthOfColumn(1), 251);
    }
    ShownGrid again({.queryResult = numbered(3), .tableName = QStringLiteral("people"), .cacheNamespace = QStringLiteral("store")});
    EXPECT_EQ(visualNames(*again.coordinator), (QStringList{"name", "id"}));
    EXPECT_EQ(again.table()->horizontalHeader()->sectionSize(again.coordinator->columnIndex(QStringLiteral("name"))), 251);
    // Another namespace keeps its own layout.
    ShownGrid other({.queryResult = numbered(3), .tableName = QStringLiteral("people"), .cacheNamespace = QStringLiteral("else")});
    EXPECT_EQ(visualNames(*other.coordinator), (QStringList{"id", "name"}));
    // After a relaunch only the user-defaults autosave is left, and it restores the same.
    TableCoordinator::persistedColumnWidths().clear();
    // Both maps are static and survive the grids of this process. Emptying only one would let the
    // next grid take part of its layout from memory, and the saved settings would not be tested
    // for it.
    TableCoordinator::persistedColumnOrder().clear();
    ShownGrid relaunched({.queryResult = numbered(3), .tableName = QStringLiteral("people"), .cacheNamespace = QStringLiteral("store")});
    EXPECT_EQ(visualNames(*relaunched.coordinator), (QStringList{"name", "id"}));
    EXPECT_EQ(relaunched.table()->horizontalHeader()->sectionSize(relaunched.coordinator->columnIndex(QStringLiteral("name"))), 251);
}

// A stored order places every column of a repeated name, and each keeps its own cells.
TEST_F(TableCoordinatorTest, AStoredOrderKeepsEveryColumnOfOneName)
{
    // Two columns are called "id", with the values 1 and 7. Looking a cell up by its column name
    // alone would show the same number in both.
    const QueryResult joined = page({{"id", "integer"}, {"name", "text"}, {"id", "integer"}}, {{integer(1), text("Ann"), integer(7)}});
    {
        ShownGrid grid({.queryResult = joined, .tableName = QStringLiteral("joined")});
        // Turns id, name, id into name, id, id. The stored order now names "id" twice, and
        // restoring it has to match each entry to a column of its own.
        grid.table()->horizontalHeader()->moveSection(1, 0);
    }
    ShownGrid again({.queryResult = joined, .tableName = QStringLiteral("joined")});
    ASSERT_EQ(visualNames(*again.coordinator), (QStringList{"name", "id", "id"}));
    QStringList shown;
    for (int visual = 0; visual < 3; ++visual) {
        const int logical = again.table()->horizontalHeader()->logicalIndex(visual);
        shown << again.coordinator->data(again.coordinator->index(0, logical), Qt::DisplayRole).toString();
    }
    // Read from left to right: the moved name, then the first "id" with 1 and the second with 7.
    EXPECT_EQ(shown, (QStringList{"Ann", "1", "7"}));
}

TEST_F(TableCoordinatorTest, TwoGridsIgnoreEachOthersRequests)
{
    // Each grid has its own tracker, so a change can be traced to the grid that made it. Both
    // trackers are declared before the grids that point to them and therefore outlive them.
    TableModificationTracker first;
    TableModificationTracker second;
    ShownGrid a({.queryResult = numbered(3), .tableName = QStringLiteral("t"), .modificationTracker = &first});
    ShownGrid b({.queryResult = numbered(3), .tableName = QStringLiteral("t"), .modificationTracker = &second});
    // Both grids show a table called "t", so the table name cannot tell them apart. The posts are
    // counted in total, and the signals for each grid separately.
    Posts quickLooks(NotificationNames::cellQuickLookRequested);
    int aQuickLooks = 0;
    int bQuickLooks = 0;
    QObject::connect(a.coordinator.get(), &TableCoordinator::quickLookRequested, [&] { ++aQuickLooks; });
    QObject::connect(b.coordinator.get(), &TableCoordinator::quickLookRequested, [&] { ++bQuickLooks; });
    b.window.activateWindow();
    b.click(1, 1);
    b.key(Qt::Key_Delete);
    // The deletion is recorded in the tracker of the grid that had the focus, for row 1, and must
    // not appear in the other one.
    EXPECT_TRUE(second.getRowModification(1) && second.getRowModification(1)->type == RowModificationType::delete_);
    EXPECT_FALSE(first.getRowModification(1));
    b.key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(quickLooks.received.size(), 1);
    EXPECT_EQ(aQuickLooks, 0);
    EXPECT_EQ(bQuickLooks, 1);
    // A known text is put on the clipboard first, so the check below cannot pass on something an
    // earlier step or test left there.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    b.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1\tname1");
}

TEST_F(TableCoordinatorTest, ReloadRequestsByTableNameAndNotDuringSidebarSlides)
{
    ShownGrid grid({.queryResult = numbered(3), .tableName = QStringLiteral("people")});
    int reloads = 0;
    QObject::connect(grid.coordinator.get(), &QAbstractItemModel::dataChanged, [&] { ++reloads; });
    auto &center = NotificationCenter::shared();
    // A request that names a table reaches only the grids showing that table. One without a name,
    // as posted further down, reaches the grid as well, which makes two reloads in total.
    center.post(NotificationNames::tableReloadData, nullptr, {{QStringLiteral("tableName"), QStringLiteral("other")}});
    grid.settle();
    EXPECT_EQ(reloads, 0);
    center.post(NotificationNames::tableReloadData, nullptr, {{QStringLiteral("tableName"), QStringLiteral("people")}});
    center.post(NotificationNames::tableReloadData);
    grid.settle();
    EXPECT_EQ(reloads, 2);
    // A request between the start and the end of the sidebar's slide is dropped, not postponed:
    // the count is still 2 after the slide has ended and the events have run.
    center.post(NotificationNames::sidebarAnimationWillStart);
    center.post(NotificationNames::tableReloadData);
    center.post(NotificationNames::sidebarAnimationDidEnd);
    grid.settle();
    EXPECT_EQ(reloads, 2);
}

TEST_F(TableCoordinatorTest, HighlightsReloadOnlyWhatChanged)
{
    ShownGrid grid({.queryResult = numbered(5), .tableName = QStringLiteral("people")});
    QList<int> reloadedRows;
    // Records the row when a signal covers a single row and -1 when it spans several, so a
    // targeted update can be told from a broad one.
    QObject::connect(grid.coordinator.get(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &to) { reloadedRows << (from.row() == to.row() ? from.row() : -1); });
    // Nothing was highlighted before, so this call changes nothing and must not cause a signal. If
    // it did, the list checked below would hold more than row 3.
    grid.coordinator->updateHighlighting({}, {});
    grid.coordinator->updateHighlighting({QStringLiteral("name")}, {3});
    grid.settle();
    EXPECT_EQ(reloadedRows, QList<int>{3});
    // A cell is highlighted where a changed column meets a changed row: row 3 in "name", but not
    // row 3 in "id".
    EXPECT_TRUE(grid.coordinator->cellState(3, 1).isHighlighted);
    EXPECT_FALSE(grid.coordinator->cellState(3, 0).isHighlighted);
    // Now the column set differs and no row is named, so the update cannot be narrowed to one row
    // and the signal spans several.
    grid.coordinator->updateHighlighting({QStringLiteral("id")}, {});
    grid.settle();
    EXPECT_EQ(reloadedRows, (QList<int>{3, -1}));
}

// Columns the schema does not describe, repeated names and rows without a cell: nothing crashes,
// and nothing is recorded that was not typed.
TEST_F(TableCoordinatorTest, OddPagesShowWhatTheyHold)
{
    TableModificationTracker tracker;
    // "name" appears twice with different values, and the first row has no "extra" cell at all.
    QueryResult result = page({{"id", "integer"}, {"name", "text"}, {"name", "text"}, {"extra", "text"}},
                              {{integer(1), text("a"), text("b"), std::nullopt}, {integer(2), text("c"), text("d"), text("e")}});
    // The total says three rows while the page holds two, which gives the grid a row 2 with
    // nothing behind it.
    result.totalCount = 3;
    DatabaseSchemaResult schema{.columns = {schemaColumn("id", "integer", true), schemaColumn("name", "text")}};
    ShownGrid grid({.schema = schema, .queryResult = result, .tableName = QStringLiteral("odd"), .modificationTracker = &tracker});
    auto &coordinator = *grid.coordinator;
    ASSERT_EQ(coordinator.columnCount(), 4);
    EXPECT_EQ(coordinator.cellState(0, 3).placeholder, "(NULL)");
    EXPECT_EQ(coordinator.cellState(0, 0).isReadOnly, true);
    // The schema does not mention "extra", and a column it does not describe counts as editable.
    EXPECT_EQ(coordinator.cellState(0, 3).isReadOnly, false);
    // The row past the page's rows has no cells and takes no editor.
    EXPECT_EQ(coordinator.cellState(2, 1).kind, TableCoordinator::CellState::Kind::none);
    EXPECT_EQ(coordinator.editableCell(2, 1), nullptr);
    // Opens the editor on the absent cell and confirms it without typing. An untouched empty field
    // must not be taken for a change from NULL to an empty string.
    grid.click(0, 3);
    grid.doubleClick(0, 3);
    ASSERT_TRUE(TextCellView::currentEditingCell());
    grid.key(Qt::Key_Return);
    EXPECT_FALSE(tracker.hasModifications());
    grid.click(1, 0);
    // The selection covers row 1 and the row without cells. The copy holds the header and row 1
    // only, and c and d stay apart although their columns have the same name.
    grid.click(2, 0, Qt::ShiftModifier);
    grid.coordinator->copyRowsAsCSVWithHeader();
    EXPECT_EQ(QApplication::clipboard()->text(), "id,name,name,extra\n2,c,d,e");
    // A read-only column edits, but typing changes nothing.
    grid.click(1, 0);
    grid.doubleClick(1, 0);
    ASSERT_TRUE(TextCellView::currentEditingCell());
    QTest::keyClicks(TextCellView::currentEditingCell()->textField(), QStringLiteral("9"));
    // The typed 9 is not accepted, so the field still reads 2 and Return has nothing to record.
    EXPECT_EQ(TextCellView::currentEditingCell()->textField()->text(), "2");
    grid.key(Qt::Key_Return);
    EXPECT_FALSE(tracker.hasModifications());
}

// A NULL (the null value, or no value as PostgreSQL reads it) shows the grid's NULL placeholder.
// Only a column the database fills, in a grid that edits, reads "(Auto-generated)"; in a
// read-only result grid, as a query block's, nothing is generated.
TEST_F(TableCoordinatorTest, NullsShowAsNullUnlessTheDatabaseFillsTheColumn)
{
    // The row has both kinds of NULL: no value at all in "id" and "memo", and the null value in
    // "note". The two must look the same in the grid.
    const QueryResult result = page({{"id", "integer"}, {"note", "text"}, {"memo", "text"}},
                                    {{std::nullopt, DatabaseValue::null(), std::nullopt}});
    // "id" is marked read-only in the schema, which is what sets it apart from "memo", although
    // both lack a value.
    const DatabaseSchemaResult schema{
        .columns = {schemaColumn("id", "integer", true), schemaColumn("note", "text"), schemaColumn("memo", "text")}};
    const struct {
        bool readOnlyGrid;
        const char *id, *note, *memo;
    } cases[] = {
        {false, "(Auto-generated)", "(NULL)", "(NULL)"},
        {true, "(NULL)", "(NULL)", "(NULL)"},
    };
    for (const auto &c : cases) {
        ShownGrid grid(
            {.schema = schema, .queryResult = result, .tableName = QStringLiteral("notes"), .isReadOnly = c.readOnlyGrid});
        const auto &coordinator = *grid.coordinator;
        for (const auto &[column, placeholder] : {std::pair{"id", c.id}, std::pair{"note", c.note}, std::pair{"memo", c.memo}}) {
            const auto state = coordinator.cellState(0, coordinator.columnIndex(QString::fromUtf8(column)));
            // The placeholder is kept apart from the text. The text stays empty, so the word
            // "(NULL)" is never taken for a value of the cell.
            EXPECT_EQ(state.text, QString()) << column;
            EXPECT_EQ(state.placeholder, QString::fromUtf8(placeholder)) << column << (c.readOnlyGrid ? " read-only grid" : "");
        }
    }
}

TEST_F(TableCoordinatorTest, DeclarativeHostFixesWhatItWasMadeWith)
{
    // Declared before the host, which is handed its address, so the tab is still there when the
    // host is destroyed.
    DatabaseTab tab(QStringLiteral("q"), DatabaseTab::TabType::sqlEditor, DatabaseTab::QueryState::idle());
    // The random namespace keeps layouts stored under the same table name by other grids out of
    // this one.
    TableListViewController host({.queryResult = numbered(2), .tableName = QStringLiteral("SQL Query Result"),
                                  .cacheNamespace = QUuid::createUuid().toString()});
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(host.makeView());
    window.show();
    host.updateView({.selectedTab = &tab, .queryResult = numbered(4), .tableName = QStringLiteral("later"), .needsToSelectLastRow = true});
    TableCoordinator *grid = host.coordinator();
    // The update asked for the name "later", but the name given at construction stays. The tab,
    // the rows and the request to select the last row do follow the update.
    EXPECT_EQ(grid->tableName(), "SQL Query Result");
    EXPECT_EQ(grid->currentTab, &tab);
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_TRUE(grid->needsToSelectLastRow);
    // The latch stays until the grid clears it; an absent result reaches the grid.
    host.updateView({.selectedTab = &tab, .queryResult = std::nullopt});
    EXPECT_EQ(grid->rowCount(), 0);
    // The second update leaves needsToSelectLastRow at its default and still does not reset it.
    // Updates can only raise the flag; the grid lowers it once its pending events have run, as the
    // check after settle() shows.
    EXPECT_TRUE(grid->needsToSelectLastRow);
    ShownGrid::settle();
    EXPECT_FALSE(grid->needsToSelectLastRow);
}

} // namespace

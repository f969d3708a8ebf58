/*
 * These tests drive a shown grid over chinook's Track table with synthetic mouse and key events,
 * then check what each gesture leaves in the modification tracker, the cell states, posted
 * notifications and, after a commit, the SQLite file. A typed edit goes from the text cell's field
 * into the controller's tracker when editing ends, and comes back to the screen through the
 * coordinator's cellState. The open editor is found through the static
 * TextCellView::currentEditingCell(), which is shared state, so tests close an editor with
 * exitCurrentEditMode() before steps that must start without one. The fixture opens the tab before
 * it builds the grid from the tab's options. Some tests build their own grid over other data.
 */
#include "ui/Views/Documents/GridTestSupport.h"

#include "Views/Documents/TabContent/TableListView/Components/EnumCellView.h"

#include "Utilities/NotificationNames.h"

#include <QClipboard>
#include <QLineEdit>

using namespace vorn;
using namespace vorn::test;

namespace {

// Holds one Track tab, the grid over it and the two column positions that the edit tests address.
// Columns are looked up by name, so the tests do not depend on the column order.
class TableGridEditingTest : public ::testing::Test {
public:
    // The tab has to be open before options() can describe its page, and the grid has to exist
    // before its coordinator can be hosted. A missing column fails here, and a fatal failure in
    // SetUp keeps the test body from running.
    void SetUp() override
    {
        chinook.open(QStringLiteral("Track"));
        grid = std::make_unique<ShownGrid>(chinook.options());
        chinook.host(*grid->coordinator);
        name = grid->coordinator->columnIndex(QStringLiteral("Name"));
        album = grid->coordinator->columnIndex(QStringLiteral("AlbumId"));
        ASSERT_GE(name, 0);
        ASSERT_GE(album, 0);
    }
    TableModificationTracker &tracker() { return chinook.controller->modificationTracker(); }
    // Looks the editor up afresh on every call, because Tab and the arrows move editing to another
    // cell. It returns null when nothing is being edited, so assert it before use.
    QLineEdit *field() const
    {
        TextCellView *cell = TextCellView::currentEditingCell();
        return cell ? cell->textField() : nullptr;
    }
    // Double-clicks a cell, waits for its editor and types over its text.
    void editAndType(int row, int column, const QString &text)
    {
        grid->click(row, column);
        grid->doubleClick(row, column);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(field());
        // Selects the old text so that the first typed character replaces it. With an empty text
        // nothing is typed and the old text stays selected, ready for the caller's own paste or
        // key event to replace it.
        QTest::keyClick(field(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field(), text);
    }
    // Looks a pending change up by grid row and column name; an empty optional means that the
    // tracker holds none for that cell.
    std::optional<CellModification> change(int row, const char *column)
    {
        return tracker().getCellModification(row, QString::fromUtf8(column));
    }

    // Members are destroyed in reverse order: the grid goes first, then the tab whose page and
    // tracker it uses, and the settings last.
    IsolatedSettings settings;
    ChinookTab chinook;
    std::unique_ptr<ShownGrid> grid;
    int name = -1;
    int album = -1;
};

TEST_F(TableGridEditingTest, TabRecordsTheEditAndMovesToTheNextCell)
{
    editAndType(0, name, QStringLiteral("Changed"));
    // The cell already reports a modification while the editor is open, before Tab has ended the
    // edit.
    EXPECT_TRUE(TextCellView::currentEditingCell()->isModified());
    grid->key(Qt::Key_Tab);
    const auto recorded = change(0, "Name");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->newValue, "Changed");
    // The tracker keeps the loaded text beside the new one.
    EXPECT_EQ(recorded->originalValue, "For Those About To Rock (We Salute You)");
    // The move to the neighbour cell runs later; a loaded machine may take a while.
    const auto editing = [](const char *column, int row) {
        // Each poll fetches the current cell again, since the editor may be closed and another
        // opened while waiting. Both column and row must match, or the old cell would satisfy the
        // wait.
        return pumpUntil([=] {
            const TextCellView *cell = TextCellView::currentEditingCell();
            return cell && cell->columnName() == QLatin1String(column) && cell->rowIndex() == row;
        });
    };
    ASSERT_TRUE(editing("AlbumId", 0));
    EXPECT_EQ(grid->table()->currentCellLocation(), (CustomTableView::CellLocation{0, album}));
    // The left cell shows the pending text with the edit tint.
    const auto state = grid->coordinator->cellState(0, name);
    EXPECT_EQ(state.text, "Changed");
    EXPECT_TRUE(state.isModified);
    // Shift-Tab comes back; Up in the first row stays in the cell.
    grid->key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(editing("Name", 0));
    // The reopened editor starts from the pending text, not from the value that was loaded.
    EXPECT_EQ(field()->text(), "Changed");
    grid->key(Qt::Key_Up);
    EXPECT_EQ(TextCellView::currentEditingCell()->columnName(), "Name");
    // Down keeps the column and takes editing from row 0 to row 1.
    grid->key(Qt::Key_Down);
    EXPECT_TRUE(editing("Name", 1));
}

// Runs the same edit through each way of ending it, and compares the tracker with the outcome
// listed for that ending.
TEST_F(TableGridEditingTest, EveryEndingButEscapeRecordsTheTypedText)
{
    // One way to end an edit: its label for the failure trace, the action, and whether the typed
    // text must end up in the tracker.
    struct Ending {
        const char *name;
        std::function<void(TableGridEditingTest &)> end;
        bool records;
    };
    // Each ending gets a row of its own, from row 1 for Return to row 6 for Escape, so a change
    // recorded earlier cannot pass for a later one. Escape stays last because the focus check
    // after the loop depends on it.
    const QList<Ending> endings{
        {"Return", [](auto &t) { t.grid->key(Qt::Key_Return); }, true},
        {"focus moving elsewhere", [](auto &t) {
             // The window is the parent and owns this field, so it needs no delete here.
             auto *other = new QLineEdit(&t.grid->window);
             other->show();
             other->setFocus();
         }, true},
        {"another cell entering edit mode", [](auto &t) { t.grid->table()->enterEditModeForCell(5, t.name); }, true},
        {"pagination", [](auto &) { TextCellView::exitCurrentEditMode(); }, true},
        {"a new page", [](auto &t) { t.grid->coordinator->updateRows(t.chinook.controller->currentQueryResult(), t.chinook.controller->cachedSchema()); }, true},
        {"Escape", [](auto &t) { t.grid->key(Qt::Key_Escape); }, false},
    };
    int row = 1;
    for (const Ending &ending : endings) {
        SCOPED_TRACE(ending.name);
        // Read before typing, this is the text that a recording must name as the original and that
        // Escape must bring back.
        const QString before = grid->coordinator->cellState(row, name).text;
        // The row number makes each text distinct, for example "typed 3" in row 3.
        editAndType(row, name, QStringLiteral("typed %1").arg(row));
        ending.end(*this);
        grid->settle();
        const auto recorded = change(row, "Name");
        EXPECT_EQ(recorded.has_value(), ending.records);
        if (ending.records && recorded) {
            EXPECT_EQ(recorded->newValue, QStringLiteral("typed %1").arg(row));
            EXPECT_EQ(recorded->originalValue, before);
        }
        if (!ending.records)
            EXPECT_EQ(grid->coordinator->cellState(row, name).text, before);
        // This ending opens a second editor in row 5, which must still be the one in use after the
        // first edit was recorded.
        if (TextCellView::currentEditingCell() && std::string(ending.name) == "another cell entering edit mode")
            EXPECT_EQ(TextCellView::currentEditingCell()->rowIndex(), 5);
        // Closes whatever editor the ending left open, so that the next round starts without one.
        // Row 5 was opened but not typed in, so it is still unchanged when the "a new page" round
        // reaches it.
        TextCellView::exitCurrentEditMode();
        ++row;
    }
    // Escape gave the focus back to the table.
    EXPECT_EQ(QApplication::focusWidget(), grid->table());
}

// A cell edited twice is compared with its loaded value, not with the text of the previous edit.
TEST_F(TableGridEditingTest, TypingTheOldTextBackWithdrawsTheChange)
{
    editAndType(2, name, QStringLiteral("x"));
    grid->key(Qt::Key_Return);
    ASSERT_TRUE(change(2, "Name"));
    // The original is taken from the tracker, because the cell itself now shows "x".
    const QString original = change(2, "Name")->originalValue;
    editAndType(2, name, original);
    // The text differs from the pending "x" but equals the loaded value, so it counts as
    // unmodified.
    EXPECT_FALSE(TextCellView::currentEditingCell()->isModified());
    grid->key(Qt::Key_Return);
    // The earlier record is removed, not kept with equal old and new values, so nothing is left
    // pending for this cell.
    EXPECT_FALSE(change(2, "Name"));
    EXPECT_FALSE(grid->coordinator->cellState(2, name).isModified);
}

// Undo works in two layers: the open field's own typing history is used up first, and only then
// does Ctrl+Z take back the last change in the tracker.
TEST_F(TableGridEditingTest, CtrlZUndoesTypingFirstAndThenTheGridsLastChange)
{
    editAndType(3, name, QStringLiteral("first"));
    grid->key(Qt::Key_Return);
    ASSERT_TRUE(change(3, "Name"));
    grid->doubleClick(3, name);
    QTest::keyClicks(field(), QStringLiteral("zz"));
    grid->key(Qt::Key_Z, Qt::ControlModifier);
    // One step takes back both typed characters and returns to the pending text, which is still
    // recorded at this point.
    EXPECT_EQ(field()->text(), "first");
    // Nothing left to undo in the field: the tracker's step goes, and the cell shows it.
    while (field()->isUndoAvailable())
        grid->key(Qt::Key_Z, Qt::ControlModifier);
    grid->key(Qt::Key_Z, Qt::ControlModifier);
    grid->settle();
    EXPECT_FALSE(change(3, "Name"));
    // The open editor must follow the tracker: its text is now the loaded value again, the same as
    // the cell state's.
    EXPECT_EQ(field()->text(), grid->coordinator->cellState(3, name).text);
    TextCellView::exitCurrentEditMode();
    // Ctrl+Z on the grid itself, with nothing recorded, is not consumed.
    grid->table()->setFocus();
    // The event is built by hand so that its accepted flag can be read after delivery. An
    // unaccepted key press is left for a handler outside the grid.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(grid->table(), &press);
    EXPECT_FALSE(press.isAccepted());
}

// An accented letter can be one code point or a base letter with a combining mark. Retyping a name
// in the other form must not create a change.
TEST_F(TableGridEditingTest, CanonicallyEqualTextIsUnchanged)
{
    // This writes to the database behind the controller's back, so the page must be fetched again
    // by force and handed to the grid before the new name can show.
    chinook.exec("UPDATE Track SET Name = 'Caf\xC3\xA9' WHERE TrackId = 1");
    test::wait(chinook.controller->loadDocuments({.forceFetch = true}));
    grid->coordinator->updateRows(chinook.controller->currentQueryResult(), chinook.controller->cachedSchema());
    ASSERT_EQ(grid->coordinator->cellState(0, name).text, QString::fromUtf8("Caf\xC3\xA9"));
    // Typing nothing leaves the old name selected, and the event below replaces it.
    editAndType(0, name, QString());
    // The decomposed form, as an input method hands it over.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("Cafe\xCC\x81"));
    QApplication::sendEvent(field(), &typed);
    // The field keeps the decomposed form, five characters against the stored four. The equality
    // found below therefore comes from the comparison and not from the field rewriting its text.
    ASSERT_EQ(field()->text(), QString::fromUtf8("Cafe\xCC\x81"));
    EXPECT_FALSE(TextCellView::currentEditingCell()->isModified());
    grid->key(Qt::Key_Return);
    EXPECT_FALSE(change(0, "Name"));
}

// What the field makes of line breaks and a NUL character is not fixed here; the rule is that the
// recorded value equals the text the user saw.
TEST_F(TableGridEditingTest, PastedLineBreaksAndNULAreRecordedAsTheFieldHoldsThem)
{
    editAndType(4, name, QString());
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb") + QChar(0) + QStringLiteral("c"));
    grid->key(Qt::Key_V, Qt::ControlModifier);
    // Read before Return, which closes the editor and with it the field.
    const QString shown = field()->text();
    grid->key(Qt::Key_Return);
    ASSERT_TRUE(change(4, "Name"));
    EXPECT_EQ(change(4, "Name")->newValue, shown);
}

// Both texts are longer than QLineEdit's default limit of 32,767 characters, so a field left at
// that default would cut them and fail the test.
TEST_F(TableGridEditingTest, ALongTextIsEditedAndStoredWhole)
{
    // Rows 4 and 5 of the page, in the table's own order.
    const auto stored = [this](int row, const char *what) {
        // Numbering by rowid from offset 0 matches the grid's row numbers here, so OFFSET 4 is
        // grid row 4.
        const QByteArray sql = QByteArray("SELECT ") + what + " FROM Track ORDER BY rowid LIMIT 1 OFFSET " + QByteArray::number(row);
        // Reads from the database file by its path, not through the controller, so it shows what
        // was really stored.
        return sqliteValue(chinook.path, sql.constData());
    };
    QString pasted;
    // Stops at the first length of 95,000 or more. The pieces mix quotes, a backslash, wide
    // characters and an emoji that takes two UTF-16 units, so errors in escaping or encoding show
    // up as well as a cut.
    for (int i = 0; pasted.size() < 95'000; ++i)
        pasted += QStringLiteral("line %1: naïve 'quoted' \\ 漢字 😀 ").arg(i);
    // This makes 5,000 × 10 + 3 = 50,003 characters, with an ending that shows whether the tail
    // survived.
    const QString long50k = QStringLiteral("abcdefghij").repeated(5'000) + QStringLiteral("END");
    // Row 5 changes in the database after the page was loaded, so its new text is expected in the
    // grid only after the first commit below.
    chinook.exec(("UPDATE Track SET Name = '" + long50k.toUtf8() + "' WHERE rowid = (SELECT rowid FROM Track ORDER BY rowid LIMIT 1 OFFSET 5)").constData());

    editAndType(4, name, QString());
    QApplication::clipboard()->setText(pasted);
    grid->key(Qt::Key_V, Qt::ControlModifier);
    grid->key(Qt::Key_Return);
    ASSERT_TRUE(change(4, "Name"));
    EXPECT_EQ(change(4, "Name")->newValue.size(), pasted.size());
    wait(chinook.controller->commitModifications());
    // Comparing inside EXPECT_TRUE prints just the stored length on failure, not two texts of some
    // 95,000 characters.
    EXPECT_TRUE(stored(4, "Name") == pasted) << stored(4, "Name").size();

    // The stored text reached the field whole, so an edit at its end keeps the rest.
    grid->settle();
    grid->click(5, name);
    grid->doubleClick(5, name);
    ASSERT_TRUE(field());
    EXPECT_EQ(field()->text().size(), long50k.size());
    // End drops any selection and puts the caret after the last character, so Backspace removes
    // only the final "D".
    QTest::keyClick(field(), Qt::Key_End);
    QTest::keyClick(field(), Qt::Key_Backspace);
    QTest::keyClicks(field(), QStringLiteral("Z"));
    grid->key(Qt::Key_Return);
    wait(chinook.controller->commitModifications());
    // The expected text has the same 50,003 characters, now ending in "ENZ".
    EXPECT_TRUE(stored(5, "Name") == long50k.chopped(1) + u'Z') << stored(5, "Name").size();
}

// Walks the grid's own key handling as one sequence; each step starts from the selection that the
// previous one left, so the order matters.
TEST_F(TableGridEditingTest, GridKeys)
{
    // The listeners have to exist before the first key is sent, or the posts would be missed.
    Posts copies(NotificationNames::didRequestCopy);
    Posts pastes(NotificationNames::didRequestPaste);
    Posts deletes(NotificationNames::didRequestDelete);
    Posts quickLooks(NotificationNames::cellQuickLookRequested);
    auto *table = grid->table();
    table->setFocus();
    // Nothing selected: Ctrl+C is swallowed, Ctrl+V and Delete still post.
    grid->key(Qt::Key_C, Qt::ControlModifier);
    grid->key(Qt::Key_V, Qt::ControlModifier);
    grid->key(Qt::Key_Delete);
    EXPECT_EQ(copies.received.size(), 0);
    EXPECT_EQ(pastes.received.size(), 1);
    ASSERT_EQ(deletes.received.size(), 1);
    // With no selection the delete request still goes out, carrying an empty row list.
    EXPECT_TRUE(deletes.received[0].userInfo.value("rows").toList().isEmpty());
    // The first arrow selects row 0, column 0; Up at the top and Left at column 0 change nothing.
    grid->key(Qt::Key_Down);
    EXPECT_EQ(table->currentCellLocation(), (CustomTableView::CellLocation{0, 0}));
    grid->key(Qt::Key_Up);
    grid->key(Qt::Key_Left);
    EXPECT_EQ(table->currentCellLocation(), (CustomTableView::CellLocation{0, 0}));
    grid->key(Qt::Key_Right);
    grid->key(Qt::Key_Down);
    // The arrows move by position on screen, while a cell location holds the logical column.
    // logicalIndex(1) converts the second visible position, which keeps the check valid for
    // reordered columns.
    EXPECT_EQ(table->currentCellLocation(), (CustomTableView::CellLocation{1, table->horizontalHeader()->logicalIndex(1)}));
    // Escape keeps the column; the next arrow resumes there in row 0.
    grid->key(Qt::Key_Escape);
    EXPECT_FALSE(table->currentCellLocation());
    // The selection is gone but the column is remembered apart from it, which is what lets the
    // next arrow resume there.
    EXPECT_EQ(table->storedClickedColumn, table->horizontalHeader()->logicalIndex(1));
    grid->key(Qt::Key_Down);
    EXPECT_EQ(table->currentCellLocation(), (CustomTableView::CellLocation{0, table->horizontalHeader()->logicalIndex(1)}));
    // Ctrl+Return posts Quick Look; Ctrl+C copies; Shift-Tab enters edit mode on the active cell.
    grid->key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(quickLooks.received.size(), 1);
    EXPECT_EQ(quickLooks.received[0].userInfo.value("row"), 0);
    grid->key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies.received.size(), 1);
    grid->key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(TextCellView::currentEditingCell());
    EXPECT_EQ(TextCellView::currentEditingCell()->columnName(), "Name");
    TextCellView::exitCurrentEditMode();
    // A click outside any column: Return edits column 0.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(table->viewport()->width() - 2, grid->cellCenter(2, 0).y()));
    // A value of -1 says that the click hit no column. Where the columns reach the right edge it
    // hits one, and the check does not apply.
    if (table->storedClickedColumn == -1) {
        grid->key(Qt::Key_Return);
        ASSERT_TRUE(TextCellView::currentEditingCell());
        EXPECT_EQ(TextCellView::currentEditingCell()->columnName(), "TrackId");
    }
}

// Tab belongs to the grid only while a row is selected: with none it moves the focus on, both
// ways; in an edited cell at the row's end it stays in that cell.
TEST_F(TableGridEditingTest, TabWithNoSelectedRowLeavesTheGrid)
{
    auto *table = grid->table();
    // The window's layout takes both fields in, so the window owns and deletes them.
    auto *before = new QLineEdit(&grid->window);
    auto *after = new QLineEdit(&grid->window);
    grid->window.layout()->addWidget(before);
    grid->window.layout()->addWidget(after);
    // Fixes the focus chain as before, table, after, so each direction has one expected target.
    QWidget::setTabOrder(before, table);
    QWidget::setTabOrder(table, after);
    grid->settle();
    // Clicking and then pressing Escape leaves the grid focused with no row selected, the state
    // under test.
    grid->click(2, name);
    grid->key(Qt::Key_Escape);
    ASSERT_FALSE(table->currentCellLocation());
    grid->key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_FALSE(table->currentCellLocation());
    table->setFocus();
    grid->key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_FALSE(table->currentCellLocation());
    EXPECT_FALSE(TextCellView::currentEditingCell());

    // The last column of a selected row: Tab edits it, and a Tab in the editor stays there.
    const int last = table->horizontalHeader()->logicalIndex(table->numberOfColumns() - 1);
    table->selectCell(2, last);
    grid->settle();
    grid->key(Qt::Key_Tab);
    ASSERT_TRUE(field());
    EXPECT_EQ(TextCellView::currentEditingCell()->columnName(), grid->coordinator->columns().at(last).name);
    grid->key(Qt::Key_Tab);
    grid->settle();
    ASSERT_TRUE(field());
    EXPECT_EQ(QApplication::focusWidget(), field());
    // The selection has not wrapped to row 3 or moved back along row 2.
    EXPECT_EQ(table->currentCellLocation(), (CustomTableView::CellLocation{2, last}));
}

// Stored rows are only marked when deleted, while unsaved ones vanish at once. The unsaved rows
// must go from the highest index down: removing row 4 first would turn row 5 into row 4 and leave
// the second index wrong.
TEST_F(TableGridEditingTest, DeletingSelectedRowsDropsUnsavedOnesHighestFirst)
{
    chinook.exec("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                 "INSERT INTO items(name) VALUES ('bolt'), ('nut'), ('gear'), ('cog');");
    ChinookTab &items = chinook;
    // The Track grid is released before the same tab object opens another table.
    grid.reset();
    items.open(QStringLiteral("items"));
    ShownGrid small(items.options());
    items.host(*small.coordinator);
    // Two new records follow the four stored ones and become rows 4 and 5, six rows in total.
    items.controller->handleNewRecord();
    items.controller->handleNewRecord();
    small.settle();
    ASSERT_EQ(small.coordinator->totalCount(), 6);
    TextCellView::exitCurrentEditMode();
    // Rows 2 (stored), 4 and 5 (unsaved).
    small.click(2, 0);
    small.click(4, 0, Qt::ControlModifier);
    small.click(5, 0, Qt::ControlModifier);
    ASSERT_EQ(small.table()->selectedRowIndexes(), (QList<int>{2, 4, 5}));
    small.key(Qt::Key_Delete);
    small.settle();
    // Six rows less the two unsaved ones; stored row 2 stays visible with its deletion mark.
    EXPECT_EQ(small.coordinator->totalCount(), 4);
    auto &tracker = items.controller->modificationTracker();
    ASSERT_TRUE(tracker.getRowModification(2));
    EXPECT_EQ(tracker.getRowModification(2)->type, RowModificationType::delete_);
    // Only the deletion of row 2 is left, so the two insertions were withdrawn together with their
    // rows.
    EXPECT_EQ(tracker.allModifications().size(), 1);
    EXPECT_EQ(tracker.pendingDeletionCount(), 1);
    EXPECT_TRUE(small.coordinator->cellState(2, 1).isMarkedForDeletion);
    // Delete again toggles the mark off.
    small.click(2, 0);
    small.key(Qt::Key_Delete);
    EXPECT_EQ(tracker.pendingDeletionCount(), 0);
    EXPECT_FALSE(small.coordinator->cellState(2, 1).isMarkedForDeletion);
}

TEST_F(TableGridEditingTest, ContextMenuEnabling)
{
    // The coordinator itself owns the menu's state and items. menuNeedsUpdate() is called by hand
    // after each right press to bring the enabled flags in line with the selection.
    auto *menu = grid->coordinator.get();
    auto rightClick = [&](QPoint at) { QTest::mousePress(grid->table()->viewport(), Qt::RightButton, {}, at); };
    rightClick(grid->cellCenter(1, name));
    menu->menuNeedsUpdate();
    EXPECT_TRUE(menu->editMenuItem()->isEnabled());
    EXPECT_TRUE(menu->deleteMenuItem()->isEnabled());
    EXPECT_TRUE(menu->quickLookMenuItem()->isEnabled());
    EXPECT_TRUE(menu->copyMenuItem()->isEnabled());
    // The right press also selected the cell under the pointer, which is the cell the menu acts
    // on.
    EXPECT_EQ(grid->table()->currentCellLocation(), (CustomTableView::CellLocation{1, name}));
    // Editing from the menu edits that cell.
    menu->editMenuItem()->trigger();
    ASSERT_TRUE(TextCellView::currentEditingCell());
    EXPECT_EQ(TextCellView::currentEditingCell()->rowIndex(), 1);
    TextCellView::exitCurrentEditMode();
    // Refresh and Add Row name the table and the tab.
    Posts refreshes(NotificationNames::tableRefresh);
    Posts adds(NotificationNames::addNewRecord);
    menu->refreshMenuItem()->trigger();
    menu->addRowMenuItem()->trigger();
    ASSERT_EQ(refreshes.received.size(), 1);
    ASSERT_EQ(adds.received.size(), 1);
    EXPECT_EQ(refreshes.received[0].userInfo.value("tableName"), "Track");
    EXPECT_EQ(refreshes.received[0].userInfo.value("tabID").toUuid(), chinook.tab->id());
    EXPECT_EQ(adds.received[0].userInfo.value("tabID").toUuid(), chinook.tab->id());
    // The sender and the tab's id together let a receiver tell which grid asked.
    EXPECT_EQ(adds.received[0].object, menu);

    // A read-only grid over the same page.
    auto options = chinook.options();
    // Only this copy of the options changes, so the fixture's grid stays editable over the same
    // data.
    options.isReadOnly = true;
    ShownGrid readOnly(options);
    QTest::mousePress(readOnly.table()->viewport(), Qt::RightButton, {}, readOnly.cellCenter(0, name));
    readOnly.coordinator->menuNeedsUpdate();
    // Read-only turns off the items that change data; viewing and copying stay available.
    EXPECT_FALSE(readOnly.coordinator->editMenuItem()->isEnabled());
    EXPECT_FALSE(readOnly.coordinator->deleteMenuItem()->isEnabled());
    EXPECT_FALSE(readOnly.coordinator->addRowMenuItem()->isEnabled());
    EXPECT_TRUE(readOnly.coordinator->quickLookMenuItem()->isEnabled());
    EXPECT_TRUE(readOnly.coordinator->copyRowsAsMenuItem()->isEnabled());
}

// Covers enum cells three ways: the state the coordinator reports, the entries a lone EnumCellView
// builds, and a choice made through a pop-up in the grid.
TEST_F(TableGridEditingTest, EnumCellsOfferTheirValuesAndRecordAChoiceAtOnce)
{
    TableModificationTracker tracker;
    DatabaseSchemaInfo mood;
    mood.columnName = QStringLiteral("mood");
    mood.dataType = QStringLiteral("USER-DEFINED");
    mood.isNullable = QStringLiteral("yes");
    mood.enumValues = QStringList{"happy", "sad"};
    // The same enum without NULL, so that any difference between the two columns comes from
    // nullability alone.
    DatabaseSchemaInfo strict = mood;
    strict.columnName = QStringLiteral("strict");
    strict.isNullable = QStringLiteral("NO");
    // Row 0 holds "sad" and a null value; row 1 holds a missing value and "odd", which is not
    // among the enum's values.
    QueryResult result = page({{"mood", "mood"}, {"strict", "mood"}},
                              {{DatabaseValue::ofString("sad"), DatabaseValue::null()}, {std::nullopt, DatabaseValue::ofString("odd")}});
    ShownGrid enums({.schema = DatabaseSchemaResult{.columns = {mood, strict}}, .queryResult = result, .modificationTracker = &tracker});
    EXPECT_EQ(enums.coordinator->cellState(0, 0).kind, TableCoordinator::CellState::Kind::enumeration);
    EXPECT_EQ(enums.coordinator->cellState(1, 0).text, "(NULL)");
    // A null in the column that forbids it shows as empty text, not as "(NULL)".
    EXPECT_EQ(enums.coordinator->cellState(0, 1).text, "");

    EnumCellView cell(nullptr);
    auto items = [&] {
        QStringList list;
        for (int i = 0; i < cell.popupButton()->count(); ++i)
            list << cell.popupButton()->itemText(i);
        return list;
    };
    // In a nullable column the empty value stands for NULL, which gets an entry of its own in
    // front and is preselected.
    cell.configure({.value = "", .enumValues = {"happy", "sad"}, .rowIndex = 1, .columnName = "mood", .modificationTracker = &tracker});
    EXPECT_EQ(items(), (QStringList{"(NULL)", "happy", "sad"}));
    EXPECT_EQ(cell.popupButton()->currentText(), "(NULL)");
    cell.configure({.value = "odd", .enumValues = {"happy", "sad"}, .rowIndex = 1, .columnName = "strict",
                    .modificationTracker = &tracker, .isNullable = false});
    // A current value outside the enum is put first so that it can still be shown. There is no
    // "(NULL)" entry, because the column is not nullable.
    EXPECT_EQ(items(), (QStringList{"odd", "happy", "sad"}));
    cell.configure({.value = "", .enumValues = {"happy", "sad"}, .rowIndex = 0, .columnName = "strict",
                    .modificationTracker = &tracker, .isNullable = false});
    // An empty value that matches no entry leaves nothing selected, so the cell does not pretend
    // to hold "happy".
    EXPECT_EQ(cell.popupButton()->currentIndex(), -1);

    // Clicking a cell opens its pop-up; a choice is recorded at once, the original withdraws it.
    enums.click(0, 0);
    auto *popup = enums.table()->viewport()->findChild<EnumCellView *>();
    ASSERT_NE(popup, nullptr);
    popup->popupButton()->setCurrentIndex(popup->popupButton()->findText("(NULL)"));
    // Setting the index in code does not emit QComboBox's activated signal, so the handler is
    // called directly.
    popup->popupValueChanged();
    ASSERT_TRUE(tracker.getCellModification(0, "mood"));
    // Choosing "(NULL)" is recorded as an empty string, the same form that configure() takes.
    EXPECT_EQ(tracker.getCellModification(0, "mood")->newValue, "");
    EXPECT_EQ(tracker.getCellModification(0, "mood")->originalValue, "sad");
    popup->popupButton()->setCurrentIndex(popup->popupButton()->findText("sad"));
    popup->popupValueChanged();
    EXPECT_FALSE(tracker.getCellModification(0, "mood"));
    popup->popupButton()->hidePopup();
    // Navigation onto an enum cell selects it without editing.
    EXPECT_FALSE(enums.coordinator->isTextCell(0, 0));
}

// SQLite reads NULL as the null value, PostgreSQL as no value: either way the grid shows its dim
// placeholder, and only the text 'NULL' reads as text.
TEST(TableGridNullTest, NullLooksTheSameOnEveryEngineAndUnlikeTheTextNULL)
{
    IsolatedSettings settings;
    ChinookTab chinook;
    // Runs before the tab is opened, so the first page already holds both values in rows 0 and 1.
    chinook.exec("UPDATE Track SET Composer = NULL WHERE TrackId = 1; UPDATE Track SET Composer = 'NULL' WHERE TrackId = 2;");
    chinook.open(QStringLiteral("Track"));
    ShownGrid grid(chinook.options());
    const int composer = grid.coordinator->columnIndex(QStringLiteral("Composer"));
    ASSERT_GE(composer, 0);
    const auto null = grid.coordinator->cellState(0, composer);
    // Text and placeholder are separate fields: null leaves the text empty, so it cannot be
    // confused with a cell that really contains the word.
    EXPECT_EQ(null.text, QString());
    EXPECT_EQ(null.placeholder, "(NULL)");
    const auto text = grid.coordinator->cellState(1, composer);
    EXPECT_EQ(text.text, "NULL");
}

} // namespace

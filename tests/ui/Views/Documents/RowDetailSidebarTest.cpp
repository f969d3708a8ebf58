/*
 * Drives the row detail sidebar end to end: tests click real grid cells, type into the sidebar's
 * value boxes, press its buttons, and then read the stored data back outside the sidebar. A click
 * runs from the grid's selection callback into the tab, and the sidebar builds its fields from the
 * tab's selected row, so a row has to be selected before a field is looked up or edited. One
 * table-driven test needs no window and checks how values turn into text and typed text into
 * values. The others run over SQLite, PostgreSQL and Convex, where a refused or failed save must
 * keep the typed edits and leave the stored row as it was.
 */
#include "ui/Views/Documents/GridTestSupport.h"

#include "Views/Documents/RightSidebar/RowDetailSidebarViewController.h"

#include "Database/DecimalNumber.h"
#include "Models/AppViewModel.h"
#include "Utilities/NotificationNames.h"

#include "core/DeployLink/ConvexDouble.h"
#include "ui/Views/Documents/PostgreSQLTables.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <nlohmann/json.hpp>

using namespace vorn;
using namespace vorn::test;

namespace {

// The grid and the sidebar side by side in one test window, over a table tab's real data
// controller: the grid publishes its selection into the tab, the host adds the row's cells.
struct SidebarWindow {
    // The order matters: the grid is built from the page the controller already holds, so that
    // page must be loaded before this runs, and the sidebar loads its content only once the window
    // is on screen.
    SidebarWindow(const std::shared_ptr<ConnectionInstance> &instance, const std::shared_ptr<DatabaseTab> &tab,
                  const std::shared_ptr<TableDataController> &controller)
        : tab(tab), controller(controller)
    {
        // The callback holds the tab by shared pointer, while the modification tracker is passed
        // as a bare address inside the controller, which the controller member keeps alive.
        grid = std::make_unique<TableCoordinator>(TableCoordinator::Options{
            .schema = controller->cachedSchema(),
            .queryResult = controller->currentQueryResult(),
            .tableName = tab->name(),
            .modificationTracker = &controller->modificationTracker(),
            .onRowSelected = [tab](const QueryRow *row) {
                // A null row means the selection is gone; clearing the tab's cells is what lets
                // the sidebar return to its empty state.
                if (!row)
                    return tab->setSelectedRowData(std::nullopt);
                DatabaseTab::RowData cells;
                for (auto it = row->begin(); it != row->end(); ++it)
                    cells.insert(it.key(), it.value());
                tab->setSelectedRowData(cells);
            },
            .showPaddingRows = true});
        grid->currentTab = tab.get();
        // With the grid as context object, Qt drops this connection when the grid is destroyed, so
        // the lambda cannot run on a dead grid. It says this->controller because the plain name
        // would mean the constructor's parameter, which is not captured.
        QObject::connect(controller.get(), &TableDataController::viewStateChanged, grid.get(),
                         [this] { grid->updateRows(this->controller->currentQueryResult(), this->controller->cachedSchema()); });
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid->setupTableView(), 1);
        // The third argument collects the widths the sidebar reports while its handle is dragged,
        // so a test can check how often it reported as well as the last width.
        sidebar = new RowDetailSidebarViewController(instance, &model, [this](double width) { widths << width; });
        sidebar->setFixedWidth(int(model.rightSidebarWidth()));
        layout->addWidget(sidebar);
        window.resize(1300, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        sidebar->loadInitialContent();
    }
    // The grid goes first, while the tab and the controller's modification tracker, which it
    // reaches through raw pointers, still exist.
    ~SidebarWindow() { grid.reset(); }

    int column(const QString &name) const { return grid->columnIndex(name); }
    // Selects through a real mouse click at the cell's centre, so the selection takes the same
    // path as a user's. Nothing is scrolled here, so the cell must already lie inside the
    // viewport. Without a column name the first column is clicked.
    void select(int row, const QString &column = QString())
    {
        const int c = column.isEmpty() ? 0 : this->column(column);
        QTest::mouseClick(grid->tableView()->viewport(), Qt::LeftButton, {},
                          grid->tableView()->visualRect(grid->index(row, c)).center());
        // The tab's row index, its cells and the sidebar's fields are separate pieces of state.
        // Waiting for all three keeps a test from reading fields before they are there.
        EXPECT_TRUE(pumpUntil([&] { return tab->selectedRowIndex() == row && tab->selectedRowData() && !sidebar->fieldRows().isEmpty(); }));
        ShownGrid::settle();
    }
    // Field rows carry no name here, so the lookup relies on fieldRows having the same order as
    // orderedKeys. A name outside that order gives null, and so does an index past the field rows.
    // A row must be selected, because the optional is dereferenced unchecked.
    RowDetailFieldRowView *field(const QString &name) const
    {
        const QStringList order = sidebar->orderedKeys(*tab->selectedRowData());
        const qsizetype index = order.indexOf(name);
        return index < 0 ? nullptr : sidebar->fieldRows().value(index);
    }
    // Replaces the whole text through key events, as a user would. The assertions leave only this
    // helper when they fail, and the calling test carries on.
    void edit(const QString &name, const QString &text)
    {
        RowDetailFieldRowView *row = field(name);
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->isEditing());
        row->valueView()->selectAll();
        // Empty text would send no key at all and leave the old value selected but intact, so
        // Backspace removes the selection instead.
        if (text.isEmpty())
            QTest::keyClick(row->valueView(), Qt::Key_Backspace);
        else
            QTest::keyClicks(row->valueView(), text);
    }
    // Buttons are found by their current title, so a press also checks the sidebar's state:
    // "Confirm Delete" can be found only after "Delete" was pressed.
    void press(const QString &title)
    {
        SidebarActionButton *button = sidebar->actionButton(title);
        ASSERT_TRUE(button) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Also true when nothing was started, for example after a save refused while reading the typed
    // text. It says nothing about success, so tests look at saveError or deleteError afterwards.
    bool waitIdle() { return pumpUntil([&] { return !sidebar->isSaving() && !sidebar->isDeleting(); }); }

    // The sidebar keeps this model's address. Declared before the window, the model is destroyed
    // after it, and so after the sidebar the window owns.
    AppViewModel model;
    QWidget window;
    std::shared_ptr<DatabaseTab> tab;
    std::shared_ptr<TableDataController> controller;
    std::unique_ptr<TableCoordinator> grid;
    // Owned by the window, its Qt parent once the layout has taken it, so it must not be deleted
    // here.
    RowDetailSidebarViewController *sidebar = nullptr;
    QList<double> widths;
};

TEST(RowDetailValuesTest, DisplayEditAndConversionTables)
{
    // Every value gets the same type name, "x", so the expected texts can depend only on the kind
    // of value.
    const auto info = [](std::optional<DatabaseValue> value) { return QueryRowInfo{.value = std::move(value), .dataType = "x"}; };
    // The 250 milliseconds tell two date forms apart: the edit text of a date keeps them
    // (07:08:09.250Z), while a date nested in an object is written in whole seconds (07:08:09Z).
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9, 250), Qt::UTC);
    // One value with its text for reading and its text for editing. They differ for doubles and
    // dates: reading follows the user's locale, so 1234.5678 may gain a group separator, while the
    // edit text stays plain so it can be read back.
    struct Shown {
        std::optional<DatabaseValue> value;
        QString display;
        QString edit;
    };
    // A missing value, a null and the string "NULL" all show the same text, while an empty string
    // is marked "(empty)". The two bytes of "hi" become "aGk=", and an object's keys come out
    // sorted although "b" is given first.
    const QList<Shown> shown{
        {std::nullopt, "NULL", "NULL"},
        {DatabaseValue::null(), "NULL", "NULL"},
        {DatabaseValue::ofString(""), "(empty)", "(empty)"},
        {DatabaseValue::ofString("NULL"), "NULL", "NULL"},
        {DatabaseValue::ofBool(false), "false", "false"},
        {DatabaseValue::ofInt64(-1234567), "-1234567", "-1234567"},
        {DatabaseValue::ofDouble(1234.5678), QLocale().toString(1234.5678, 'g', QLocale::FloatingPointShortest), "1234.5678"},
        {DatabaseValue::ofDouble(0.1 + 0.2), QLocale().toString(0.1 + 0.2, 'g', QLocale::FloatingPointShortest), "0.30000000000000004"},
        {DatabaseValue::ofDate(DatabaseDate::fromDateTime(when)), QLocale().toString(when.toLocalTime(), QLocale::ShortFormat),
         "2024-05-06T07:08:09.250Z"},
        {DatabaseValue::ofData("hi"), "aGk=", "aGk="},
        {DatabaseValue::ofObject({{"b", DatabaseValue::ofInt(1)}, {"a", DatabaseValue::ofDate(DatabaseDate::fromDateTime(when))}}),
         "{\n  \"a\" : \"2024-05-06T07:08:09Z\",\n  \"b\" : 1\n}", "{\n  \"a\" : \"2024-05-06T07:08:09Z\",\n  \"b\" : 1\n}"},
        // NaN has no JSON form: the value's own text.
        {DatabaseValue::ofArray({DatabaseValue::ofDouble(std::nan(""))}), DatabaseValue::ofArray({DatabaseValue::ofDouble(std::nan(""))}).description(),
         DatabaseValue::ofArray({DatabaseValue::ofDouble(std::nan(""))}).description()},
    };
    for (const Shown &s : shown) {
        EXPECT_EQ(RowDetailSidebarViewController::displayValue(info(s.value)), s.display) << s.display.toStdString();
        EXPECT_EQ(RowDetailSidebarViewController::editValue(info(s.value)), s.edit) << s.edit.toStdString();
    }

    using Converted = RowDetailSidebarViewController::Converted;
    // An absent value and an invalid QVariant mean different things here: the first expects a
    // refusal, the second expects the text to be accepted as a database null.
    struct Case {
        QString text;
        QString type;
        std::optional<QVariant> value; // none: refused
    };
    // The integer cases sit on the edges of 64 bits: -9223372036854775808 is accepted,
    // 9223372036854775808 is one past the maximum and refused. "123456789012345678.35" has more
    // digits than a double can hold, so it must arrive as a DecimalNumber. Only upper-case "NULL"
    // or empty text gives a null; "null" in a text column stays a string.
    const QList<Case> cases{
        {"7", "INTEGER", QVariant::fromValue(qlonglong(7))},
        {"-9223372036854775808", "bigint", QVariant::fromValue(std::numeric_limits<qlonglong>::min())},
        {"7a", "integer", std::nullopt},
        {"1,234", "int", std::nullopt},
        // An array goes as typed, whatever its elements: the driver reads it for the column.
        {"[4,5]", "INTEGER[]", QVariant("[4,5]")},
        {"{t,f}", "boolean[]", QVariant("{t,f}")},
        {"{1.5,2}", "numeric[]", QVariant("{1.5,2}")},
        {"{1,2}", "integer[3]", QVariant("{1,2}")},
        {"9223372036854775808", "bigint", std::nullopt},
        {"1 day", "interval", QVariant("1 day")},
        {"(1,2)", "point", QVariant("(1,2)")},
        {"1e3", "double precision", QVariant(1000.0)},
        {"1,234.5", "REAL", std::nullopt},
        {"inf", "float", std::nullopt},
        {"1e3", "numeric", QVariant::fromValue(DecimalNumber{"1000"})},
        {"123456789012345678.35", "NUMERIC(20,2)", QVariant::fromValue(DecimalNumber{"123456789012345678.35"})},
        {"abc", "decimal", std::nullopt},
        {"TRUE", "boolean", QVariant(true)},
        {"0", "bool", QVariant(false)},
        {"yes", "boolean", std::nullopt},
        {"NULL", "text", QVariant()},
        {"", "integer", QVariant()},
        {"null", "text", QVariant("null")},
    };
    for (const Case &c : cases) {
        // The result is a variant: a bare QString is the refusal message, a QVariant is the value.
        // Accepted text therefore arrives as a QVariant holding a string, which is how the two are
        // told apart.
        const Converted converted = RowDetailSidebarViewController::convertToOriginalType(c.text, c.type, "col");
        if (!c.value) {
            ASSERT_TRUE(std::holds_alternative<QString>(converted)) << c.text.toStdString();
            // The message must quote the refused text, so the user can see which entry is meant.
            EXPECT_TRUE(std::get<QString>(converted).contains(c.text)) << std::get<QString>(converted).toStdString();
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<QVariant>(converted)) << c.text.toStdString() << " " << c.type.toStdString();
        const QVariant &value = std::get<QVariant>(converted);
        // Types are compared first because QVariant equality converts between numbers: an int 7
        // would equal a qlonglong 7 and hide a wrong type.
        EXPECT_EQ(value.metaType(), c.value->metaType()) << c.text.toStdString();
        if (c.value->canConvert<DecimalNumber>() && c.value->isValid() && c.value->metaType() == QMetaType::fromType<DecimalNumber>())
            EXPECT_EQ(value.value<DecimalNumber>(), c.value->value<DecimalNumber>());
        else
            EXPECT_EQ(value, *c.value) << c.text.toStdString();
    }
}

class RowDetailChinookTest : public ::testing::Test {
protected:
    // The window reads the tab and controller that opening the table produces, so the table is
    // opened first. Tests that need another table repeat these two steps after dropping the
    // window.
    void SetUp() override
    {
        chinook.open(QStringLiteral("Track"));
        window = std::make_unique<SidebarWindow>(chinook.instance, chinook.tab, chinook.controller);
    }
    void TearDown() override { window.reset(); }
    // Reads the database file directly rather than the loaded page, so it shows what was really
    // written. The column goes into the SQL as it stands, which lets callers pass an expression
    // such as typeof(Milliseconds).
    QString track(int id, const char *column) const
    {
        return test::sqliteValue(chinook.path,
                                 QStringLiteral("SELECT %1 FROM Track WHERE TrackId = %2").arg(QLatin1String(column)).arg(id).toUtf8().constData());
    }
    // Maps a row of the currently loaded page to its key. The answer changes when the page is read
    // again, so tests that write take the id beforehand.
    int trackID(int row) const { return int(chinook.controller->currentQueryResult()->rawValue(row, "TrackId")->asInteger()); }

    IsolatedSettings settings;
    ChinookTab chinook;
    std::unique_ptr<SidebarWindow> window;
};

TEST_F(RowDetailChinookTest, FieldsFollowTheSelectionInGridOrder)
{
    auto &sidebar = *window->sidebar;
    // Before a selection there is nothing to show: the empty state stands in for the header and
    // the fields.
    EXPECT_TRUE(sidebar.emptyState()->isVisible());
    EXPECT_FALSE(sidebar.header()->isVisible());
    window->select(3);
    EXPECT_FALSE(sidebar.emptyState()->isVisible());
    const QStringList order = sidebar.orderedKeys(*chinook.tab->selectedRowData());
    // The sidebar takes its order from the column order the tab holds, not from the cells' own
    // container.
    EXPECT_EQ(order, *chinook.tab->selectedColumnOrder());
    EXPECT_EQ(order.first(), "TrackId");
    EXPECT_EQ(sidebar.fieldRows().size(), order.size());
    // A column order naming fewer columns shows those only; names it lacks are skipped.
    chinook.tab->setSelectedColumnOrder(QStringList{"Name", "Missing", "TrackId"});
    EXPECT_EQ(sidebar.orderedKeys(*chinook.tab->selectedRowData()), (QStringList{"Name", "TrackId"}));

    // The resize handle: a drag to the left widens, within 200 to 500.
    window->model.setRightSidebarWidth(300);
    // A negative distance is a move to the left, so -50 takes 300 to 350. The next drag, by 1000
    // to the right, stops at the lower bound of 200.
    sidebar.handleResizeDrag(-50);
    EXPECT_EQ(window->model.rightSidebarWidth(), 350);
    sidebar.handleResizeDrag(1000);
    EXPECT_EQ(window->model.rightSidebarWidth(), 200);
    // Already at 200, a further drag to the right changes nothing and reports nothing, which is
    // why four drags leave three widths in the list below.
    sidebar.handleResizeDrag(5);
    sidebar.handleResizeDrag(-1000);
    EXPECT_EQ(window->model.rightSidebarWidth(), 500);
    EXPECT_EQ(window->widths, (QList<double>{350, 200, 500}));
}

TEST_F(RowDetailChinookTest, SaveWritesOnlyTheChangedFieldsOfOneTrack)
{
    window->select(4, "Name");
    const int id = trackID(4);
    // The next track's name is kept to show afterwards that the update was limited to one key.
    const QString otherName = track(id + 1, "Name");
    // Has to exist before the save, so that it catches the refresh the save posts.
    Posts refreshes(NotificationNames::tableRefresh);
    window->press("Edit");
    ASSERT_TRUE(window->sidebar->isEditing());
    // Another writer changes a column this save does not touch.
    chinook.exec(QStringLiteral("UPDATE Track SET Composer = 'Meanwhile' WHERE TrackId = %1").arg(id).toUtf8().constData());
    window->edit("Name", "Edited in the sidebar");
    window->edit("Milliseconds", "123456");
    window->press("Save Changes");
    ASSERT_TRUE(window->waitIdle());
    EXPECT_FALSE(window->sidebar->saveError()) << window->sidebar->saveError().value_or("").toStdString();
    EXPECT_FALSE(window->sidebar->isEditing());
    EXPECT_EQ(track(id, "Name"), "Edited in the sidebar");
    EXPECT_EQ(track(id, "Milliseconds"), "123456");
    EXPECT_EQ(track(id, "typeof(Milliseconds)"), "integer");
    EXPECT_EQ(track(id, "Composer"), "Meanwhile");
    EXPECT_EQ(track(id + 1, "Name"), otherName);
    // Two fields were changed, yet one refresh is expected: the save counts as a whole. Its table
    // name and tab id tell listeners what was written and from where.
    ASSERT_EQ(refreshes.received.size(), 1);
    EXPECT_EQ(refreshes.received[0].userInfo.value("tableName").toString(), "Track");
    EXPECT_EQ(refreshes.received[0].userInfo.value("tabID").toUuid(), chinook.tab->id());
}

// The fields show their row as the tab reads it again: after the sidebar's own save, and after
// another writer's change, without dropping an edit typed meanwhile; an edit whose row moved away
// is dropped rather than saved into the row that took its place.
TEST_F(RowDetailChinookTest, TheFieldsFollowTheirRowReadAgainAndAnEditStaysWithItsRow)
{
    auto &sidebar = *window->sidebar;
    // Returns an empty string when the selected row has no such field, which lets it be polled
    // inside a wait without a null check at each call.
    const auto shown = [&](const QString &column) {
        RowDetailFieldRowView *row = window->field(column);
        return row ? row->valueView()->toPlainText().toStdString() : std::string();
    };
    // Forces a fresh fetch of the first page and pumps events until the given condition holds.
    // Settling afterwards lets late updates arrive, so the checks that follow see the final state.
    const auto readAgain = [&](const std::function<bool()> &read) {
        chinook.controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1}, true);
        EXPECT_TRUE(pumpUntil(read));
        ShownGrid::settle();
    };
    window->select(4, "Name");
    const int id = trackID(4);

    window->press("Edit");
    window->edit("Name", "Saved in the sidebar");
    window->press("Save Changes");
    ASSERT_TRUE(window->waitIdle());
    ASSERT_EQ(track(id, "Name"), "Saved in the sidebar");
    readAgain([&] { return shown("Name") == "Saved in the sidebar"; });
    // Checked once more after settling, because the wait needs the text to be right only for a
    // moment.
    EXPECT_EQ(shown("Name"), "Saved in the sidebar");

    window->press("Edit");
    window->edit("Name", "Typed, not saved");
    chinook.exec(QStringLiteral("UPDATE Track SET Composer = 'Meanwhile' WHERE TrackId = %1").arg(id).toUtf8().constData());
    // The arrival is judged by the controller's page, not by the Name field, since that field is
    // expected to keep the typed text. Index 4 still means the same track, as no row was added.
    readAgain([&] {
        const auto composer = chinook.controller->currentQueryResult()->rawValue(4, "Composer");
        return composer && composer->stringValue() == QStringLiteral("Meanwhile");
    });
    EXPECT_TRUE(sidebar.isEditing());
    EXPECT_EQ(shown("Name"), "Typed, not saved");
    // Cancelling drops the typed name and uncovers the row as last read, including the composer
    // the other writer set.
    window->press("Cancel");
    EXPECT_EQ(shown("Composer"), "Meanwhile");
    EXPECT_EQ(shown("Name"), "Saved in the sidebar");

    window->press("Edit");
    window->edit("Name", "Meant for the first track");
    // Key 0 comes ahead of the existing tracks, so the rows move down by one and index 4 now holds
    // a different track, while the selection is still kept by index.
    chinook.exec("INSERT INTO Track (TrackId, Name, MediaTypeId, Milliseconds, UnitPrice) VALUES (0, 'Zero', 1, 1, 0.99)");
    // Waits for the page and the sidebar both, since the page can change before the fields have
    // been rebuilt from it.
    readAgain([&] { return trackID(4) != id && shown("TrackId") == std::to_string(trackID(4)); });
    EXPECT_FALSE(sidebar.isEditing());
    EXPECT_TRUE(sidebar.editedValues().isEmpty());
    EXPECT_EQ(shown("Name"), track(trackID(4), "Name").toStdString());
    // The edit was dropped, not written under the old key either: the track still has the name
    // from the first save.
    EXPECT_EQ(track(id, "Name"), "Saved in the sidebar");
}

TEST_F(RowDetailChinookTest, UnreadableNumbersAreRefusedAndTheEditsKept)
{
    window->select(2);
    const int id = trackID(2);
    const QString before = track(id, "Milliseconds");
    window->press("Edit");
    // The comma makes this unreadable as an integer; taking it as 1 or as 1234 would be a guess,
    // so the save is refused.
    window->edit("Milliseconds", "1,234");
    window->press("Save Changes");
    ASSERT_TRUE(window->waitIdle());
    ASSERT_TRUE(window->sidebar->saveError());
    EXPECT_TRUE(window->sidebar->saveError()->contains("1,234"));
    EXPECT_TRUE(window->sidebar->isEditing());
    // The refused text stays as typed, so the user can correct it instead of starting over.
    EXPECT_EQ(window->sidebar->editedValues().value("Milliseconds"), "1,234");
    ASSERT_TRUE(window->sidebar->messageLabel());
    EXPECT_EQ(track(id, "Milliseconds"), before);
    // Unchanged fields send nothing: Cancel, Edit and Save leave editing without a write.
    Posts refreshes(NotificationNames::tableRefresh);
    window->press("Cancel");
    window->press("Edit");
    // No wait follows: with nothing to write, editing ends within the click itself.
    window->press("Save Changes");
    EXPECT_FALSE(window->sidebar->isEditing());
    EXPECT_TRUE(refreshes.received.isEmpty());

    // Copy as JSON: one object with sorted keys.
    window->press("Copy as JSON");
    EXPECT_TRUE(window->sidebar->isCopied());
    // The button is looked up by its new title, which shows that the visible label changed along
    // with the flag.
    EXPECT_TRUE(window->sidebar->actionButton("Copied!"));
    // ordered_json keeps the keys in the order of the text, so begin() is the first key on the
    // clipboard. The plain json type would sort them itself and the check would prove nothing.
    // AlbumId comes first here although the grid starts with TrackId.
    const auto json = nlohmann::ordered_json::parse(QGuiApplication::clipboard()->text().toStdString());
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.begin().key(), "AlbumId");
    EXPECT_EQ(json["TrackId"].get<int>(), id);
}

TEST_F(RowDetailChinookTest, DeleteRemovesExactlyOneRowAfterConfirmation)
{
    const QString count = test::sqliteValue(chinook.path, "SELECT count(*) FROM Track");
    // The three rows share the same text, so only the key tells them apart; a delete that matched
    // on v would remove them all.
    chinook.exec("CREATE TABLE Scratch(k INTEGER PRIMARY KEY, v TEXT); INSERT INTO Scratch VALUES (1, 'same'), (2, 'same'), (3, 'same');");
    // The window works on the old tab and controller, so it is torn down before another table is
    // opened.
    window.reset();
    chinook.open(QStringLiteral("Scratch"));
    window = std::make_unique<SidebarWindow>(chinook.instance, chinook.tab, chinook.controller);
    window->select(1);
    // The first press only asks for confirmation; the row goes with the second.
    window->press("Delete");
    EXPECT_TRUE(window->sidebar->isConfirmingDelete());
    window->press("Confirm Delete");
    ASSERT_TRUE(window->waitIdle());
    EXPECT_FALSE(window->sidebar->deleteError());
    EXPECT_EQ(test::sqliteValue(chinook.path, "SELECT count(*) FROM Scratch"), "2");
    EXPECT_EQ(test::sqliteValue(chinook.path, "SELECT group_concat(k) FROM Scratch"), "1,3");
    EXPECT_EQ(test::sqliteValue(chinook.path, "SELECT count(*) FROM Track"), count);
    EXPECT_FALSE(chinook.tab->selectedRowData());
    EXPECT_TRUE(pumpUntil([&] { return window->sidebar->emptyState()->isVisible(); }));
    // The tab reads its page again, as the posted refresh has it: the row that took the deleted
    // one's place is not chosen for the user, and the sidebar keeps its empty state.
    chinook.controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1}, true);
    ASSERT_TRUE(pumpUntil([&] { return chinook.controller->currentQueryResult()->rows.size() == 2; }));
    ShownGrid::settle();
    EXPECT_TRUE(window->sidebar->emptyState()->isVisible());
    EXPECT_FALSE(chinook.tab->selectedRowData());
    EXPECT_FALSE(chinook.tab->selectedRowIndex());
    EXPECT_TRUE(window->grid->tableView()->selectedRowIndexes().isEmpty());
    // Row 1 held key 2 before and holds key 3 now. Choosing the same index again must still fill
    // the sidebar, this time with the new row.
    window->select(1);
    ASSERT_TRUE(window->field("k"));
    EXPECT_EQ(window->field("k")->valueView()->toPlainText(), "3");
}

// A value box is as tall as its text and never scrolls: the wheel over it scrolls the sidebar,
// and every box keeps its first line in view.
TEST_F(RowDetailChinookTest, TheWheelOverAValueBoxScrollsTheSidebar)
{
    QString columns, values;
    // Twelve further columns make the fields taller than the 700 pixel window; without something
    // to scroll, the checks on the scroll bar would mean nothing.
    for (int i = 0; i < 12; ++i) {
        columns += QStringLiteral(", c%1 TEXT").arg(i);
        values += QStringLiteral(", 'value %1'").arg(i);
    }
    // Both parts are filled in with a single arg call, so no text put in for one marker is
    // searched for the other. char(10) gives the note real line breaks, and so a box of three
    // lines.
    chinook.exec(QStringLiteral("CREATE TABLE Notes(id INTEGER PRIMARY KEY, note TEXT, tag TEXT%1);"
                                "INSERT INTO Notes VALUES (1, 'line1' || char(10) || 'line2' || char(10) || 'line3',"
                                " '6F9619FF-8B86-D011-B42D-00C04FC964FF'%2);")
                     .arg(columns, values)
                     .toUtf8()
                     .constData());
    window.reset();
    chinook.open(QStringLiteral("Notes"));
    window = std::make_unique<SidebarWindow>(chinook.instance, chinook.tab, chinook.controller);
    window->select(0);
    QScrollBar *sidebarScroll = window->sidebar->scrollView()->verticalScrollBar();
    ASSERT_GT(sidebarScroll->maximum(), 0) << "the fields overflow the sidebar";
    // One turn of the wheel: the field under the pointer and the keys held down.
    struct Notch {
        const char *field;
        Qt::KeyboardModifiers modifiers;
    };
    // With Ctrl too: a read-only text view would zoom its text past the box's height.
    for (const Notch &notch : {Notch{"note", Qt::NoModifier}, Notch{"tag", Qt::NoModifier}, Notch{"note", Qt::ControlModifier}}) {
        SCOPED_TRACE(notch.field);
        // Back to the top each time, so that a value above 0 afterwards can only come from this
        // turn.
        sidebarScroll->setValue(0);
        SidebarValueTextView *box = window->field(notch.field)->valueView();
        // Taken before the wheel event, to be compared with the height and the fitting height
        // after it.
        const int height = box->height();
        const QPointF at = QRectF(box->viewport()->rect()).center();
        // An angle delta of -120 is one ordinary wheel step downwards.
        QWheelEvent wheel(at, box->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, notch.modifiers,
                          Qt::NoScrollPhase, false);
        // As the platform delivers it (sendEvent would not): only a spontaneous wheel event travels on to
        // the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(box->viewport(), &wheel);
        ShownGrid::settle();
        EXPECT_GT(sidebarScroll->value(), 0);
        EXPECT_EQ(box->verticalScrollBar()->maximum(), 0) << "the box fits its text";
        EXPECT_EQ(box->cursorForPosition(QPoint(1, 1)).position(), 0) << "the first line shows at the top";
        EXPECT_EQ(box->height(), height);
        EXPECT_EQ(box->fittingHeight(), height);
    }
}

// A BLOB field shows its bytes as Base64 and saves the bytes Base64 typed into it reads as; text
// that is not Base64 is refused with the edit kept, and clearing the field still stores NULL.
TEST_F(RowDetailChinookTest, ABlobFieldSavesTheBytesOfTheBase64TypedIntoIt)
{
    // The five bytes DE AD BE EF 00 make one full group of three and a rest of two, hence
    // "3q2+7wA=" with one padding sign. The zero byte at the end would be lost if the value were
    // handled as a C string.
    chinook.exec("CREATE TABLE Bins(k INTEGER PRIMARY KEY, data BLOB, note TEXT); INSERT INTO Bins VALUES (1, x'deadbeef00', 'n');");
    window.reset();
    chinook.open(QStringLiteral("Bins"));
    window = std::make_unique<SidebarWindow>(chinook.instance, chinook.tab, chinook.controller);
    // Type, bytes and note in one text, so a single comparison shows whether either column
    // changed, or whether the bytes were stored as text.
    const auto stored = [&] { return test::sqliteValue(chinook.path, "SELECT typeof(data) || ':' || hex(data) || ':' || note FROM Bins"); };
    window->select(0);
    ASSERT_TRUE(window->field("data"));
    EXPECT_EQ(window->field("data")->valueView()->toPlainText(), "3q2+7wA=");
    window->press("Edit");
    // Three characters without padding are not a complete Base64 group, so this is refused instead
    // of being read as two bytes.
    window->edit("data", "AQI");
    window->press("Save Changes");
    ASSERT_TRUE(window->waitIdle());
    ASSERT_TRUE(window->sidebar->saveError());
    EXPECT_TRUE(window->sidebar->saveError()->contains("\"AQI\"")) << window->sidebar->saveError()->toStdString();
    EXPECT_TRUE(window->sidebar->isEditing());
    EXPECT_EQ(stored(), "blob:DEADBEEF00:n");

    // The refused save left editing on, so no new press of Edit is needed. "AQID" is 01 02 03 in
    // the BLOB column, while the same letters in the text column stay letters: the column decides,
    // not the look of the text.
    window->edit("data", "AQID");
    window->edit("note", "AQID");
    window->press("Save Changes");
    ASSERT_TRUE(window->waitIdle());
    EXPECT_FALSE(window->sidebar->saveError()) << window->sidebar->saveError().value_or("").toStdString();
    EXPECT_EQ(stored(), "blob:010203:AQID");

    window->press("Edit");
    window->edit("data", "");
    window->press("Save Changes");
    ASSERT_TRUE(window->waitIdle());
    // Asks for the type alone, because joining a null with || would make the combined text null as
    // well.
    EXPECT_EQ(test::sqliteValue(chinook.path, "SELECT typeof(data) FROM Bins"), "null");
}

// PostgreSQL: typed writes to one row by its key, a table without one refused, a failed write kept.
class RowDetailPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // side_keyed has a primary key and a pay value with too many digits for a double, so a
        // detour through floating point would show. side_loose has no key, and its two rows share
        // an id, so no condition on id picks out just one.
        tables.create("DROP TABLE IF EXISTS side_keyed, side_loose;",
                      "CREATE TABLE side_keyed(id integer PRIMARY KEY, title text NOT NULL, pay numeric(20,2), ok boolean, score double precision,"
                      " nums integer[], flags boolean[], amounts numeric[]);"
                      "INSERT INTO side_keyed VALUES (1, 'one', 123456789012345678.25, false, 1.5, '{1,2}', '{t}', '{0.5}'),"
                      " (2, 'two', 1, true, 2.5, NULL, NULL, NULL);"
                      "CREATE TABLE side_loose(id integer, title text);"
                      "INSERT INTO side_loose VALUES (1, 'a'), (1, 'b');");
        instance = tables.connect(center);
        ASSERT_TRUE(instance->isReady());
    }
    // The window goes before the connection it works over is closed. The instance can still be
    // null, as this also runs when SetUp stopped before connecting.
    void TearDown() override
    {
        window.reset();
        if (instance)
            test::wait(instance->disconnect());
    }
    QString sql(const QString &text) const { return tables.sql(text); }
    // openTableTab fills in the tab member, so the window can be built only after it. Later checks
    // take the table's name from the tab rather than from the literal passed here.
    void open(const char *table)
    {
        controller = openTableTab(instance, center, sql(QString::fromUtf8(table)), tab);
        window = std::make_unique<SidebarWindow>(instance, tab, controller);
    }
    // Finds the page row by key, so tests need not rely on the order in which the server returns
    // rows. Gives -1 when the id is not on the page.
    int rowWithID(int id) const
    {
        const auto page = controller->currentQueryResult();
        for (qsizetype r = 0; r < page->rawRows.size(); ++r)
            if (page->rawValue(r, "id")->asInteger() == id)
                return int(r);
        return -1;
    }
    QString query(const QString &text) { return tables.query(text); }

    PostgreSQLTables tables{QStringLiteral("side")};
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<DatabaseTab> tab;
    std::shared_ptr<TableDataController> controller;
    IsolatedSettings settings;
    std::unique_ptr<SidebarWindow> window;
};

TEST_F(RowDetailPostgreSQLTest, TypedValuesReachTheKeyedRowExactly)
{
    open("side_keyed");
    window->select(rowWithID(1));
    window->press("Edit");
    window->edit("pay", "123456789012345678.35");
    // The pay value is readable but this one is not, and a single unreadable field stops the whole
    // save: pay must still be unchanged in the table.
    window->edit("ok", "yes");
    window->press("Save Changes");
    ASSERT_TRUE(window->sidebar->saveError());
    EXPECT_TRUE(window->sidebar->saveError()->contains("yes"));
    EXPECT_EQ(query("SELECT pay FROM side_keyed WHERE id = 1"), "123456789012345678.25");
    // The pay edit is not typed again; it was kept through the refusal and goes out with the
    // others in the next save.
    window->edit("ok", "TRUE");
    window->edit("score", "0.30000000000000004");
    window->edit("nums", "[4,5]");
    window->edit("flags", "{true,false}");
    window->edit("amounts", "{1.5,2}");
    window->press("Save Changes");
    ASSERT_TRUE(window->waitIdle());
    EXPECT_FALSE(window->sidebar->saveError()) << window->sidebar->saveError().value_or("").toStdString();
    // The score is compared on the server, so the exact double must have arrived; 0.3 is a
    // different number and would give false.
    EXPECT_EQ(query("SELECT pay::text || ' ' || ok::text || ' ' || (score = 0.30000000000000004)::text FROM side_keyed WHERE id = 1"),
              "123456789012345678.35 true true");
    EXPECT_EQ(query("SELECT nums::text || ' ' || flags::text || ' ' || amounts::text FROM side_keyed WHERE id = 1"),
              "{4,5} {t,f} {1.5,2}");
    // The row beside it is unchanged; its pay of 1 reads as 1.00 because the column has two
    // decimals.
    EXPECT_EQ(query("SELECT title || pay::text || ok::text FROM side_keyed WHERE id = 2"), "two1.00true");

    // A failed write keeps the edits and the editing mode; the next Save sends them again.
    window->select(rowWithID(2));
    window->press("Edit");
    // Clearing the field means NULL, which the column's NOT NULL forbids. The text itself is
    // readable, so the failure comes from the server and not from the conversion.
    window->edit("title", "");
    window->press("Save Changes");
    ASSERT_TRUE(window->waitIdle());
    ASSERT_TRUE(window->sidebar->saveError());
    EXPECT_TRUE(window->sidebar->isEditing());
    EXPECT_EQ(window->sidebar->editedValues().value("title"), "");
    EXPECT_TRUE(window->sidebar->actionButton("Save Changes")->isEnabled());
    // The failed save left the field editable, so it is corrected in place, without selecting the
    // row or pressing Edit again.
    window->edit("title", "zwei");
    window->press("Save Changes");
    ASSERT_TRUE(window->waitIdle());
    EXPECT_FALSE(window->sidebar->saveError());
    EXPECT_EQ(query("SELECT title FROM side_keyed WHERE id = 2"), "zwei");
}

TEST_F(RowDetailPostgreSQLTest, ATableWithoutAKeyIsRefused)
{
    open("side_loose");
    window->select(0);
    window->press("Edit");
    window->edit("title", "both?");
    window->press("Save Changes");
    // Checked without waiting: the refusal comes before anything is sent.
    ASSERT_TRUE(window->sidebar->saveError());
    EXPECT_EQ(*window->sidebar->saveError(), TableKey::noKeyMessage(tab->name()));
    EXPECT_TRUE(window->sidebar->isEditing());
    window->press("Cancel");
    window->press("Delete");
    // Deleting needs a key just as saving does, but reports through its own error, so both paths
    // are tried.
    window->press("Confirm Delete");
    ASSERT_TRUE(window->sidebar->deleteError());
    EXPECT_EQ(query("SELECT string_agg(title, ',' ORDER BY title) FROM side_loose"), "a,b");
}

// A pasted row is only pending: the sidebar writes no row the table does not hold yet, and says so.
TEST_F(RowDetailPostgreSQLTest, APastedRowNotYetSavedIsRefusedAsSuch)
{
    open("side_keyed");
    // Tab-separated values fill the columns from the left: id 3, title "three".
    controller->handlePasteRows(QStringLiteral("3\tthree"));
    ASSERT_TRUE(pumpUntil([&] { return window->grid->tableView()->model()->rowCount() >= 3; }));
    // The pasted row follows the two stored ones, at index 2, and can be selected like them
    // although the table does not have it.
    window->select(2);
    EXPECT_EQ(tab->selectedRowData()->value("title").value, DatabaseValue::ofString("three"));
    const QString notSaved = QStringLiteral("This row is not saved yet: save or discard the table's changes first");
    window->press("Edit");
    window->edit("title", "drei");
    window->press("Save Changes");
    ASSERT_TRUE(window->sidebar->saveError());
    EXPECT_EQ(*window->sidebar->saveError(), notSaved);
    window->press("Cancel");
    window->press("Delete");
    window->press("Confirm Delete");
    ASSERT_TRUE(window->sidebar->deleteError());
    EXPECT_EQ(*window->sidebar->deleteError(), notSaved);
    EXPECT_EQ(query("SELECT string_agg(id || ':' || title, ',' ORDER BY id) FROM side_keyed"), "1:one,2:two");
    // Neither refusal may discard the pending row; it still waits for the table's own save.
    EXPECT_EQ(controller->modificationTracker().modifiedRowCount(), 1);
}

} // namespace

// Convex: a saved field keeps the kind of value it holds, whatever the page names its type; text
// a number field cannot read is refused.
TEST(RowDetailConvexTest, SavedFieldsKeepTheirValueTypes)
{
    VORN_REQUIRE_CONVEX();
    using DeployLink::ConvexEncodable;
    IsolatedSettings settings;
    QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
    const QString table = ConvexDouble::unique("side");
    // The number w is a double and n a 64-bit integer. Both read as whole numbers, so only the
    // stored kind tells them apart.
    ConvexDouble::addDocuments(table, {ConvexEncodable::Map{{"w", 3.0}, {"n", std::int64_t(1)}, {"meta", ConvexEncodable::Map{{"a", 1.0}}}}});

    NotificationCenter center;
    auto connection = std::make_shared<Connection>(DatabaseType::convex, QString(), QStringLiteral("test"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    connection->setPassword(ConvexDouble::devToken());
    DatabaseService::Dependencies services{.analytics = AnalyticsService::shared(),
                                           .makeDriver = [](DatabaseType engine) { return DatabaseDriverFactory::createDriver(engine); },
                                           .notificationCenter = &center};
    const auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
    wait(instance->connect());
    // The password was set for connecting only; the instance must stay ready once it is cleared.
    connection->setPassword(std::nullopt);
    ASSERT_TRUE(instance->isReady());
    instance->createNewTab(table, std::nullopt, std::nullopt);
    const auto tab = instance->tabs().back();
    const auto controller = std::make_shared<TableDataController>(instance, tab, &center);
    // Registers the controller under the tab's id, so that code going through the instance finds
    // this one.
    instance->tableDataControllers()[tab->id()] = controller;
    controller->scheduleLoadDocumentsIfNeeded();
    controller->fetchSchemaIfNeeded();
    // Rows and schema are fetched separately, and the window needs both, so the wait ends only
    // when no task is left and each has arrived.
    ASSERT_TRUE(pumpUntil([&] {
        return !controller->hasLoadingTask() && controller->viewState().kind() == TableListViewState::Kind::loaded
               && controller->cachedSchema();
    }));
    {
        // The inner scope destroys the window, with its grid and sidebar, before the stored
        // document is checked and the connection is closed.
        SidebarWindow window(instance, tab, controller);
        window.select(0);
        window.press("Edit");
        window.edit("w", "many");
        window.press("Save Changes");
        ASSERT_TRUE(window.waitIdle());
        ASSERT_TRUE(window.sidebar->saveError());
        EXPECT_TRUE(window.sidebar->saveError()->contains("\"many\"")) << window.sidebar->saveError()->toStdString();
        EXPECT_TRUE(window.sidebar->isEditing());
        // "4" has no decimal point, and "5" looks just the same in kind, so the typed text cannot
        // decide between double and integer; the value already in the field has to.
        window.edit("w", "4");
        window.edit("n", "5");
        window.edit("meta", "{\"a\":2,\"b\":[1]}");
        window.press("Save Changes");
        ASSERT_TRUE(window.waitIdle());
        EXPECT_FALSE(window.sidebar->saveError()) << window.sidebar->saveError().value_or("").toStdString();
    }

    const auto stored = ConvexDouble::storedDocuments(table);
    const auto *page = stored["page"];
    // Stops here unless there is exactly one document, since the lines below dereference its
    // parts. A save that added a second document instead of changing the first would fail here
    // too.
    ASSERT_TRUE(page && page->arrayValue() && page->arrayValue()->size() == 1) << stored.description();
    const auto &document = page->arrayValue()->front();
    ASSERT_TRUE(document["w"] && document["n"] && document["meta"] && (*document["meta"])["a"]) << document.description();
    // The field w stays a floating-point number although a whole number was typed, and n below
    // stays an exact integer.
    EXPECT_FALSE(document["w"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["w"]->numberValue(), 4.0) << document.description();
    EXPECT_TRUE(document["n"]->isExactInteger()) << document.description();
    EXPECT_EQ(document["n"]->intValue(), 5) << document.description();
    EXPECT_EQ((*document["meta"])["a"]->numberValue(), 2.0) << document.description();
    EXPECT_TRUE((*document["meta"])["b"] && (*document["meta"])["b"]->arrayValue()) << document.description();
    wait(instance->disconnect());
}

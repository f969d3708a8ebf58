/*
 * Drives the schema editor with simulated mouse and key events and checks what comes out at the
 * grid, at the controller's modification tracker and, after a commit, in the database itself. An
 * edit goes from a cell into the tracker that the view and the controller share, and
 * commitSchemaModifications turns the pending records into database changes. SQLite tests run over
 * Chinook tables and the PostgreSQL fixture over a table it makes on a real server; both read
 * results back through a separate connection. Views must be mounted and active before keys are
 * sent, and the controller must outlive its view. The last tests check the generated CREATE TABLE
 * text from hand-built schemas, with no database.
 */
#include "ui/Views/Documents/DocumentAreaTestSupport.h"
#include "ui/Views/Documents/GridTestSupport.h"

#include "Views/Documents/TabContent/SchemaMode/DefinitionModeView.h"
#include "Views/Documents/TabContent/SchemaMode/SchemaEditableCellView.h"
#include "Views/Documents/TabContent/SchemaMode/SchemaModeView.h"

#include "CodeEditor/CodeEditorViewController.h"
#include "CodeEditor/CodeView.h"
#include "Services/ErrorDescription.h"
#include "Shared/Palette.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <QCoreApplication>
#include <QLineEdit>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

// What `PRAGMA table_info` says of a table: "name type" per column.
QStringList tableInfo(const QString &path, const QString &table)
{
    // The helper opens its own connection, so it sees what has been committed to the file and not
    // what the app merely holds in memory.
    QStringList columns;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("PRAGMA table_info(%1)").arg(table).toUtf8().constData(), -1, &statement, nullptr);
    // In a table_info row, column 1 is the name and column 2 the declared type, which gives
    // entries such as "mood TEXT". Rows come in the table's column order, so a comparison with the
    // list checks the order too.
    while (sqlite3_step(statement) == SQLITE_ROW)
        columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1))) + u' '
                       + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 2)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return columns;
}

// The first column of the first row a query gives on the file; empty when none.
QString firstValue(const QString &path, const QString &sql)
{
    // An SQL NULL also ends up as an empty string here, so the caller cannot tell it from a query
    // that gave no row.
    QString value;
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// A schema editor mounted in a test window over a table tab's real data controller.
struct ShownSchema {
    // The view gets the address of the controller's tracker, not a tracker of its own: an edit in
    // the grid can be read back from the controller at once, and the controller must live longer
    // than this object.
    ShownSchema(TableDataController &controller, DatabaseType engine, NotificationCenter &center)
    {
        view = new SchemaModeView(controller.cachedSchema(), controller.cachedIndexes(), controller.tab()->name(),
                                  controller.tab()->databaseSchema(), &controller.schemaModificationTracker(), engine, &center, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(900, 600);
        window.show();
        // Focus and key events need an active, exposed window, so the constructor does not return
        // before the window is up or the wait has timed out.
        QApplication::setActiveWindow(&window);
        // A constructor cannot use ASSERT_TRUE, which returns a value-less result from its
        // function; a failure here is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The cell being edited is reached through a static accessor, so it is not tied to one view.
    // The destructor's body runs before the window member is destroyed, which ends the edit while
    // its widgets still exist.
    ~ShownSchema() { SchemaEditableCellView::exitCurrentEditMode(); }

    // Double-clicks a column cell and types over it, as a user does.
    void typeInto(CustomTableView *table, int row, int column, const QString &text)
    {
        // visualRect answers in viewport coordinates, which is why the events below go to the
        // viewport and not to the table.
        const QPoint centre = table->visualRect(table->model()->index(row, column)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
        SchemaEditableCellView *cell = SchemaEditableCellView::currentEditingCell();
        // A fatal assertion leaves only this helper, not the calling test. Callers therefore check
        // the tracker or the grid afterwards.
        ASSERT_TRUE(cell);
        // With the old text selected, the typed text replaces it instead of being added to it.
        cell->textField()->selectAll();
        QTest::keyClicks(cell->textField(), text);
        QTest::keyClick(cell->textField(), Qt::Key_Return);
        ShownGrid::settle();
    }

    // The layout makes the view a child of this window, so the window deletes it; the view pointer
    // below owns nothing.
    QWidget window;
    SchemaModeView *view = nullptr;
};

} // namespace

TEST(SchemaModeSQLiteTest, AColumnAddedAndOneRenamedReachTheFileOnCommit)
{
    // Declared first, so the isolated settings are in place before the tab opens and are the last
    // local to be destroyed.
    IsolatedSettings settings;
    ChinookTab chinook;
    chinook.open(QStringLiteral("Genre"));
    ASSERT_TRUE(chinook.controller);
    auto &controller = *chinook.controller;
    auto &tracker = controller.schemaModificationTracker();
    ShownSchema shown(controller, DatabaseType::sqlite, chinook.center);
    auto *columns = shown.view->columnTable();
    // Genre has two columns, GenreId in row 0 and Name in row 1.
    EXPECT_EQ(shown.view->columnRowCount(), 2);
    EXPECT_EQ(shown.view->columnText(1, SchemaModeView::columnName), "Name");
    // The search narrows the column grid by name.
    QTest::keyClicks(shown.view->searchField(), "nam");
    EXPECT_EQ(shown.view->columnRowCount(), 1);
    shown.view->searchField()->clear();
    EXPECT_EQ(shown.view->columnRowCount(), 2);

    // The action bar's new field: the grid reloads and edits the new row's name.
    controller.handleNewField();
    ShownGrid::settle();
    ASSERT_EQ(shown.view->columnRowCount(), 3);
    SchemaEditableCellView *cell = SchemaEditableCellView::currentEditingCell();
    ASSERT_TRUE(cell);
    cell->textField()->selectAll();
    QTest::keyClicks(cell->textField(), "mood");
    QTest::keyClick(cell->textField(), Qt::Key_Return);
    ShownGrid::settle();
    shown.typeInto(columns, 2, SchemaModeView::columnType, "TEXT");
    // Setting the type of a column that is still pending changes its addition in place: after a
    // name and a type edit there is still one record, holding both values.
    ASSERT_EQ(tracker.columnAdditions().size(), 1);
    EXPECT_EQ(tracker.columnAdditions().front().columnName, "mood");
    EXPECT_EQ(tracker.columnAdditions().front().column->dataType, "TEXT");

    // With another column's cell chosen last, the new row's name is still what is edited.
    shown.window.activateWindow();
    QApplication::setActiveWindow(&shown.window);
    // A single click selects the Default cell of Name without changing it. This gives the grid a
    // current cell in another row and another column before the next column is added.
    const QPoint defaultCell = columns->visualRect(columns->model()->index(1, SchemaModeView::columnDefault)).center();
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, defaultCell);
    controller.handleNewField();
    ShownGrid::settle();
    ASSERT_EQ(shown.view->columnRowCount(), 4);
    cell = SchemaEditableCellView::currentEditingCell();
    ASSERT_TRUE(cell);
    // Typed where the keyboard is, as a user types.
    ASSERT_TRUE(QApplication::focusWidget());
    // These keys go to the focus widget and not to the editing cell's own field, so the text
    // arrives only if adding the column really moved the keyboard focus there.
    QTest::keyClicks(QApplication::focusWidget(), "c2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ShownGrid::settle();
    EXPECT_EQ(SchemaEditableCellView::currentEditingCell(), nullptr) << "Return ends the edit; no other cell opens";
    // Focus returns to the grid after the edit, so keyboard use can go on from there.
    EXPECT_EQ(QApplication::focusWidget(), columns);
    ASSERT_EQ(tracker.columnAdditions().size(), 2);
    EXPECT_EQ(tracker.columnAdditions().back().columnName, "c2");
    // The new column's default must still be empty, whether absent or an empty string: the click
    // on a Default cell must not draw the typed name into that column.
    EXPECT_EQ(tracker.columnAdditions().back().column->columnDefault.value_or(QString()), QString());
    shown.typeInto(columns, 3, SchemaModeView::columnType, "INTEGER");

    // A rename of a loaded column, withdrawn when typed back, then made again.
    shown.typeInto(columns, 1, SchemaModeView::columnName, "Title");
    // An update is filed under the loaded name while its column holds the wanted state: here
    // columnName is "Name" and column->columnName is "Title".
    ASSERT_EQ(tracker.columnUpdates().size(), 1);
    EXPECT_EQ(tracker.columnUpdates().front().columnName, "Name");
    EXPECT_EQ(tracker.columnUpdates().front().column->columnName, "Title");
    shown.typeInto(columns, 1, SchemaModeView::columnName, "Name");
    // Typing the loaded name back removes the record altogether instead of leaving a rename from
    // Name to Name.
    EXPECT_TRUE(tracker.columnUpdates().isEmpty());
    shown.typeInto(columns, 1, SchemaModeView::columnName, "Title");
    EXPECT_EQ(shown.view->columnRow("Title"), 1);

    wait(controller.commitSchemaModifications());
    EXPECT_FALSE(controller.showingErrorAlert());
    EXPECT_FALSE(tracker.hasModifications());
    // The renamed column keeps its place, and the two additions follow in the order they were
    // made. NVARCHAR(120) shows that the rename left the type alone.
    EXPECT_EQ(tableInfo(chinook.path, "Genre"), (QStringList{"GenreId INTEGER", "Title NVARCHAR(120)", "mood TEXT", "c2 INTEGER"}));
}

// Chinook's Album in schema mode, its indexes loaded.
struct AlbumSchema {
    // Members are destroyed in reverse order, so the shown view goes first, while the controller
    // and the tracker it points to are still there.
    IsolatedSettings settings;
    ChinookTab chinook;
    // Optional because ShownSchema needs a controller at construction, and there is none until
    // open() has run.
    std::optional<ShownSchema> shown;

    void open()
    {
        chinook.open(QStringLiteral("Album"));
        // An assertion here returns from open() only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop before they dereference an empty optional.
        ASSERT_TRUE(chinook.controller);
        chinook.controller->loadIndexesIfNeeded(true);
        // The view takes the cached indexes when it is built, so the cache must be filled before
        // the emplace below.
        ASSERT_TRUE(pumpUntil([&] { return chinook.controller->cachedIndexes().has_value(); }));
        shown.emplace(*chinook.controller, DatabaseType::sqlite, chinook.center);
    }
};

// SQLite reads a double-quoted name that matches no column as text: an index edited to name one
// would index the text 'Nope' and break every later ALTER of the table.
TEST(SchemaModeSQLiteTest, AnIndexEditedToNameAMissingColumnFailsTheSaveAndKeepsTheIndex)
{
    AlbumSchema album;
    ASSERT_NO_FATAL_FAILURE(album.open());
    auto &chinook = album.chinook;
    auto &controller = *chinook.controller;
    ShownSchema &shown = *album.shown;
    // The row is looked up by index name, so the test does not depend on the order of the index
    // grid. The -1 stays when nothing matches and stops the test at the assertion.
    int row = -1;
    for (int i = 0; i < shown.view->indexRowCount(); ++i)
        if (shown.view->indexText(i, SchemaModeView::indexName) == u"IFK_AlbumArtistId")
            row = i;
    ASSERT_GE(row, 0);
    shown.typeInto(shown.view->indexTable(), row, SchemaModeView::indexColumns, "Nope");
    // Editing the cell is accepted and only recorded; the missing column is refused at the commit.
    ASSERT_EQ(controller.schemaModificationTracker().indexUpdates().size(), 1);

    wait(controller.commitSchemaModifications());
    EXPECT_TRUE(controller.showingErrorAlert());
    EXPECT_EQ(localizedDescription(controller.currentError()),
              "Failed to create index 'IFK_AlbumArtistId': SQLITE_ERROR: no such column: Nope");
    // A refused commit keeps the pending edit, so the user can correct it and save again.
    EXPECT_TRUE(controller.schemaModificationTracker().hasModifications());
    // SQLite stores the text of the CREATE INDEX statement, so finding the same text, square
    // brackets included, shows that the index still has its first definition over ArtistId.
    EXPECT_EQ(firstValue(chinook.path, "SELECT sql FROM sqlite_master WHERE name = 'IFK_AlbumArtistId'"),
              "CREATE INDEX [IFK_AlbumArtistId] ON [Album] ([ArtistId])");
}

// A new column may carry a loaded column's name until the commit refuses it; meanwhile each row
// shows its own column.
TEST(SchemaModeSQLiteTest, ANewColumnNamedLikeALoadedOneLeavesTheLoadedRowAsItIs)
{
    AlbumSchema album;
    ASSERT_NO_FATAL_FAILURE(album.open());
    auto &controller = *album.chinook.controller;
    auto &tracker = controller.schemaModificationTracker();
    ShownSchema &shown = *album.shown;
    auto *columns = shown.view->columnTable();
    // The number the model keeps under UserRole for a name cell is only compared with an earlier
    // reading, for equal or not equal; the test does not depend on what each value means.
    const auto state = [&](int row) { return columns->model()->index(row, SchemaModeView::columnName).data(Qt::UserRole).toInt(); };
    const int title = shown.view->columnRow("Title");
    ASSERT_EQ(title, 1);
    const int unchanged = state(title);

    controller.handleNewField();
    ShownGrid::settle();
    // Album has three loaded columns in rows 0 to 2, so the new one is row 3.
    ASSERT_EQ(shown.view->columnRowCount(), 4);
    ASSERT_TRUE(SchemaEditableCellView::currentEditingCell());
    SchemaEditableCellView::currentEditingCell()->textField()->selectAll();
    QTest::keyClicks(SchemaEditableCellView::currentEditingCell()->textField(), "Title");
    QTest::keyClick(SchemaEditableCellView::currentEditingCell()->textField(), Qt::Key_Return);
    ShownGrid::settle();
    // The new row is addressed by number, because from here on two rows are called "Title" and a
    // lookup by name could not tell them apart.
    shown.typeInto(columns, 3, SchemaModeView::columnDefault, "now()");
    ASSERT_EQ(tracker.columnAdditions().size(), 1);
    // Neither the name nor the default typed into row 3 may be recorded as a change to the loaded
    // Title in row 1.
    EXPECT_TRUE(tracker.columnUpdates().isEmpty());

    // One row of expected cell texts. Row 1 must keep its loaded type, NOT NULL and empty default,
    // while row 3 shows the type and nullability a new column starts with, plus the typed default.
    struct Expected {
        int row;
        const char *type;
        const char *nullable;
        const char *defaultValue;
    };
    for (const Expected &e : {Expected{title, "NVARCHAR(160)", "NO", ""}, Expected{3, "character varying", "YES", "now()"}}) {
        EXPECT_EQ(shown.view->columnText(e.row, SchemaModeView::columnName), "Title");
        EXPECT_EQ(shown.view->columnText(e.row, SchemaModeView::columnType), e.type) << e.row;
        EXPECT_EQ(shown.view->columnText(e.row, SchemaModeView::columnNullable), e.nullable) << e.row;
        EXPECT_EQ(shown.view->columnText(e.row, SchemaModeView::columnDefault), e.defaultValue) << e.row;
    }
    EXPECT_EQ(state(title), unchanged);
    // The loaded row reads as untouched and the new one does not, although they have the same
    // name.
    EXPECT_NE(state(3), unchanged);
    // An edit of the loaded row starts from the loaded column, not from the new one.
    shown.typeInto(columns, title, SchemaModeView::columnName, "Name");
    ASSERT_EQ(tracker.columnUpdates().size(), 1);
    // The whole record is compared with the loaded column with just its name replaced. A record
    // that started from the new column would carry now() and character varying and fail here.
    EXPECT_EQ(*tracker.columnUpdates().front().column,
              [&] {
                  DatabaseSchemaInfo renamed = controller.cachedSchema()->columns.at(title);
                  renamed.columnName = "Name";
                  return renamed;
              }());

    // Indexes likewise: a pending new index of a loaded index's name is not that index's change.
    auto *indexes = shown.view->indexTable();
    const int loadedState = indexes->model()->index(0, SchemaModeView::indexName).data(Qt::UserRole).toInt();
    // The addition goes straight into the tracker and not through the grid, so the view has to
    // follow a change it did not make itself.
    tracker.trackIndexAddition(DatabaseIndexInfo{.name = "IFK_AlbumArtistId", .columns = {"Title"}});
    ShownGrid::settle();
    EXPECT_EQ(indexes->model()->index(0, SchemaModeView::indexName).data(Qt::UserRole).toInt(), loadedState);
    // The loaded index still shows its own key ArtistId, not the Title of the pending index with
    // the same name.
    EXPECT_EQ(shown.view->indexText(0, SchemaModeView::indexColumns), "ArtistId");
}

// Add Column in one tab edits that tab's new row; another tab's schema view, of this connection
// or of another one, is left as it was.
TEST(SchemaModeSQLiteTest, AddColumnEditsTheNewRowOfItsOwnTabOnly)
{
    IsolatedSettings settings;
    ChinookTab chinook;
    chinook.open(QStringLiteral("Genre"));
    ASSERT_TRUE(chinook.controller);
    auto &genres = *chinook.controller;
    std::shared_ptr<DatabaseTab> albumTab;
    // Album is opened on the same connection instance as Genre, and Artist below on a second
    // instance over the same file, which covers both kinds of neighbour.
    const auto albums = openTableTab(chinook.instance, chinook.center, QStringLiteral("Album"), albumTab);
    const auto &bookmarks = BookmarkManager::shared();
    // The second instance reaches the database through a bookmark made from the file's path, and
    // it must be disconnected separately at the end.
    const auto other = connectedInstance(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(chinook.path), chinook.path),
                                         chinook.center);
    std::shared_ptr<DatabaseTab> artistTab;
    const auto artists = openTableTab(other, chinook.center, QStringLiteral("Artist"), artistTab);
    ShownSchema genreView(genres, DatabaseType::sqlite, chinook.center);
    ShownSchema albumView(*albums, DatabaseType::sqlite, chinook.center);
    ShownSchema artistView(*artists, DatabaseType::sqlite, chinook.center);
    // The views built later took the activation when they were shown, so it is handed back to the
    // Genre window before the column is added.
    genreView.window.activateWindow();
    QApplication::setActiveWindow(&genreView.window);

    genres.handleNewField();
    ShownGrid::settle();
    SchemaEditableCellView *cell = SchemaEditableCellView::currentEditingCell();
    ASSERT_TRUE(cell);
    // The editing cell is shared by the views through a static accessor, so its ancestry is what
    // tells which view opened it.
    EXPECT_TRUE(genreView.view->isAncestorOf(cell));
    // Nothing is selected by hand here. That the result is "mood" and not "new_columnmood" shows
    // that the new row's field opens with its text already selected.
    QTest::keyClicks(cell->textField(), "mood");
    QTest::keyClick(cell->textField(), Qt::Key_Return);
    ShownGrid::settle();
    ASSERT_EQ(genres.schemaModificationTracker().columnAdditions().size(), 1);
    EXPECT_EQ(genres.schemaModificationTracker().columnAdditions().front().columnName, "mood");
    for (ShownSchema *shown : {&albumView, &artistView}) {
        // No selection and an unchanged last row show that the other views neither moved to a new
        // row nor gained one: Album still ends with ArtistId and Artist with Name.
        EXPECT_FALSE(shown->view->columnTable()->selectionModel()->hasSelection());
        EXPECT_EQ(shown->view->columnText(shown->view->columnRowCount() - 1, SchemaModeView::columnName),
                  shown == &albumView ? "ArtistId" : "Name");
    }
    EXPECT_FALSE(albums->schemaModificationTracker().hasModifications());
    EXPECT_FALSE(artists->schemaModificationTracker().hasModifications());
    wait(other->disconnect());
}

// Under a column search that the new column does not match, Add Column still edits the new
// column, never the last loaded column the search shows.
TEST(SchemaModeSQLiteTest, AddColumnUnderAColumnSearchEditsTheNewColumn)
{
    IsolatedSettings settings;
    ChinookTab chinook;
    chinook.open(QStringLiteral("Genre"));
    ASSERT_TRUE(chinook.controller);
    auto &controller = *chinook.controller;
    auto &tracker = controller.schemaModificationTracker();
    ShownSchema shown(controller, DatabaseType::sqlite, chinook.center);
    // Of GenreId and Name only the first contains "Id". Neither "new_column" nor "mood" does, so
    // the new row could not be seen under this filter.
    QTest::keyClicks(shown.view->searchField(), "Id");
    ASSERT_EQ(shown.view->columnRowCount(), 1);

    controller.handleNewField();
    ShownGrid::settle();
    SchemaEditableCellView *cell = SchemaEditableCellView::currentEditingCell();
    ASSERT_TRUE(cell);
    // The starting name identifies the cell: had the last visible row been opened, the field would
    // read "GenreId".
    EXPECT_EQ(cell->textField()->text(), "new_column");
    cell->textField()->selectAll();
    QTest::keyClicks(cell->textField(), "mood");
    QTest::keyClick(cell->textField(), Qt::Key_Return);
    ShownGrid::settle();
    EXPECT_TRUE(tracker.columnUpdates().isEmpty());
    ASSERT_EQ(tracker.columnAdditions().size(), 1);
    EXPECT_EQ(tracker.columnAdditions().front().columnName, "mood");
    // Adding the column clears the search, so the rows below are those of the full grid: GenreId
    // 0, Name 1, mood 2.
    EXPECT_EQ(shown.view->searchField()->text(), "");
    EXPECT_EQ(shown.view->columnRow("mood"), 2);
    EXPECT_EQ(shown.view->columnRow("GenreId"), 0);
}

// The header's table-name field is a plain field: no box of its own over the view, in either
// appearance.
TEST(SchemaModeSQLiteTest, TheTableNameFieldHasNoBoxOfItsOwn)
{
    IsolatedSettings settings;
    ChinookTab chinook;
    chinook.open(QStringLiteral("Genre"));
    ASSERT_TRUE(chinook.controller);
    ShownSchema shown(*chinook.controller, DatabaseType::sqlite, chinook.center);
    QLineEdit *field = shown.view->renameField();
    // A box could blend in with the background in one appearance and stand out in the other, so
    // both are drawn and sampled.
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        Palette::applyToApplication();
        ShownGrid::settle();
        const QImage image = shown.view->grab().toImage();
        const QRect box = field->geometry();
        // Right of the short name inside the field, and in the view's margin beside the field.
        const QColor inside = image.pixelColor(box.right() - 20, box.center().y());
        const QColor beside = image.pixelColor(box.left() - 4, box.center().y());
        // The colours are compared as text, so a failure prints two readable values together with
        // the appearance it happened in.
        EXPECT_EQ(inside.name().toStdString(), beside.name().toStdString()) << (dark ? "dark" : "light");
        screenshot(&shown.window, QStringLiteral("schema-header"));
    }
    // The appearance is set on a shared object and would carry over into later tests in this
    // process, so the override is taken away and applied again.
    Palette::shared().setApplicationAppearance(std::nullopt);
    Palette::applyToApplication();
}

// Makes a small table on a real server and opens it in a table tab, with a second connection for
// checking the catalog. Set-up can stop before the connections exist, and TearDown still runs
// then, so it tests both pointers before using them.
class SchemaModePostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // The process id in the table name keeps test processes that run at the same time on one
        // server out of each other's tables.
        suffix = QString::number(QCoreApplication::applicationPid());
        table = QStringLiteral("schema_people_") + suffix;
        admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
        // Both names are dropped because a test may rename the table, and an earlier process with
        // the same id may have left either behind. With process id 42 this makes schema_people_42
        // and the index schema_people_42_age.
        pg::exec(admin.get(), QStringLiteral("DROP TABLE IF EXISTS %1, %1_renamed; CREATE TABLE %1(id integer PRIMARY KEY, "
                                             "nick text, age integer); CREATE INDEX %1_age ON %1(age);")
                                  .arg(table));
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(), QStringLiteral("pg"), ConnectionColor::blue,
                                                       ConnectionEnvironment::local, std::nullopt);
        // The real driver factory is passed in, so edits travel through the actual PostgreSQL
        // driver.
        DatabaseService::Dependencies services{.analytics = AnalyticsService::shared(),
                                               .makeDriver = [](DatabaseType type) { return DatabaseDriverFactory::createDriver(type); },
                                               .notificationCenter = &center};
        instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        controller = openTableTab(instance, center, table, tab);
        controller->loadIndexesIfNeeded(true);
        // Tests read the index grid as soon as their view is built, so set-up ends only when the
        // indexes are cached.
        ASSERT_TRUE(pumpUntil([&] { return controller->cachedIndexes().has_value(); }));
    }
    void TearDown() override
    {
        // The app's connection is closed first, so it cannot hold a lock on the table while the
        // admin connection drops it.
        if (instance)
            test::wait(instance->disconnect());
        if (admin)
            pg::exec(admin.get(), QStringLiteral("DROP TABLE IF EXISTS %1, %1_renamed").arg(table));
    }
    QString catalog(const QString &name)
    {
        // Folds the columns into one line in table order, so one comparison covers names, types,
        // nullability and order. The table as created reads "id integer NO, nick text YES, age
        // integer YES".
        return pg::exec(admin.get(), QStringLiteral("SELECT string_agg(column_name || ' ' || data_type || ' ' || is_nullable, ', ' "
                                                    "ORDER BY ordinal_position) FROM information_schema.columns WHERE table_name = '%1'")
                                         .arg(name));
    }

    QString suffix;
    QString table;
    pg::Connection admin;
    // The services keep a pointer to this center. It is declared before the instance, the tab and
    // the controller, so it is destroyed after them.
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<DatabaseTab> tab;
    std::shared_ptr<TableDataController> controller;
    IsolatedSettings settings;
};

TEST_F(SchemaModePostgreSQLTest, EditsBecomeTrackerRecordsThatUndoWithdrawsAndACommitApplies)
{
    auto &tracker = controller->schemaModificationTracker();
    ShownSchema shown(*controller, DatabaseType::postgres, center);
    auto *columns = shown.view->columnTable();
    const int nick = shown.view->columnRow("nick");
    const int age = shown.view->columnRow("age");
    ASSERT_GE(nick, 0);
    // One index belongs to the primary key, and the other is the one on age.
    EXPECT_EQ(shown.view->indexRowCount(), 2);

    // A type change, and a nullable flip by a click.
    shown.typeInto(columns, age, SchemaModeView::columnType, "bigint");
    ASSERT_EQ(tracker.columnUpdates().size(), 1);
    // originalColumn keeps the column as loaded next to the edited copy, so both sides of the
    // change are at hand.
    EXPECT_EQ(tracker.columnUpdates().front().originalColumn->columnName, "age");
    EXPECT_EQ(tracker.columnUpdates().front().column->dataType, "bigint");
    const QPoint nullable = columns->visualRect(columns->model()->index(nick, SchemaModeView::columnNullable)).center();
    // One click on the Nullable cell flips it between YES and NO; no text editor is involved.
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, nullable);
    EXPECT_EQ(shown.view->columnText(nick, SchemaModeView::columnNullable), "NO");
    // Updates are kept per column: age has its type change and nick its nullability.
    EXPECT_EQ(tracker.columnUpdates().size(), 2);
    // Undo withdraws the newest record; flipping back withdraws the other way.
    EXPECT_TRUE(tracker.undo());
    EXPECT_EQ(tracker.columnUpdates().size(), 1);
    // The grid follows the undo: the cell is back at its loaded value although nobody touched the
    // view.
    EXPECT_EQ(shown.view->columnText(nick, SchemaModeView::columnNullable), "YES");

    // A new column, typed into the grid, and the table's rename in the header.
    controller->handleNewField();
    ShownGrid::settle();
    ASSERT_TRUE(SchemaEditableCellView::currentEditingCell());
    QTest::keyClicks(SchemaEditableCellView::currentEditingCell()->textField(), "email");
    QTest::keyClick(SchemaEditableCellView::currentEditingCell()->textField(), Qt::Key_Return);
    ShownGrid::settle();
    shown.typeInto(columns, shown.view->columnRowCount() - 1, SchemaModeView::columnType, "text");
    ASSERT_EQ(tracker.columnAdditions().size(), 1);
    EXPECT_EQ(tracker.columnAdditions().front().column->columnName, "email");
    // An index renamed in its grid: dropped and made again under the new name on commit.
    const int ageIndex = shown.view->indexText(0, SchemaModeView::indexName) == table + "_age" ? 0 : 1;
    shown.typeInto(shown.view->indexTable(), ageIndex, SchemaModeView::indexName, table + "_age2");
    ASSERT_EQ(tracker.indexUpdates().size(), 1);
    EXPECT_EQ(tracker.indexUpdates().front().indexName, table + "_age");
    // The name is typed with a trailing space on purpose; the tracker must hold it trimmed.
    shown.view->renameField()->setText(table + "_renamed ");
    QTest::keyClick(shown.view->renameField(), Qt::Key_Return);
    ASSERT_TRUE(tracker.tableRename());
    EXPECT_EQ(tracker.tableRename()->newName, table + "_renamed");

    wait(controller->commitSchemaModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    // One commit has applied the table rename, the type change and the new column together. nick
    // is still nullable because its flip was undone before the commit.
    EXPECT_EQ(catalog(table + "_renamed"), "id integer NO, nick text YES, age bigint YES, email text YES");
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = '%1_age2'").arg(table)), "1");

    // A type the server refuses: the error, and the edit still pending.
    ShownSchema again(*controller, DatabaseType::postgres, center);
    // Hands the view the caches as they stand after the first commit, so the next edit starts from
    // the saved columns.
    again.view->setSchema(controller->cachedSchema(), controller->cachedIndexes());
    again.typeInto(again.view->columnTable(), again.view->columnRow("nick"), SchemaModeView::columnType, "no_such_type");
    wait(controller->commitSchemaModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    // The count is one, not more: the updates of the first commit are gone, and only the refused
    // type of nick is pending.
    EXPECT_EQ(tracker.columnUpdates().size(), 1);
    // The catalog reads as before the failed commit, so the refused change left nothing behind on
    // the server.
    EXPECT_EQ(catalog(table + "_renamed"), "id integer NO, nick text YES, age bigint YES, email text YES");
}

// PostgreSQL reads a text column as "text" with the format type "TEXT": typing its type back
// after another one is the loaded column again, and its record goes.
TEST_F(SchemaModePostgreSQLTest, ALoadedTypeTypedBackWithdrawsTheChange)
{
    auto &tracker = controller->schemaModificationTracker();
    ShownSchema shown(*controller, DatabaseType::postgres, center);
    auto *columns = shown.view->columnTable();
    const int nick = shown.view->columnRow("nick");
    ASSERT_GE(nick, 0);
    ASSERT_EQ(shown.view->columnText(nick, SchemaModeView::columnType), "text");
    // The row's state before any edit, so that the loop can tell a withdrawn change from one that
    // merely shows the same text.
    const int unchanged = columns->model()->index(nick, SchemaModeView::columnName).data(Qt::UserRole).toInt();
    for (const char *typedBack : {"text", "TEXT"}) {
        shown.typeInto(columns, nick, SchemaModeView::columnType, "integer");
        ASSERT_EQ(tracker.columnUpdates().size(), 1);
        shown.typeInto(columns, nick, SchemaModeView::columnType, typedBack);
        // The record itself must be gone. A leftover change from text to text would still count as
        // a modification.
        EXPECT_FALSE(tracker.hasModifications()) << typedBack;
        EXPECT_EQ(columns->model()->index(nick, SchemaModeView::columnName).data(Qt::UserRole).toInt(), unchanged) << typedBack;
        // The cell shows the loaded spelling again, also after "TEXT" was typed.
        EXPECT_EQ(shown.view->columnText(nick, SchemaModeView::columnType), "text") << typedBack;
    }
}

// Indexes over a quoted-name column and over expressions: the grid shows the names and the
// expressions as they read, and an index changed there (its unique flag, its name, the order of
// its keys) is made again over the same keys.
TEST_F(SchemaModePostgreSQLTest, IndexesOverQuotedNamesAndExpressionsAreEditedAsShown)
{
    // In SQL a quote inside a quoted name is doubled, so "Dup ""Q""" is the column named Dup "Q".
    // The admin connection adds these columns and indexes, so the app knows nothing of them until
    // it reloads.
    pg::exec(admin.get(), QStringLiteral("ALTER TABLE %1 ADD COLUMN \"Dup \"\"Q\"\"\" integer, ADD COLUMN code text; "
                                         "CREATE INDEX %1_dup ON %1 (\"Dup \"\"Q\"\"\"); "
                                         "CREATE INDEX %1_code_lower ON %1 (lower(code)); "
                                         "CREATE INDEX %1_pair ON %1 (coalesce(age, id), \"Dup \"\"Q\"\"\");")
                              .arg(table));
    controller->loadIndexesIfNeeded(true);
    // The cache already holds the two indexes loaded in SetUp, so having a value proves nothing
    // here. The wait is for five: those two and the three just created.
    ASSERT_TRUE(pumpUntil([&] { return controller->cachedIndexes() && controller->cachedIndexes()->size() == 5; }));
    auto &tracker = controller->schemaModificationTracker();
    ShownSchema shown(*controller, DatabaseType::postgres, center);
    auto *indexes = shown.view->indexTable();
    const auto row = [&](const QString &name) {
        for (int index = 0; index < shown.view->indexRowCount(); ++index)
            if (shown.view->indexText(index, SchemaModeView::indexName) == name)
                return index;
        return -1;
    };
    const int dup = row(table + "_dup");
    const int lower = row(table + "_code_lower");
    const int pair = row(table + "_pair");
    // The smallest of the three rows is -1 if any lookup failed, so one check covers them.
    ASSERT_GE(std::min({dup, lower, pair}), 0);
    EXPECT_EQ(shown.view->indexText(dup, SchemaModeView::indexColumns), "Dup \"Q\"");
    EXPECT_EQ(shown.view->indexText(lower, SchemaModeView::indexColumns), "lower(code)");
    // The server gives the expression back in its own spelling, with COALESCE in capitals, and the
    // grid shows that. The first comma belongs to the call; only the second one separates keys.
    EXPECT_EQ(shown.view->indexText(pair, SchemaModeView::indexColumns), "COALESCE(age, id), Dup \"Q\"");

    QTest::mouseClick(indexes->viewport(), Qt::LeftButton, {},
                      indexes->visualRect(indexes->model()->index(dup, SchemaModeView::indexUnique)).center());
    EXPECT_EQ(shown.view->indexText(dup, SchemaModeView::indexUnique), "YES");
    shown.typeInto(indexes, lower, SchemaModeView::indexName, table + "_code_lower2");
    // Swapping the keys works only if the text is split outside parentheses: it holds two keys,
    // Dup "Q" and COALESCE(age, id). A split at each comma would give three pieces, none of them
    // the expression.
    shown.typeInto(indexes, pair, SchemaModeView::indexColumns, "Dup \"Q\", COALESCE(age, id)");
    EXPECT_EQ(shown.view->indexText(pair, SchemaModeView::indexColumns), "Dup \"Q\", COALESCE(age, id)");
    EXPECT_EQ(tracker.indexUpdates().size(), 3);

    wait(controller->commitSchemaModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    // Asks the server for its own definition of the index, which shows how the keys were
    // understood and not just how they were typed.
    const auto definition = [&](const QString &name) {
        return pg::exec(admin.get(), QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = '%1'").arg(name));
    };
    // The column name must be quoted again when the index is made, with its inner quotes doubled.
    // The expressions below must stay unquoted, or lower(code) would be taken for a column of that
    // name.
    EXPECT_EQ(definition(table + "_dup"), QStringLiteral("CREATE UNIQUE INDEX %1_dup ON public.%1 USING btree (\"Dup \"\"Q\"\"\")").arg(table));
    EXPECT_EQ(definition(table + "_code_lower2"), QStringLiteral("CREATE INDEX %1_code_lower2 ON public.%1 USING btree (lower(code))").arg(table));
    EXPECT_EQ(definition(table + "_pair"),
              QStringLiteral("CREATE INDEX %1_pair ON public.%1 USING btree (\"Dup \"\"Q\"\"\", COALESCE(age, id))").arg(table));
}

// PostgreSQL describes a key column once per foreign key it belongs to, each with the primary key.
TEST(DefinitionModeViewTest, AKeyColumnDescribedTwiceIsNamedOnceInThePrimaryKey)
{
    DatabaseSchemaResult schema;
    schema.tableName = "links";
    schema.schemaName = "public";
    // The key names both columns, and the same constraint is attached to each description of a and
    // b, as the server reports it.
    const ConstraintInfo primary{.name = "links_pkey", .type = ConstraintType::primaryKey, .columns = {"a", "b"}};
    // Column a goes in twice at the same position, differing only in the foreign key, so the
    // schema has three entries for two columns.
    for (const char *key : {"links_a_fkey", "links_a_other_fkey"}) {
        DatabaseSchemaInfo a{.ordinalPosition = 1, .columnName = "a", .dataType = "integer", .isNullable = "NO"};
        a.constraints << primary << ConstraintInfo{.name = key, .type = ConstraintType::foreignKey};
        schema.columns << a;
    }
    DatabaseSchemaInfo b{.ordinalPosition = 2, .columnName = "b", .dataType = "integer", .isNullable = "NO"};
    b.constraints << primary;
    schema.columns << b;
    // Listing one key column per entry would give ("a", "a", "b"); the repeated a must count once,
    // and the order of the columns stays.
    EXPECT_TRUE(createTableStatement(schema, "links", DatabaseType::postgres).endsWith("  PRIMARY KEY (\"a\", \"b\")\n);"));
}

TEST(DefinitionModeViewTest, ShowsTheTablesCreateStatementReadOnlyInTheEnginesDialect)
{
    DatabaseSchemaResult schema;
    schema.tableName = "orders";
    schema.schemaName = "sales";
    DatabaseSchemaInfo id{.ordinalPosition = 1, .columnName = "id", .dataType = "integer", .isNullable = "NO"};
    // The constraint has neither a name nor a column list, so the PRIMARY KEY ("id") expected
    // below follows from the column that carries it.
    id.constraints << ConstraintInfo{.type = ConstraintType::primaryKey};
    schema.columns << id
                   << DatabaseSchemaInfo{.ordinalPosition = 2, .columnName = "note", .dataType = "character varying", .dataLength = 40,
                                         .isNullable = "YES", .columnDefault = "'none'::character varying"};
    // The length 40 is joined to the type as character varying(40), the default is copied as it
    // reads, and a nullable column gets no NOT NULL.
    EXPECT_EQ(createTableStatement(schema, "orders", DatabaseType::postgres),
              "CREATE TABLE \"sales\".\"orders\" (\n  \"id\" integer NOT NULL,\n  \"note\" character varying(40) DEFAULT "
              "'none'::character varying,\n  PRIMARY KEY (\"id\")\n);");
    // MySQL quotes with backticks and doubles one inside a name, so or`ders becomes `or``ders`.
    // The name comes from the argument and not from the schema's tableName, and the schema name is
    // left out.
    EXPECT_TRUE(createTableStatement(schema, "or`ders", DatabaseType::mysql).startsWith("CREATE TABLE `or``ders` (\n  `id` integer"));
    DefinitionModeView view(schema, "orders", DatabaseType::postgres);
    view.resize(600, 300);
    view.show();
    EXPECT_TRUE(view.editor()->isReadOnly());
    EXPECT_EQ(view.text(), createTableStatement(schema, "orders", DatabaseType::postgres));
    view.editor()->codeView()->setFocus();
    // The read-only flag alone would not show that typing is refused, so a key is sent to the
    // focused inner view and the text compared again.
    QTest::keyClicks(view.editor()->codeView(), "x");
    EXPECT_EQ(view.text(), createTableStatement(schema, "orders", DatabaseType::postgres));
}

/*
 * Drives the sidebar's database outline through simulated clicks, menu choices and key presses,
 * then checks the outcome both in the widgets and on a live PostgreSQL server. A fixture gives a
 * test a fresh schema, a connected instance and a shown list, and keeps a second connection for
 * changing or inspecting the server independently of the list. UI actions finish asynchronously,
 * so the usual path is act, pump events until the list, tab or alert changes, and then query the
 * server through that second connection. The test that destroys its database builds its own setup,
 * because the fixture's database is shared.
 */
#include "Services/TableDataController.h"
#include "Views/Sidebar/ConnectionDetailsSidebarViewController.h"
#include "Views/Sidebar/DatabaseHeader.h"
#include "Views/Sidebar/MinimalDropdown.h"
#include "Views/Sidebar/TraditionalDatabaseHeaderView.h"
#include "Views/Sidebar/DatabaseListViewController.h"
#include "Views/Sidebar/HoverTrackingOutlineView.h"
#include "Views/Sidebar/InlineRenameView.h"
#include "Views/Sidebar/SidebarRowCell.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QUuid>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;
using Row = DatabaseListViewController::Row;

namespace {

const QString outlineDatabase = QStringLiteral("sidebar_outline");

// A schema of its own per test, with two tables, a table whose name needs quoting, a view,
// two overloads of f, a procedure and a routine whose name reads as SQL.
struct Fixture {
    // The order matters: the schema and its objects must exist before the instance connects and
    // selects it, and the schema is selected before the list is built, so the outline fills from
    // it. The final check is an EXPECT because an ASSERT cannot return from a constructor, so a
    // load that times out is reported while the test body still runs.
    Fixture()
    {
        pg::ensureDatabase(outlineDatabase, [](PGconn *) {});
        admin = pg::connect(outlineDatabase);
        // Id128 prints the UUID as bare hex digits, so the name is 12 characters such as
        // o_3f9a1c07be. The letter in front lets it stand unquoted in the SQL below.
        schema = QStringLiteral("o_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        // With a 12-character schema this name is 38 characters, under PostgreSQL's 63-byte
        // identifier limit, so the server keeps it whole and it can be compared exactly.
        injecting = QStringLiteral("x(); DROP TABLE %1.users; --").arg(schema);
        // The two-argument arg() fills %1 and %2 in one pass. Doubled quotes inside a quoted
        // identifier stand for one quote, so \"\"\"q\"\"\" creates a table whose name is q with
        // its quotes, distinct from plain q. The three q tables hold different values so that a
        // test can tell which one was opened.
        pg::exec(admin.get(), QStringLiteral("CREATE SCHEMA %1;"
                                             "CREATE TABLE %1.users (id int); CREATE TABLE %1.orders (id int);"
                                             "CREATE TABLE %1.\"my \"\"odd\"\" table\" (id int);"
                                             "CREATE TABLE %1.q (v text); INSERT INTO %1.q VALUES ('plain');"
                                             "CREATE TABLE %1.\"\"\"q\"\"\" (v text); INSERT INTO %1.\"\"\"q\"\"\" VALUES ('quoted');"
                                             "CREATE TABLE %1.\" q\" (v text); INSERT INTO %1.\" q\" VALUES ('spaced');"
                                             "CREATE VIEW %1.active_users AS SELECT * FROM %1.users;"
                                             "CREATE FUNCTION %1.f(integer) RETURNS integer LANGUAGE sql AS 'SELECT $1';"
                                             "CREATE FUNCTION %1.f(text) RETURNS text LANGUAGE sql AS 'SELECT $1';"
                                             "CREATE PROCEDURE %1.p() LANGUAGE sql AS 'SELECT 1';"
                                             "CREATE FUNCTION %1.\"%2\"() RETURNS integer LANGUAGE sql AS 'SELECT 1';")
                                  .arg(schema, injecting));
        instance = instanceFor(DatabaseType::postgres, pg::uri(outlineDatabase));
        wait(instance->connect());
        instance->databaseService()->setCurrentSchema(schema);
        viewModel = std::make_unique<SidebarViewModel>(nullptr, instance);
        list = new DatabaseListViewController(instance, viewModel.get());
        window = std::make_unique<TestWindow>(list, QSize(320, 600));
        EXPECT_TRUE(pumpUntil([&] { return !list->tables().isEmpty(); }));
    }
    // Runs before the members are destroyed, so the admin connection is still open. CASCADE is
    // needed because the schema is not empty.
    ~Fixture() { pg::exec(admin.get(), QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema)); }

    // Whether the server has a routine of that signature, or a relation of that name, in the schema.
    bool hasRoutine(const QString &signature)
    {
        return pg::exec(admin.get(), QStringLiteral("SELECT to_regprocedure('%1.%2') IS NOT NULL").arg(schema, signature))
               == QLatin1String("t");
    }
    // The name is parsed as SQL, so the caller must add the quotes for names that need them. Views
    // count as relations too.
    bool hasRelation(const QString &quotedName)
    {
        return pg::exec(admin.get(), QStringLiteral("SELECT to_regclass('%1.%2') IS NOT NULL").arg(schema, quotedName))
               == QLatin1String("t");
    }
    QStringList names(const QList<Row> &rows) const
    {
        QStringList list;
        for (const auto &row : rows)
            list << row.name;
        return list;
    }
    Row function(const QString &name) const { return Row::function(name, schema, QStringLiteral("function")); }
    Row table(const QString &name) const { return Row::table(name, schema, QStringLiteral("table")); }
    // The row has to be in the outline already, so a function row needs its group expanded first.
    // A failed ASSERT here leaves only this helper; the calling test carries on.
    void click(const Row &row)
    {
        auto *view = list->outlineView();
        const int index = list->rowIndexOf(row);
        ASSERT_GE(index, 0) << row.name.toStdString();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rectOfRow(index).center());
    }
    QMenu *menuOf(const Row &row)
    {
        auto *view = list->outlineView();
        return view->menuForPoint(view->rectOfRow(list->rowIndexOf(row)).center());
    }
    // Triggers the action synchronously and then disposes of the menu, so a menu serves one choice
    // and callers build a new one each time. Deletion is deferred to the event loop rather than
    // done right after the action's handlers ran. A title that matches nothing triggers nothing
    // and reports no failure here.
    static void choose(QMenu *menu, const QString &title)
    {
        for (auto *action : menu->actions())
            if (action->text() == title)
                action->trigger();
        menu->deleteLater();
    }
    // A click on the group row toggles it, so the guard keeps a second call from collapsing it
    // again.
    void expandFunctions()
    {
        if (!list->functionsExpanded())
            click(Row::functionsGroup());
    }

    // Members are destroyed in reverse order: the window goes first, then the view model and the
    // instance that the list was built with, and the admin connection last. The list is a plain
    // pointer that this struct does not delete.
    pg::Connection admin;
    QString schema;
    QString injecting;
    std::shared_ptr<ConnectionInstance> instance;
    std::unique_ptr<SidebarViewModel> viewModel;
    DatabaseListViewController *list = nullptr;
    std::unique_ptr<TestWindow> window;
};

// Hidden message boxes can still be among the application's widgets, hence the visibility test. It
// returns the first visible box it finds, so tests close one alert before waiting for the next.
QMessageBox *visibleAlert()
{
    for (auto *widget : QApplication::allWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// Matches the button's exact text. FAIL returns from this helper only, not from the test that
// called it.
void press(QMessageBox *box, const QString &title)
{
    for (auto *button : box->buttons())
        if (button->text() == title) {
            button->click();
            return;
        }
    FAIL() << "no button " << title.toStdString();
}

} // namespace

TEST(DatabaseListPostgreSQLTest, TheOutlineListsTheSchemaAndOpensTablesAndFunctions)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    Fixture f;
    // The expected order follows character codes: space, then the double quote, then letters. The
    // view is listed among the tables, making seven rows at indexes 0 to 6, which puts the
    // functions group at 7.
    EXPECT_EQ(f.names(f.list->tables()), (QStringList{" q", "\"q\"", "active_users", "my \"odd\" table", "orders", "q", "users"}));
    const Row view = Row::table(QStringLiteral("active_users"), f.schema, QStringLiteral("view"));
    EXPECT_EQ(f.list->cellFor(view)->symbol(), Symbol("eye.fill"));
    EXPECT_EQ(f.list->rowAt(7), Row::functionsGroup());
    EXPECT_FALSE(f.list->functionsExpanded());
    // The routines are available from functions() even while their group is collapsed; only their
    // rows need the expansion.
    EXPECT_EQ(f.names(f.list->functions()), (QStringList{"f(integer)", "f(text)", "p()", f.injecting + "()"}));
    EXPECT_EQ(f.list->functions().at(2).type, QStringLiteral("procedure"));

    // f(integer) opens its definition in a function tab, which the outline then highlights.
    f.expandFunctions();
    f.click(f.function(QStringLiteral("f(integer)")));
    // The tab appears after the click returns, and there may be no selected tab until then, so the
    // pointer is tested before its type.
    ASSERT_TRUE(pumpUntil([&] { return f.instance->selectedTab() && f.instance->selectedTab()->type() == DatabaseTab::TabType::functionEditor; }));
    const auto &tab = f.instance->selectedTab();
    EXPECT_EQ(tab->name(), QStringLiteral("f(integer)"));
    EXPECT_EQ(tab->databaseSchema(), f.schema);
    ASSERT_TRUE(tab->originalFunctionDefinition());
    EXPECT_TRUE(tab->originalFunctionDefinition()->contains(QStringLiteral("CREATE OR REPLACE FUNCTION"))) << tab->originalFunctionDefinition()->toStdString();
    EXPECT_TRUE(tab->originalFunctionDefinition()->contains(QStringLiteral("(integer)")));
    settle();
    EXPECT_DOUBLE_EQ(f.list->outlineView()->highlightOpacity(f.list->rowIndexOf(f.function(QStringLiteral("f(integer)")))), 0.5);

    // A table opens a table tab of its schema.
    f.click(f.table(QStringLiteral("orders")));
    settle();
    EXPECT_EQ(f.instance->selectedTab()->name(), QStringLiteral("orders"));
    EXPECT_EQ(f.instance->selectedTab()->databaseSchema(), f.schema);
    EXPECT_EQ(f.instance->selectedTab()->type(), DatabaseTab::TabType::browse);

    // A listed name is the table's own, quotes and spaces included: each opens its own rows.
    for (const auto &[name, value] : {std::pair{QStringLiteral("\"q\""), QStringLiteral("quoted")},
                                      std::pair{QStringLiteral(" q"), QStringLiteral("spaced")},
                                      std::pair{QStringLiteral("q"), QStringLiteral("plain")}}) {
        f.click(f.table(name));
        settle();
        const auto opened = f.instance->selectedTab();
        ASSERT_EQ(opened->name(), name);
        const auto controller = f.instance->tableDataControllers().at(opened->id());
        ASSERT_TRUE(pumpUntil([&] { return controller->cachedDocuments().has_value(); })) << name.toStdString();
        ASSERT_EQ(controller->cachedDocuments()->rawRows.size(), 1);
        EXPECT_EQ(controller->cachedDocuments()->rawValue(0, QStringLiteral("v")), DatabaseValue::ofString(value)) << name.toStdString();
    }

    // A routine gone from the server since the list was loaded says why it cannot open.
    pg::exec(f.admin.get(), QStringLiteral("DROP FUNCTION %1.f(text)").arg(f.schema));
    f.click(f.function(QStringLiteral("f(text)")));
    ASSERT_TRUE(pumpUntil([] { return visibleAlert() != nullptr; }));
    EXPECT_TRUE(visibleAlert()->text().startsWith(QStringLiteral("Failed to open function: "))) << visibleAlert()->text().toStdString();
    visibleAlert()->close();
}

TEST(DatabaseListPostgreSQLTest, DeletingDropsExactlyTheChosenObject)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    Fixture f;
    f.expandFunctions();

    // Cancel leaves everything; Delete drops f(text) alone.
    Fixture::choose(f.menuOf(f.function(QStringLiteral("f(text)"))), QStringLiteral("Delete"));
    // Read without pumping events, so the confirmation must already be visible when the menu
    // action returns. It must not block inside that action either, or this line would not be
    // reached while the box is open.
    QMessageBox *confirm = visibleAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Delete Function"));
    EXPECT_EQ(confirm->informativeText(), QStringLiteral("Are you sure you want to delete \"f(text)\"? This action cannot be undone."));
    press(confirm, QStringLiteral("Cancel"));
    // Nothing is expected to change, so there is no condition to wait for. The pause gives a
    // mistaken drop time to reach the server before the check.
    settle(100);
    EXPECT_TRUE(f.hasRoutine(QStringLiteral("f(text)")));
    Fixture::choose(f.menuOf(f.function(QStringLiteral("f(text)"))), QStringLiteral("Delete"));
    press(visibleAlert(), QStringLiteral("Delete"));
    ASSERT_TRUE(pumpUntil([&] { return !f.list->functions().contains(f.function(QStringLiteral("f(text)"))); }));
    EXPECT_FALSE(f.hasRoutine(QStringLiteral("f(text)")));
    EXPECT_TRUE(f.hasRoutine(QStringLiteral("f(integer)")));

    // The routine whose name reads as SQL is dropped alone: users stays.
    Fixture::choose(f.menuOf(f.function(f.injecting + "()")), QStringLiteral("Delete"));
    press(visibleAlert(), QStringLiteral("Delete"));
    // Four routines were listed at the start; f(text) and this one are gone, which leaves
    // f(integer) and p().
    ASSERT_TRUE(pumpUntil([&] { return f.list->functions().size() == 2; }));
    EXPECT_TRUE(f.hasRelation(QStringLiteral("users")));
    EXPECT_TRUE(f.hasRoutine(QStringLiteral("p()")));

    // A table the server will not drop (a view depends on it) says why and stays.
    Fixture::choose(f.menuOf(f.table(QStringLiteral("users"))), QStringLiteral("Delete"));
    confirm = visibleAlert();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Delete Table"));
    press(confirm, QStringLiteral("Delete"));
    // Waits for this particular title, since any visible alert, including the confirmation just
    // answered, would satisfy a plain null check.
    ASSERT_TRUE(pumpUntil([] { return visibleAlert() && visibleAlert()->text() == QStringLiteral("Delete Error"); }));
    EXPECT_TRUE(visibleAlert()->informativeText().contains(QStringLiteral("depend"))) << visibleAlert()->informativeText().toStdString();
    visibleAlert()->close();
    EXPECT_TRUE(f.hasRelation(QStringLiteral("users")));

    // A table that can go goes, and the list follows.
    Fixture::choose(f.menuOf(f.table(QStringLiteral("orders"))), QStringLiteral("Delete"));
    press(visibleAlert(), QStringLiteral("Delete"));
    ASSERT_TRUE(pumpUntil([&] { return !f.list->tables().contains(f.table(QStringLiteral("orders"))); }));
    EXPECT_FALSE(f.hasRelation(QStringLiteral("orders")));
    EXPECT_TRUE(f.hasRelation(QStringLiteral("\"my \"\"odd\"\" table\"")));
}

TEST(DatabaseListPostgreSQLTest, RenamingInlineRoundTripsAndAFailureRestoresTheRow)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    Fixture f;
    // Starts the rename from the row's menu, expects the field to hold the current name, and
    // commits with Return. It does not wait for the result, so callers pump for the new row or the
    // alert. A failed ASSERT leaves only the lambda.
    const auto renameTo = [&f](const Row &row, const QString &name) {
        Fixture::choose(f.menuOf(row), QStringLiteral("Rename"));
        auto *field = qobject_cast<InlineRenameView *>(f.list->inlineRenameHost());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->textField()->text(), row.name);
        field->textField()->setText(name);
        QTest::keyClick(field->textField(), Qt::Key_Return);
    };

    renameTo(f.table(QStringLiteral("orders")), QStringLiteral("purchases"));
    ASSERT_TRUE(pumpUntil([&] { return f.list->tables().contains(f.table(QStringLiteral("purchases"))); }));
    EXPECT_TRUE(f.hasRelation(QStringLiteral("purchases")));
    EXPECT_FALSE(f.hasRelation(QStringLiteral("orders")));
    EXPECT_EQ(f.list->renamingRow(), std::nullopt);

    // A name the server already has: its message, and the row as it was.
    renameTo(f.table(QStringLiteral("users")), QStringLiteral("active_users"));
    ASSERT_TRUE(pumpUntil([] { return visibleAlert() != nullptr; }));
    EXPECT_EQ(visibleAlert()->text(), QStringLiteral("Rename Error"));
    EXPECT_TRUE(visibleAlert()->informativeText().contains(QStringLiteral("already exists"))) << visibleAlert()->informativeText().toStdString();
    visibleAlert()->close();
    settle();
    EXPECT_EQ(f.list->inlineRenameHost(), nullptr);
    EXPECT_TRUE(f.list->cellFor(f.table(QStringLiteral("users"))).has_value());
    EXPECT_TRUE(f.hasRelation(QStringLiteral("users")));

    // Past 63 bytes the server would cut the name short: refused before anything is sent.
    renameTo(f.table(QStringLiteral("users")), QString(32, QChar(0x00E9)));
    ASSERT_TRUE(pumpUntil([] { return visibleAlert() != nullptr; }));
    EXPECT_EQ(visibleAlert()->text(), QStringLiteral("Rename Error"));
    visibleAlert()->close();
    EXPECT_TRUE(f.hasRelation(QStringLiteral("users")));
}

TEST(DatabaseListPostgreSQLTest, AFailedLoadSaysSoInsteadOfNoTables)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    // A database of its own, because this test drops it.
    const QString name = QStringLiteral("sidebar_outline_gone_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    pg::ensureDatabase(name, [](PGconn *) {});
    auto instance = instanceFor(DatabaseType::postgres, pg::uri(name));
    wait(instance->connect());
    SidebarViewModel viewModel(nullptr, instance);
    auto *list = new DatabaseListViewController(instance, &viewModel);
    TestWindow window(list, QSize(320, 400));
    ASSERT_TRUE(pumpUntil([&] { return !list->emptyStateLabel()->isHidden(); }));
    EXPECT_EQ(list->emptyStateLabel()->text(), QStringLiteral("No tables"));

    // The database goes away under the connection: the list tells the failure, not an empty database.
    auto admin = pg::connect();
    // FORCE ends the instance's open session; without it the drop would fail while that session is
    // connected.
    pg::exec(admin.get(), QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(name));
    list->loadCollectionsIfReady();
    ASSERT_TRUE(pumpUntil([&] { return list->emptyStateLabel()->text().startsWith(QStringLiteral("Failed to load tables: ")); }));
    EXPECT_FALSE(list->emptyStateLabel()->isHidden());
    // Longer than the prefix alone, so a reason must follow it.
    EXPECT_GT(list->emptyStateLabel()->text().size(), QStringLiteral("Failed to load tables: ").size());
    EXPECT_FALSE(list->emptyStateLabel()->text().contains(pg::env("VORN_TEST_PG_PASSWORD")));
}

TEST(DatabaseListPostgreSQLTest, TheSidebarShowsTheOutlineInItsTablesMode)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    Fixture f;
    // A second view model over the fixture's instance. From here the local list is the sidebar's
    // own outline, not f.list, which stays alive in its own window.
    SidebarViewModel viewModel(nullptr, f.instance);
    auto *sidebar = new ConnectionDetailsSidebarViewController(f.instance, &viewModel, nullptr, nullptr, nullptr);
    TestWindow window(sidebar, QSize(280, 520));
    auto *list = qobject_cast<DatabaseListViewController *>(sidebar->currentContent());
    ASSERT_NE(list, nullptr);
    // The header settles on its default schema; the test's own is picked as a user would.
    auto *header = sidebar->databaseHeader();
    // Waits for a selected schema as well as for the wanted entry, so that the header's default
    // choice does not arrive later and replace the one picked below.
    ASSERT_TRUE(pumpUntil([&] { return header->availableSchemas().contains(f.schema) && !header->selectedSchema().isEmpty(); }));
    auto *pickers = qobject_cast<TraditionalDatabaseHeaderView *>(header->pickers());
    ASSERT_NE(pickers, nullptr);
    for (auto *action : pickers->schemaDropdown()->dropdownMenu()->actions())
        if (action->text() == f.schema)
            action->trigger();
    // Seven is the number of tables and views the fixture creates, so the count shows that the
    // picked schema has loaded.
    const bool shown = pumpUntil([&] { return list->tables().size() == 7 && list->outlineView()->contentInsets().bottom() == 12; });
    ASSERT_TRUE(shown) << list->tables().size() << " " << list->outlineView()->contentInsets().bottom() << " " << f.instance->databaseService()->currentSchema().value_or("-").toStdString();
    // The column's hover reaches the group's chevron.
    sidebar->setSidebarHovered(true);
    EXPECT_TRUE(list->isSidebarHovered());
    // The outline starts collapsed, so this click expands the functions group for the screenshots.
    // The tab opened next and the mouse over row 0 put a selected table and a hovered row into the
    // same picture.
    QTest::mouseClick(list->outlineView()->viewport(), Qt::LeftButton, {},
                      list->outlineView()->rectOfRow(list->rowIndexOf(Row::functionsGroup())).center());
    f.instance->createNewTab(QStringLiteral("orders"), std::nullopt, std::nullopt, f.schema);
    QTest::mouseMove(list->outlineView()->viewport(), list->outlineView()->rectOfRow(0).center());
    settle();
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        screenshot(&window, QStringLiteral("sidebar-outline"));
    }
    list->beginRename(f.table(QStringLiteral("users")));
    ASSERT_NE(list->inlineRenameHost(), nullptr);
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        screenshot(&window, QStringLiteral("sidebar-rename"));
    }
    // The palette is shared by the whole process, so the override is cleared to keep the dark
    // setting from reaching tests that run later.
    Palette::shared().setApplicationAppearance(std::nullopt);

    // The history mode replaces it; back in the tables mode a new outline starts collapsed.
    viewModel.setSidebarViewMode(SidebarViewMode::history);
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<DatabaseListViewController *>(sidebar->currentContent()) == nullptr; }));
    viewModel.setSidebarViewMode(SidebarViewMode::tables);
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<DatabaseListViewController *>(sidebar->currentContent()) != nullptr; }));
    EXPECT_FALSE(qobject_cast<DatabaseListViewController *>(sidebar->currentContent())->functionsExpanded());
}

/*
 * Checks quick open, the palette that filters the database's collections by name and opens the
 * chosen one. One test calls the name matching directly. The others set or type a filter in a
 * hosted bar, read the filtered list and press keys, then look at the instance's tabs to see what
 * was opened. Collections have to be loaded before the palette is used, which the fixtures do in
 * SetUp. SQLite's chinook covers keys and focus, and a PostgreSQL schema made for the test adds
 * accented names and a function.
 */
#include "ui/Views/Documents/FloatingActionBar/BarTestSupport.h"

#include "Views/Documents/FloatingActionBar/CommandPalette.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include <QCoreApplication>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

// A match is a plain substring test that ignores case and accents on both sides: "ord" finds
// "Órdenes", and "ÓRD" finds "ordenes".
TEST(CommandPaletteMatchTest, IgnoresCaseAndMarksAnywhereInTheName)
{
    using List = CommandPalette::CollectionsList;
    EXPECT_TRUE(List::matches(QStringLiteral("Orders"), QStringLiteral("ord")));
    EXPECT_TRUE(List::matches(QStringLiteral("customer_orders"), QStringLiteral("ord")));
    EXPECT_TRUE(List::matches(QStringLiteral("Órdenes"), QStringLiteral("ord")));
    EXPECT_TRUE(List::matches(QStringLiteral("ordenes"), QStringLiteral("ÓRD")));
    EXPECT_FALSE(List::matches(QStringLiteral("invoices"), QStringLiteral("ord")));
    // Blanks are searched as they are.
    EXPECT_FALSE(List::matches(QStringLiteral("Invoice"), QStringLiteral(" ")));
    EXPECT_TRUE(List::matches(QStringLiteral("Media Type"), QStringLiteral(" ")));
}

class QuickOpenTest : public ::testing::Test {
protected:
    // The palette lists what the instance has loaded, so the collections are waited for before the
    // bar is made.
    void SetUp() override
    {
        tab.open(QStringLiteral("Track"));
        test::wait(tab.instance->loadCollectionsForCurrentDatabase());
        hosted = std::make_unique<HostedBar>(tab.instance, tab.tab, tab.controller, tab.center);
    }
    CommandPalette::CollectionsList *list() const { return hosted->bar->collectionsList(); }
    // The names in list order, which is also the order that activeIndex counts in.
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto &item : list()->filteredCollections())
            names << item->name();
        return names;
    }

    IsolatedSettings settings;
    ChinookTab tab;
    std::unique_ptr<HostedBar> hosted;
};

TEST_F(QuickOpenTest, InvOpensInvoiceWithReturnAndClosesThePalette)
{
    // Sent to the focus widget or the window, so this also checks that the shortcut works from
    // outside the palette.
    hosted->key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(hosted->bar->action(), ActionBar::commandPalette);
    ASSERT_TRUE(list());
    // The typing below goes straight to the field, but the arrow keys and Return go wherever the
    // focus is, so it must have arrived.
    ASSERT_TRUE(pumpUntil([&] { return hosted->bar->commandPalette()->searchField()->hasFocus(); }));
    // An empty filter leaves nothing out: as many names as the connected database has collections.
    EXPECT_EQ(shownNames().size(), tab.instance->collections().value(tab.instance->connectedDatabase()->name()).size());
    EXPECT_GT(shownNames().size(), 10);
    EXPECT_TRUE(list()->isMonitoring());

    // Typed key by key, so the text has to travel from the field to the bar's filter by itself.
    QTest::keyClicks(hosted->bar->commandPalette()->searchField(), QStringLiteral("inv"));
    EXPECT_EQ(hosted->bar->commandFilter(), QStringLiteral("inv"));
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("Invoice"), QStringLiteral("InvoiceLine")}));
    EXPECT_EQ(list()->activeIndex(), 0);
    // Down stops at the last row, Up at the first.
    hosted->key(Qt::Key_Down);
    // Two rows match, so the first Down goes from 0 to 1 and this one has nowhere to go.
    hosted->key(Qt::Key_Down);
    EXPECT_EQ(list()->activeIndex(), 1);
    hosted->key(Qt::Key_Up, Qt::ControlModifier);
    hosted->key(Qt::Key_Up);
    EXPECT_EQ(list()->activeIndex(), 0);

    // Row 0 is active again, so Return must open Invoice and not InvoiceLine.
    hosted->key(Qt::Key_Return);
    ASSERT_TRUE(tab.instance->selectedTab());
    EXPECT_EQ(tab.instance->selectedTab()->name(), QStringLiteral("Invoice"));
    EXPECT_EQ(hosted->bar->action(), ActionBar::main);
    EXPECT_TRUE(hosted->bar->commandFilter().isEmpty());
}

TEST_F(QuickOpenTest, TextThatMatchesNothingHidesTheListAndLetsReturnPass)
{
    hosted->bar->setAction(ActionBar::commandPalette);
    hosted->bar->setCommandFilter(QStringLiteral("no such table"));
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_FALSE(list()->isVisible());
    // A list that is not monitoring leaves Return alone, so the key cannot open a row that is out
    // of sight.
    EXPECT_FALSE(list()->isMonitoring());
    // Taken before the key, so that an equal count afterwards shows that no tab was opened.
    const qsizetype tabs = tab.instance->tabs().size();
    hosted->key(Qt::Key_Return);
    EXPECT_EQ(tab.instance->tabs().size(), tabs);
    // Escape in the field empties the text first; the bar's own Escape returns to main.
    hosted->bar->commandPalette()->escape();
    EXPECT_TRUE(hosted->bar->commandFilter().isEmpty());
    EXPECT_EQ(hosted->bar->action(), ActionBar::commandPalette);
    // The filter is empty by now, so this second escape leaves the palette.
    hosted->bar->commandPalette()->escape();
    EXPECT_EQ(hosted->bar->action(), ActionBar::main);
}

// Tables with accented names and a plpgsql function on the PostgreSQL of scripts/test.
class QuickOpenPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        // Has to be set before the first sql() call, which puts it into the schema name.
        suffix = QString::number(QCoreApplication::applicationPid());
        admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
        // Drops what an earlier run with the same process id may have left, then creates three
        // names that contain "ord" once accents are ignored, one that does not, and a function.
        pg::exec(admin.get(), sql("DROP SCHEMA IF EXISTS qo CASCADE; CREATE SCHEMA qo;"
                                  "CREATE TABLE qo.orders(id int PRIMARY KEY); CREATE TABLE qo.customer_orders(id int);"
                                  "CREATE TABLE qo.\"Órdenes\"(id int); CREATE TABLE qo.invoices(id int);"
                                  "CREATE FUNCTION qo.order_total(n int) RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN n * 2; END $$;"));
        instance = connectedInstance(DatabaseType::postgres, pg::uri(), center);
        ASSERT_TRUE(instance->isReady());
        // Loads the test's own schema, so the list does not depend on what else the server holds.
        test::wait(instance->loadCollectionsForCurrentDatabase(sql("qo")));
        instance->createNewTab(QStringLiteral("orders"), std::nullopt, std::nullopt, sql("qo"));
        // The tab just created is the last in the list.
        tab = instance->tabs().back();
        controller = std::make_shared<TableDataController>(instance, tab, &center);
        // Registers the controller under the tab's id, so the instance holds the same one that the
        // bar is bound to.
        instance->tableDataControllers()[tab->id()] = controller;
        hosted = std::make_unique<HostedBar>(instance, tab, controller, center);
        hosted->bar->setAction(ActionBar::commandPalette);
    }
    // Runs even when SetUp stopped early, hence the null checks. The bar goes first, then its
    // connection, and the schema is dropped last over the separate admin connection.
    void TearDown() override
    {
        hosted.reset();
        if (instance)
            test::wait(instance->disconnect());
        if (admin)
            pg::exec(admin.get(), sql("DROP SCHEMA IF EXISTS qo CASCADE;"));
    }
    // Names keyed per test process.
    QString sql(const char *text) const { return QString::fromUtf8(text).replace(QStringLiteral("qo"), QStringLiteral("qo_") + suffix); }
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto &item : hosted->bar->collectionsList()->filteredCollections())
            names << item->name();
        return names;
    }

    IsolatedSettings settings;
    QString suffix;
    pg::Connection admin;
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<DatabaseTab> tab;
    std::shared_ptr<TableDataController> controller;
    std::unique_ptr<HostedBar> hosted;
};

TEST_F(QuickOpenPostgreSQLTest, OrdFindsTheAccentedTableAndAFunctionOpensInTheFunctionEditor)
{
    // Set on the bar directly, without typing, since the key path is covered by the chinook tests.
    hosted->bar->setCommandFilter(QStringLiteral("ord"));
    const QStringList names = shownNames();
    EXPECT_TRUE(names.contains(QStringLiteral("orders")));
    EXPECT_TRUE(names.contains(QStringLiteral("customer_orders")));
    EXPECT_TRUE(names.contains(QStringLiteral("Órdenes")));
    // Functions are listed with their arguments.
    EXPECT_TRUE(names.contains(QStringLiteral("order_total(n integer)")));
    // The schema holds this table too, so its absence shows that the filter is at work.
    EXPECT_FALSE(names.contains(QStringLiteral("invoices")));

    hosted->bar->setCommandFilter(QStringLiteral("order_total"));
    hosted->key(Qt::Key_Return);
    EXPECT_EQ(hosted->bar->action(), ActionBar::main);
    // The palette closes at once, but the tab needs the function's source from the server, so it
    // has to be waited for.
    ASSERT_TRUE(pumpUntil([&] { return instance->selectedTab() && instance->selectedTab()->type() == DatabaseTab::TabType::functionEditor; }));
    EXPECT_EQ(instance->selectedTab()->name(), QStringLiteral("order_total(n integer)"));
    ASSERT_TRUE(instance->selectedTab()->initialQuery());
    // The body comes from the server, which shows that the definition was read and not just the
    // name.
    EXPECT_TRUE(instance->selectedTab()->initialQuery()->contains(QStringLiteral("RETURN n * 2")));
}

TEST_F(QuickOpenPostgreSQLTest, AFunctionThatCannotBeReadShowsWhy)
{
    // Dropped over the admin connection after SetUp loaded the list, so the palette still offers a
    // function that the server no longer has.
    pg::exec(admin.get(), sql("DROP FUNCTION qo.order_total(int);"));
    instance->selectTab(tab);
    hosted->bar->setCommandFilter(QStringLiteral("order_total"));
    const qsizetype tabs = instance->tabs().size();
    hosted->key(Qt::Key_Return);
    QMessageBox *alert = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        // The alert is looked up anew on each pass, since it appears only after the server has
        // answered.
        alert = hosted->window.findChild<QMessageBox *>();
        return alert && alert->isVisible();
    }));
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("Failed to open function: "))) << alert->text().toStdString();
    // Longer than the prefix alone, so some reason must follow it; its wording is left open.
    EXPECT_GT(alert->text().size(), QStringLiteral("Failed to open function: ").size());
    // The failed read must not leave an empty editor tab behind.
    EXPECT_EQ(instance->tabs().size(), tabs);
    alert->close();
}

} // namespace

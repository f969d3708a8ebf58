/*
 * Checks against a live PostgreSQL server that a function reaches its definition by two routes:
 * typing part of its name into the search field, and clicking a recent entry. Both routes put a
 * function editor tab on the connection instance, and that instance's tab list is what the test
 * watches. Opening finishes later than the key press or click, so the test pumps events until a
 * tab appears. The recent entry is recorded under the name read from the tab that the search
 * opened, so the search has to come first.
 */
#include "Views/Documents/EmptyState/ClickableRowView.h"
#include "Views/Documents/EmptyState/EmptyStateViewController.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Services/RecentTablesService.h"

#include <QLineEdit>
#include <QTemporaryDir>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

// A PostgreSQL function found by Open Quickly, and as a recent entry, opens its definition in a
// function editor tab; a recent function that is gone does nothing.
TEST(EmptyStateFunctionTest, PostgreSQLFunctionsOpenTheirDefinition)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const QString database = QStringLiteral("vorn_document_functions");
    pg::ensureDatabase(database, [](PGconn *connection) {
        pg::exec(connection, QStringLiteral("CREATE TABLE invoices(id integer PRIMARY KEY);"
                                            "CREATE FUNCTION invoice_total(n integer) RETURNS integer LANGUAGE sql AS 'SELECT n * 2';"));
    });
    QTemporaryDir folder;
    auto container = StoreSchema::makeContainer(folder.filePath(QStringLiteral("vorn.store")));
    auto instance = connectedInstance(DatabaseType::postgres, pg::uri(database), container.get(), QStringLiteral("public"));
    ASSERT_TRUE(instance->isReady());

    auto *empty = new EmptyStateViewController(instance);
    TestWindow window(empty, QSize(600, 500));
    empty->searchField()->setFocus();
    // The capitals match "invoice_total" regardless of case, while the table "invoices" has no
    // "_t" and stays out, which leaves one row.
    QTest::keyClicks(empty->searchField(), QStringLiteral("INVOICE_T"));
    ASSERT_EQ(empty->matchRows().size(), 1);
    EXPECT_EQ(empty->matchRows().first()->badgeText(), u"Function");
    QTest::keyClick(empty->searchField(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return !instance->tabs().isEmpty(); }));
    const auto tab = instance->tabs().first();
    EXPECT_EQ(tab->type(), DatabaseTab::TabType::functionEditor);
    // The driver names a routine with its arguments.
    const QString functionName = tab->name();
    EXPECT_TRUE(functionName.startsWith(QStringLiteral("invoice_total"))) << functionName.toStdString();
    EXPECT_TRUE(tab->initialQuery().value_or(tab->originalFunctionDefinition().value_or(QString())).contains(QStringLiteral("n * 2")));

    // As recent entries: the known function opens (the same tab again), a dropped one does nothing.
    instance->removeTab(tab);
    auto &recents = *instance->recentTablesService();
    // Recents list the newest first, so recording the dropped function before the real one puts it
    // at index 1.
    recents.recordTableOpened(QStringLiteral("gone_function"), database, QStringLiteral("public"), QStringLiteral("function"));
    recents.recordTableOpened(functionName, database, QStringLiteral("public"), QStringLiteral("function"));
    empty->reloadContent();
    ASSERT_GE(empty->recentRows().size(), 2);
    QTest::mouseClick(empty->recentRows().at(1), Qt::LeftButton); // gone_function
    // There is no event to wait for when nothing should happen, so a fixed pause gives a wrongly
    // opened tab time to show up.
    settle(200);
    EXPECT_TRUE(instance->tabs().isEmpty());
    QTest::mouseClick(empty->recentRows().at(0), Qt::LeftButton); // invoice_total
    ASSERT_TRUE(pumpUntil([&] { return !instance->tabs().isEmpty(); }));
    EXPECT_EQ(instance->tabs().first()->type(), DatabaseTab::TabType::functionEditor);
    empty->tearDown();
    while (!instance->tabs().isEmpty())
        instance->removeTab(instance->tabs().first());
    wait(instance->disconnect());
}

} // namespace

#include "Views/Sidebar/ConnectionDetailsSidebarViewController.h"
#include "Views/Sidebar/DatabaseHeader.h"
#include "Views/Sidebar/SidebarCollectionLoadCoordinator.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

namespace {

QStringList collectionNames(const ConnectionInstance &instance, const QString &database)
{
    QStringList names;
    for (const auto &collection : instance.collections().value(database))
        names << collection->name();
    names.sort();
    return names;
}

// MySQL has no schemas: the header's refresh reloads the databases and tables without asking the
// driver for a schema list it does not keep.
TEST(ConnectionSidebarMySQLTest, RefreshShowsTablesMadeElsewhere)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
    const QString database = QStringLiteral("vorn_sidebar_refresh");
    mysql::recreate(database, QStringLiteral("CREATE TABLE a (id int PRIMARY KEY)"));
    auto instance = instanceFor(DatabaseType::mysql, mysql::uri(database));
    SidebarViewModel viewModel(nullptr, instance);
    auto *controller = new ConnectionDetailsSidebarViewController(instance, &viewModel, nullptr, nullptr, nullptr);
    TestWindow window(controller, QSize(300, 600));
    ASSERT_TRUE(pumpUntil([&] { return collectionNames(*instance, database) == QStringList{"a"}; }));
    auto *header = controller->databaseHeader();
    EXPECT_TRUE(header->availableSchemas().isEmpty());

    mysql::run(QStringLiteral("CREATE TABLE b (id int PRIMARY KEY)"), database);
    controller->setSidebarHovered(true);
    QTest::mouseClick(header->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return !controller->collectionLoader()->isLoading(); }));
    for (auto *widget : QApplication::allWidgets()) {
        const auto *box = qobject_cast<QMessageBox *>(widget);
        EXPECT_FALSE(box && box->isVisible()) << box->text().toStdString();
    }
    EXPECT_EQ(collectionNames(*instance, database), (QStringList{"a", "b"}));
    mysql::run(QStringLiteral("DROP DATABASE `%1`").arg(database));
}

} // namespace

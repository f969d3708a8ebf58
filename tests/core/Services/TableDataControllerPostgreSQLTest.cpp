#include "Services/TableDataController.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Services/CountingDriver.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vorn;
namespace pg = vorn::test::postgres;

namespace {

// A table of its own in the test server's database, edited through a connection instance, its
// database service and the real PostgreSQL driver; read back with libpq.
class TableDataControllerPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
        pg::exec(admin.get(), sql("DROP TABLE IF EXISTS tdc_items, tdc_goods;"
                                  "CREATE TABLE tdc_items(id serial PRIMARY KEY, name text NOT NULL DEFAULT 'unnamed',"
                                  " qty integer DEFAULT 0 CHECK (qty >= 0));"
                                  "INSERT INTO tdc_items(name, qty) VALUES ('bolt', 1), ('nut', 2), ('gear', 3);"));
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(), QStringLiteral("pg"),
                                                       ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        DatabaseService::Dependencies services{
            .analytics = AnalyticsService::shared(),
            .makeDriver = [log = log](DatabaseType type) -> std::unique_ptr<DatabaseDriver> {
                return std::make_unique<test::CountingDriver>(DatabaseDriverFactory::createDriver(type), log);
            },
            .notificationCenter = &center};
        instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        instance->createNewTab(sql("tdc_items"));
        const auto tab = instance->tabs().back();
        auto &controllers = instance->tableDataControllers();
        if (!controllers.count(tab->id())) {
            controllers[tab->id()] = std::make_shared<TableDataController>(instance, tab, &center);
            controllers[tab->id()]->prewarmFetch();
        }
        controller = controllers[tab->id()];
        controller->scheduleLoadDocumentsIfNeeded();
        ASSERT_TRUE(test::pumpUntil([&] {
            return !controller->hasLoadingTask() && controller->viewState().kind() == TableListViewState::Kind::loaded
                   && controller->cachedSchema();
        }));
    }
    void TearDown() override
    {
        if (instance)
            test::wait(instance->disconnect());
        if (admin)
            pg::exec(admin.get(), sql("DROP TABLE IF EXISTS tdc_items, tdc_goods"));
    }

    // Table names of this process only: the suite's tests run side by side on one server.
    static QString sql(QString text)
    {
        const QString suffix = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        return text.replace(QStringLiteral("tdc_items"), QStringLiteral("tdc_items") + suffix)
            .replace(QStringLiteral("tdc_goods"), QStringLiteral("tdc_goods") + suffix);
    }

    QString rows(const QString &query)
    {
        return pg::exec(admin.get(), QStringLiteral("SELECT string_agg(r, ',') FROM (%1) s(r)").arg(sql(query)));
    }
    qint64 rowOf(qint64 id)
    {
        const auto &page = *controller->cachedDocuments();
        for (qsizetype i = 0; i < page.rawRows.size(); ++i)
            if (page.rawValue(i, QStringLiteral("id"))->asInteger() == id)
                return i;
        return -1;
    }

    pg::Connection admin;
    NotificationCenter center;
    std::shared_ptr<test::CountingDriver::Log> log = std::make_shared<test::CountingDriver::Log>();
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<TableDataController> controller;
};

} // namespace

TEST_F(TableDataControllerPostgreSQLTest, ARefusedValueStopsTheCommitAndARetryWritesOnlyTheRest)
{
    auto &tracker = controller->modificationTracker();
    tracker.updateCell(rowOf(1), "name", "bolt-1", "bolt", "text");
    tracker.updateCell(rowOf(2), "qty", "-5", "2", "integer");
    tracker.updateCell(rowOf(3), "name", "gear-3", "gear", "text");
    controller->handleNewRecord();
    test::wait(controller->commitModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_EQ(rows("SELECT name || ':' || qty FROM tdc_items ORDER BY id"), QStringLiteral("bolt-1:1,nut:2,gear:3"));
    EXPECT_EQ(tracker.allModifications().size(), 3);

    tracker.updateCell(rowOf(2), "qty", "5", "2", "integer");
    test::wait(controller->commitModifications());
    EXPECT_FALSE(tracker.hasModifications());
    EXPECT_EQ(log->updates, 4);
    EXPECT_EQ(rows("SELECT name || ':' || qty FROM tdc_items ORDER BY id"),
              QStringLiteral("bolt-1:1,nut:5,gear-3:3,unnamed:0"));
}

DatabaseSchemaInfo textColumn(const QString &name)
{
    DatabaseSchemaInfo column;
    column.columnName = name;
    column.dataType = column.formatType = QStringLiteral("text");
    column.isNullable = QStringLiteral("YES");
    return column;
}

// BEGIN, the changes and ROLLBACK run on one connection: the drop and the addition go too.
TEST_F(TableDataControllerPostgreSQLTest, ASchemaCommitWhoseThirdChangeFailsLeavesTheTableAsItWas)
{
    const QString columns = QStringLiteral(
        "SELECT column_name::text FROM information_schema.columns WHERE table_name = 'tdc_items' ORDER BY ordinal_position");
    const QString before = rows(columns);
    auto &tracker = controller->schemaModificationTracker();
    tracker.trackColumnDeletion(*controller->cachedSchema()->column(QStringLiteral("qty")));
    tracker.trackColumnAddition(textColumn(QStringLiteral("extra")));
    tracker.trackColumnAddition(textColumn(QStringLiteral("name")));
    test::wait(controller->commitSchemaModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_EQ(rows(columns), before);
    EXPECT_EQ(tracker.totalModificationCount(), 3);
}

TEST_F(TableDataControllerPostgreSQLTest, ASchemaCommitAddsAColumnAndRenamesTheTableLast)
{
    auto &tracker = controller->schemaModificationTracker();
    tracker.trackColumnAddition(textColumn(QStringLiteral("extra")));
    tracker.trackTableRename(sql("tdc_items"), sql("tdc_goods"));
    test::wait(controller->commitSchemaModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    EXPECT_EQ(rows(QStringLiteral("SELECT column_name::text FROM information_schema.columns WHERE table_name = "
                                  "'tdc_goods' ORDER BY ordinal_position")),
              QStringLiteral("id,name,qty,extra"));
    EXPECT_FALSE(tracker.hasModifications());
}

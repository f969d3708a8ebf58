/*
 * Drives a table tab's sort against PostgreSQL, MariaDB and SQLite while a second session changes
 * the table underneath it. SetUp builds a three-row table through the test's own session, then
 * connects an instance to it, opens a tab and waits for the first load. The test body then
 * alternates two paths: exec changes the table directly, while sort and reload go through the
 * controller and the driver. Neither path tells the other, so the tab learns of a change only when
 * reload runs. TearDown disconnects the tab's side before it drops what SetUp made on a server.
 */
#include "Services/TableDataController.h"

#include "Database/FilterCondition.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/BookmarkManager.h"
#include "Services/DatabaseService.h"

#include "core/Drivers/MySQL/MySQLTestServer.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace vorn;
namespace pg = vorn::test::postgres;
namespace my = vorn::test::mysql;

namespace {

// One run of the test for each value; name becomes the last part of the test's name, and a null
// server means that no server is asked for.
struct Engine {
    const char *name;
    DatabaseType type;
    const char *server; // the variable scripts/test sets for its server; none for a file
};

// A table of the test's own on each SQL engine, read by a table tab through a connection
// instance, its database service and the real driver, and changed from a session of the test's
// own: another session than the tab's, as another user's would be.
class TableDataControllerSortTest : public ::testing::TestWithParam<Engine> {
protected:
    // ASSERT failures inside helpers such as exec and settle return only from the helper, so SetUp
    // goes on after them. An ASSERT written here ends SetUp itself, and the test body is then not
    // run.
    void SetUp() override
    {
        if (GetParam().server)
            VORN_REQUIRE_SERVER(GetParam().server);
        // The process id keeps two runs on the same server apart. PostgreSQL puts it in the
        // table's name because the database is shared; MariaDB puts it in the name of a database
        // of its own, so the table's name can stay plain.
        const QString unique = QString::number(QCoreApplication::applicationPid());
        QString uri;
        switch (GetParam().type) {
        case DatabaseType::postgres:
            admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
            table = QStringLiteral("sort_items_") + unique;
            uri = pg::uri();
            break;
        case DatabaseType::mysql:
            database = QStringLiteral("vorn_sort_") + unique;
            my::recreate(database);
            table = QStringLiteral("sort_items");
            uri = my::uri(database);
            break;
        default: {
            ASSERT_TRUE(folder.isValid());
            file = folder.filePath(QStringLiteral("items.sqlite"));
            table = QStringLiteral("sort_items");
            // sqlite3_open creates a missing file, so this statement has the file opened once
            // before a bookmark is made from its path.
            exec(QStringLiteral("SELECT 1"));
            const auto &bookmarks = BookmarkManager::shared();
            uri = bookmarks.encodeBookmark(bookmarks.createBookmarkData(file), file);
        }
        }
        exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER)").arg(table));
        // The values make a lost sort visible: qty ascending gives ids 1,3,2 and descending gives
        // 2,3,1, neither of which is the unsorted 1,2,3.
        exec(QStringLiteral("INSERT INTO %1 (id, name, qty) VALUES (1, 'c', 10), (2, 'a', 30), (3, 'b', 20)").arg(table));

        auto connection = std::make_shared<Connection>(GetParam().type, uri, QStringLiteral("sort"), ConnectionColor::blue,
                                                       ConnectionEnvironment::local, std::nullopt);
        DatabaseService::Dependencies services{
            .analytics = AnalyticsService::shared(),
            .makeDriver = [](DatabaseType type) { return DatabaseDriverFactory::createDriver(type); },
            .notificationCenter = &center};
        instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        instance->createNewTab(table, std::nullopt, std::nullopt);
        tab = instance->tabs().back();
        auto &controllers = instance->tableDataControllers();
        // The instance may already have made a controller for the new tab. That one is used if so,
        // since a second controller on the same tab would load on its own.
        if (!controllers.count(tab->id()))
            controllers[tab->id()] = std::make_shared<TableDataController>(instance, tab, &center);
        controller = controllers[tab->id()];
        controller->scheduleLoadDocumentsIfNeeded();
        settle();
    }
    // GoogleTest calls this even when SetUp stopped early, hence the guards: an unset instance,
    // admin or database means that there is nothing to undo. The SQLite file goes with its
    // temporary folder.
    void TearDown() override
    {
        if (instance)
            test::wait(instance->disconnect());
        if (admin)
            pg::exec(admin.get(), QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        if (!database.isEmpty())
            my::run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    }

    // Runs a statement on the test's own session.
    void exec(const QString &sql)
    {
        switch (GetParam().type) {
        case DatabaseType::postgres:
            pg::exec(admin.get(), sql);
            break;
        case DatabaseType::mysql:
            my::run(sql, database);
            break;
        // SQLite gets a new handle for each statement, closed straight after it, so this session
        // holds no lock on the file while the tab reads.
        default: {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            char *error = nullptr;
            EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
            // sqlite3_free accepts null, which is what error holds when the statement succeeded.
            sqlite3_free(error);
            sqlite3_close(db);
        }
        }
    }

    // Both conditions are needed: the loading task must be gone, and the state it leaves behind
    // must no longer be loading.
    void settle()
    {
        ASSERT_TRUE(test::pumpUntil([&] {
            return !controller->hasLoadingTask() && controller->viewState().kind() != TableListViewState::Kind::loading;
        }));
    }
    // The header's sort, as the table tab's host applies it.
    void sort(const QString &column, bool ascending)
    {
        controller->setSortColumn(column);
        controller->setSortAscending(ascending);
        reload();
    }
    // The action bar's refresh (or a new filter): page 1 again, through the driver.
    void reload(std::optional<QString> filter = std::nullopt)
    {
        controller->scheduleLoadOrSubscribe({.forceFetch = true, .fetchSchema = true, .page = 1,
                                             .limit = TableDataController::pageSize,
                                             .filter = filter ? filter : controller->currentActiveFilter()},
                                            true);
        settle();
    }
    // The ids of the page shown, in its order; the error instead when the tab shows one.
    QString shown() const
    {
        const auto &state = controller->viewState();
        if (state.kind() != TableListViewState::Kind::loaded)
            return QStringLiteral("error: ") + state.message();
        QStringList ids;
        const auto &page = *controller->cachedDocuments();
        for (qsizetype i = 0; i < page.rawRows.size(); ++i)
            ids << (page.rawValue(i, QStringLiteral("id")) ? page.rawValue(i, QStringLiteral("id"))->description() : QStringLiteral("?"));
        return ids.join(u',');
    }

    // Set for PostgreSQL only, as database is for MariaDB and file for SQLite.
    pg::Connection admin;
    QString database;
    QTemporaryDir folder;
    QString file;
    QString table;
    // The instance and the controller are given its address, so it is declared before them and
    // destroyed after them.
    NotificationCenter center;
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<DatabaseTab> tab;
    std::shared_ptr<TableDataController> controller;
};

} // namespace

// A tab sorted by a column that another session then renames or drops still opens on reload,
// filtered or not: its rows come in the order they have without a sort.
TEST_P(TableDataControllerSortTest, ASortedColumnRenamedOrDroppedElsewhereLeavesTheTabReadable)
{
    EXPECT_EQ(shown(), "1,2,3");
    // qty holds 10, 30, 20 for ids 1, 2, 3, so descending order is 2, 3, 1.
    sort(QStringLiteral("qty"), false);
    EXPECT_EQ(shown(), "2,3,1");
    // No name equals 'z', so the filter keeps all three rows and a changed result can only come
    // from the order.
    const QString filter = instance->databaseService()->generateFilterQuery(
        {FilterCondition(FilterConjunction::whereClause, QStringLiteral("name"), FilterOperator::notEquals, QStringLiteral("z"))},
        table, tab->databaseSchema());
    ASSERT_FALSE(filter.isEmpty());
    reload(filter);
    EXPECT_EQ(shown(), "2,3,1") << "the sort orders the filtered rows";

    // The tab's sort column is still qty, a name the table no longer has.
    exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN qty TO amount").arg(table));
    reload();
    EXPECT_EQ(shown(), "1,2,3") << "filtered";
    reload(QString());
    EXPECT_EQ(shown(), "1,2,3") << "unfiltered";

    // Ascending amounts 10, 20, 30 belong to ids 1, 3, 2. Sorting by the new name shows that the
    // tab works with the renamed column again.
    sort(QStringLiteral("amount"), true);
    EXPECT_EQ(shown(), "1,3,2");
    exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN amount").arg(table));
    reload();
    EXPECT_EQ(shown(), "1,2,3");
    ASSERT_TRUE(controller->cachedDocuments());
    // The reloaded page must also have lost the dropped column, not just the sort on it.
    EXPECT_FALSE(controller->cachedDocuments()->column(QStringLiteral("amount")));
}

// GoogleTest allows only letters, digits and underscores in these names, so each Engine name has
// to keep to them.
INSTANTIATE_TEST_SUITE_P(Engines, TableDataControllerSortTest,
                         ::testing::Values(Engine{"PostgreSQL", DatabaseType::postgres, "VORN_TEST_PG_URI"},
                                           Engine{"MariaDB", DatabaseType::mysql, "VORN_TEST_MYSQL_URI"},
                                           Engine{"SQLite", DatabaseType::sqlite, nullptr}),
                         [](const auto &info) { return std::string(info.param.name); });

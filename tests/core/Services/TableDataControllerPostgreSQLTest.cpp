/*
 * Drives the table controller against a live PostgreSQL server: cell edits, new and pasted rows,
 * deletions, schema changes, filters and a lost connection. The fixture opens tdc_items through an
 * instance whose driver counts its calls in a shared log, and keeps a second connection, admin,
 * that prepares tables and reads results without passing through the controller. The usual path is
 * openTab, then changes in a tracker, then a commit, then a query on admin. Opening another tab
 * redirects the controller member, so the helpers work on the tab opened last.
 */
#include "Services/TableDataController.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Services/CountingDriver.h"
#include "support/LoopbackProxy.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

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
        // A fresh serial numbers the rows 1 to 3 in insert order, and tests address them by those
        // ids. The CHECK gives a value the server will refuse, and the two defaults show what an
        // empty new record receives.
        pg::exec(admin.get(), sql("DROP TABLE IF EXISTS tdc_items, tdc_goods;"
                                  "CREATE TABLE tdc_items(id serial PRIMARY KEY, name text NOT NULL DEFAULT 'unnamed',"
                                  " qty integer DEFAULT 0 CHECK (qty >= 0));"
                                  "INSERT INTO tdc_items(name, qty) VALUES ('bolt', 1), ('nut', 2), ('gear', 3);"));
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(), QStringLiteral("pg"),
                                                       ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        DatabaseService::Dependencies services{
            .analytics = AnalyticsService::shared(),
            .makeDriver = [log = log](DatabaseType type) -> std::unique_ptr<DatabaseDriver> {
                // The real driver sits inside the counting one, and the lambda holds its own
                // shared pointer to the log, so the counts can be read from the fixture whoever
                // holds the driver.
                return std::make_unique<test::CountingDriver>(DatabaseDriverFactory::createDriver(type), log);
            },
            .notificationCenter = &center};
        instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        openTab(sql("tdc_items"));
    }
    void TearDown() override
    {
        // If SetUp ends early, either pointer may be empty. The instance closes first, so its
        // session is gone before the tables it used are dropped.
        if (instance)
            closeInstance();
        if (admin) {
            pg::exec(admin.get(), sql("DROP TABLE IF EXISTS tdc_items, tdc_goods"));
            for (const QString &cleanUp : dropAfter)
                pg::exec(admin.get(), cleanUp);
        }
    }

    void closeInstance()
    {
        test::wait(instance->disconnect());
        // The collections listed are cached per connection; only this one's go.
        QSettings settings;
        const QString key = QStringLiteral("cachedCollections_") + instance->connection()->keychainId();
        // allKeys returns a list of its own, so entries can be removed while it is walked.
        for (const auto &stored : settings.allKeys())
            if (stored.startsWith(key))
                settings.remove(stored);
    }
    // The fixture's instance, replaced by one that reaches the server through `proxy`, with the
    // table's tab open on it.
    void connectThrough(const test::LoopbackProxy &proxy)
    {
        // The old instance is closed while it still holds its connection, whose id names the
        // cached entries to remove. A failed assertion below leaves only this method, so the
        // caller wraps the call in ASSERT_NO_FATAL_FAILURE.
        closeInstance();
        const QString url = QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4")
                                .arg(pg::env("VORN_TEST_PG_USER"), pg::env("VORN_TEST_PG_PASSWORD"))
                                .arg(proxy.port())
                                .arg(pg::env("VORN_TEST_PG_DATABASE"));
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, url, QStringLiteral("pg"),
                                                       ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        DatabaseService::Dependencies services{.analytics = AnalyticsService::shared(), .notificationCenter = &center};
        instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{nullptr, services});
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
        openTab(sql("tdc_items"));
    }

    // Opens a table tab as the instance does and waits for its first page and schema.
    void openTab(const QString &table, std::optional<QString> schema = std::nullopt)
    {
        instance->createNewTab(table, std::nullopt, std::nullopt, std::move(schema));
        const auto tab = instance->tabs().back();
        auto &controllers = instance->tableDataControllers();
        // The instance may already have made a controller for the new tab; only a missing one is
        // created and prewarmed.
        if (!controllers.count(tab->id())) {
            controllers[tab->id()] = std::make_shared<TableDataController>(instance, tab, &center);
            controllers[tab->id()]->prewarmFetch();
        }
        controller = controllers[tab->id()];
        controller->scheduleLoadDocumentsIfNeeded();
        // The schema is awaited along with the page, because tests read cachedSchema and
        // cachedDocuments without a null check.
        ASSERT_TRUE(test::pumpUntil([&] {
            return !controller->hasLoadingTask() && controller->viewState().kind() == TableListViewState::Kind::loaded
                   && controller->cachedSchema();
        }));
    }
    // A table (or schema) of this test only, dropped afterwards.
    QString own(const QString &name, const QString &kind = QStringLiteral("TABLE"))
    {
        const QString unique = name + QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        // Later objects go to the front, so TearDown drops them in reverse order of creation. The
        // same statement runs at once, to clear anything left under this name by an earlier
        // process with the same id.
        dropAfter.prepend(QStringLiteral("DROP %1 IF EXISTS %2 CASCADE").arg(kind, quoted(unique)));
        pg::exec(admin.get(), dropAfter.first());
        return unique;
    }
    // A quote inside the name is doubled, so a"b becomes "a""b"; an apostrophe is left alone,
    // being ordinary inside a quoted identifier.
    static QString quoted(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }
    // The page row whose cell shows that text.
    qint64 rowShowing(const QString &column, const QString &text)
    {
        // The first match wins, so the text should occur once in the column. Null cells are passed
        // over, and -1 means no row shows it.
        const auto &page = *controller->cachedDocuments();
        for (qsizetype i = 0; i < page.rawRows.size(); ++i)
            if (page.rawValue(i, column) && page.rawValue(i, column)->description() == text)
                return i;
        return -1;
    }
    QString alertMessage() const
    {
        return controller->currentError() ? localizedDescription(controller->currentError()) : QString();
    }
    void commit()
    {
        test::wait(controller->commitModifications());
        EXPECT_FALSE(controller->showingErrorAlert()) << alertMessage().toStdString();
        EXPECT_FALSE(controller->modificationTracker().hasModifications());
        EXPECT_FALSE(controller->modificationTracker().hasPendingDeletions());
    }

    // Table names of this process only: the suite's tests run side by side on one server.
    static QString sql(QString text)
    {
        // With process id 42, tdc_items becomes tdc_items_42, also inside string literals such as
        // a catalogue filter. A second pass would add the suffix twice, so text must go through
        // here once.
        const QString suffix = QStringLiteral("_%1").arg(QCoreApplication::applicationPid());
        return text.replace(QStringLiteral("tdc_items"), QStringLiteral("tdc_items") + suffix)
            .replace(QStringLiteral("tdc_goods"), QStringLiteral("tdc_goods") + suffix);
    }

    QString rows(const QString &query)
    {
        // Joins a query's single text column into one string, and applies sql() itself, so callers
        // pass the bare table names.
        return pg::exec(admin.get(), QStringLiteral("SELECT string_agg(r, ',') FROM (%1) s(r)").arg(sql(query)));
    }
    qint64 rowOf(qint64 id)
    {
        // Compares the key as an integer, so the page needs an id column with a value in each row;
        // -1 means the id is not on the page.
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
    QStringList dropAfter;
};

} // namespace

TEST_F(TableDataControllerPostgreSQLTest, ARefusedValueStopsTheCommitAndARetryWritesOnlyTheRest)
{
    auto &tracker = controller->modificationTracker();
    tracker.updateCell(rowOf(1), "name", "bolt-1", "bolt", "text");
    // The CHECK on qty refuses -5, so the commit stops at the second change: bolt-1 is written,
    // while the edit of gear and the new record are not tried.
    tracker.updateCell(rowOf(2), "qty", "-5", "2", "integer");
    tracker.updateCell(rowOf(3), "name", "gear-3", "gear", "text");
    controller->handleNewRecord();
    test::wait(controller->commitModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_EQ(rows("SELECT name || ':' || qty FROM tdc_items ORDER BY id"), QStringLiteral("bolt-1:1,nut:2,gear:3"));
    // The first edit has left the tracker; the refused one, the edit of row 3 and the insert
    // remain.
    EXPECT_EQ(tracker.allModifications().size(), 3);

    // Tracking the same cell again replaces its refused value, while the old text stays 2 because
    // the server never took -5.
    tracker.updateCell(rowOf(2), "qty", "5", "2", "integer");
    test::wait(controller->commitModifications());
    EXPECT_FALSE(tracker.hasModifications());
    // Two updates came from the first commit, bolt-1 and the refused -5, and two from the retry. A
    // fifth would mean that row 1 had been written again.
    EXPECT_EQ(log->updates, 4);
    EXPECT_EQ(rows("SELECT name || ':' || qty FROM tdc_items ORDER BY id"),
              QStringLiteral("bolt-1:1,nut:5,gear-3:3,unnamed:0"));
}

// What the table makes itself (a generated column, an identity it always assigns) refuses a
// value: a copied row pasted back saves, the server filling those in, and their cells are not
// edited.
TEST_F(TableDataControllerPostgreSQLTest, APastedRowLeavesOutWhatTheTableMakesItself)
{
    const QString table = own(QStringLiteral("tdc_made"));
    pg::exec(admin.get(), QStringLiteral("CREATE TABLE %1 (id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, qty int,"
                                         " twice int GENERATED ALWAYS AS (qty * 2) STORED, note text);"
                                         "INSERT INTO %1 (qty, note) VALUES (3, 'first')")
                              .arg(quoted(table)));
    openTab(table);
    const auto &columns = controller->cachedSchema()->columns;
    const auto readOnly = [&](const QString &name) {
        return std::find_if(columns.begin(), columns.end(), [&](const auto &c) { return c.columnName == name; })->isReadOnly;
    };
    EXPECT_TRUE(readOnly(QStringLiteral("id")));
    EXPECT_TRUE(readOnly(QStringLiteral("twice")));
    EXPECT_FALSE(readOnly(QStringLiteral("qty")));
    EXPECT_FALSE(readOnly(QStringLiteral("note")));

    // The row as the grid copies it: every column, in order.
    controller->handlePasteRows(QStringLiteral("1\t5\t6\tpasted"));
    commit();
    // The pasted 1 and 6 are ignored: the identity gives 2 and the generated column gives 5 * 2 =
    // 10. Had the 1 been sent, the server would have refused the row.
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT string_agg(id || ':' || qty || ':' || twice || ':' || note, ',' ORDER BY id) FROM %1")
                                        .arg(quoted(table))),
              QStringLiteral("1:3:6:first,2:5:10:pasted"));
}

// A reload (Refresh, or the one after the row-detail sidebar saved a row) reads a page with
// other rows than before; the pasted rows not yet saved stay after it, so a save writes, and a
// discard drops, only rows the grid shows.
TEST_F(TableDataControllerPostgreSQLTest, PastedRowsStayShownAfterAReloadForTheSaveOrDiscardThatFollows)
{
    auto &tracker = controller->modificationTracker();
    // The sort fixes the order of the page, so that the positions checked below are known.
    controller->setSortColumn(QStringLiteral("id"));
    const auto reload = [&] {
        controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .filter = controller->currentActiveFilter()}, true);
        ASSERT_TRUE(test::pumpUntil([&] {
            return !controller->hasLoadingTask() && controller->viewState().kind() == TableListViewState::Kind::loaded;
        }));
    };
    const auto shown = [&] {
        const auto page = controller->currentQueryResult();
        QStringList cells;
        for (qsizetype i = 0; i < page->rawRows.size(); ++i)
            cells << page->rawValue(i, QStringLiteral("id"))->description() + QLatin1Char(':')
                         + page->rawValue(i, QStringLiteral("name"))->description();
        EXPECT_EQ(page->totalCount, page->rawRows.size());
        return cells.join(QLatin1Char(','));
    };
    const auto pendingInsertAt = [&] {
        const auto pending = tracker.allModifications();
        // Gives a position only if the one pending change is an insert, so a lost or doubled
        // pasted row also shows up as -1.
        return pending.size() == 1 && pending.first().type == RowModificationType::insert ? pending.first().rowIndex : -1;
    };

    controller->handlePasteRows(QStringLiteral("60\tinvisible\t7"));
    // Written behind the controller's back, so its page still has three rows with the pasted one
    // at index 3.
    pg::exec(admin.get(), sql("INSERT INTO tdc_items(name, qty) VALUES ('washer', 4)"));
    ASSERT_NO_FATAL_FAILURE(reload());
    EXPECT_EQ(shown(), QStringLiteral("1:bolt,2:nut,3:gear,4:washer,60:invisible"));
    // The reloaded page has four rows, at 0 to 3, so the pending insert must have moved from 3 to
    // 4; otherwise its cells would belong to washer.
    EXPECT_EQ(pendingInsertAt(), 4);
    const auto pasted = tracker.getCellModification(4, QStringLiteral("name"));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->newValue, QStringLiteral("invisible"));
    controller->handleDiscardChanges();
    EXPECT_EQ(shown(), QStringLiteral("1:bolt,2:nut,3:gear,4:washer"));
    EXPECT_FALSE(tracker.hasModifications());

    controller->handlePasteRows(QStringLiteral("60\tshown\t7"));
    // Now the page shrinks instead: four rows with the paste at 4 become three, and the insert
    // must move down to 3.
    pg::exec(admin.get(), sql("DELETE FROM tdc_items WHERE id = 2"));
    ASSERT_NO_FATAL_FAILURE(reload());
    EXPECT_EQ(shown(), QStringLiteral("1:bolt,3:gear,4:washer,60:shown"));
    EXPECT_EQ(pendingInsertAt(), 3);
    commit();
    EXPECT_EQ(rows("SELECT id || ':' || name FROM tdc_items ORDER BY id"), QStringLiteral("1:bolt,3:gear,4:washer,60:shown"));
    EXPECT_EQ(shown(), QStringLiteral("1:bolt,3:gear,4:washer,60:shown"));
}

// The server went away under an open tab and the tab's load marked the connection lost. A reload
// then asks the connection back: while the server is still gone it ends in the error state, not
// loading for ever; once it is back, the edit saved from that tab reloads the page with it shown.
TEST_F(TableDataControllerPostgreSQLTest, TheReloadAfterASaveBringsALostConnectionBack)
{
    test::LoopbackProxy proxy(quint16(pg::env("VORN_TEST_PG_PORT").toUInt()));
    ASSERT_NO_FATAL_FAILURE(connectThrough(proxy));
    using Kind = TableListViewState::Kind;
    const TableDataController::LoadRequest reload{.forceFetch = true};

    proxy.cut();
    controller->scheduleLoadOrSubscribe(reload, true);
    // The load must fail by itself before the state is checked; the wait allows 40 seconds for the
    // cut connection to be noticed.
    ASSERT_TRUE(test::pumpUntil([&] { return controller->viewState().kind() == Kind::error && !controller->hasLoadingTask(); },
                                std::chrono::seconds(40)));
    ASSERT_TRUE(instance->isConnectionLost());

    // Waiting for this load to end is itself part of the check, because a reload stuck on the
    // missing server would never finish.
    test::wait(controller->loadDocuments(reload));
    EXPECT_EQ(controller->viewState().kind(), Kind::error);
    EXPECT_FALSE(controller->viewState().message().isEmpty());
    EXPECT_TRUE(instance->isConnectionLost()) << "still gone: a later reload asks again";

    ASSERT_TRUE(proxy.restore());
    // The page fetched before the cut is still cached after both failed loads, which is why a row
    // can be found and edited here.
    const qint64 gear = rowOf(3);
    ASSERT_GE(gear, 0);
    controller->modificationTracker().updateCell(gear, "name", "DOWN3", "gear", "text");
    // The commit also reloads the page, so the state goes from error to loaded and the connection
    // is ready again without a further call.
    commit();
    EXPECT_EQ(rows("SELECT name FROM tdc_items WHERE id = 3"), QStringLiteral("DOWN3"));
    EXPECT_EQ(controller->viewState().kind(), Kind::loaded) << controller->viewState().message().toStdString();
    EXPECT_TRUE(instance->isReady());
    EXPECT_FALSE(instance->isConnectionLost());
    // Equal generations tie the cached page to the new connection, not to the one that was lost.
    EXPECT_EQ(controller->cachedConnectionGeneration(), instance->connectionGeneration());
    ASSERT_GE(rowOf(3), 0);
    EXPECT_EQ(controller->cachedDocuments()->rawValue(rowOf(3), QStringLiteral("name"))->description(), "DOWN3");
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
    // The table already has a name column, so this third change fails after the drop and the first
    // addition have run.
    tracker.trackColumnAddition(textColumn(QStringLiteral("name")));
    test::wait(controller->commitSchemaModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_EQ(rows(columns), before);
    // PostgreSQL undoes structure changes on a rollback, so no step counts as saved and the three
    // remain pending.
    EXPECT_EQ(tracker.totalModificationCount(), 3);
}

TEST_F(TableDataControllerPostgreSQLTest, ASchemaCommitAddsAColumnAndRenamesTheTableLast)
{
    const auto listed = [&](const QString &name) {
        const auto &list = instance->collections().value(instance->connectedDatabase()->name());
        return std::any_of(list.begin(), list.end(), [&](const auto &collection) { return collection->name() == name; });
    };
    // The list is loaded first, because the check at the end that the old name is gone would prove
    // nothing if it had never been listed.
    test::wait(instance->loadCollectionsForCurrentDatabase(instance->databaseService()->currentSchema()));
    ASSERT_TRUE(listed(sql("tdc_items")));
    auto &tracker = controller->schemaModificationTracker();
    tracker.trackColumnAddition(textColumn(QStringLiteral("extra")));
    // The tracker gets full names with the suffix; the query below uses bare ones because rows()
    // adds it.
    tracker.trackTableRename(sql("tdc_items"), sql("tdc_goods"));
    test::wait(controller->commitSchemaModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    EXPECT_EQ(rows(QStringLiteral("SELECT column_name::text FROM information_schema.columns WHERE table_name = "
                                  "'tdc_goods' ORDER BY ordinal_position")),
              QStringLiteral("id,name,qty,extra"));
    EXPECT_FALSE(tracker.hasModifications());
    // The collection list may catch up after the commit has returned, so it is polled and not read
    // once.
    EXPECT_TRUE(test::pumpUntil([&] { return listed(sql("tdc_goods")) && !listed(sql("tdc_items")); }));
}

TEST_F(TableDataControllerPostgreSQLTest, ACompositeKeyOrAUniqueKeyNamesOneRowAndANullableUniqueKeyNone)
{
    const QString orders = own(QStringLiteral("tdc_order_items"));
    pg::exec(admin.get(), QStringLiteral("CREATE TABLE %1 (item text, order_id int, line_no int, PRIMARY KEY (order_id, line_no));"
                                         "INSERT INTO %1 VALUES ('a', 1, 1), ('b', 1, 2), ('c', 2, 1)")
                              .arg(quoted(orders)));
    openTab(orders);
    auto &tracker = controller->modificationTracker();
    // Rows a and b share order_id 1 and differ only in line_no, so a key of one column would
    // change or delete both.
    tracker.updateCell(rowShowing(QStringLiteral("item"), QStringLiteral("b")), "item", "B", "b", "text");
    tracker.markAsDeleted(rowShowing(QStringLiteral("item"), QStringLiteral("a")));
    commit();
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT string_agg(order_id || '.' || line_no || '=' || item, ',' "
                                                   "ORDER BY order_id, line_no) FROM %1").arg(quoted(orders))),
              QStringLiteral("1.2=B,2.1=c"));

    const QString codes = own(QStringLiteral("tdc_codes"));
    pg::exec(admin.get(), QStringLiteral("CREATE TABLE %1 (v text, code text NOT NULL UNIQUE, alias text UNIQUE);"
                                         "INSERT INTO %1 VALUES ('one', 'a', 'x'), ('one', 'b', 'y')").arg(quoted(codes)));
    openTab(codes);
    // Both rows hold 'one' in v and there is no primary key. The row is found through code, which
    // is unique and cannot be null; alias is unique too but may be null.
    controller->modificationTracker().updateCell(rowShowing(QStringLiteral("code"), QStringLiteral("b")), "v", "two", "one", "text");
    commit();
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT string_agg(code || '=' || v, ',' ORDER BY code) FROM %1").arg(quoted(codes))),
              QStringLiteral("a=one,b=two"));

    // Rows may share the NULLs of a nullable unique key: it names no single row.
    const QString loose = own(QStringLiteral("tdc_loose"));
    pg::exec(admin.get(), QStringLiteral("CREATE TABLE %1 (v text, alias text UNIQUE); INSERT INTO %1 VALUES ('a', NULL), ('b', NULL)")
                              .arg(quoted(loose)));
    openTab(loose);
    controller->modificationTracker().updateCell(0, "v", "z", "a", "text");
    test::wait(controller->commitModifications());
    // The edit is refused for lack of a key even though the two values of v differ, and neither
    // row is touched.
    EXPECT_EQ(alertMessage(),
              QStringLiteral("Table %1 has no primary key or unique key, so a single row cannot be changed").arg(quoted(loose)));
    EXPECT_TRUE(controller->modificationTracker().hasModifications());
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT string_agg(v, ',' ORDER BY v) FROM %1").arg(quoted(loose))),
              QStringLiteral("a,b"));
}

TEST_F(TableDataControllerPostgreSQLTest, AKeyShownWithoutItsFractionStillAddressesExactlyItsRow)
{
    const QString stamps = own(QStringLiteral("tdc_stamps"));
    pg::exec(admin.get(), QStringLiteral("CREATE TABLE %1 (at timestamptz PRIMARY KEY, v text);"
                                         "INSERT INTO %1 VALUES ('2024-05-01 13:05:09.5+00', 'half'), ('2024-05-01 13:05:09+00', 'whole')")
                              .arg(quoted(stamps)));
    openTab(stamps);
    const auto &page = *controller->cachedDocuments();
    ASSERT_EQ(page.rawRows.size(), 2);
    // Both rows show the same time; the edit is of the row that holds 'half'.
    EXPECT_EQ(page.rawValue(0, QStringLiteral("at"))->description(), page.rawValue(1, QStringLiteral("at"))->description());
    const qint64 half = rowShowing(QStringLiteral("v"), QStringLiteral("half"));
    controller->modificationTracker().updateCell(half, "v", "changed", "half", "text");
    commit();
    // Read at UTC with tenths of a second, so the two keys can be told apart whatever the
    // session's time zone.
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT string_agg(to_char(at AT TIME ZONE 'UTC', 'HH24:MI:SS.FF1') || '=' || v, ',' ORDER BY at) FROM %1")
                                        .arg(quoted(stamps))),
              QStringLiteral("13:05:09.0=whole,13:05:09.5=changed"));
    controller->modificationTracker().markAsDeleted(rowShowing(QStringLiteral("v"), QStringLiteral("whole")));
    commit();
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT string_agg(v, ',') FROM %1").arg(quoted(stamps))), QStringLiteral("changed"));

    // An exact number beyond a double's digits is bound as the server wrote it, never through a double.
    const QString amounts = own(QStringLiteral("tdc_amounts"));
    // At this size neighbouring doubles are 2 apart, so 12345678901234567.5 would round to
    // 12345678901234568, which is the other row's key, and the edit could land on 'next'.
    pg::exec(admin.get(), QStringLiteral("CREATE TABLE %1 (amount numeric PRIMARY KEY, v text);"
                                         "INSERT INTO %1 VALUES (12345678901234567.5, 'half'), (12345678901234568, 'next')")
                              .arg(quoted(amounts)));
    openTab(amounts);
    controller->modificationTracker().updateCell(rowShowing(QStringLiteral("v"), QStringLiteral("half")), "v", "changed", "half", "text");
    commit();
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT string_agg(amount || '=' || v, ',' ORDER BY amount) FROM %1").arg(quoted(amounts))),
              QStringLiteral("12345678901234567.5=changed,12345678901234568=next"));
}

TEST_F(TableDataControllerPostgreSQLTest, AnEnumOfASchemaOffTheSearchPathIsWrittenAndReadBack)
{
    // The apostrophe is valid inside a quoted identifier but would end a string literal, so the
    // second name fails wherever the schema is put into a literal without escaping.
    for (const QString &name : {QStringLiteral("tdc_acc"), QStringLiteral("tdc_o'brien")}) {
        const QString schema = own(name, QStringLiteral("SCHEMA"));
        pg::exec(admin.get(), QStringLiteral("CREATE SCHEMA %1; CREATE TYPE %1.mood AS ENUM ('happy', 'sad');"
                                             "CREATE DOMAIN %1.grade AS int CHECK (VALUE > 0);"
                                             "CREATE TABLE %1.feelings (id int PRIMARY KEY, m %1.mood, g %1.grade);"
                                             "INSERT INTO %1.feelings VALUES (1, 'happy', 1)")
                                  .arg(quoted(schema)));
        openTab(QStringLiteral("feelings"), schema);
        // The type is named as plain mood, which the server cannot resolve alone, as the type's
        // schema is not on the search path.
        controller->modificationTracker().updateCell(0, "m", "sad", "happy", "mood");
        controller->modificationTracker().updateCell(0, "g", "5", "1", "int4");
        controller->handleNewRecord();
        // The new record is the last row of the page, so its index is the size less one.
        const qint64 added = controller->cachedDocuments()->rawRows.size() - 1;
        // g is left unset in the new row and stays NULL; coalesce then drops the ':' part, giving
        // 2=happy.
        controller->modificationTracker().updateCell(added, "id", "2", "", "int4");
        controller->modificationTracker().updateCell(added, "m", "happy", "", "mood");
        commit();
        EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT string_agg(id || '=' || m || coalesce(':' || g, ''), ',' ORDER BY id) "
                                                       "FROM %1.feelings")
                                            .arg(quoted(schema))),
                  QStringLiteral("1=sad:5,2=happy"))
            << name.toStdString();
    }
}

TEST_F(TableDataControllerPostgreSQLTest, AFilteredPageKeepsItsRowsKeysAndAKeyColumnOfABadNameIsRefusedFirst)
{
    // The filter is a whole SELECT that renames the key id to ident and puts qty first, so the
    // update can rely neither on the shown key name nor on the column's place. It returns nut and
    // gear.
    controller->scheduleLoadOrSubscribe(
        {.forceFetch = true, .page = 1, .filter = sql("SELECT qty AS amount, id AS ident, name FROM tdc_items WHERE qty > 1")}, true);
    ASSERT_TRUE(test::pumpUntil([&] { return !controller->hasLoadingTask(); }));
    ASSERT_EQ(controller->currentQueryResult()->rawRows.size(), 2);
    controller->modificationTracker().updateCell(rowShowing(QStringLiteral("name"), QStringLiteral("gear")), "name", "GEAR",
                                                 "gear", "text");
    commit();
    EXPECT_EQ(rows("SELECT name FROM tdc_items ORDER BY id"), QStringLiteral("bolt,nut,GEAR"));

    // A key column name the column-name check refuses is named in the error before anything is looked up.
    const auto svc = instance->databaseService();
    const DatabaseRecordID badKey{QString(), DatabaseValue::ofInt(1)};
    for (const bool isDelete : {false, true}) {
        try {
            if (isDelete)
                test::wait(svc->deleteDocument(sql("tdc_items"), std::nullopt, badKey));
            else
                test::wait(svc->updateDocument(sql("tdc_items"), std::nullopt, badKey, {}));
            // Reached only if the call returned normally, which would mean the empty name got
            // through.
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError &error) {
            EXPECT_EQ(error.message(), isDelete ? QStringLiteral("Failed to delete document: Column name cannot be empty")
                                                : QStringLiteral("Column name cannot be empty"));
        }
    }
}

// bytea cells show as Base64, and Base64 typed or pasted back writes those bytes: an edit, a
// copied row pasted as a new one and a text column beside them (which keeps its text). Text
// that is not Base64 is refused before anything is written; the empty text stays as it was.
TEST_F(TableDataControllerPostgreSQLTest, BytesTypedOrPastedAsTheirBase64AreWrittenAsThoseBytes)
{
    const QString table = own(QStringLiteral("tdc_bytes"));
    pg::exec(admin.get(), QStringLiteral("CREATE TABLE %1 (id int PRIMARY KEY, b bytea, note text);"
                                         "INSERT INTO %1 VALUES (1, '\\xdeadbeef00', 'n1'), (2, NULL, 'n2'), (3, '\\x01', 'n3')")
                              .arg(quoted(table)));
    openTab(table);
    const auto stored = [&] {
        return pg::exec(admin.get(), QStringLiteral("SELECT string_agg(id || '=' || coalesce(encode(b, 'hex'), 'NULL') || ':' || note, ','"
                                                    " ORDER BY id) FROM %1")
                                         .arg(quoted(table)));
    };
    const auto shown = [&](const char *id) { return controller->cachedDocuments()->rawValue(rowShowing("id", id), "b"); };
    ASSERT_TRUE(shown("1"));
    EXPECT_EQ(shown("1")->description(), "3q2+7wA=");

    struct Edit {
        const char *id;
        const char *column;
        const char *typed;
    };
    // PostgreSQL's own hex form is taken as the server reads it.
    const QList<Edit> edits{{"1", "b", "AQID"}, {"2", "b", " /wA=\n"}, {"3", "b", "\\x0a0B"}, {"2", "note", "AQID"}};
    // The blank and line break around row 2's Base64 are ignored, giving ff00, and \x0a0B gives
    // 0a0b in either letter case. AQID writes 01 02 03 into b but stays the text AQID in note.
    for (const Edit &e : edits) {
        const auto before = controller->cachedDocuments()->rawValue(rowShowing("id", e.id), e.column);
        controller->modificationTracker().updateCell(rowShowing("id", e.id), e.column, e.typed,
                                                     before ? before->description() : QStringLiteral("NULL"),
                                                     QString::fromUtf8(e.column) == u"b" ? "bytea" : "text");
    }
    // The grid's copy of row 1, pasted as a new row with its own key.
    controller->handlePasteRows(QStringLiteral("4\t3q2+7wA=\tpasted"));
    commit();
    // Row 4 holds the bytes of the original row 1, since the paste carries its own copy of the
    // Base64, while row 1 has the edited bytes.
    EXPECT_EQ(stored(), "1=010203:n1,2=ff00:AQID,3=0a0b:n3,4=deadbeef00:pasted");

    // AQI lacks the fourth character of its group, and AQ=D has padding before its end.
    for (const QString &typed : {QStringLiteral("AQI"), QStringLiteral("AQ=D")}) {
        controller->modificationTracker().updateCell(rowShowing("id", "1"), "b", typed, "AQID", "bytea");
        test::wait(controller->commitModifications());
        EXPECT_TRUE(controller->showingErrorAlert()) << typed.toStdString();
        EXPECT_TRUE(alertMessage().contains(typed)) << alertMessage().toStdString();
        EXPECT_TRUE(controller->modificationTracker().hasModifications());
        // The alert flag is cleared so that the next turn proves its own refusal and not this
        // one's.
        controller->setShowingErrorAlert(false);
    }
    // The refused edit is still pending and would make the final commit fail, so it is dropped.
    controller->modificationTracker().resetAllModifications();
    EXPECT_EQ(stored(), "1=010203:n1,2=ff00:AQID,3=0a0b:n3,4=deadbeef00:pasted");

    // An empty text clears the cell, as before.
    controller->modificationTracker().updateCell(rowShowing("id", "3"), "b", "", "Cgs=", "bytea");
    commit();
    // Clearing writes NULL and not zero bytes: encode of an empty bytea would have given an empty
    // string, not NULL.
    EXPECT_EQ(stored(), "1=010203:n1,2=ff00:AQID,3=NULL:n3,4=deadbeef00:pasted");
}

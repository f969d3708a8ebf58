/*
 * Drives a ConnectionInstance against a scripted database service and checks connecting, database
 * and collection listings, tab handling and the record of recent tables. A test builds the
 * instance through the fixture's make(), sets latencies, errors or listings on the script, then
 * awaits a call or detaches it so that it overlaps with another one. Overlap is the main theme: a
 * connect or a listing that ends late must not change what a later step has settled. The cache
 * tests also read and write QSettings directly, because the stored format is part of what they
 * check.
 */
#include "Models/ConnectionInstance.h"

#include "Concurrency/TaskHandle.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Services/RecentTablesService.h"
#include "Services/SchemaModificationService.h"
#include "Services/TableDataController.h"

#include "core/Services/DatabaseServiceTestSupport.h"
#include "support/TestSupport.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Holds the one instance under test and counts the connectedDatabaseChanged notifications sent in
// its name, so a test can tell a relayed notification from one posted by another object.
class ConnectionInstanceTest : public DatabaseServiceFixture {
protected:
    ConnectionInstanceTest()
    {
        // Registered before an instance exists, so no sender is named here. The lambda looks at
        // the instance member when a notification arrives, which also makes it follow a later
        // make() in the same test.
        center.addObserver(NotificationNames::connectedDatabaseChanged, nullptr, nullptr,
                           [this](const NotificationCenter::Notification &n) {
                               if (instance && n.object == instance.get())
                                   ++relayed;
                           });
    }
    // The body runs before the members are destroyed, so the instance can still supply the id that
    // the cache keys contain.
    ~ConnectionInstanceTest() override
    {
        // Only this connection's cache entries, so a run by hand leaves the user's settings alone.
        QSettings settings;
        // allKeys() returns a list of its own, so removing entries inside the loop does not
        // disturb the iteration.
        for (const auto &key : settings.allKeys())
            if (key.startsWith(QStringLiteral("cachedCollections_") + keychainId()))
                settings.remove(key);
    }

    // Builds an instance without connecting it and makes it the fixture's current one. A second
    // call drops the fixture's reference to the former instance, which is how the loops below
    // start from a fresh tab list. Without a container the instance gets a null pointer for it.
    std::shared_ptr<ConnectionInstance> make(DatabaseType type, const QString &url,
                                             std::optional<QString> defaultDatabase = std::nullopt,
                                             ModelContainer *container = nullptr)
    {
        instance = std::make_shared<ConnectionInstance>(uriConnection(type, url, std::move(defaultDatabase)),
                                                        ConnectionInstance::Dependencies{container, dependencies()});
        return instance;
    }
    // Empty until make() has run.
    QString keychainId() const { return instance ? instance->connection()->keychainId() : QString(); }
    QStringList tabNames() const
    {
        QStringList names;
        for (const auto &tab : instance->tabs())
            names << tab->name();
        return names;
    }

    std::shared_ptr<ConnectionInstance> instance;
    // Notifications seen with the current instance as their object. It is not reset by make().
    int relayed = 0;
};

} // namespace

// Shows what a successful connect settles: status, readiness with the database named in the URL,
// server version, database list, generation and exactly one relayed notification.
TEST_F(ConnectionInstanceTest, ConnectsReadsTheVersionAndDatabasesAndRelaysTheServicesNotification)
{
    make(DatabaseType::postgres, "postgresql://h/shop");
    script->databases = {"shop", "sales"};
    test::wait(instance->connect());
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connected);
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::ready("shop"));
    EXPECT_EQ(instance->connectionVersion(), "15.4");
    EXPECT_EQ(instance->databases().size(), 2);
    EXPECT_EQ(instance->connectionGeneration(), 1);
    EXPECT_EQ(relayed, 1);

    // Connected: a second connect, even to another database, does nothing.
    test::wait(instance->connect(QStringLiteral("sales")));
    // The driver count proves that no second driver was made for "sales". The generation staying
    // at 1 shows that the ignored call did not count as a new connection either.
    EXPECT_EQ(script->drivers, 1);
    EXPECT_EQ(instance->connectionGeneration(), 1);

    test::wait(instance->reconnect());
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connected);
    EXPECT_EQ(instance->connectionGeneration(), 2);
    // The version read by the first connect does not carry over: after the reconnect it is unset,
    // although the status is connected again.
    EXPECT_FALSE(instance->connectionVersion());
}

// The URL has no path and connect() gets no argument, so the connection succeeds without a
// database. Readiness is then a separate matter from the connection status.
TEST_F(ConnectionInstanceTest, WithoutAChosenDatabaseItNeedsASelectionUntilTheServiceHasOne)
{
    make(DatabaseType::postgres, "postgresql://h");
    // The version query fails here. The connect must still succeed, and the version simply stays
    // unset.
    script->buildInfoFails = true;
    test::wait(instance->connect());
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::needsDatabaseSelection());
    EXPECT_FALSE(instance->connectionVersion());
    const auto error = failure(instance->loadCollectionsForCurrentDatabase());
    EXPECT_EQ(message(error), "Database not selected");
    // The refused load must not leave the loading flag on, or a progress display would never end.
    EXPECT_FALSE(instance->isLoadingCollections());
    // The switch goes through the service and not through the instance, so readiness has to follow
    // the service's active database without another connect.
    test::wait(instance->databaseService()->switchActiveDatabase(std::make_shared<PlainDatabaseWrapper>("shop")));
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::ready("shop"));
    EXPECT_TRUE(instance->isReady());
}

// The 100 ms latency keeps the first attempt open while the second call is made. A second call
// that waited for the first, or started its own driver, would fail the checks on firstDone or on
// the driver count.
TEST_F(ConnectionInstanceTest, ASecondConnectWhileTheFirstRunsReturnsAtOnce)
{
    make(DatabaseType::postgres, "postgresql://h/shop");
    script->connectLatency = std::chrono::milliseconds(100);
    bool firstDone = false;
    // A QCoro task starts running at once and goes on until it first suspends, so the status is
    // already connecting when detach() returns.
    detach([&]() -> QCoro::Task<> {
        co_await instance->connect();
        firstDone = true;
    });
    test::wait(instance->connect());
    EXPECT_FALSE(firstDone);
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connecting);
    ASSERT_TRUE(pumpUntil([&] { return firstDone; }));
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connected);
    EXPECT_EQ(script->drivers, 1);
}

// A disconnect that lands in the middle of an attempt must win. The awaiting caller gets no
// exception, no error is stored, no driver stays in the service and no notification is relayed.
TEST_F(ConnectionInstanceTest, DisconnectingDuringAnAwaitedConnectLeavesNoTrace)
{
    make(DatabaseType::postgres, "postgresql://h/shop");
    script->connectLatency = std::chrono::milliseconds(100);
    std::exception_ptr connectError;
    bool done = false;
    detach([&]() -> QCoro::Task<> {
        try {
            co_await instance->connect();
        } catch (...) {
            connectError = std::current_exception();
        }
        done = true;
    });
    // Waits until the attempt has reached the driver. Disconnecting earlier would test a connect
    // that had not yet opened anything.
    ASSERT_TRUE(pumpUntil([&] { return !script->connectURIs().isEmpty() || script->drivers == 1; }));
    test::wait(instance->disconnect());
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::disconnected);
    // The status is checked before and after this wait, because the late end of the attempt is the
    // moment that could wrongly turn it back to connected.
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(connectError);
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::disconnected);
    // The generation is 1 although no connection was completed, so it must not be read as a count
    // of successful connects.
    EXPECT_EQ(instance->connectionGeneration(), 1);
    EXPECT_FALSE(instance->lastError());
    EXPECT_FALSE(instance->databaseService()->currentDriverBox());
    EXPECT_FALSE(instance->connectedDatabase());
    EXPECT_EQ(relayed, 0);
    // The driver that connected after the teardown was closed again.
    ASSERT_TRUE(pumpUntil([&] { return script->disconnectCount() >= 2; }));

    // The instance can connect again.
    script->connectLatency = std::chrono::milliseconds(0);
    test::wait(instance->connect());
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connected);
}

// Two attempts overlap, and the older one resumes after the newer has connected to "sales". The
// older must neither replace that database, nor report an error, nor send a second notification.
TEST_F(ConnectionInstanceTest, ASupersededAttemptChangesNothingWhenItResumes)
{
    make(DatabaseType::postgres, "postgresql://h/shop");
    script->connectLatency = std::chrono::milliseconds(100);
    bool firstDone = false;
    std::exception_ptr firstError;
    detach([&]() -> QCoro::Task<> {
        try {
            co_await instance->connect();
        } catch (...) {
            firstError = std::current_exception();
        }
        firstDone = true;
    });
    // Tears the first attempt down synchronously. Without it the next connect() would find an
    // attempt in progress and return at once, as in the test of two overlapping connects.
    instance->prepareForDisconnect();
    // Changed after the first attempt has begun, so that the second one can finish first.
    script->connectLatency = std::chrono::milliseconds(0);
    test::wait(instance->connect(QStringLiteral("sales")));
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::ready("sales"));
    ASSERT_TRUE(pumpUntil([&] { return firstDone; }));
    EXPECT_FALSE(firstError);
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connected);
    // The same readiness as before the wait, checked again now that the older attempt has run to
    // its end.
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::ready("sales"));
    EXPECT_EQ(instance->connectionGeneration(), 2);
    EXPECT_FALSE(instance->lastError());
    EXPECT_EQ(relayed, 1);
}

// Cancelling is no failure: the status goes back to disconnected and lastError stays empty. The
// generation remains 0, unlike in the test that disconnects during a connect, where it becomes 1.
TEST_F(ConnectionInstanceTest, CancellingTheConnectingTaskWindsTheAttemptDownQuietly)
{
    make(DatabaseType::postgres, "postgresql://h/shop");
    script->connectLatency = std::chrono::milliseconds(80);
    auto task = detach([&](CancellationToken token) -> QCoro::Task<> { co_await instance->connect(std::nullopt, token); });
    task.cancel();
    // Cancelling only asks the task to stop. Its end has to be awaited before the state can be
    // judged.
    test::wait(task.finished());
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::disconnected);
    EXPECT_FALSE(instance->lastError());
    EXPECT_FALSE(instance->databaseService()->currentDriverBox());
    EXPECT_EQ(instance->connectionGeneration(), 0);
}

// Runs two failures with different causes and then a success on the same instance, to show that
// the error state does not block a further attempt.
TEST_F(ConnectionInstanceTest, AFailedConnectEndsInErrorReportsItOnceAndAllowsANewAttempt)
{
    make(DatabaseType::postgres, "postgresql://h/shop");
    script->connectError = QStringLiteral("could not connect: Connection refused");
    const auto error = failure(instance->connect());
    EXPECT_EQ(message(error), "could not connect: Connection refused");
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::error);
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::errored());
    EXPECT_EQ(message(instance->lastError()), "could not connect: Connection refused");
    EXPECT_FALSE(instance->databaseService()->currentDriverBox());
    // Comparing the whole list, not just looking for the entry, is what proves that the failure
    // was reported once.
    EXPECT_EQ(analytics->events, QStringList{"connection_failed postgres connection_error"});

    script->connectError.reset();
    // Now the server can be reached but the requested database is absent. The error must name
    // "gone", not repeat the message of the first failure.
    script->missingDatabases = {QStringLiteral("gone")};
    EXPECT_EQ(message(failure(instance->connect(QStringLiteral("gone")))), "database \"gone\" does not exist");
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::error);

    test::wait(instance->connect());
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::connected);
    // A successful connect clears the error that the earlier attempts left.
    EXPECT_FALSE(instance->lastError());
}

// The listing would bring "other", but the instance is torn down while it is pending. The list
// from the connect, with "shop" alone, must stay and no update may be announced.
TEST_F(ConnectionInstanceTest, ADatabaseListingThatEndsAfterADisconnectChangesNothing)
{
    make(DatabaseType::postgres, "postgresql://h/shop");
    test::wait(instance->connect());
    script->databases = {"other"};
    // Set after the connect, so that only the listing started below is slow.
    script->listDatabasesLatency = std::chrono::milliseconds(60);
    int updates = 0;
    center.addObserver(NotificationNames::databasesUpdated, instance.get(), nullptr,
                       [&](const NotificationCenter::Notification &) { ++updates; });
    bool done = false;
    detach([&]() -> QCoro::Task<> {
        co_await instance->loadDatabases();
        done = true;
    });
    instance->prepareForDisconnect();
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(instance->databases().size(), 1);
    EXPECT_EQ(instance->databases().front()->name(), "shop");
    EXPECT_EQ(updates, 0);
}

// Follows one database through the cache: a stored list is shown at once, the driver's answer
// replaces it, and the answer is written back under a key made of the connection id, the database
// and the schema.
TEST_F(ConnectionInstanceTest, CollectionsShowTheCachedListFirstThenTheDriversAndCacheItPerDatabaseAndSchema)
{
    make(DatabaseType::postgres, "postgresql://h/shop");
    test::wait(instance->connect());
    const QString prefix = QStringLiteral("cachedCollections_") + keychainId() + QStringLiteral("_shop_");
    // A load without a schema uses the name "_default", so the key ends in "_shop__default" with
    // two underscores. The value is a plain list of names, the older form that must still be
    // readable.
    QSettings().setValue(prefix + QStringLiteral("_default"), QStringList{"old_a", "old_b"});

    script->collections = {{"orders", "table", std::nullopt}, {"v", "view", "public"}};
    script->listLatency = std::chrono::milliseconds(50);
    // Nothing pumps the event loop between this line and the next checks, so the cached names must
    // be in place before the load first suspends.
    auto load = detach([&]() -> QCoro::Task<> { co_await instance->loadCollectionsForCurrentDatabase(); });
    // Before the driver answers: the legacy list of names, as tables.
    ASSERT_EQ(instance->collections().value("shop").size(), 2);
    EXPECT_EQ(instance->collections().value("shop").front()->name(), "old_a");
    EXPECT_EQ(instance->collections().value("shop").front()->type(), "table");
    EXPECT_TRUE(instance->isLoadingCollections());
    test::wait(load.finished());
    EXPECT_FALSE(instance->isLoadingCollections());
    ASSERT_EQ(instance->collections().value("shop").size(), 2);
    EXPECT_EQ(instance->collections().value("shop").front()->name(), "orders");
    // The write replaces the old list of names with JSON under the same key. A collection without
    // a schema has no "schema" member at all, as "orders" shows.
    EXPECT_EQ(QSettings().value(prefix + QStringLiteral("_default")).toByteArray(),
              R"([{"name":"orders","type":"table"},{"name":"v","type":"view","schema":"public"}])");

    script->listLatency = std::chrono::milliseconds(0);
    test::wait(instance->loadCollectionsForCurrentDatabase(QStringLiteral("public")));
    const auto cached = CachedCollectionWrapper::decode(QSettings().value(prefix + QStringLiteral("public")).toByteArray());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->front().schema(), "public"); // a collection without a schema takes the argument's

    // A failed reload keeps the two collections already shown and still switches the loading flag
    // off.
    script->collectionsError = QStringLiteral("permission denied");
    EXPECT_EQ(message(failure(instance->loadCollectionsForCurrentDatabase())), "permission denied");
    EXPECT_EQ(instance->collections().value("shop").size(), 2);
    EXPECT_FALSE(instance->isLoadingCollections());
    // "empty" has neither a cached list nor a driver answer. The failed load still leaves an entry
    // for it, holding an empty list.
    test::wait(instance->databaseService()->switchActiveDatabase(std::make_shared<PlainDatabaseWrapper>("empty")));
    EXPECT_TRUE(failure(instance->loadCollectionsForCurrentDatabase()));
    EXPECT_TRUE(instance->collections().contains("empty"));
    EXPECT_TRUE(instance->collections().value("empty").isEmpty());
}

// Both loads write to the same entry, "shop", since collections are kept by database and not by
// schema. The order in which the loads were started must decide, not the order in which they end.
TEST_F(ConnectionInstanceTest, ALoadThatALaterLoadOvertookLeavesTheLaterList)
{
    make(DatabaseType::postgres, "postgresql://h/shop");
    test::wait(instance->connect());
    // The first load (of the schema shown before) answers after the second.
    script->collections = {{"customers", "table", "public"}};
    script->listLatency = std::chrono::milliseconds(150);
    auto older = detach([&]() -> QCoro::Task<> { co_await instance->loadCollectionsForCurrentDatabase(QStringLiteral("public")); });
    script->collections = {{"orders", "table", "sales"}};
    script->listLatency = std::chrono::milliseconds(0);
    test::wait(instance->loadCollectionsForCurrentDatabase(QStringLiteral("sales")));
    // The older load is still running here, yet the flag is already off: it belongs to the latest
    // load. The check at the end shows that the older one does not turn it on again.
    EXPECT_FALSE(instance->isLoadingCollections());
    test::wait(older.finished());
    ASSERT_EQ(instance->collections().value("shop").size(), 1);
    EXPECT_EQ(instance->collections().value("shop").front()->name(), "orders");
    EXPECT_FALSE(instance->isLoadingCollections());
}

// Walks through the rules by which a request opens a new tab or returns to an existing one. The
// counts build on each other, so the order of the calls matters.
TEST_F(ConnectionInstanceTest, TableTabsAreReusedByNameAndSchemaOnly)
{
    make(DatabaseType::mongodb, "mongodb://h/shop");
    instance->createFunctionEditorTab("orders", "def", "17", std::nullopt);
    instance->createNewTab("orders");
    EXPECT_EQ(instance->tabs().size(), 2); // a function of the same name is not the table
    const auto orders = instance->tabs().back();
    // Surrounding blanks and one pair of quotes are removed, so this is "orders" again. The filter
    // on id is new for that tab, which forces a fetch.
    instance->createNewTab(" \"orders\" ", "id", "5");
    EXPECT_EQ(instance->tabs().size(), 2);
    EXPECT_EQ(instance->selectedTab(), orders);
    EXPECT_TRUE(orders->forceFetch());
    // The same filter a second time changes nothing, so the forced fetch is taken back.
    instance->createNewTab("orders", "id", "5");
    EXPECT_FALSE(orders->forceFetch());
    // A schema makes it another table than the "orders" without one. Below, a lone quote is no
    // pair and stays as the name, while two quotes are a pair around nothing and give an empty
    // name.
    instance->createNewTab("orders", std::nullopt, std::nullopt, "public");
    instance->createNewTab("\"");
    instance->createNewTab("\"\"");
    EXPECT_EQ(tabNames(), (QStringList{"orders", "orders", "orders", "\"", ""}));
    EXPECT_TRUE(instance->tableDataControllers().empty());

    instance->createSQLEditorTab();
    instance->createSQLEditorTab(QStringLiteral("SELECT 1"));
    EXPECT_EQ(instance->tabs().back()->initialQuery(), "SELECT 1");
    instance->createCanvasTab();
    const auto canvas = instance->selectedTab();
    instance->createCanvasTab();
    // Function tabs are matched by their id, here "17", so the first tab is selected again and
    // keeps its name and not "renamed". The total is 5 tabs from above, 2 editors and 1 canvas,
    // which makes 8.
    instance->createFunctionEditorTab("renamed", "other", "17", std::nullopt);
    EXPECT_EQ(instance->selectedTab()->name(), "orders");
    EXPECT_EQ(instance->selectedTab()->type(), DatabaseTab::TabType::functionEditor);
    EXPECT_EQ(instance->tabs().size(), 8);
    EXPECT_EQ(tabNames().count("Query Editor"), 2);
    EXPECT_EQ(tabNames().count("Schema Visualizer"), 1);
}

// On MongoDB and Supabase opening a table creates no controller. On a connected PostgreSQL
// instance it creates one, which fetches rows in the background and lives as long as its tab.
TEST_F(ConnectionInstanceTest, ANewTableTabPrefetchesOnlyOnTheEnginesThatDoSoAtOnce)
{
    for (const auto type : {DatabaseType::mongodb, DatabaseType::supabase}) {
        make(type, "postgresql://h/shop");
        instance->createNewTab("orders");
        EXPECT_TRUE(instance->tableDataControllers().empty()) << rawValue(type).toStdString();
    }

    make(DatabaseType::postgres, "postgresql://h/shop");
    // The schema service can be made only while connected, so it is asked for on both sides of the
    // connect.
    EXPECT_FALSE(instance->databaseService()->makeSchemaModificationService());
    test::wait(instance->connect());
    EXPECT_TRUE(instance->databaseService()->makeSchemaModificationService());
    instance->createNewTab("orders");
    ASSERT_EQ(instance->tableDataControllers().size(), 1u);
    const auto controller = instance->tableDataControllers().begin()->second;
    EXPECT_EQ(controller->tab(), instance->selectedTab());
    ASSERT_TRUE(pumpUntil([&] { return controller->cachedDocuments().has_value(); }));
    // The generation stored with the rows tells which connection they came from, so rows from
    // before a reconnect can be told apart.
    EXPECT_EQ(controller->cachedConnectionGeneration(), instance->connectionGeneration());

    instance->createNewTab("orders"); // re-selected: no second controller, no new fetch
    EXPECT_EQ(instance->tableDataControllers().size(), 1u);
    instance->removeTab(instance->selectedTab());
    EXPECT_TRUE(instance->tableDataControllers().empty());
}

// Covers which tab is selected after a close, the ends of the tab row, and moves. Each block calls
// open() first, because the earlier steps have changed the list.
TEST_F(ConnectionInstanceTest, ClosingSteppingAndMovingTabs)
{
    const auto open = [&] {
        make(DatabaseType::sqlite, "/tmp/x.db");
        for (const char *name : {"A", "B", "C"})
            instance->createNewTab(name);
    };
    const auto tab = [&](int i) { return instance->tabs().at(i); };

    open();
    instance->selectTab(tab(1));
    // With A, B, C and B selected, closing B selects C, which slides into its place. Closing C,
    // now the last, falls back to A, and closing A leaves no selection.
    instance->removeTab(tab(1));
    EXPECT_EQ(instance->selectedTab()->name(), "C");
    instance->removeTab(tab(1));
    EXPECT_EQ(instance->selectedTab()->name(), "A");
    instance->removeTab(tab(0));
    EXPECT_FALSE(instance->selectedTab());
    EXPECT_TRUE(instance->tabs().isEmpty());

    open();
    instance->selectTab(tab(0));
    // Closing a tab that is not selected leaves the selection alone.
    instance->removeTab(tab(2));
    EXPECT_EQ(instance->selectedTab()->name(), "A");
    instance->previousTab(tab(0));
    EXPECT_EQ(instance->selectedTab()->name(), "A");
    instance->nextTab(tab(0));
    // The row is now A, B, so stepping on from B stays at B. Stepping back from A stays at A, as
    // there is no wrap-around.
    instance->nextTab(tab(1));
    EXPECT_EQ(instance->selectedTab()->name(), "B");
    // Both indexes lie outside the two tabs, -1 below and 2 just past the end, and are ignored.
    instance->selectTabByIndex(-1);
    instance->selectTabByIndex(2);
    EXPECT_EQ(instance->selectedTab()->name(), "B");

    struct Move {
        // The target is a gap counted before the tab is taken out. Moving 0 to 2 puts A in front
        // of C and gives BAC, and 3, the gap after the last tab, gives BCA. With three tabs 4 is
        // out of range.
        qsizetype from, to;
        const char *result;
    };
    for (const Move &m : {Move{0, 2, "BAC"}, Move{0, 3, "BCA"}, Move{2, 0, "CAB"}, Move{1, 1, "ABC"}, Move{0, 4, "ABC"},
                          Move{-1, 0, "ABC"}}) {
        open();
        instance->selectTab(tab(1));
        int changes = 0;
        auto connection = QObject::connect(instance.get(), &ConnectionInstance::tabsChanged, [&] { ++changes; });
        instance->moveTab(m.from, m.to);
        QObject::disconnect(connection);
        EXPECT_EQ(tabNames().join(""), m.result) << m.from << "->" << m.to;
        // tabsChanged is sent once for a real move and not at all when the order stays as it was.
        EXPECT_EQ(changes, QString(m.result) == "ABC" ? 0 : 1);
        // The selection follows the tab, not its position: B stays selected wherever it ends up.
        EXPECT_EQ(instance->selectedTab()->name(), "B");
    }
}

// Opening a table records it with its kind, taken from the loaded collections. It needs an active
// database, and a name that is not in the list counts as a table.
TEST_F(ConnectionInstanceTest, OpenedTablesAreRecordedAsRecentWithTheirKind)
{
    QTemporaryDir folder;
    auto container = StoreSchema::makeContainer(folder.filePath("recent.store"));
    make(DatabaseType::postgres, "postgresql://h", std::nullopt, container.get());
    test::wait(instance->connect());
    instance->createNewTab("orders"); // no database chosen yet: nothing recorded
    test::wait(instance->databaseService()->switchActiveDatabase(std::make_shared<PlainDatabaseWrapper>("shop")));
    // Two collections share the name "v". The schema given when the tab is opened must pick the
    // view in "public" and not the table in "other".
    script->collections = {{"v", "view", "public"}, {"v", "table", "other"}};
    test::wait(instance->loadCollectionsForCurrentDatabase());
    instance->createNewTab("v", std::nullopt, std::nullopt, "public");
    instance->createNewTab("missing");
    // Lets work queued on the event loop run before the records are read back.
    QCoreApplication::processEvents();
    const auto recent = instance->recentTablesService()->fetchRecent(10, std::nullopt);
    ASSERT_EQ(recent.size(), 2u);
    QStringList kinds;
    for (const auto &entry : recent)
        kinds << entry->tableName() + ":" + entry->tableType();
    // Sorted because this test is about the kinds, not about the order in which the entries come
    // back.
    kinds.sort();
    EXPECT_EQ(kinds, (QStringList{"missing:table", "v:view"}));
}

/*
 * Exercises the table controller from opening a tab through paging, editing, committing and schema
 * changes, against a real SQLite file. Each test opens a tab with open, waits with load or settle,
 * changes the controller or its trackers, and then compares the controller's state with what query
 * reads from the file on a connection of its own. The shared log sits between the service and the
 * driver: it records reads, writes and statements, and it can also delay or fail chosen reads.
 * Page positions change with each sort or reload, so most tests look a row up again with rowOf
 * rather than keep its index. Loads run asynchronously, so state is meaningful only after settle
 * or after a waited commit.
 */
#include "Services/TableDataController.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Services/AnalyticsService.h"
#include "Services/BookmarkManager.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Services/RecentTablesService.h"
#include "Utilities/NotificationNames.h"

#include "core/Services/CountingDriver.h"
#include "core/Services/ScriptedDriver.h"
#include "support/SampleData.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>

#include <gtest/gtest.h>

using namespace vorn;
using namespace std::chrono_literals;

namespace {

// A copy of chinook's SQLite file, plus a small table of our own, opened through a connection
// instance, its database service and the real SQLite driver, counted on the way.
class TableDataControllerTest : public ::testing::Test {
protected:
    // The order matters: the file is copied, made writable and given its extra table before the
    // instance connects.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("chinook.sqlite"));
        ASSERT_TRUE(QFile::copy(test::chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path));
        // QFile::copy carries the permissions over, so a read-only sample would give a copy that
        // no test could write to.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // The rows get ids 1 to 4. The CHECK on qty is how tests make the database refuse a write
        // part way through a commit, and the two defaults, 'unnamed' and 0, show up in rows
        // inserted without values.
        exec("CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT 'unnamed',"
             " qty INTEGER DEFAULT 0 CHECK (qty >= 0));"
             "INSERT INTO items(name, qty) VALUES ('bolt', 1), ('nut', 2), ('gear', 3), ('cog', 4);");
        connectInstance();
    }
    // The instance is null when SetUp stopped before connecting, and then there is no connection
    // whose keys could be looked up.
    void TearDown() override
    {
        // A listing of the collections is cached per connection; only this one's goes.
        if (!instance)
            return;
        QSettings settings;
        const QString key = QStringLiteral("cachedCollections_") + instance->connection()->keychainId();
        // allKeys returns a list of its own, so removing keys inside the loop does not disturb the
        // iteration.
        for (const auto &stored : settings.allKeys())
            if (stored.startsWith(key))
                settings.remove(stored);
    }

    // The instance over the copy; `container` holds its history and recent tables, none without.
    void connectInstance(ModelContainer *container = nullptr)
    {
        const auto &bookmarks = BookmarkManager::shared();
        auto connection = std::make_shared<Connection>(DatabaseType::sqlite,
                                                       bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path),
                                                       QStringLiteral("chinook"),
                                                       ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        // The driver factory keeps its own reference to the log, and each driver it makes writes
        // to that same log. Counts therefore run on across a reconnect instead of starting again
        // at zero.
        DatabaseService::Dependencies services{
            .analytics = analytics,
            .makeDriver = [log = log](DatabaseType type) -> std::unique_ptr<DatabaseDriver> {
                return std::make_unique<test::CountingDriver>(DatabaseDriverFactory::createDriver(type), log);
            },
            .notificationCenter = &center};
        instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{container, services});
        test::wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
    }

    // Points tab and controller at the newly opened tab, so the other helpers work on the table
    // opened last. It does not wait for any load; call load or settle before reading a page.
    std::shared_ptr<TableDataController> open(const QString &table, std::optional<QString> filterColumn = std::nullopt,
                                              std::optional<QString> filterValue = std::nullopt)
    {
        instance->createNewTab(table, filterColumn, filterValue);
        tab = instance->tabs().back();
        // The instance makes the controller of a new table tab and starts its prefetch.
        auto &controllers = instance->tableDataControllers();
        // Looked up before the fallback below adds an entry, as the answer would otherwise always
        // be true.
        prefetched = controllers.count(tab->id()) > 0;
        if (!prefetched)
            controllers[tab->id()] = std::make_shared<TableDataController>(instance, tab, &center);
        controller = controllers[tab->id()];
        return controller;
    }

    // Lets the running load, and any schema task it started, finish.
    void settle()
    {
        ASSERT_TRUE(test::pumpUntil([&] {
            return !controller->hasLoadingTask() && controller->viewState().kind() != TableListViewState::Kind::loading
                   && controller->cachedSchema();
        }));
        // The condition is never met, so this always runs for the full 50 ms and lets work queued
        // behind the load be delivered.
        test::pumpUntil([] { return false; }, 50ms);
    }
    // Goes through the path that may answer from the cache, unlike scheduleLoadOrSubscribe with
    // forceFetch. Tests use the difference to count the reads that reach the driver.
    void load()
    {
        controller->scheduleLoadDocumentsIfNeeded();
        settle();
    }

    // Runs on a separate connection, so the controller hears nothing of the change. The text may
    // hold several statements; sqlite3_exec runs them in turn and stops at the first that fails.
    void exec(const char *sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    // The rows of a query as "a|b" lines, read with SQLite's own library.
    QStringList query(const char *sql)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        QStringList lines;
        sqlite3_exec(
            db, sql,
            [](void *out, int count, char **values, char **) {
                QStringList cells;
                for (int i = 0; i < count; ++i)
                    cells << (values[i] ? QString::fromUtf8(values[i]) : QStringLiteral("NULL"));
                static_cast<QStringList *>(out)->append(cells.join(QLatin1Char('|')));
                return 0;
            },
            &lines, nullptr);
        sqlite3_close(db);
        return lines;
    }
    // The position of the page row whose column holds the value.
    qint64 rowOf(const QString &column, qint64 value)
    {
        const auto &page = *controller->cachedDocuments();
        for (qsizetype i = 0; i < page.rawRows.size(); ++i)
            if (page.rawValue(i, column) == DatabaseValue::ofInt64(value) || page.rawValue(i, column) == DatabaseValue::ofInt(value))
                return i;
        return -1;
    }
    // The position of the page row whose cells hold all these integers.
    qint64 rowWhere(std::initializer_list<std::pair<const char *, qint64>> cells)
    {
        const auto &page = *controller->cachedDocuments();
        for (qsizetype i = 0; i < page.rawRows.size(); ++i) {
            if (std::all_of(cells.begin(), cells.end(), [&](const auto &cell) {
                    const auto value = page.rawValue(i, QString::fromUtf8(cell.first));
                    return value && value->asInteger() == cell.second;
                }))
                return i;
        }
        return -1;
    }
    // Empty when there is no error, so it can be streamed into any expectation as its failure
    // text.
    QString alertMessage() const
    {
        return controller->currentError() ? localizedDescription(controller->currentError()) : QString();
    }
    // Needs a loaded page of Track with at least one row, as neither the result nor the value is
    // checked.
    qint64 firstTrackId() const
    {
        return controller->currentQueryResult()->rawValue(0, QStringLiteral("TrackId"))->asInteger();
    }

    // Declared first and so destroyed last, after the instance that has the file open.
    QTemporaryDir folder;
    QString path;
    NotificationCenter center;
    std::unique_ptr<ModelContainer> store; // outlives the instance that reads it
    // Made with the fixture, before SetUp, because connectInstance hands it to the driver factory.
    std::shared_ptr<test::CountingDriver::Log> log = std::make_shared<test::CountingDriver::Log>();
    std::shared_ptr<test::RecordingAnalytics> analytics = std::make_shared<test::RecordingAnalytics>();
    std::shared_ptr<ConnectionInstance> instance;
    std::shared_ptr<DatabaseTab> tab;
    std::shared_ptr<TableDataController> controller;
    // Tells a test whether the prefetch was already started by the instance or has to be started
    // by the test.
    bool prefetched = false;
};

} // namespace

TEST_F(TableDataControllerTest, PrefetchFillsPageOneAndShowingTheTabAgainIsACacheHit)
{
    // A tab opened without a filter still starts with one condition, which the next line checks.
    open(QStringLiteral("Track"));
    EXPECT_EQ(controller->filterConditions().size(), 1);
    // Without a prefetch from the instance the test starts one itself, so what follows is the same
    // in both cases.
    if (!prefetched) {
        EXPECT_EQ(controller->viewState(), TableListViewState::loading());
        controller->prewarmFetch();
    }
    // A tab shown while the prefetch runs waits for it instead of loading again.
    controller->scheduleLoadDocumentsIfNeeded();
    settle();
    ASSERT_EQ(controller->viewState().kind(), TableListViewState::Kind::loaded);
    EXPECT_EQ(controller->currentQueryResult()->rawRows.size(), 300);
    // Showing the tab scheduled a second load, yet only one read reached the driver, for the first
    // 300 rows.
    ASSERT_EQ(log->finds.size(), 1u);
    EXPECT_EQ(log->finds.front().skip, 0);
    EXPECT_EQ(log->finds.front().limit, 300);

    // Cancelling and loading again stands for hiding and showing the tab. Both rounds are answered
    // from the cache, so the count of reads stays at one.
    controller->cancel();
    load();
    controller->cancel();
    load();
    EXPECT_EQ(log->finds.size(), 1u);
    EXPECT_EQ(controller->cachedTabName(), QStringLiteral("Track"));
}

TEST_F(TableDataControllerTest, ANewGenerationOrDatabaseMissesTheCache)
{
    open(QStringLiteral("Track"));
    load();
    ASSERT_EQ(log->finds.size(), 1u);
    // Reconnecting changes the connection's generation, and a page cached under the old one no
    // longer counts.
    test::wait(instance->reconnect());
    ASSERT_TRUE(instance->isReady());
    load();
    EXPECT_EQ(log->finds.size(), 2u);
    EXPECT_EQ(controller->cachedConnectionGeneration(), instance->connectionGeneration());

    // Only the database's name changes here, not the connection, so the third read is due to the
    // name alone. Of the three reads the first was the prefetch, which leaves two recorded views.
    instance->databaseService()->setConnectedDatabase(std::make_shared<PlainDatabaseWrapper>(QStringLiteral("other")));
    load();
    EXPECT_EQ(log->finds.size(), 3u);
    EXPECT_EQ(controller->cachedDatabaseName(), QStringLiteral("other"));
    // A load from the engine counts as a view of the table; the prefetch and cache hits do not.
    EXPECT_EQ(analytics->events.filter(QStringLiteral("table_viewed")),
              QStringList(2, QStringLiteral("table_viewed sqlite")));
}

TEST_F(TableDataControllerTest, PagesSkipByTheLimit)
{
    open(QStringLiteral("Track"));
    load();
    // Page 3 with a limit of 300 skips (3 - 1) * 300 = 600 rows. Track ids run from 1 without a
    // gap here, so the first row shown is 601.
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 3, .limit = 300}, true);
    settle();
    EXPECT_EQ(log->finds.back().skip, 600);
    EXPECT_EQ(firstTrackId(), 601);
}

TEST_F(TableDataControllerTest, ASupersededOrCancelledLoadStoresNothingEvenWhenItFails)
{
    open(QStringLiteral("Track"));
    load();
    // Reads that skip 300 rows are those of page 2. They are made slow and made to fail, so that
    // their failure arrives after the newer page has been asked for.
    log->delayForSkip.insert(300, 300ms);
    log->failForSkip = {300};
    // Page 3 is scheduled while page 2 is still running or waiting, and it takes its place.
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 2}, true);
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 3}, true);
    settle();
    // Each read of page 2 that reached the driver has failed; a moment more and its failure
    // would be taken.
    const auto failuresTaken = [&] {
        const bool failed = test::pumpUntil([&] {
            return log->failedReads == std::count_if(log->finds.begin(), log->finds.end(), [](const auto &find) { return find.skip == 300; });
        });
        test::pumpUntil([] { return false; }, 50ms);
        return failed;
    };
    // Checking sooner would prove nothing, since the late failure of page 2 might still be on its
    // way. The count is taken from the log because a superseded read need not have reached the
    // driver; with no such read, zero equals zero and the wait ends.
    ASSERT_TRUE(failuresTaken());
    ASSERT_EQ(controller->viewState().kind(), TableListViewState::Kind::loaded);
    EXPECT_EQ(firstTrackId(), 601);

    // This time nothing newer replaces page 2; cancel alone must keep its failure from becoming
    // the error state.
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 2}, true);
    controller->cancel();
    ASSERT_TRUE(failuresTaken());
    EXPECT_NE(controller->viewState().kind(), TableListViewState::Kind::error);
    // The cached page is still page 3, as the cancelled load stored nothing.
    EXPECT_EQ(controller->cachedDocuments()->rawValue(0, QStringLiteral("TrackId"))->asInteger(), 601);
}

// Next pressed many times: each newer page cancels the reads before it, so the driver can skip
// those it has not started, and the grid ends on the newest page.
TEST_F(TableDataControllerTest, ANewerPageSupersedesEveryEarlierRead)
{
    open(QStringLiteral("Track"));
    load();
    const std::size_t before = log->finds.size();
    // Pages 2 to 12 make eleven loads, all scheduled before the first can finish.
    for (qint64 page = 2; page <= 12; ++page)
        controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = page}, true);
    settle();
    // All eleven reads reach the driver's log; what tells them apart is their cancellation.
    ASSERT_EQ(log->finds.size(), before + 11);
    // The bound i + 1 leaves out the last read, the only one that must not be cancelled.
    for (std::size_t i = before; i + 1 < log->finds.size(); ++i)
        EXPECT_TRUE(log->finds[i].cancellation.isCancelled()) << "skip " << log->finds[i].skip;
    EXPECT_FALSE(log->finds.back().cancellation.isCancelled());
    ASSERT_EQ(controller->viewState().kind(), TableListViewState::Kind::loaded);
    // Page 12 skips 11 * 300 = 3300 rows, so it starts at track 3301.
    EXPECT_EQ(firstTrackId(), 3301);
}

TEST_F(TableDataControllerTest, AFailedFetchBecomesTheErrorState)
{
    open(QStringLiteral("Track"));
    load();
    // Skip 0 is page 1, which has just loaded well; forceFetch takes the request past that cached
    // page and into the failure.
    log->failForSkip = {0};
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1}, true);
    settle();
    ASSERT_EQ(controller->viewState().kind(), TableListViewState::Kind::error);
    EXPECT_EQ(controller->viewState().message(), QStringLiteral("page read failed on purpose"));
    // The error state alone does not raise the alert: this call carries the state's message over
    // to the flag and the text that are checked next.
    controller->handleViewStateChange();
    EXPECT_TRUE(controller->showingViewStateError());
    EXPECT_EQ(controller->viewStateErrorMessage(), QStringLiteral("page read failed on purpose"));
    // A failed fetch leaves the page loaded before it in the cache.
    EXPECT_TRUE(controller->cachedDocuments());
}

TEST_F(TableDataControllerTest, ATabOpenedWithAColumnFilterLoadsFilteredRows)
{
    // The third argument is the value as text; album 1 has ten tracks, which is the row count
    // expected after the load.
    open(QStringLiteral("Track"), QStringLiteral("AlbumId"), QStringLiteral("1"));
    controller->updateFilterConditions();
    ASSERT_EQ(controller->filterConditions().size(), 1);
    EXPECT_EQ(controller->filterConditions().front().field, QStringLiteral("AlbumId"));
    load();
    EXPECT_EQ(controller->currentQueryResult()->rawRows.size(), 10);
    ASSERT_TRUE(controller->currentActiveFilter());

    // The user's own conditions stay while the tab's filter is unchanged.
    auto conditions = controller->filterConditions();
    // A second condition beside the one that came from the tab. The next update must not rebuild
    // the list, because the tab's own filter has not changed.
    conditions.append(FilterCondition(FilterConjunction::andClause, QStringLiteral("Name"), FilterOperator::like, QStringLiteral("x")));
    controller->setFilterConditions(conditions);
    controller->updateFilterConditions();
    EXPECT_EQ(controller->filterConditions().size(), 2);
    // Changing the tab's value does rebuild it: the added condition goes, and one condition with
    // the value 2 is left.
    tab->setFilterValue(QStringLiteral("2"));
    controller->updateFilterConditions();
    ASSERT_EQ(controller->filterConditions().size(), 1);
    EXPECT_EQ(controller->filterConditions().front().value, QStringLiteral("2"));
}

TEST_F(TableDataControllerTest, ACommitStoppedByARefusedValueKeepsOnlyTheUnwrittenRowsPending)
{
    open(QStringLiteral("items"));
    load();
    auto &tracker = controller->modificationTracker();
    // The arguments after the column are the new value, the old value and the column's type.
    tracker.updateCell(rowOf("id", 1), "name", "bolt-1", "bolt", "TEXT");
    // -5 breaks the CHECK on qty, so the database refuses this row after the one before it has
    // been written.
    tracker.updateCell(rowOf("id", 2), "qty", "-5", "2", "INTEGER");
    tracker.updateCell(rowOf("id", 3), "name", "gear-3", "gear", "TEXT");
    test::wait(controller->commitModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    // Only row 1 has changed: the commit does not take back what it wrote before the refusal, and
    // it does not go on to row 3.
    EXPECT_EQ(query("SELECT name, qty FROM items ORDER BY id"), (QStringList{"bolt-1|1", "nut|2", "gear|3", "cog|4"}));
    ASSERT_EQ(tracker.allModifications().size(), 2);
    EXPECT_TRUE(tracker.getCellModification(rowOf("id", 2), "qty"));
    EXPECT_TRUE(tracker.getCellModification(rowOf("id", 3), "name"));
    // One update succeeded and one was refused; the third was never sent.
    EXPECT_EQ(log->updates, 2);

    // A valid value replaces the refused one. The second commit sends the two pending rows only,
    // which takes the count from 2 to 4.
    tracker.updateCell(rowOf("id", 2), "qty", "5", "2", "INTEGER");
    test::wait(controller->commitModifications());
    EXPECT_EQ(log->updates, 4);
    EXPECT_EQ(query("SELECT name, qty FROM items ORDER BY id"), (QStringList{"bolt-1|1", "nut|5", "gear-3|3", "cog|4"}));
    EXPECT_FALSE(tracker.hasModifications());
    // Once everything is written there is no step left to undo.
    EXPECT_FALSE(tracker.undo());
}

TEST_F(TableDataControllerTest, ACommitStoppedPartWayShowsWhatItWroteAndKeepsTheNewRowsStillPending)
{
    open(QStringLiteral("items"));
    load();
    auto &tracker = controller->modificationTracker();
    // One edit, one deletion and three pasted rows go into a single commit. The second pasted row
    // has a qty of -1, so the commit stops there, with the edit, the deletion and the first new
    // row already written.
    tracker.updateCell(rowOf("id", 1), "name", "bolt-1", "bolt", "TEXT");
    tracker.markAsDeleted(rowOf("id", 3));
    controller->handlePasteRows(QStringLiteral(
        "[{\"name\": \"washer\", \"qty\": 7}, {\"name\": \"bad\", \"qty\": -1}, {\"name\": \"after\", \"qty\": 9}]"));
    test::wait(controller->commitModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    // Item 3 is gone and washer has id 5, while neither of the other pasted rows is stored.
    EXPECT_EQ(query("SELECT id, name, qty FROM items ORDER BY id"), (QStringList{"1|bolt-1|1", "2|nut|2", "4|cog|4", "5|washer|7"}));

    // The grid shows what is stored, then the two rows still to write.
    const QueryResult shown = *controller->currentQueryResult();
    // Four stored rows, ids 1, 2, 4 and 5, plus the two that are not written yet.
    ASSERT_EQ(shown.rawRows.size(), 6);
    EXPECT_EQ(shown.totalCount, 6);
    EXPECT_EQ(shown.rawValue(rowOf("id", 1), "name"), DatabaseValue::ofString(QStringLiteral("bolt-1")));
    EXPECT_EQ(rowOf("id", 3), -1);
    EXPECT_GE(rowOf("id", 5), 0) << "the written new row is the server's row now";
    ASSERT_EQ(tracker.allModifications().size(), 2);
    // The stored rows take positions 0 to 3, so the pending ones have moved to 4 and 5 and their
    // edits must be found there.
    EXPECT_EQ(tracker.getCellModification(4, "name")->newValue, QStringLiteral("bad"));
    EXPECT_EQ(tracker.getCellModification(5, "name")->newValue, QStringLiteral("after"));
    EXPECT_EQ(tracker.getRowModification(4)->type, RowModificationType::insert);

    // The rows written can be edited again, and the rest are written once.
    tracker.updateCell(rowOf("id", 5), "qty", "8", "7", "INTEGER");
    // Position 4 is the refused row; with a qty of 1 it passes the CHECK.
    tracker.updateCell(4, "qty", "1", "-1", "INTEGER");
    controller->setShowingErrorAlert(false);
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert()) << alertMessage().toStdString();
    // washer appears once and with its later edit, so the second commit updated it instead of
    // inserting it again.
    EXPECT_EQ(query("SELECT name, qty FROM items WHERE id >= 5 ORDER BY id"), (QStringList{"washer|8", "bad|1", "after|9"}));
    EXPECT_FALSE(tracker.hasModifications());
}

TEST_F(TableDataControllerTest, EditsFollowTheirRowAcrossAResortAndEditedDeletedRowsAreOnlyDeleted)
{
    open(QStringLiteral("items"));
    load();
    auto &tracker = controller->modificationTracker();
    // Row 4 is edited and then marked as deleted, while row 1 is only edited. The commit has to
    // treat them differently.
    tracker.updateCell(rowOf("id", 1), "name", "first", "bolt", "TEXT");
    tracker.updateCell(rowOf("id", 4), "name", "gone", "cog", "TEXT");
    tracker.markAsDeleted(rowOf("id", 4));
    controller->setSortColumn(QStringLiteral("id"));
    controller->setSortAscending(false);
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .filter = controller->currentActiveFilter()}, true);
    settle();
    // Descending ids put 4, 3, 2, 1 at positions 0 to 3. The edit of id 1 has moved from position
    // 0 to 3, and the deletion of id 4 from 3 to 0.
    ASSERT_EQ(rowOf("id", 1), 3);
    EXPECT_TRUE(tracker.getCellModification(3, "name"));
    EXPECT_EQ(tracker.getRowModification(0)->type, RowModificationType::delete_);
    test::wait(controller->commitModifications());
    // The single update is for id 1. The edit of id 4 is not sent, as the row is deleted anyway.
    EXPECT_EQ(log->updates, 1);
    EXPECT_EQ(log->deletes, 1);
    EXPECT_EQ(query("SELECT id, name FROM items ORDER BY id"), (QStringList{"1|first", "2|nut", "3|gear"}));
}

// The undo steps of pending edits last as long as the edits: a reload keeps them, and a failed
// commit takes out only the steps of the rows it wrote.
TEST_F(TableDataControllerTest, PendingEditsStayUndoableAcrossAReloadAndAFailedCommit)
{
    open(QStringLiteral("items"));
    load();
    auto &tracker = controller->modificationTracker();
    // The order of these edits matters for the undo steps below: id 2 is changed last and so must
    // be undone first.
    tracker.updateCell(rowOf("id", 1), "name", "bolt-1", "bolt", "TEXT");
    tracker.updateCell(rowOf("id", 2), "name", "nut-2", "nut", "TEXT");
    // The reload reverses the page, so the undo steps have to follow their rows to new positions.
    controller->setSortColumn(QStringLiteral("id"));
    controller->setSortAscending(false);
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .filter = controller->currentActiveFilter()}, true);
    settle();
    ASSERT_EQ(rowOf("id", 1), 3);
    ASSERT_EQ(tracker.modifiedRowCount(), 2);
    // Takes back the edit of id 2, although that row now stands at another position than when it
    // was edited.
    EXPECT_TRUE(tracker.undo());
    EXPECT_FALSE(tracker.getCellModification(rowOf("id", 2), "name"));
    EXPECT_TRUE(tracker.getCellModification(rowOf("id", 1), "name"));
    EXPECT_TRUE(tracker.undo());
    EXPECT_FALSE(tracker.hasModifications());

    // Rows go by the page's order, ids 3, 2, 1: 3 is written, 2 is refused, 1 stays pending.
    tracker.updateCell(rowOf("id", 1), "name", "bolt-1", "bolt", "TEXT");
    // The edits are entered for ids 1, 2, 3, the reverse of the order in which the commit takes
    // them.
    tracker.updateCell(rowOf("id", 2), "qty", "-5", "2", "INTEGER");
    tracker.updateCell(rowOf("id", 3), "name", "gear-3", "gear", "TEXT");
    test::wait(controller->commitModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_EQ(query("SELECT name, qty FROM items ORDER BY id"), (QStringList{"bolt|1", "nut|2", "gear-3|3", "cog|4"}));
    ASSERT_EQ(tracker.modifiedRowCount(), 2);
    // The latest step was the edit of id 3, which is written and gone, so undo reaches the refused
    // edit of id 2 instead.
    EXPECT_TRUE(tracker.undo());
    EXPECT_FALSE(tracker.getCellModification(rowOf("id", 2), "qty"));
    EXPECT_FALSE(tracker.getCellModification(rowOf("id", 3), "name")) << "the written row has no step left";
    // The one remaining step belongs to id 1; after it the tracker is empty and a further undo
    // returns false.
    EXPECT_TRUE(tracker.undo());
    EXPECT_FALSE(tracker.hasModifications());
    EXPECT_FALSE(tracker.undo());
}

// Row identities are made only when first needed: an edit after pages nobody edited still
// addresses the row the latest page shows at that position.
TEST_F(TableDataControllerTest, AnEditAfterUneditedReloadsAddressesTheRowShown)
{
    // Two pages are loaded before the tracker is touched, the second in reverse order.
    open(QStringLiteral("items"));
    load();
    controller->setSortColumn(QStringLiteral("id"));
    controller->setSortAscending(false);
    controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = 1, .filter = controller->currentActiveFilter()}, true);
    settle();
    ASSERT_EQ(rowOf("id", 4), 0);
    auto &tracker = controller->modificationTracker();
    // Position 0 held id 1 on the first page and holds id 4 now. If the row were taken from the
    // earlier page, bolt would be renamed instead of cog.
    tracker.updateCell(0, "name", "last", "cog", "TEXT");
    tracker.markAsDeleted(rowOf("id", 2));
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert()) << alertMessage().toStdString();
    EXPECT_EQ(query("SELECT id, name FROM items ORDER BY id"), (QStringList{"1|bolt", "3|gear", "4|last"}));
}

TEST_F(TableDataControllerTest, NewRowsPastedRowsAndDiscard)
{
    open(QStringLiteral("items"));
    load();
    // The blank row takes position 4, after the four stored ones, and counts towards the total at
    // once.
    controller->handleNewRecord();
    EXPECT_TRUE(controller->needsToSelectLastRow());
    EXPECT_EQ(controller->currentQueryResult()->totalCount, 5);
    // The page has no column called colour, so that key has no place in the new row. The second
    // object holds nothing but a null.
    controller->handlePasteRows(QStringLiteral("[{\"name\": \"washer\", \"qty\": 7, \"colour\": \"red\"}, {\"qty\": null}]"));
    // Tab-separated text fills the columns in order, so the leading tab leaves id empty. The empty
    // line in the middle adds no row.
    controller->handlePasteRows(QStringLiteral("\tspring\t9\r\n\r\n\tNULL\tnull\r\n"));
    // Four stored rows, one blank, two from JSON and two from text make nine.
    EXPECT_EQ(controller->cachedDocuments()->rawRows.size(), 9);
    EXPECT_EQ(controller->modificationTracker().modifiedRowCount(), 5);
    // A pasted NULL is not recorded as an edit, which leaves the column to its default when the
    // row is inserted.
    EXPECT_FALSE(controller->modificationTracker().getCellModification(8, "name"));
    EXPECT_EQ(controller->modificationTracker().getCellModification(7, "qty")->newValue, QStringLiteral("9"));

    // Taking out the blank row moves the pasted ones up; their edits move with them.
    controller->deleteNewlyAddedRecord(4);
    EXPECT_EQ(controller->modificationTracker().getCellModification(4, "name")->newValue, QStringLiteral("washer"));
    // Four new rows remain. Two have values, and the two that held only nulls are inserted with
    // DEFAULT VALUES, which gives them the name 'unnamed' and a qty of 0.
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    EXPECT_EQ(query("SELECT name, qty FROM items WHERE id > 4 ORDER BY id"),
              (QStringList{"washer|7", "unnamed|0", "spring|9", "unnamed|0"}));
    EXPECT_EQ(std::count_if(log->statements.begin(), log->statements.end(),
                            [](const QString &s) { return s.contains(QLatin1String("DEFAULT VALUES")); }),
              2);
    // The four original rows and the four written ones; no pending row is left over beside its
    // stored copy.
    EXPECT_EQ(controller->currentQueryResult()->rawRows.size(), 8);

    controller->handleNewRecord();
    controller->modificationTracker().updateCell(1, "name", "changed", "nut", "TEXT");
    controller->modificationTracker().markAsDeleted(2);
    // Discarding takes out the new row and the cell edit, while the deletion mark on row 2 is
    // still counted afterwards.
    controller->handleDiscardChanges();
    EXPECT_EQ(controller->cachedDocuments()->rawRows.size(), 8);
    EXPECT_EQ(controller->modificationTracker().modifiedRowCount(), 0);
    EXPECT_EQ(controller->modificationTracker().pendingDeletionCount(), 1);
}

TEST_F(TableDataControllerTest, AnEmptyCommitDoesNothingAndMarkingFollowsTheTableName)
{
    open(QStringLiteral("items"));
    load();
    int reloads = 0;
    // Counts the notifications that ask the grid to redraw, which is how the test sees whether a
    // mark was taken up.
    center.addObserver(NotificationNames::tableReloadData, nullptr, nullptr, [&](const auto &) { ++reloads; });
    test::wait(controller->commitModifications());
    // With nothing pending the commit does not even reload: the only read is still the one made by
    // load.
    EXPECT_EQ(log->finds.size(), 1u);
    // The tab shows items, so a request naming another table is ignored and no redraw is asked
    // for.
    controller->handleMarkRowAsDeleted(0, QStringLiteral("Track"));
    EXPECT_EQ(reloads, 0);
    controller->handleMarkRowAsDeleted(0, QStringLiteral("items"));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(controller->modificationTracker().pendingDeletionCount(), 1);
}

TEST_F(TableDataControllerTest, OpeningTrackEditingThreeCellsAndAddingARowReadsBack)
{
    open(QStringLiteral("Track"));
    load();
    auto &tracker = controller->modificationTracker();
    // Positions 0 to 2 are tracks 1 to 3, as the query after the commit confirms.
    tracker.updateCell(0, "Name", "First Edit", "For Those About To Rock (We Salute You)", "NVARCHAR(200)");
    tracker.updateCell(1, "Composer", "Someone", "", "NVARCHAR(220)");
    tracker.updateCell(2, "Milliseconds", "1234", "230619", "INTEGER");
    controller->handleNewRecord();
    // The new row is the last of the page, after the 300 loaded ones.
    const qint64 added = controller->cachedDocuments()->rawRows.size() - 1;
    // Track requires a value in each of these four columns, so the insert would be refused without
    // any one of them. The old value and the type are empty because the row has no stored cell
    // yet.
    tracker.updateCell(added, "Name", "Brand New", "", "");
    tracker.updateCell(added, "MediaTypeId", "1", "", "");
    tracker.updateCell(added, "Milliseconds", "1000", "", "");
    tracker.updateCell(added, "UnitPrice", "0.99", "", "");
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    const QStringList rows = query("SELECT Name, Composer, Milliseconds FROM Track WHERE TrackId <= 3 ORDER BY TrackId");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("First Edit|")));
    EXPECT_EQ(rows[1].section(QLatin1Char('|'), 1, 1), QStringLiteral("Someone"));
    EXPECT_TRUE(rows[2].endsWith(QStringLiteral("|1234")));
    // The highest track id in the sample is 3503, so the row that was added without an id gets
    // 3504.
    EXPECT_EQ(query("SELECT Name, MediaTypeId, Milliseconds, UnitPrice FROM Track WHERE TrackId = 3504"),
              QStringList{"Brand New|1|1000|0.99"});
    EXPECT_FALSE(tracker.hasModifications());
}

TEST_F(TableDataControllerTest, ASchemaCommitWhoseThirdChangeFailsLeavesTheTableAsItWas)
{
    open(QStringLiteral("items"));
    load();
    // Read before any change is tracked, to compare with the columns after the failed commit.
    const QStringList before = query("SELECT name FROM pragma_table_info('items')");
    auto &tracker = controller->schemaModificationTracker();
    // Two changes that would succeed come first: dropping qty and adding extra.
    tracker.trackColumnDeletion(*controller->cachedSchema()->column(QStringLiteral("qty")));
    DatabaseSchemaInfo extra;
    extra.columnName = QStringLiteral("extra");
    extra.dataType = extra.formatType = QStringLiteral("TEXT");
    extra.isNullable = QStringLiteral("YES");
    tracker.trackColumnAddition(extra);
    // A column called name exists already, so this third change must fail after the other two have
    // run.
    DatabaseSchemaInfo clash = extra;
    clash.columnName = QStringLiteral("name");
    tracker.trackColumnAddition(clash);
    test::wait(controller->commitSchemaModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    // Everything runs in one transaction, so qty is back and extra is gone. All three changes stay
    // tracked for another attempt.
    EXPECT_EQ(query("SELECT name FROM pragma_table_info('items')"), before);
    EXPECT_EQ(tracker.totalModificationCount(), 3);
    EXPECT_EQ(log->statements.back(), QStringLiteral("ROLLBACK"));
}

TEST_F(TableDataControllerTest, ASchemaCommitAppliesChangesAndTheRenameLast)
{
    open(QStringLiteral("items"));
    load();
    int refreshes = 0;
    center.addObserver(NotificationNames::schemaTableRefresh, nullptr, nullptr, [&](const auto &) { ++refreshes; });
    QStringList renamed;
    QObject::connect(controller.get(), &TableDataController::tableRenamed,
                     [&](const QString &from, const QString &to) { renamed << from << to; });
    // Called twice to make two names: new_column is taken by the first, so the second becomes
    // new_column_1. With three stored columns the new ones take ordinal positions 4 and 5.
    controller->handleNewField();
    controller->handleNewField();
    auto &tracker = controller->schemaModificationTracker();
    ASSERT_EQ(tracker.columnAdditions().size(), 2);
    EXPECT_EQ(tracker.columnAdditions().at(1).column->ordinalPosition, 5);
    EXPECT_EQ(tracker.columnAdditions().at(1).columnName, QStringLiteral("new_column_1"));
    // The grid gives each new field a type before it is committed.
    for (const QString &name : {QStringLiteral("new_column"), QStringLiteral("new_column_1")}) {
        // A copy of the tracked column is changed and then handed back under the same name, which
        // replaces the pending addition rather than adding another.
        auto column = *tracker.getColumnModification(name)->column;
        column.dataType = column.formatType = QStringLiteral("TEXT");
        tracker.updateColumnAddition(name, column);
    }
    tracker.trackTableRename(QStringLiteral("items"), QStringLiteral("goods"));
    test::wait(controller->commitSchemaModifications());
    EXPECT_FALSE(controller->showingErrorAlert());
    EXPECT_EQ(query("SELECT name FROM pragma_table_info('goods')"),
              (QStringList{"id", "name", "qty", "new_column", "new_column_1"}));
    EXPECT_TRUE(query("SELECT name FROM pragma_table_info('items')").isEmpty());
    EXPECT_EQ(renamed, (QStringList{"items", "goods"}));
    EXPECT_EQ(tab->name(), QStringLiteral("goods")); // retitled, and reloaded under its new name
    EXPECT_FALSE(controller->showingErrorAlert());
    EXPECT_FALSE(tracker.hasModifications());
    // One refresh for the whole commit, not one for each of the three changes.
    EXPECT_EQ(refreshes, 1);
    const auto &statements = log->statements;
    // The log also holds statements from before the commit, so the comparison starts at its BEGIN.
    const auto begin = std::find(statements.begin(), statements.end(), QStringLiteral("BEGIN"));
    ASSERT_NE(begin, statements.end());
    // The additions address the table as items, so the rename has to come after them. Nothing is
    // recorded after COMMIT.
    EXPECT_EQ(std::vector<QString>(begin, statements.end()),
              (std::vector<QString>{"BEGIN", "add new_column", "add new_column_1", "rename items to goods", "COMMIT"}));
}

TEST_F(TableDataControllerTest, ARenameCommittedFromTheTabRenamesTheListedTableAndItsRecentEntry)
{
    store = StoreSchema::makeContainer(folder.filePath(QStringLiteral("vorn.store")));
    // Replaces the instance from SetUp, which had no container and therefore nowhere to keep
    // recent tables.
    connectInstance(store.get());
    ASSERT_TRUE(instance->isReady());
    // Evaluated afresh at each call, and limited to the old and the new name because the sample
    // has many other tables.
    const auto listed = [&] {
        QStringList names;
        for (const auto &collection : instance->collections().value(instance->connectedDatabase()->name()))
            if (collection->name() == QStringLiteral("items") || collection->name() == QStringLiteral("goods"))
                names << collection->name();
        return names;
    };
    // Sorted by name, so the test does not depend on the order in which the entries come back.
    const auto recent = [&] {
        QStringList names;
        for (const auto &entry : instance->recentTablesService()->fetchRecent(50, std::nullopt))
            names << entry->tableName();
        names.sort();
        return names;
    };
    // The listing has to be loaded first, or there would be no listed table to rename.
    test::wait(instance->loadCollectionsForCurrentDatabase());
    // A second recent entry, to show that the rename changes the one for items and leaves the
    // others alone.
    instance->createNewTab(QStringLiteral("Album"));
    open(QStringLiteral("items"));
    load();
    ASSERT_EQ(listed(), QStringList{"items"});
    ASSERT_EQ(recent(), (QStringList{"Album", "items"}));

    controller->schemaModificationTracker().trackTableRename(QStringLiteral("items"), QStringLiteral("goods"));
    test::wait(controller->commitSchemaModifications());
    ASSERT_FALSE(controller->showingErrorAlert()) << alertMessage().toStdString();
    // The listing may follow the commit a little later, so the test waits for it instead of
    // checking once.
    EXPECT_TRUE(test::pumpUntil([&] { return listed() == QStringList{"goods"}; })) << listed().join(u' ').toStdString();
    EXPECT_EQ(recent(), (QStringList{"Album", "goods"}));
    // The renamed tab loads again under its new name; that load has to end before the fixture is
    // taken down.
    settle();
}

TEST_F(TableDataControllerTest, UniqueColumnNamesSkipLoadedAndPendingNames)
{
    open(QStringLiteral("items"));
    load();
    // The columns are added behind the controller's back, so its cached schema still has three.
    exec("ALTER TABLE items ADD COLUMN new_column TEXT; ALTER TABLE items ADD COLUMN New_Column_1 TEXT;");
    // forceSchemaRefetch makes the controller read the schema again even though it has one cached.
    // The new schema may arrive after the page, hence the wait for five columns.
    test::wait(controller->loadOrSubscribe({.forceFetch = true, .fetchSchema = true, .forceSchemaRefetch = true}));
    EXPECT_TRUE(test::pumpUntil([&] { return controller->cachedSchema()->columns.size() == 5; }));
    EXPECT_EQ(controller->generateUniqueColumnName(), QStringLiteral("new_column_1"));
    DatabaseSchemaInfo pending;
    pending.columnName = QStringLiteral("new_column_1");
    // An addition that is only tracked blocks its name too, so the next free name is new_column_2.
    controller->schemaModificationTracker().trackColumnAddition(pending);
    EXPECT_EQ(controller->generateUniqueColumnName(), QStringLiteral("new_column_2"));
}

TEST_F(TableDataControllerTest, ATwoColumnKeyAddressesTheEditAndTheDeletionOfOneRowEach)
{
    open(QStringLiteral("PlaylistTrack"));
    load();
    // The first rows hold tracks 3402 and 3389 of playlist 1, which other playlists hold too.
    const qint64 edited = rowWhere({{"PlaylistId", 1}, {"TrackId", 3389}});
    // Both positions are checked before use, since -1 would address no row.
    const qint64 deleted = rowWhere({{"PlaylistId", 1}, {"TrackId", 3402}});
    ASSERT_GE(edited, 0);
    ASSERT_GE(deleted, 0);
    auto &tracker = controller->modificationTracker();
    // The edit changes part of the key itself, so the row has to be found by its old values,
    // playlist 1 and track 3389.
    tracker.updateCell(edited, "TrackId", "2819", "3389", "INTEGER");
    tracker.markAsDeleted(deleted);
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert()) << alertMessage().toStdString();
    EXPECT_FALSE(tracker.hasModifications());
    // Playlist 1 had 3290 tracks: the deletion takes one away and the edit changes none of the
    // count.
    EXPECT_EQ(query("SELECT count(*) FROM PlaylistTrack WHERE PlaylistId = 1"), QStringList{"3289"});
    EXPECT_EQ(query("SELECT TrackId FROM PlaylistTrack WHERE PlaylistId = 1 AND TrackId IN (3389, 3402, 2819)"),
              QStringList{"2819"});
    // The same tracks in other playlists are untouched.
    EXPECT_EQ(query("SELECT count(*) FROM PlaylistTrack WHERE PlaylistId <> 1 AND TrackId IN (3389, 3402)"), QStringList{"3"});
}

// The exact keys come with the page: a table key that could not be asked for does not stop a write.
TEST_F(TableDataControllerTest, RowsOfAPageAreWrittenByItsKeysEvenWhenTheKeyLookupFailed)
{
    // Set before the tab is opened, so that each attempt to ask for the table's key fails from the
    // start.
    log->failTableKeys = true;
    // The table has no key and its two rows are equal, so no column value can tell them apart.
    exec("CREATE TABLE events(kind TEXT, note TEXT); INSERT INTO events VALUES ('x', 'a'), ('x', 'a');");
    open(QStringLiteral("events"));
    load();
    controller->modificationTracker().updateCell(1, "note", "second", "a", "TEXT");
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert()) << alertMessage().toStdString();
    // Position 1 is the second row. Only rowid 2 changed, so the write used the page's exact key
    // and not the cell values.
    EXPECT_EQ(query("SELECT rowid, note FROM events ORDER BY rowid"), (QStringList{"1|a", "2|second"}));
}

TEST_F(TableDataControllerTest, DuplicateRowsOfAKeylessTableAreEditedAndDeletedOneByOne)
{
    // Three of the four rows are equal, so an edit or deletion that matched on values would hit
    // all three at once.
    exec("CREATE TABLE events(kind TEXT, note TEXT);"
         "INSERT INTO events VALUES ('x', 'a'), ('x', 'a'), ('x', 'a'), ('y', 'b');"
         "CREATE VIEW seen AS SELECT kind, note FROM events;");
    open(QStringLiteral("events"));
    load();
    const auto &page = *controller->cachedDocuments();
    // The page shows just the two declared columns; what identifies its rows is not among them.
    ASSERT_EQ(page.columns.size(), 2);
    EXPECT_EQ(page.columns[0].name, QStringLiteral("kind"));
    auto &tracker = controller->modificationTracker();
    // Positions 1 and 2 are rowids 2 and 3. After the commit rowid 1 still has its old value, 2 is
    // changed and 3 is gone.
    tracker.updateCell(1, "note", "changed", "a", "TEXT");
    tracker.markAsDeleted(2);
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert()) << alertMessage().toStdString();
    EXPECT_EQ(query("SELECT rowid, kind, note FROM events ORDER BY rowid"), (QStringList{"1|x|a", "2|x|changed", "4|y|b"}));

    // Nothing names a row of a view: the write is refused and stays pending.
    open(QStringLiteral("seen"));
    load();
    controller->modificationTracker().updateCell(0, "note", "lost", "a", "TEXT");
    test::wait(controller->commitModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_EQ(alertMessage(), QStringLiteral("Table \"seen\" has no primary key or unique key, so a single row cannot be changed"));
    EXPECT_TRUE(controller->modificationTracker().hasModifications());
    // Nothing reached the table beneath the view.
    EXPECT_EQ(query("SELECT count(*) FROM events WHERE note = 'lost'"), QStringList{"0"});
}

TEST_F(TableDataControllerTest, APageQueryOnlyReadsAndPagesItsRows)
{
    open(QStringLiteral("items"));
    load();
    // The filter here is a whole statement rather than a condition, and page and limit are applied
    // to its rows.
    const auto show = [&](qint64 page, qint64 limit, const QString &filter) {
        controller->scheduleLoadOrSubscribe({.forceFetch = true, .page = page, .limit = limit, .filter = filter}, true);
        settle();
    };
    // A statement that changes data is refused before it takes effect, which the row count
    // confirms.
    show(1, 300, QStringLiteral("DELETE FROM items"));
    ASSERT_EQ(controller->viewState().kind(), TableListViewState::Kind::error);
    EXPECT_EQ(controller->viewState().message(), QStringLiteral("The page query must be a read: it may not change the database"));
    EXPECT_EQ(query("SELECT count(*) FROM items"), QStringList{"4"});

    const QString byName = QStringLiteral("SELECT * FROM items ORDER BY name");
    // By name the rows are bolt, cog, gear, nut. With two to a page, page 1 holds bolt and cog,
    // and page 2 holds gear and nut.
    show(1, 2, byName);
    EXPECT_EQ(controller->currentQueryResult()->rawValue(0, QStringLiteral("name")), DatabaseValue::ofString(QStringLiteral("bolt")));
    show(2, 2, byName);
    ASSERT_EQ(controller->currentQueryResult()->rawRows.size(), 2);
    EXPECT_EQ(controller->currentQueryResult()->rawValue(0, QStringLiteral("name")), DatabaseValue::ofString(QStringLiteral("gear")));
    // A row of the query's page is written by the table's key it carries.
    controller->modificationTracker().updateCell(1, "qty", "40", "2", "INTEGER");
    // The edited row at position 1 of page 2 is nut, id 2, although the second row of the table in
    // id order is also the second by position on an unsorted page; the result shows that only its
    // qty became 40.
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert()) << alertMessage().toStdString();
    EXPECT_EQ(query("SELECT name, qty FROM items ORDER BY id"), (QStringList{"bolt|1", "nut|40", "gear|3", "cog|4"}));
}

TEST_F(TableDataControllerTest, LivePagesAreComparedHighlightedAndReconciled)
{
    // The pages below are built by hand and given to the controller as live updates, so the SQLite
    // table's contents play no part in them.
    open(QStringLiteral("items"));
    QueryResult page;
    page.columns = {{.name = "_id", .dataType = "string"}, {.name = "name", .dataType = "string"}};
    for (int i = 0; i < 3; ++i) {
        QueryRow row;
        RawQueryRow raw;
        raw.insert("_id", DatabaseValue::ofString(QString::number(i)));
        raw.insert("name", DatabaseValue::ofString(QStringLiteral("n%1").arg(i)));
        row.insert("_id", QueryRowInfo{.value = DatabaseValue::ofString(QString::number(i)), .dataType = "string"});
        page.rows.append(row);
        page.rawRows.append(raw);
    }
    page.totalCount = 3;
    int notified = 0;
    // Counts state changes, so a page that is not shown again can be told from one that is.
    QObject::connect(controller.get(), &TableDataController::viewStateChanged, [&] { ++notified; });

    controller->handleRealTimeUpdate(page); // first page: the baseline, nothing highlighted
    EXPECT_TRUE(controller->updatedRows().isEmpty());
    const int afterFirst = notified;
    controller->handleRealTimeUpdate(page); // identical: not shown again
    EXPECT_EQ(notified, afterFirst);

    // Two edits that the next page will settle differently: this one equals the value the server
    // is about to send, the other does not.
    controller->modificationTracker().updateCell(1, "name", "server", "n1", "string");
    controller->modificationTracker().updateCell(2, "name", "mine", "n2", "string");
    // A copy, so page keeps its old values and only the two names differ between them.
    QueryResult changed = page;
    changed.rawRows[1].insert("name", DatabaseValue::ofString("server"));
    changed.rawRows[2].insert("name", DatabaseValue::ofString("theirs"));
    controller->handleRealTimeUpdate(changed);
    // Both rows changed on the server, so both are highlighted, whether or not they were also
    // edited here.
    EXPECT_EQ(controller->updatedRows(), (QSet<qsizetype>{1, 2}));
    EXPECT_EQ(controller->updatedFields(), QSet<QString>{"name"});
    EXPECT_GT(notified, afterFirst);
    // The server now holds the same value, so there is nothing left to write. The edit of row 2
    // still differs from the server's 'theirs' and stays pending.
    EXPECT_FALSE(controller->modificationTracker().getCellModification(1, "name"));
    EXPECT_TRUE(controller->modificationTracker().getCellModification(2, "name"));
    // The highlight goes by itself after a while, with no further page needed.
    ASSERT_TRUE(test::pumpUntil([&] { return controller->updatedRows().isEmpty(); }, 2s));

    QueryResult longer = changed;
    // A copy of the first row with an _id of its own makes a fourth row; rows, rawRows and
    // totalCount are kept in step.
    longer.rawRows.append(longer.rawRows.front());
    longer.rawRows.back().insert("_id", DatabaseValue::ofString("3"));
    longer.rows.append(longer.rows.front());
    longer.totalCount = 4;
    controller->handleRealTimeUpdate(longer);
    EXPECT_EQ(controller->cachedDocuments()->rawRows.size(), 4);
    EXPECT_EQ(controller->viewState().result().totalCount, 4);

    // A new row not yet written is no change of the server's, and stays after each live page.
    controller->handleNewRecord();
    // The same four rows again: the pending row is added after them at position 4, which gives
    // five.
    controller->handleRealTimeUpdate(longer);
    EXPECT_EQ(controller->cachedDocuments()->rawRows.size(), 5);
    QueryResult renamed = longer;
    renamed.rawRows[0].insert("name", DatabaseValue::ofString("renamed"));
    controller->handleRealTimeUpdate(renamed);
    // Only the renamed row is highlighted. The pending row, absent from the server's page, is not
    // taken for a change.
    EXPECT_EQ(controller->updatedRows(), QSet<qsizetype>{0});
    EXPECT_EQ(controller->cachedDocuments()->rawRows.size(), 5);
    EXPECT_EQ(controller->viewState().result().totalCount, 5);
    const auto pending = controller->modificationTracker().allModifications();
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(pending.at(0).rowIndex, 2) << "the edit kept against the server's value";
    EXPECT_EQ(pending.at(1).type, RowModificationType::insert);
    EXPECT_EQ(pending.at(1).rowIndex, 4);
}

// A BLOB column's bytes show as Base64, and Base64 typed or pasted back is stored as a blob of
// those bytes; a TEXT column keeps the same text as text, and text that is not Base64 is
// refused for the BLOB column.
TEST_F(TableDataControllerTest, BytesTypedOrPastedAsTheirBase64AreStoredAsThoseBytes)
{
    // One row with bytes, including a zero byte at the end, and one with a null.
    exec("CREATE TABLE bins(id INTEGER PRIMARY KEY, data BLOB, note TEXT);"
         "INSERT INTO bins VALUES (1, x'deadbeef00', 'n1'), (2, NULL, 'n2');");
    open(QStringLiteral("bins"));
    load();
    EXPECT_EQ(controller->cachedDocuments()->rawValue(rowOf("id", 1), "data")->description(), "3q2+7wA=");
    auto &tracker = controller->modificationTracker();
    // AQID is the Base64 of the bytes 01 02 03, and /wA= on the next line is that of FF 00.
    tracker.updateCell(rowOf("id", 1), "data", "AQID", "3q2+7wA=", "BLOB");
    tracker.updateCell(rowOf("id", 2), "data", "/wA=", "NULL", "BLOB");
    // The same text as in the first edit, but in a TEXT column, where it must stay the four
    // characters typed.
    tracker.updateCell(rowOf("id", 2), "note", "AQID", "n2", "TEXT");
    controller->handlePasteRows(QStringLiteral("3\t3q2+7wA=\tpasted"));
    test::wait(controller->commitModifications());
    EXPECT_FALSE(controller->showingErrorAlert()) << alertMessage().toStdString();
    // typeof tells a blob from text that merely looks right, and hex shows the exact bytes.
    const char *stored = "SELECT id, typeof(data), hex(data), typeof(note), note FROM bins ORDER BY id";
    const QStringList written{"1|blob|010203|text|n1", "2|blob|FF00|text|AQID", "3|blob|DEADBEEF00|text|pasted"};
    EXPECT_EQ(query(stored), written);

    // The quote character is not in the Base64 alphabet, so the value is refused rather than
    // stored as text in the BLOB column.
    tracker.updateCell(rowOf("id", 1), "data", "x'0102'", "AQID", "BLOB");
    test::wait(controller->commitModifications());
    EXPECT_TRUE(controller->showingErrorAlert());
    EXPECT_TRUE(alertMessage().contains("x'0102'")) << alertMessage().toStdString();
    EXPECT_TRUE(tracker.hasModifications());
    // The refused edit stays pending, and the stored rows are the same as after the first commit.
    EXPECT_EQ(query(stored), written);
}

/*
 * Tests the query history list of the sidebar, from its grouping by day up to its clicks, hover,
 * context menu and deletions. The grouping is checked on fixed moments; the list tests run real
 * statements through a connection, wait until they are recorded, and only then build or reload the
 * list and compare its rows. The fixture keeps the database and the history store in one temporary
 * folder, so a test can close everything and open the same history again. The PostgreSQL test
 * covers the filter by connected database, and the last test saves pictures on request.
 */
#include "Views/Sidebar/QueryHistory/HistoryDateGroups.h"
#include "Views/Sidebar/QueryHistory/HoverTrackingHistoryTableView.h"
#include "Views/Sidebar/QueryHistory/QueryHistoryListViewController.h"
#include "Views/Sidebar/ConnectionDetailsSidebarViewController.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "Models/QueryHistoryEntry.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/BookmarkManager.h"
#include "Services/QueryHistoryService.h"

#include "support/SampleData.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QCursor>
#include <QTemporaryDir>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

using Row = QueryHistoryListViewController::Row;

// Without a zone argument QDateTime means local time, which suits groups cut at local midnights.
// With a date alone the result is midnight, the exact boundary many cases need. QTime::addMSecs
// wraps within the day, so a negative msec would not reach the day before; the cases therefore
// subtract from the finished QDateTime.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute).addMSecs(msec));
}

// Boundaries are tested in pairs: the start itself belongs to the group, and one millisecond less
// belongs to the next older one.
TEST(HistoryDateGroupsTest, EachMomentFallsIntoTheFirstGroupWhoseStartItIsNotBefore)
{
    // 2026-12-23 is a Wednesday.
    const QDateTime wednesday = local(2026, 12, 23, 15, 30);
    // This and the Sunday below are used as the first day of their own week, where the start of
    // today and the start of the week coincide.
    const QDateTime monday = local(2026, 12, 21, 9, 0);
    const QDateTime sunday = local(2026, 12, 20, 9, 0);
    struct Case {
        QDateTime now;
        Qt::DayOfWeek firstDay;
        QDateTime executedAt;
        const char *group;
    };
    // Seen from the Wednesday with weeks starting on Monday, the groups start on the 23rd, 22nd,
    // 21st and 14th. A moment one millisecond before the 22nd is still on the 21st and gives "This
    // Week"; one before the 14th passes every start and gives "Older". "Today" has no upper end,
    // so future moments land there.
    const Case cases[] = {
        {wednesday, Qt::Monday, local(2026, 12, 23), "Today"},                 // midnight exactly
        {wednesday, Qt::Monday, local(2026, 12, 24, 8, 0), "Today"},           // a clock set back
        {wednesday, Qt::Monday, local(2027, 3, 1), "Today"},
        {wednesday, Qt::Monday, local(2026, 12, 23).addMSecs(-1), "Yesterday"},
        {wednesday, Qt::Monday, local(2026, 12, 22), "Yesterday"},             // start of yesterday
        {wednesday, Qt::Monday, local(2026, 12, 22).addMSecs(-1), "This Week"},
        {wednesday, Qt::Monday, local(2026, 12, 21), "This Week"},             // first day of the week
        {wednesday, Qt::Monday, local(2026, 12, 21).addMSecs(-1), "Last Week"},
        {wednesday, Qt::Monday, local(2026, 12, 14), "Last Week"},
        {wednesday, Qt::Monday, local(2026, 12, 14).addMSecs(-1), "Older"},
        // The week starts where the locale says: on Sunday, the Sunday is this week.
        {wednesday, Qt::Sunday, local(2026, 12, 20), "This Week"},
        {wednesday, Qt::Sunday, local(2026, 12, 20).addMSecs(-1), "Last Week"},
        {wednesday, Qt::Sunday, local(2026, 12, 13), "Last Week"},
        {wednesday, Qt::Sunday, local(2026, 12, 13).addMSecs(-1), "Older"},
        // Today is the first day: yesterday is still "Yesterday", and nothing is "This Week".
        {monday, Qt::Monday, local(2026, 12, 20, 12, 0), "Yesterday"},
        {monday, Qt::Monday, local(2026, 12, 20).addMSecs(-1), "Last Week"},
        {monday, Qt::Monday, local(2026, 12, 14), "Last Week"},
        {monday, Qt::Monday, local(2026, 12, 14).addMSecs(-1), "Older"},
        {sunday, Qt::Sunday, local(2026, 12, 19, 23, 59), "Yesterday"},
        {sunday, Qt::Sunday, local(2026, 12, 13), "Last Week"},
    };
    for (const Case &c : cases) {
        const auto groups = HistoryDateGroups::at(c.now, c.firstDay);
        // Every case fails on this same line, so the message names both moments to tell which one
        // it was.
        EXPECT_EQ(groups.title(c.executedAt), QString::fromUtf8(c.group))
            << c.now.toString(Qt::ISODate).toStdString() << " " << c.executedAt.toString(Qt::ISODateWithMs).toStdString();
    }
    const auto firstDay = HistoryDateGroups::at(monday, Qt::Monday);
    // With equal starts no moment can lie between them, which is why "This Week" stays empty on
    // that day. Yesterday is tested ahead of the week, so Sunday noon seen from Monday is
    // "Yesterday" although it belongs to the week before.
    EXPECT_EQ(firstDay.startOfThisWeek, firstDay.startOfToday);
}

// Flattens a menu into texts so that order and grouping compare in one assertion. A null menu
// gives an empty list, which fails the comparison instead of crashing.
QStringList titles(const QMenu *menu)
{
    QStringList list;
    if (!menu)
        return list;
    for (auto *action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// Matches the whole text and returns the first hit, or null if no action has that title. The menu
// itself must not be null.
QAction *item(QMenu *menu, const QString &title)
{
    for (auto *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// What the list shows: headers as "# title", entries as their statements.
QStringList shown(const QueryHistoryListViewController &list)
{
    QStringList lines;
    // A row's value has two meanings: the title itself for a header, the key into entriesById()
    // for an entry.
    for (const Row &row : list.rows())
        lines << (row.kind == Row::Kind::header ? QStringLiteral("# ") + row.value : list.entriesById().value(row.value).query);
    return lines;
}

// Looks the row up by statement because group headers shift the numbers as entries age. If a
// statement was run twice, the upper row wins; -1 means it is not listed.
int rowOf(const QueryHistoryListViewController &list, const QString &query)
{
    for (size_t i = 0; i < list.rows().size(); ++i) {
        if (list.rows()[i].kind == Row::Kind::entry && list.entriesById().value(list.rows()[i].value).query == query)
            return int(i);
    }
    return -1;
}

// Runs a statement through the database service, which records it; a failure is recorded too.
void run(ConnectionInstance &instance, const QString &query)
{
    // A failing statement is a wanted input here, so its exception must not end the test.
    try {
        wait(instance.databaseService()->executeRawQuery(query));
    } catch (const std::exception &) {
    }
}

// Belongs between the last run() and the first look at the history, so that a result does not
// depend on when the entries get written.
void waitForHistory(ConnectionInstance &instance)
{
    wait(instance.queryHistoryService()->waitForRecords());
}

// A copy of chinook opened through the SQLite driver, its history in a store of its own.
class HistoryListTest : public ::testing::Test {
protected:
    // Works on a copy, so the shared sample file is never the one opened. If an assertion fails in
    // here, the test body is skipped but TearDown() still runs, possibly with members that were
    // never set.
    void SetUp() override
    {
        path = folder.filePath(QStringLiteral("chinook.sqlite"));
        ASSERT_TRUE(QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path));
        // QFile::copy also copies the permissions, so a read-only sample would give a read-only
        // copy without this.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const auto &bookmarks = BookmarkManager::shared();
        connection = std::make_shared<Connection>(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path),
                                                  QStringLiteral("chinook"), ConnectionColor::blue, ConnectionEnvironment::local,
                                                  std::nullopt);
        openStore();
    }
    void TearDown() override { closeStore(); }

    // Called again by the restart test: the same file name brings back the earlier history, while
    // container and instance are new.
    void openStore()
    {
        container = StoreSchema::makeContainer(folder.filePath(QStringLiteral("vorn.store")));
        instance = instanceOf(connection, container.get());
        wait(instance->connect());
        ASSERT_TRUE(instance->isReady());
    }
    // Goes from the users to what they use: list and window, then the instance, and last the
    // container it was given as a raw pointer. The list goes before the window because a Qt child
    // destroyed first leaves its parent, whereas a parent going first would delete a widget the
    // unique_ptr still holds. The instance is null if SetUp() stopped early.
    void closeStore()
    {
        list.reset();
        window.reset();
        if (instance)
            wait(instance->disconnect());
        instance.reset();
        container.reset();
    }
    // The constructor's own fetch fills the list, so statements have to be recorded before this
    // call to be seen without a reload. The window gives the rows the real geometry that mouse
    // positions and isVisible() depend on.
    void show()
    {
        list = std::make_unique<QueryHistoryListViewController>(instance);
        window = std::make_unique<TestWindow>(list.get(), QSize(260, 500));
        settle();
    }

    // Declared first and therefore destroyed last, so the files outlive everything that has them
    // open.
    QTemporaryDir folder;
    QString path;
    // Kept across closeStore() and openStore(), so the reopened history still belongs to the same
    // connection.
    std::shared_ptr<Connection> connection;
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<ConnectionInstance> instance;
    std::unique_ptr<QueryHistoryListViewController> list;
    std::unique_ptr<TestWindow> window;
};

// The list is on screen before anything is recorded, so each later change of its rows can be put
// down to one trigger.
TEST_F(HistoryListTest, StatementsRunShowUnderTheirDaysAtTheNextReloadOnly)
{
    show();
    EXPECT_TRUE(list->rows().empty());
    EXPECT_TRUE(list->emptyStateLabel()->isVisible());
    EXPECT_EQ(list->emptyStateLabel()->text(), QStringLiteral("No queries yet"));

    const QString first = QStringLiteral("SELECT Name FROM Artist WHERE ArtistId = 1");
    const QString second = QStringLiteral("SELECT 1");
    const QString third = QStringLiteral("SELECT * FROM NoSuchTable");
    for (const QString &query : {first, second, third})
        run(*instance, query);
    waitForHistory(*instance);

    // Neither a new entry nor a database announced again, unchanged, reloads the list.
    Q_EMIT instance->databaseService()->connectedDatabaseChanged();
    wait(instance->loadCollectionsForCurrentDatabase());
    // Gives an unwanted reload time to arrive; otherwise the rows could still be empty merely
    // because nothing queued had run yet.
    settle();
    EXPECT_TRUE(list->rows().empty());

    // A reconnect raises the generation: the list fetches again.
    wait(instance->reconnect());
    ASSERT_TRUE(pumpUntil([&] { return !list->rows().empty(); }));
    // Within a group the newest entry comes first, so the rows reverse the order of running. The
    // failed statement is listed like the others.
    EXPECT_EQ(shown(*list), (QStringList{QStringLiteral("# Today"), third, second, first}));
    EXPECT_FALSE(list->emptyStateLabel()->isVisible());
    EXPECT_EQ(list->tableView()->visualRect(list->tableView()->model()->index(0, 0)).height(), 28);
    EXPECT_EQ(list->tableView()->visualRect(list->tableView()->model()->index(1, 0)).height(), 44);

    // Entries recorded long ago fall into the older groups.
    {
        // Changes the times directly in the store, behind the list's back; its rows stay as they
        // were until reload().
        ModelContext context(*container);
        for (const auto &entry : context.fetch<QueryHistoryEntry>({})) {
            // The stored entry holds its query encrypted, so its id is looked up among the list's
            // readable entries. This works only while the list is already filled.
            const QString query = list->entriesById().value(entry->entryId()).query;
            if (query == first)
                entry->setExecutedAt(QDateTime::currentDateTime().addDays(-60));
            else if (query == second)
                entry->setExecutedAt(QDate::currentDate().addDays(-1).startOfDay());
        }
        context.save();
    }
    list->reload();
    // Compared without pumping events: reload() has to have replaced the rows by the time it
    // returns.
    EXPECT_EQ(shown(*list), (QStringList{QStringLiteral("# Today"), third, QStringLiteral("# Yesterday"), second,
                                         QStringLiteral("# Older"), first}));

    // The failed statement is red, and its tooltip ends with a blank line and the error.
    const HistoryRowCell *failed = list->rowCell(rowOf(*list, third));
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->isFailure());
    EXPECT_TRUE(failed->toolTip().startsWith(third + QStringLiteral("\n\n"))) << failed->toolTip().toStdString();
    // The 2 stands for the two line breaks, so some error text must follow them; its wording is
    // left to the driver.
    EXPECT_GT(failed->toolTip().size(), third.size() + 2);
    const HistoryRowCell *succeeded = list->rowCell(rowOf(*list, first));
    ASSERT_NE(succeeded, nullptr);
    EXPECT_FALSE(succeeded->isFailure());
    EXPECT_EQ(succeeded->toolTip(), first);
    EXPECT_TRUE(succeeded->subtitle().contains(QStringLiteral(" \u00B7 "))) << succeeded->subtitle().toStdString();
    // Row 0 is a header and has no entry cell, so rowCell() can return null for a row that exists.
    EXPECT_EQ(list->rowCell(0), nullptr);
    EXPECT_EQ(list->headerCell(0)->title(), QStringLiteral("Today"));
}

TEST_F(HistoryListTest, ClicksAndTheMenuActOnTheEntryAndADeleteSurvivesARestart)
{
    const QString withTable = QStringLiteral("SELECT Name FROM Artist WHERE ArtistId = 2");
    const QString withoutTable = QStringLiteral("SELECT 2");
    const QString kept = QStringLiteral("SELECT 3");
    // Run from oldest to newest, which puts withTable in row 1, withoutTable in row 2 and kept in
    // row 3. The row numbers below rely on this.
    for (const QString &query : {kept, withoutTable, withTable})
        run(*instance, query);
    waitForHistory(*instance);
    show();
    ASSERT_EQ(shown(*list), (QStringList{QStringLiteral("# Today"), withTable, withoutTable, kept}));
    auto *view = list->tableView();
    // Worked out anew on each call, in viewport coordinates, which is why the mouse events go to
    // the viewport and not to the view.
    const auto centre = [&](int row) { return view->visualRect(view->model()->index(row, 0)).center(); };

    // A header ignores clicks; each click on an entry opens a further query editor tab.
    const qsizetype tabs = instance->tabs().size();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(instance->tabs().size(), tabs);
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty());
    // The second click hits a row that is already selected, so opening a tab must not hang on a
    // change of selection.
    for (int click = 1; click <= 2; ++click) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(1));
        ASSERT_EQ(instance->tabs().size(), tabs + click);
        EXPECT_EQ(instance->selectedTab()->name(), QStringLiteral("Query Editor"));
        EXPECT_EQ(instance->selectedTab()->initialQuery(), withTable);
    }
    // On an empty selection value(0) gives an invalid index with row -1, so the check fails
    // cleanly instead of reading past the end.
    EXPECT_EQ(view->selectionModel()->selectedIndexes().value(0).row(), 1);

    // Hover: entries light up, headers never.
    QTest::mouseMove(view->viewport(), centre(2));
    EXPECT_TRUE(view->isRowHovered(2));
    QTest::mouseMove(view->viewport(), centre(0));
    // hoveredRow() names the row under the pointer whatever its kind; isRowHovered() also requires
    // that the row is not a header.
    EXPECT_EQ(view->hoveredRow(), 0);
    EXPECT_FALSE(view->isRowHovered(0));

    // The menu: "Open Table: " only with a table name; none for a header or below the rows.
    QMenu *menu = list->makeContextMenu(1);
    EXPECT_EQ(titles(menu), (QStringList{"Copy Query", "Load in Editor", "-", "Open Table: Artist", "-", "Delete"}));
    EXPECT_EQ(item(menu, QStringLiteral("Open Table: Artist"))->toolTip(), QStringLiteral("Artist"));
    // Made while the first menu is still held. Both are used further down, and the first one's
    // Delete even after the second one's has changed the rows, so neither may be destroyed by the
    // other or by the update.
    QMenu *plain = list->makeContextMenu(2);
    EXPECT_EQ(titles(plain), (QStringList{"Copy Query", "Load in Editor", "-", "Delete"}));
    EXPECT_EQ(list->makeContextMenu(0), nullptr);
    // One header and three entries end at row 3, so 4 is just past the end.
    EXPECT_EQ(list->makeContextMenu(4), nullptr);
    // The rows take 28 + 3 * 44 = 160 pixels of a 500 pixel window, so a point 2 pixels above the
    // bottom edge lies below them.
    EXPECT_EQ(view->menuAt(QPoint(20, view->viewport()->height() - 2)), nullptr);

    item(menu, QStringLiteral("Copy Query"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), withTable);
    item(menu, QStringLiteral("Load in Editor"))->trigger();
    EXPECT_EQ(instance->selectedTab()->initialQuery(), withTable);
    item(menu, QStringLiteral("Open Table: Artist"))->trigger();
    EXPECT_EQ(instance->selectedTab()->type(), DatabaseTab::TabType::browse);
    EXPECT_EQ(instance->selectedTab()->name(), QStringLiteral("Artist"));

    item(plain, QStringLiteral("Delete"))->trigger();
    EXPECT_EQ(shown(*list), (QStringList{QStringLiteral("# Today"), withTable, kept}));
    item(menu, QStringLiteral("Delete"))->trigger();
    EXPECT_EQ(shown(*list), (QStringList{QStringLiteral("# Today"), kept}));

    // After a restart the deleted entries stay deleted, and an entry that no longer deciphers
    // is left out without taking the others with it.
    const QString databaseName = instance->connectedDatabase()->name();
    closeStore();
    {
        // This container lives only in this block, so it has let go of the file before openStore()
        // opens it again.
        auto store = StoreSchema::makeContainer(folder.filePath(QStringLiteral("vorn.store")));
        ModelContext context(*store);
        // Connection, database name and time all fit the list, so only the query itself can be the
        // reason this entry is missing there.
        auto broken = std::make_shared<QueryHistoryEntry>(QueryHistoryEntry::Values{
            .connectionKeychainId = connection->keychainId(),
            .encryptedQuery = QStringLiteral("bm90IGNpcGhlcnRleHQ="),
            .databaseType = DatabaseType::sqlite,
            .databaseName = databaseName});
        broken->setExecutedAt(QDateTime::currentDateTime());
        context.insert(broken);
        context.save();
    }
    openStore();
    show();
    EXPECT_EQ(shown(*list), (QStringList{QStringLiteral("# Today"), kept}));
    // The kept entry and the broken one: being left out of the list does not remove an entry from
    // the store.
    EXPECT_EQ(ModelContext(*container).fetchCount<QueryHistoryEntry>({}), 2);

    // Deleting the last one shows the empty state at once.
    QMenu *last = list->makeContextMenu(1);
    item(last, QStringLiteral("Delete"))->trigger();
    // The "Today" header has to go along with its last entry; a header left alone would keep the
    // rows from being empty and hide the label.
    EXPECT_TRUE(list->rows().empty());
    EXPECT_TRUE(list->emptyStateLabel()->isVisible());
}

TEST_F(HistoryListTest, TheHoverFollowsRowsScrolledUnderAStillPointer)
{
    // Thirty entries and a header need 28 + 30 * 44 = 1348 pixels, far more than the 500 pixel
    // window, so the list can scroll.
    for (int i = 0; i < 30; ++i)
        run(*instance, QStringLiteral("SELECT %1").arg(i));
    waitForHistory(*instance);
    show();
    auto *view = list->tableView();
    ASSERT_GT(view->verticalScrollBar()->maximum(), 3 * HistoryRowCell::height);
    const QPoint pointer = view->visualRect(view->model()->index(3, 0)).center();
    // Moves the real pointer as well as sending the event. The scroll below brings no mouse event,
    // so a position asked of the system has to agree with the last one sent.
    QCursor::setPos(view->viewport()->mapToGlobal(pointer));
    QTest::mouseMove(view->viewport(), pointer);
    ASSERT_EQ(view->hoveredRow(), 3);
    // The centre of row 3 is 28 + 2 * 44 + 22 = 138 pixels down. Scrolled by 88, the same point
    // shows content pixel 226, inside row 5, which spans 204 to 248.
    view->verticalScrollBar()->setValue(2 * HistoryRowCell::height);
    EXPECT_EQ(view->hoveredRow(), view->indexAt(pointer).row());
    EXPECT_EQ(view->hoveredRow(), 5);
}

TEST(HistoryListPostgreSQLTest, TheListHoldsTheConnectedDatabasesEntriesAndFollowsASwitch)
{
    const QString first = QStringLiteral("history_list_a");
    const QString second = QStringLiteral("history_list_b");
    // The databases need no tables, since the statements select only a literal.
    for (const QString &name : {first, second})
        pg::ensureDatabase(name, [](PGconn *) {});
    QTemporaryDir folder;
    auto container = StoreSchema::makeContainer(folder.filePath(QStringLiteral("vorn.store")));
    auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(first), QStringLiteral("pg"),
                                                   ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    auto instance = instanceOf(connection, container.get());
    wait(instance->connect());
    ASSERT_EQ(instance->connectedDatabase()->name(), first);
    const auto database = [](const QString &name) { return std::make_shared<PlainDatabaseWrapper>(name, std::nullopt, std::nullopt); };
    run(*instance, QStringLiteral("SELECT 'in a'"));
    // The switch sits between the two statements, so each is recorded under a different database.
    wait(instance->databaseService()->switchActiveDatabase(database(second)));
    run(*instance, QStringLiteral("SELECT 'in b'"));
    waitForHistory(*instance);

    {
        QueryHistoryListViewController list(instance);
        EXPECT_EQ(shown(list), (QStringList{QStringLiteral("# Today"), QStringLiteral("SELECT 'in b'")}));
        wait(instance->databaseService()->switchActiveDatabase(database(first)));
        // Waits only until the other entry appears; the comparison after it then proves that 'in
        // b' is gone and not merely joined.
        ASSERT_TRUE(pumpUntil([&] { return shown(list).contains(QStringLiteral("SELECT 'in a'")); }));
        EXPECT_EQ(shown(list), (QStringList{QStringLiteral("# Today"), QStringLiteral("SELECT 'in a'")}));
    }

    // Without a connected database every database's entries show.
    auto offline = instanceOf(connection, container.get());
    QueryHistoryListViewController all(offline);
    EXPECT_EQ(shown(all), (QStringList{QStringLiteral("# Today"), QStringLiteral("SELECT 'in b'"), QStringLiteral("SELECT 'in a'")}));
    wait(instance->disconnect());
}

} // namespace

namespace {

// With VORN_HISTORY_SCREENSHOTS set, saves a connection sidebar in its history mode, after
// three statements ran on chinook, as history-light.png and history-dark.png in that folder
// (run under Xvfb with QT_QPA_PLATFORM=xcb to look at them).
TEST_F(HistoryListTest, Gallery)
{
    // An unset variable and an empty one both read as empty, so ordinary runs skip the test.
    const QString shots = qEnvironmentVariable("VORN_HISTORY_SCREENSHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "set VORN_HISTORY_SCREENSHOTS to a folder to save the shots";
    for (const char *query : {"SELECT Name FROM Artist WHERE ArtistId = 1",
                              "SELECT AlbumId, Title FROM Album\nWHERE ArtistId = 1\nORDER BY Title", "SELECT * FROM Playlists"})
        run(*instance, QString::fromUtf8(query));
    waitForHistory(*instance);
    for (const bool dark : {false, true}) {
        // Set before the sidebar is built, so its widgets start out in the appearance being
        // pictured.
        Palette::shared().setApplicationAppearance(dark);
        // Declared before the window and so destroyed after it, because the sidebar in that window
        // is given a pointer to it.
        SidebarViewModel viewModel(nullptr, instance);
        viewModel.setSidebarViewMode(SidebarViewMode::history);
        auto *sidebar = new ConnectionDetailsSidebarViewController(instance, &viewModel, nullptr, nullptr, nullptr);
        TestWindow shown(sidebar, QSize(280, 520));
        shown.setPalette(Palette::widgetPalette(dark));
        QTest::qWait(600);
        auto *history = sidebar->findChild<QueryHistoryListViewController *>();
        ASSERT_NE(history, nullptr);
        // Row 0 is the header, so this selects the second entry and the picture shows a selected
        // row beside plain ones.
        history->tableView()->selectionModel()->select(history->tableView()->model()->index(2, 0), QItemSelectionModel::Select);
        QTest::qWait(200);
        shown.grab().save(shots + (dark ? QStringLiteral("/history-dark.png") : QStringLiteral("/history-light.png")));
    }
    // The appearance is shared by the whole process; without this reset later tests would start in
    // dark.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace

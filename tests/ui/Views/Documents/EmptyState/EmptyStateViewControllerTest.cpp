/*
 * Exercises the empty-tab view: its recent tables, its Open Quickly search, its shortcuts and the
 * badges of its rows. Most tests share a fixture that builds an unconnected instance over a
 * temporary store; a test first calls make, then fills in recents or collections, and then calls
 * show, because the view is built from what the instance holds at that moment. Keys and clicks go
 * in through the view, and results are read from its rows and from the instance's tab list. The
 * exact-name test connects to a copy of the chinook database, since it depends on the order in
 * which a real database lists its tables.
 */
#include "Views/Documents/EmptyState/ClickableRowView.h"
#include "Views/Documents/EmptyState/EmptyStateViewController.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"
#include "ui/Views/Documents/GridTestSupport.h"

#include "Models/CachedCollectionWrapper.h"
#include "Models/RecentTableEntry.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Services/BookmarkManager.h"
#include "Services/RecentTablesService.h"
#include "Utilities/NotificationNames.h"

#include "support/SampleData.h"

#include <QFile>
#include <QLineEdit>
#include <QScrollArea>

using namespace vorn;
using namespace vorn::test;

namespace {

// Writes a row as "name" or "name/schema", so one list comparison covers content and order. A row
// without a schema gets no slash, which keeps "bare" distinct from "pub/public".
QStringList names(const QList<ClickableRowView *> &rows)
{
    QStringList list;
    for (auto *row : rows)
        list << row->name() + (row->schema() ? QLatin1Char('/') + *row->schema() : QString());
    return list;
}

CollectionHandle table(const char *name, const char *type = "table")
{
    return std::make_shared<CachedCollectionWrapper>(QString::fromUtf8(name), QString::fromUtf8(type), std::nullopt);
}

// An unconnected instance over a temporary store whose service names database "db".
class EmptyStateTest : public ::testing::Test {
protected:
    // The container is created before the instance, which takes a plain pointer to it. A failed
    // assertion here leaves only this method, not the test that called it.
    void make(DatabaseType type, std::optional<QString> schema = std::nullopt)
    {
        container = StoreSchema::makeContainer(folder.filePath(QStringLiteral("vorn.store")));
        instance = offlineInstance(type, container.get());
        // Recents are kept per database, and an offline instance has no connection to name one.
        // The name "db" has to equal the default in record, or the recorded tables would not show.
        instance->databaseService()->setConnectedDatabase(std::make_shared<PlainDatabaseWrapper>(QStringLiteral("db")));
        if (schema)
            instance->databaseService()->setCurrentSchema(*schema);
        ASSERT_TRUE(instance->recentTablesService());
    }
    void record(const char *table, std::optional<QString> schema, const char *database = "db")
    {
        instance->recentTablesService()->recordTableOpened(QString::fromUtf8(table), QString::fromUtf8(database), schema,
                                                           QStringLiteral("table"));
    }
    void show()
    {
        controller = new EmptyStateViewController(instance);
        window = std::make_unique<TestWindow>(controller, QSize(600, 600));
        settle();
    }
    // Typing adds to what the field already holds: "o" followed by "r" searches for "or". A test
    // that wants a fresh query needs the field emptied first.
    void type(const QString &text)
    {
        controller->searchField()->setFocus();
        QTest::keyClicks(controller->searchField(), text);
    }

    // Members are destroyed in reverse order, so the window goes first, then the instance, then
    // the container, and the folder with the store file last. Reordering them would remove the
    // store from under its users.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<ConnectionInstance> instance;
    EmptyStateViewController *controller = nullptr;
    std::unique_ptr<TestWindow> window;
};

TEST_F(EmptyStateTest, RecentsBelongToTheConnectedDatabaseAndTheCurrentSchemaPerEngine)
{
    // The tables are recorded as pub, sold, apps, bare, so unfiltered they read bare, apps, sold,
    // pub. PostgreSQL with no current schema is treated as "public" and keeps bare and pub. With
    // "sales" current, bare drops out too, because a missing schema counts as "public" there.
    // MySQL, SQLite and MongoDB skip the schema filter, even when a current schema is set.
    const struct {
        DatabaseType engine;
        std::optional<QString> currentSchema;
        QStringList shown;
    } cases[] = {
        // Newest first; "public" stands for no schema on PostgreSQL, "app" on Convex.
        {DatabaseType::postgres, std::nullopt, {"bare", "pub/public"}},
        {DatabaseType::supabase, QStringLiteral("public"), {"bare", "pub/public"}},
        {DatabaseType::postgres, QStringLiteral("sales"), {"sold/sales"}},
        {DatabaseType::convex, std::nullopt, {"bare", "apps/app"}},
        {DatabaseType::mysql, std::nullopt, {"bare", "apps/app", "sold/sales", "pub/public"}},
        {DatabaseType::sqlite, QStringLiteral("sales"), {"bare", "apps/app", "sold/sales", "pub/public"}},
        {DatabaseType::mongodb, std::nullopt, {"bare", "apps/app", "sold/sales", "pub/public"}},
    };
    for (const auto &c : cases) {
        // Each engine gets a store of its own; with a shared one, the recents of earlier cases
        // would mix into the later lists.
        QTemporaryDir fresh;
        container = StoreSchema::makeContainer(fresh.filePath(QStringLiteral("vorn.store")));
        instance = offlineInstance(c.engine, container.get());
        instance->databaseService()->setConnectedDatabase(std::make_shared<PlainDatabaseWrapper>(QStringLiteral("db")));
        if (c.currentSchema)
            instance->databaseService()->setCurrentSchema(*c.currentSchema);
        // Belongs to another database, so it is absent from every expected list.
        record("other", std::nullopt, "elsewhere");
        record("pub", QStringLiteral("public"));
        record("sold", QStringLiteral("sales"));
        record("apps", QStringLiteral("app"));
        record("bare", std::nullopt);
        // No window is needed here: the rows exist as soon as the view is constructed.
        EmptyStateViewController state(instance);
        EXPECT_EQ(names(state.recentRows()), c.shown) << rawValue(c.engine).toStdString();
        EXPECT_TRUE(state.isRecentAreaShown());
        EXPECT_FALSE(state.isMatchAreaShown());
    }
}

TEST_F(EmptyStateTest, OnlyTheSixNewestQualifyingRecentsShowAndAClickOpensOne)
{
    make(DatabaseType::mysql);
    for (const char *name : {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"})
        record(name, std::nullopt);
    show();
    ASSERT_EQ(names(controller->recentRows()), (QStringList{"t8", "t7", "t6", "t5", "t4", "t3"}));
    // A press dragged off the row does nothing; a click opens the table's browse tab.
    ClickableRowView *row = controller->recentRows().at(1);
    QTest::mousePress(row, Qt::LeftButton);
    // The release point lies above and to the left of the row, so the press ends outside it and
    // must not count as a click.
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_TRUE(instance->tabs().isEmpty());
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_EQ(instance->tabs().size(), 1);
    EXPECT_EQ(instance->tabs().first()->name(), u"t7");
    EXPECT_EQ(instance->tabs().first()->type(), DatabaseTab::TabType::browse);
}

TEST_F(EmptyStateTest, OpenQuicklyMatchesAnywhereIgnoringCaseAndAccentsAndWalksByKeys)
{
    make(DatabaseType::postgres);
    // The collections are keyed by database name, and the key has to be the "db" that make set as
    // the connected database.
    instance->setCollections({{QStringLiteral("db"),
                               {table("orders"), table("users"), table("Customer_Orders", "BASE TABLE"), table("Ördnung", "view"),
                                table("ordinal_values")}}});
    show();
    type(QStringLiteral("ORD"));
    // No table is named exactly "ord", so the matches keep the order of the collection list;
    // "users" is the one left out. "Ördnung" matches because the accent is ignored.
    EXPECT_EQ(names(controller->matchRows()), (QStringList{"orders", "Customer_Orders", "Ördnung", "ordinal_values"}));
    EXPECT_TRUE(controller->isMatchAreaShown());
    EXPECT_FALSE(controller->isRecentAreaShown());
    // Four rows of 38 with three gaps of 4 between them give 164.
    EXPECT_EQ(controller->dropdownHeight(), 4 * 38 + 3 * 4);
    EXPECT_EQ(controller->matchRows().at(1)->badgeText(), u"Base Table");
    EXPECT_EQ(controller->matchRows().at(2)->iconName(), u"eye.fill");
    EXPECT_TRUE(controller->matchRows().at(0)->isActive());

    // Up on the first row changes nothing and is consumed; Down moves; Return opens.
    EXPECT_TRUE(window->consumes(Qt::Key_Up, {}));
    EXPECT_EQ(controller->activeIndex(), 0);
    // Focus is set again so that the key goes through the field, the way a user would press it
    // while typing.
    controller->searchField()->setFocus();
    QTest::keyClick(controller->searchField(), Qt::Key_Down);
    EXPECT_EQ(controller->activeIndex(), 1);
    EXPECT_TRUE(controller->matchRows().at(1)->isActive());
    QTest::keyClick(controller->searchField(), Qt::Key_Return);
    ASSERT_EQ(instance->tabs().size(), 1);
    EXPECT_EQ(instance->tabs().first()->name(), u"Customer_Orders");
    // Opening a match empties the field, which the next part relies on: its "o" starts a new
    // query.
    EXPECT_TRUE(controller->searchField()->text().isEmpty());

    // An edit moves the highlight back to the first match; a query without matches shows nothing.
    type(QStringLiteral("o"));
    // Moves the highlight off the first match, so that the reset to 0 after the next letter can be
    // seen.
    QTest::keyClick(controller->searchField(), Qt::Key_Down);
    type(QStringLiteral("r"));
    EXPECT_EQ(controller->activeIndex(), 0);
    // The query is now "orzz". The recents stay hidden as well, because they give way to any typed
    // text, not just to text with matches.
    type(QStringLiteral("zz"));
    EXPECT_FALSE(controller->isMatchAreaShown());
    EXPECT_FALSE(controller->isRecentAreaShown());
    // With no matches Down reaches the field.
    EXPECT_FALSE(window->consumes(Qt::Key_Down, {}));

    const struct {
        // Three rows give 3 * 38 + 2 * 4 = 122 and seven give 290. Eight would need 332, so from
        // there on the height stays at the cap of 320.
        int matches, height;
    } heights[] = {{1, 38}, {3, 122}, {7, 7 * 38 + 6 * 4}, {8, 320}, {10, 320}};
    for (const auto &c : heights)
        EXPECT_EQ(EmptyStateViewController::dropdownHeight(c.matches), c.height);
}

// On chinook "Track" matches PlaylistTrack, listed first by the database, and Track: the table of
// that very name comes first and Return opens it.
TEST(EmptyStateChinookTest, OpenQuicklyPutsTheExactNameFirst)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chinook.sqlite"));
    ASSERT_TRUE(QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path));
    // A copied file takes over the permissions of its source, so owner read and write are set
    // explicitly in case the sample is read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    // For SQLite the connection is given an encoded bookmark of the path instead of the bare path.
    // No container is passed, as this test uses no recents.
    auto instance = connectedInstance(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path), nullptr,
                                      QString());
    auto *controller = new EmptyStateViewController(instance);
    TestWindow window(controller, QSize(600, 600));
    settle();
    controller->searchField()->setFocus();
    QTest::keyClicks(controller->searchField(), QStringLiteral("Track"));
    EXPECT_EQ(names(controller->matchRows()), (QStringList{"Track", "PlaylistTrack"}));
    QTest::keyClick(controller->searchField(), Qt::Key_Return);
    ASSERT_EQ(instance->tabs().size(), 1);
    EXPECT_EQ(instance->tabs().first()->name(), u"Track");
    wait(instance->disconnect());
}

TEST_F(EmptyStateTest, ItsShortcutsAskForTheDatabaseSwitcherAndANewQueryTab)
{
    make(DatabaseType::postgres);
    show();
    Posts posts(NotificationNames::switchDatabaseShortcut);
    EXPECT_TRUE(window->consumes(Qt::Key_K, Qt::ControlModifier));
    ASSERT_EQ(posts.received.size(), 1);
    // The notification carries the window as its object, which lets a receiver tell requests from
    // different windows apart.
    EXPECT_EQ(posts.received.first().object, window.get());
    // The modifiers must match for K: with Shift added the key is left unconsumed and free for
    // other handlers.
    EXPECT_FALSE(window->consumes(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(window->consumes(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_EQ(instance->tabs().size(), 1);
    EXPECT_EQ(instance->tabs().first()->type(), DatabaseTab::TabType::sqlEditor);
    controller->tearDown();
    EXPECT_FALSE(window->consumes(Qt::Key_T, Qt::ControlModifier));
}

TEST(ClickableRowViewTest, BadgesAreCapitalisedAndNeverNarrowerThan35)
{
    EXPECT_EQ(ClickableRowView::capitalized(QStringLiteral("BASE TABLE")), u"Base Table");
    EXPECT_EQ(ClickableRowView::capitalized(QStringLiteral("table")), u"Table");
    // A one-letter badge needs less room than the minimum, so this shows the lower bound at work;
    // the long type below shows that the badge grows with its text.
    ClickableRowView tiny(QStringLiteral("t"), QStringLiteral("v"), std::nullopt, false, {});
    EXPECT_EQ(tiny.badgeWidth(), 35);
    ClickableRowView wide(QStringLiteral("t"), QStringLiteral("materialized view"), std::nullopt, false, {});
    EXPECT_GT(wide.badgeWidth(), 35);
}

} // namespace

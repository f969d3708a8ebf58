#include "Core/ViewControllers/DocumentViewController.h"

#include "Core/ViewControllers/TableContentViewController.h"
#include "Core/Windows/MainContentViewController.h"
#include "Views/Documents/EmptyState/EmptyStateViewController.h"
#include "Views/Documents/RightSidebar/RowDetailSidebarViewController.h"
#include "Views/Documents/TabContent/DocumentView/DocumentList.h"
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"
#include "Views/Documents/TabBar/TabBarView.h"
#include "Views/Documents/TabContentView.h"
#include "Views/Documents/TabContent/SQLEditor/AICommandPrompt.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"
#include "CodeEditor/CodeView.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderView.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"
#include "ui/Views/Documents/GridTestSupport.h"

#include "core/Drivers/MongoDB/MongoDBTestSupport.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"

#include "Models/AppViewModel.h"
#include "Models/TabType.h"
#include "Services/BookmarkManager.h"
#include "Services/ConnectionService.h"
#include "Services/TabManager.h"
#include "Services/TableDataController.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "support/SampleData.h"

#include <QFile>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

QString keyOf(const std::shared_ptr<DatabaseTab> &tab)
{
    return tab->id().toString(QUuid::WithoutBraces);
}

QStringList identifiers(const DocumentViewController &host)
{
    QStringList keys;
    for (const auto &item : host.tabViewItems())
        keys.append(item.identifier);
    return keys;
}

std::shared_ptr<DatabaseTab> tabNamed(ConnectionInstance &instance, const QString &name)
{
    for (const auto &tab : instance.tabs()) {
        if (tab->name() == name)
            return tab;
    }
    return nullptr;
}

// The window's models and a document host over them, shown in a test window.
struct Host {
    explicit Host(std::shared_ptr<ConnectionInstance> instance)
        : instance(std::move(instance)), sidebarViewModel(nullptr, this->instance),
          tabManager(std::make_shared<TabManager>(TabType::connection(this->instance->id()), this->instance.get()))
    {
        host = new DocumentViewController(this->instance, &appViewModel, &sidebarViewModel, tabManager, nullptr);
        window = std::make_unique<TestWindow>(host, QSize(1100, 600));
        settle();
    }

    std::shared_ptr<ConnectionInstance> instance;
    AppViewModel appViewModel;
    SidebarViewModel sidebarViewModel;
    std::shared_ptr<TabManager> tabManager;
    DocumentViewController *host = nullptr;
    std::unique_ptr<TestWindow> window;
};

std::shared_ptr<ConnectionInstance> chinookSQLite(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("chinook.sqlite"));
    EXPECT_TRUE(QFile::copy(chinookFile(QStringLiteral("Chinook_Sqlite.sqlite")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const auto &bookmarks = BookmarkManager::shared();
    return connectedInstance(DatabaseType::sqlite, bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path), nullptr,
                             QString());
}

// The same walk over chinook in SQLite and in PostgreSQL: tabs opened, shown, renamed, marked,
// reordered and closed; items are made once and keep their views, stale ones go with their
// mounted content and data controllers.
void walkTabs(const std::shared_ptr<ConnectionInstance> &instance, const QString &album, const QString &artist)
{
    Host fixture(instance);
    DocumentViewController &host = *fixture.host;
    ASSERT_NE(host.emptyStateView(), nullptr);
    EXPECT_EQ(host.tabBarView(), nullptr);

    instance->createNewTab(album);
    instance->createNewTab(artist);
    instance->createSQLEditorTab();
    settle();
    ASSERT_NE(host.tabBarView(), nullptr);
    EXPECT_EQ(host.emptyStateView(), nullptr);
    const auto albumTab = tabNamed(*instance, album);
    const auto artistTab = tabNamed(*instance, artist);
    const auto editorTab = instance->tabs().at(2);
    ASSERT_TRUE(albumTab && artistTab);
    EXPECT_EQ(identifiers(host), (QStringList{keyOf(albumTab), keyOf(artistTab), keyOf(editorTab)}));
    EXPECT_EQ(host.selectedItemIdentifier(), keyOf(editorTab));
    // Table tabs wait in their containers; the editor is built at once.
    EXPECT_EQ(host.tabViewItem(keyOf(artistTab))->view->objectName(), QStringLiteral("LazyTableTabContainer"));
    EXPECT_NE(qobject_cast<TabContentView *>(host.tabViewItem(keyOf(editorTab))->view), nullptr);
    EXPECT_EQ(host.tableContentController(artistTab->id()), nullptr);

    // Shown once, mounted once; the data controller lives in the instance.
    instance->selectTab(artistTab);
    ASSERT_TRUE(test::pumpUntil([&] { return host.tableContentController(artistTab->id()) != nullptr; }));
    QPointer<TableContentViewController> artistContent = host.tableContentController(artistTab->id());
    EXPECT_EQ(artistContent->parentWidget(), host.tabViewItem(keyOf(artistTab))->view);
    EXPECT_TRUE(instance->tableDataControllers().count(artistTab->id()));
    instance->selectTab(editorTab);
    settle();
    instance->selectTab(artistTab);
    settle();
    EXPECT_EQ(host.tableContentController(artistTab->id()), artistContent.data());

    // Renamed and marked: the label follows, the view and position stay.
    QWidget *albumView = host.tabViewItem(keyOf(albumTab))->view;
    albumTab->setName(album + QStringLiteral("s"));
    albumTab->setHasSchemaDeviation(true);
    settle();
    EXPECT_EQ(host.tabViewItem(keyOf(albumTab))->label, album + QStringLiteral("s*"));
    EXPECT_EQ(host.tabViewItem(keyOf(albumTab))->view, albumView);
    EXPECT_EQ(identifiers(host).indexOf(keyOf(albumTab)), 0);

    // Reordered in the strip: the stack keeps its order and views.
    instance->moveTab(0, 3);
    settle();
    EXPECT_EQ(identifiers(host), (QStringList{keyOf(albumTab), keyOf(artistTab), keyOf(editorTab)}));
    EXPECT_EQ(host.tabViewItem(keyOf(albumTab))->view, albumView);

    // Closed: the item, its mounted content and its data controller go.
    QPointer<QWidget> artistView = host.tabViewItem(keyOf(artistTab))->view;
    const auto artistData = instance->tableDataControllers().at(artistTab->id());
    instance->removeTab(artistTab);
    settle();
    EXPECT_FALSE(host.tabViewItem(keyOf(artistTab)).has_value());
    EXPECT_TRUE(artistView.isNull());
    EXPECT_TRUE(artistContent.isNull());
    EXPECT_FALSE(instance->tableDataControllers().count(artistTab->id()));

    // A data controller that reappeared for a closed tab before the sync ran is dropped and stopped.
    const auto late = std::make_shared<TableDataController>(instance, albumTab);
    instance->removeTab(albumTab);
    late->scheduleLoadDocumentsIfNeeded();
    ASSERT_TRUE(late->hasLoadingTask());
    const QUuid loadingID = late->loadingTaskID();
    instance->tableDataControllers()[albumTab->id()] = late;
    settle();
    EXPECT_FALSE(instance->tableDataControllers().count(albumTab->id()));
    EXPECT_FALSE(late->hasLoadingTask());
    EXPECT_NE(late->loadingTaskID(), loadingID);

    // The last tab closed: the empty panel; the stale item stays until tabs come back.
    instance->removeTab(editorTab);
    settle();
    EXPECT_NE(host.emptyStateView(), nullptr);
    EXPECT_EQ(host.tabBarView(), nullptr);
    EXPECT_EQ(identifiers(host), QStringList{keyOf(editorTab)});
    instance->createNewTab(artist);
    settle();
    EXPECT_EQ(identifiers(host), QStringList{keyOf(instance->tabs().first())});
    screenshot(fixture.window.get(), QStringLiteral("document-host"));
    for (const auto &tab : instance->tabs())
        instance->removeTab(tab);
    wait(instance->disconnect());
}

TEST(DocumentViewControllerTest, MirrorsTheTabsOfAChinookSQLiteConnection)
{
    QTemporaryDir folder;
    walkTabs(chinookSQLite(folder), QStringLiteral("Album"), QStringLiteral("Artist"));
}

TEST(DocumentViewControllerTest, MirrorsTheTabsOfAChinookPostgreSQLConnection)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    walkTabs(connectedInstance(DatabaseType::postgres, pg::uri(pg::chinookDatabase()), nullptr, QStringLiteral("public")),
             QStringLiteral("album"), QStringLiteral("artist"));
}

// A window opening on several table tabs builds the selected one (and the stack's own first
// pick) and the rest only when first selected; the first sync writes no selection back.
TEST(DocumentViewControllerTest, TableTabsMountOnFirstDisplayAndTheFirstSyncWritesNothingBack)
{
    QTemporaryDir folder;
    auto instance = chinookSQLite(folder);
    for (const char *name : {"Album", "Artist", "Genre", "Track"})
        instance->createNewTab(QString::fromUtf8(name));
    const auto tabs = instance->tabs();
    instance->selectTab(tabs.at(2));
    QSignalSpy selections(instance.get(), &ConnectionInstance::selectedTabChanged);

    Host fixture(instance);
    DocumentViewController &host = *fixture.host;
    EXPECT_EQ(host.selectedItemIdentifier(), keyOf(tabs.at(2)));
    EXPECT_EQ(selections.count(), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return host.tableContentController(tabs.at(2)->id()) != nullptr; }));
    EXPECT_EQ(host.tableContentController(tabs.at(1)->id()), nullptr);
    EXPECT_EQ(host.tableContentController(tabs.at(3)->id()), nullptr);

    // A selection the stack reports on its own is written back.
    host.tabView()->setCurrentIndex(3);
    EXPECT_EQ(instance->selectedTab(), tabs.at(3));
    ASSERT_TRUE(test::pumpUntil([&] { return host.tableContentController(tabs.at(3)->id()) != nullptr; }));
    EXPECT_EQ(host.tableContentController(tabs.at(1)->id()), nullptr);

    // Hidden with its window before the mount ran: nothing is built until it shows again.
    instance->selectTab(tabs.at(1));
    fixture.window->hide();
    settle();
    fixture.window->show();
    ASSERT_TRUE(test::pumpUntil([&] { return host.tableContentController(tabs.at(1)->id()) != nullptr; }));
    for (const auto &tab : tabs)
        instance->removeTab(tab);
    wait(instance->disconnect());
}

TEST(DocumentViewControllerTest, ATabOfAnotherEngineOrKindIsBuiltAtOnceByTheTabContentHost)
{
    for (const auto engine : {DatabaseType::supabase, DatabaseType::mongodb}) {
        auto instance = offlineInstance(engine);
        instance->createNewTab(QStringLiteral("things"));
        Host fixture(instance);
        const auto item = fixture.host->tabViewItem(keyOf(instance->tabs().first()));
        ASSERT_TRUE(item.has_value());
        auto *content = qobject_cast<TabContentView *>(item->view);
        ASSERT_NE(content, nullptr) << rawValue(engine).toStdString();
        EXPECT_NE(content->contentView(), nullptr);
        // The hosted content reads the window's models.
        EXPECT_EQ(WindowEnvironment::of(content->contentView()).appViewModel, &fixture.appViewModel);
        EXPECT_EQ(WindowEnvironment::of(content->contentView()).currentDatabaseType, engine);
    }
}

// Ctrl+T's query tab takes the keys: what is typed next lands in its editor.
TEST(DocumentViewControllerTest, ANewQueryTabsEditorTakesTheKeys)
{
    QTemporaryDir folder;
    auto instance = chinookSQLite(folder);
    instance->createNewTab(QStringLiteral("Album"));
    Host fixture(instance);
    settle(100);
    EXPECT_TRUE(fixture.window->consumes(Qt::Key_T, Qt::ControlModifier));
    ASSERT_EQ(instance->tabs().size(), 2);
    ASSERT_TRUE(pumpUntil([&] { return fixture.host->tabViewItem(keyOf(instance->tabs().last())).has_value(); }));
    const auto item = fixture.host->tabViewItem(keyOf(instance->tabs().last()));
    auto *editor = qobject_cast<SQLEditorView *>(qobject_cast<TabContentView *>(item->view)->contentView());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == editor->editor(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SELECT 1"));
    EXPECT_EQ(editor->editor()->toPlainText(), u"SELECT 1");
    EXPECT_EQ(fixture.window->probe->received, 0);
    wait(instance->disconnect());
}

// Types `name` into the empty state's focused search and opens the one match with Return; the
// tab that comes, once its content holds the focus, or null.
QWidget *openFromTheEmptyState(Host &fixture, const QString &name, const std::function<QWidget *(QWidget *view)> &content)
{
    auto *empty = fixture.host->emptyStateView() ? fixture.host->emptyStateView()->findChild<EmptyStateViewController *>() : nullptr;
    EXPECT_NE(empty, nullptr);
    if (!empty)
        return nullptr;
    // The test window gave its probe the focus after the empty state had taken it.
    empty->searchField()->setFocus();
    EXPECT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == empty->searchField(); }));
    QTest::keyClicks(empty->searchField(), name);
    EXPECT_EQ(empty->matchRows().size(), 1);
    QTest::keyClick(empty->searchField(), Qt::Key_Return);
    QWidget *target = nullptr;
    const bool focused = pumpUntil([&] {
        const auto &tab = fixture.instance->selectedTab();
        const auto item = tab ? fixture.host->tabViewItem(keyOf(tab)) : std::nullopt;
        target = item ? content(item->view) : nullptr;
        return target && QApplication::focusWidget() == target;
    });
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focused) << "focus on " << (focus ? focus->metaObject()->className() : "nothing");
    EXPECT_EQ(fixture.window->probe->received, 0);
    return focused ? target : nullptr;
}

// What the empty state's search opens takes the keys in its new tab, not the next widget in the
// window's chain: a function's text, a collection's document list.
TEST(DocumentViewControllerTest, AFunctionOpenedFromTheEmptyStateHasItsTextFocused)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    const QString database = QStringLiteral("vorn_document_functions");
    pg::ensureDatabase(database, [](PGconn *connection) {
        pg::exec(connection, QStringLiteral("CREATE TABLE invoices(id integer PRIMARY KEY);"
                                            "CREATE FUNCTION invoice_total(n integer) RETURNS integer LANGUAGE sql AS 'SELECT n * 2';"));
    });
    auto instance = connectedInstance(DatabaseType::postgres, pg::uri(database), nullptr, QStringLiteral("public"));
    ASSERT_TRUE(instance->isReady());
    {
        Host fixture(instance);
        QWidget *text = openFromTheEmptyState(fixture, QStringLiteral("invoice_t"), [](QWidget *view) -> QWidget * {
            auto *editor = view->findChild<FunctionEditorView *>();
            return editor ? editor->editor() : nullptr;
        });
        if (text) {
            QTest::keyClicks(text, QStringLiteral("-- "));
            EXPECT_TRUE(fixture.host->findChild<FunctionEditorView *>()->editor()->toPlainText().contains(u"-- "));
        }
    }
    while (!instance->tabs().isEmpty())
        instance->removeTab(instance->tabs().first());
    wait(instance->disconnect());
}

TEST(DocumentViewControllerTest, ACollectionOpenedFromTheEmptyStateHasTheFocusInItsTab)
{
    VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
    const QString database = uniqueDatabase("focus_");
    pymongo(database, QStringLiteral("db.invoices.insert_one({'n': 1})\nprint('ok')"));
    auto instance = connectedInstance(DatabaseType::mongodb, mongoURI(database), nullptr, QString());
    ASSERT_TRUE(instance->isReady());
    {
        Host fixture(instance);
        openFromTheEmptyState(fixture, QStringLiteral("invoic"), [](QWidget *view) -> QWidget * {
            QWidget *focus = QApplication::focusWidget();
            return view->findChild<DocumentList *>() && focus && (focus == view || view->isAncestorOf(focus)) ? focus : nullptr;
        });
    }
    while (!instance->tabs().isEmpty())
        instance->removeTab(instance->tabs().first());
    wait(instance->disconnect());
}

// Two toggles in quick succession: the second arrives during the slide-in and is ignored; the
// sidebar ends up shown at the stored width, its content loaded after the slide.
TEST(DocumentViewControllerTest, AToggleDuringTheRowDetailSlideIsIgnored)
{
    auto instance = offlineInstance(DatabaseType::sqlite);
    instance->createSQLEditorTab();
    Host fixture(instance);
    DocumentViewController &host = *fixture.host;
    ASSERT_NE(host.contentContainer(), nullptr);
    const int containerWidth = host.contentContainer()->width();

    NotificationCenter::shared().post(NotificationNames::toggleRightSidebar);
    EXPECT_TRUE(host.isAnimatingRightSidebar());
    EXPECT_TRUE(fixture.appViewModel.isRightSidebarVisible());
    ASSERT_NE(host.rightSidebarViewController(), nullptr);
    EXPECT_LT(*host.rightSidebarWidthConstraint(), 300);
    NotificationCenter::shared().post(NotificationNames::toggleRightSidebar);
    EXPECT_TRUE(fixture.appViewModel.isRightSidebarVisible());

    ASSERT_TRUE(test::pumpUntil([&] { return !host.isAnimatingRightSidebar(); }));
    ASSERT_NE(host.rightSidebarViewController(), nullptr);
    EXPECT_EQ(host.rightSidebarWidthConstraint(), 300.0);
    EXPECT_EQ(host.rightSidebarViewController()->width(), 300);
    EXPECT_EQ(host.tabViewContainer()->width(), containerWidth - 300);
    EXPECT_NE(host.rightSidebarViewController()->emptyState(), nullptr);

    // The width handle's writes reach the layout.
    fixture.appViewModel.setRightSidebarWidth(420);
    settle();
    EXPECT_EQ(host.rightSidebarViewController()->width(), 420);
    EXPECT_EQ(host.tabViewContainer()->width(), containerWidth - 420);
    screenshot(fixture.window.get(), QStringLiteral("document-host-row-detail"));

    // And out again: the sidebar goes, the tab view reaches the container's edge.
    NotificationCenter::shared().post(NotificationNames::toggleRightSidebar);
    EXPECT_FALSE(fixture.appViewModel.isRightSidebarVisible());
    EXPECT_TRUE(host.isAnimatingRightSidebar());
    ASSERT_TRUE(test::pumpUntil([&] { return !host.isAnimatingRightSidebar(); }));
    EXPECT_EQ(host.rightSidebarViewController(), nullptr);
    EXPECT_EQ(host.tabViewContainer()->width(), containerWidth);
}

TEST(DocumentViewControllerTest, AToggleWithoutTabsOnlyFlipsTheFlagAndTheNextTabShowsTheSidebarAtOnce)
{
    auto instance = offlineInstance(DatabaseType::sqlite);
    Host fixture(instance);
    DocumentViewController &host = *fixture.host;
    fixture.appViewModel.setRightSidebarWidth(350);
    NotificationCenter::shared().post(NotificationNames::toggleRightSidebar);
    EXPECT_TRUE(fixture.appViewModel.isRightSidebarVisible());
    EXPECT_FALSE(host.isAnimatingRightSidebar());
    EXPECT_EQ(host.rightSidebarViewController(), nullptr);

    instance->createSQLEditorTab();
    settle();
    ASSERT_NE(host.rightSidebarViewController(), nullptr);
    EXPECT_FALSE(host.isAnimatingRightSidebar());
    EXPECT_EQ(host.rightSidebarViewController()->width(), 350);

    // The empty layout removes it and keeps the flag; tabs again show it again.
    instance->removeTab(instance->tabs().first());
    settle();
    EXPECT_EQ(host.rightSidebarViewController(), nullptr);
    EXPECT_TRUE(fixture.appViewModel.isRightSidebarVisible());
}

// The content edge follows the left sidebar of its own window only.
TEST(DocumentViewControllerTest, TheContentInsetFollowsTheSidebarOfItsOwnWindow)
{
    auto instance = offlineInstance(DatabaseType::sqlite);
    instance->createSQLEditorTab();
    Host fixture(instance);
    DocumentViewController &host = *fixture.host;
    EXPECT_EQ(host.contentLeadingConstraint(), 2);
    QWidget other;
    auto &center = NotificationCenter::shared();
    center.post(NotificationNames::sidebarAnimationWillStart, &other, {{QStringLiteral("isCollapsing"), true}});
    EXPECT_EQ(host.contentLeadingConstraint(), 2);
    center.post(NotificationNames::sidebarAnimationWillStart, windowOf(&host), {{QStringLiteral("isCollapsing"), true}});
    EXPECT_EQ(host.contentLeadingConstraint(), 14);
    ASSERT_TRUE(test::pumpUntil([&] { return host.contentContainer()->x() == 14; }));
    // A missing or non-Bool entry counts as expanding.
    center.post(NotificationNames::sidebarAnimationWillStart, windowOf(&host), {{QStringLiteral("isCollapsing"), 1}});
    EXPECT_EQ(host.contentLeadingConstraint(), 2);
    EXPECT_TRUE(host.isSidebarVisible());
}

TEST(DocumentViewControllerTest, AConnectionWindowShowsItsDocumentHost)
{
    auto instance = offlineInstance(DatabaseType::sqlite);
    MainContentViewController content(TabType::connection(instance->id()), instance, nullptr);
    EXPECT_NE(content.findChild<DocumentViewController *>(), nullptr);
    EXPECT_EQ(content.findChild<QWidget *>(QStringLiteral("placeholder:Documents")), nullptr);
}

} // namespace

// Every column of a mounted table tab has the width measured from its title and its cells, wide
// enough for the title as the header draws it; a width the person dragged stays over a reload.
TEST(DocumentViewControllerTest, AMountedTableTabsColumnsTakeTheirMeasuredWidths)
{
    IsolatedSettings settings;
    QTemporaryDir folder;
    const auto instance = chinookSQLite(folder);
    ASSERT_TRUE(instance);
    Host fixture(instance);
    instance->createNewTab(QStringLiteral("Album"));
    settle();
    const auto tab = tabNamed(*instance, QStringLiteral("Album"));
    ASSERT_TRUE(tab);
    instance->selectTab(tab);
    QPointer<TableContentViewController> albums;
    const auto loaded = [&] {
        albums = fixture.host->tableContentController(tab->id());
        return albums && albums->coordinator() && !albums->dataController()->hasLoadingTask()
               && albums->dataController()->viewState().kind() == TableListViewState::Kind::loaded;
    };
    ASSERT_TRUE(pumpUntil(loaded));
    settle();
    TableCoordinator *grid = albums->coordinator();
    ASSERT_NE(grid->headerView(), nullptr);
    ASSERT_EQ(grid->columnCount(), 3);
    const QFontMetricsF header(TextStyles::systemFont(12, QFont::Medium));
    const QFontMetricsF cell(TextStyles::systemFont(12));
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QString name = grid->columns().at(column).name;
        const double width = grid->columnWidthCache().value(name);
        EXPECT_GE(width, header.horizontalAdvance(name) + 45) << name.toStdString();
        EXPECT_EQ(grid->headerView()->sectionSize(column), std::lround(width)) << name.toStdString();
        // The title shows whole, after its type or key icon.
        const QRect section(0, 0, grid->headerView()->sectionSize(column), CustomTableHeaderView::height);
        EXPECT_GE(CustomTableHeaderView::titleRect(section, grid->headerCell(column)).width(), cell.horizontalAdvance(name))
            << name.toStdString();
    }
    // Titles are sampled cells: the first album's title is wider than the column's name.
    const int title = grid->columnIndex(QStringLiteral("Title"));
    EXPECT_GE(grid->headerView()->sectionSize(title),
              std::floor(cell.horizontalAdvance(QStringLiteral("For Those About To Rock We Salute You")) + 30));

    screenshot(fixture.window.get(), QStringLiteral("album-tab"));

    grid->headerView()->resizeSection(title, 140);
    albums->dataController()->scheduleLoadOrSubscribe({.forceFetch = true, .fetchSchema = false, .page = 1,
                                                       .limit = TableDataController::pageSize},
                                                      true);
    ASSERT_TRUE(pumpUntil(loaded));
    settle();
    EXPECT_EQ(albums->coordinator()->headerView()->sectionSize(title), 140);
}

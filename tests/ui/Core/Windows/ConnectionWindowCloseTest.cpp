#include "ui/Core/ShellFixture.h"
#include "ui/Views/Documents/SQLEditor/SQLEditorTestSupport.h"

#include "core/Drivers/MongoDB/MongoDBTestSupport.h"
#include "core/Drivers/MySQL/MySQLTestServer.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/CompletionPanel.h"
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"
#include "Views/NavigationRail/NavigationSidebarViewController.h"

#include <QMenu>
#include <QScopeGuard>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

namespace {

enum class Engine { postgres, mysql, mongodb };
enum class Tab { table, typedQuery, function, diagram, collection };
// Ctrl+W on each tab and then on the window, the window's close button, Disconnect on the rail, Ctrl+Q.
enum class Way { ctrlW, closeButton, railDisconnect, quit };

struct Mix {
    const char *name;
    Engine engine;
    std::vector<Tab> tabs;
};

const std::vector<Mix> mixes = {
    {"PostgreSQLQuery", Engine::postgres, {Tab::typedQuery}},
    {"PostgreSQLEveryTab", Engine::postgres, {Tab::table, Tab::typedQuery, Tab::function, Tab::diagram}},
    {"PostgreSQLUntyped", Engine::postgres, {Tab::table, Tab::function, Tab::diagram}},
    {"MySQLQuery", Engine::mysql, {Tab::typedQuery}},
    {"MySQLEveryTab", Engine::mysql, {Tab::diagram, Tab::typedQuery, Tab::table}},
    {"MongoDBCollection", Engine::mongodb, {Tab::collection}},
};

const char *const wayNames[] = {"CtrlW", "CloseButton", "RailDisconnect", "Quit"};

void PrintTo(const Mix &mix, std::ostream *out)
{
    *out << mix.name;
}
void PrintTo(Way way, std::ostream *out)
{
    *out << wayNames[int(way)];
}

// A connection window on a real server holding a mix of tabs (a query tab typed in leaves its
// editor's completion panel on the page), then closed one of the four ways: the window goes with
// everything on it and the program stays whole.
class ConnectionWindowCloseTest : public ShellTest, public ::testing::WithParamInterface<std::tuple<Mix, Way>> {
protected:
    std::shared_ptr<ConnectionInstance> openSaved(DatabaseType type, const QString &uri)
    {
        auto connection = std::make_shared<Connection>(type, uri, QStringLiteral("Closing"), ConnectionColor::blue,
                                                       ConnectionEnvironment::local, std::nullopt);
        ModelContext context(delegate->sharedModelContainer());
        context.insert(connection);
        context.save();
        const QUuid id = delegate->connectionService().createNewConnectionInstance(connection);
        return delegate->connectionService().getInstance(id);
    }

    // Types as a user does into the query tab just opened, until the completion panel has shown,
    // and dismisses it with Escape.
    void typeQuery(WindowTabGroup *group)
    {
        SQLEditorView *view = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            for (auto *candidate : group->findChildren<SQLEditorView *>())
                if (candidate->isVisible())
                    view = candidate;
            return view != nullptr;
        }));
        CodeView *editor = view->editor();
        group->activateWindow();
        QApplication::setActiveWindow(group);
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("select 1"));
        auto *page = TabGroupPage::of(editor);
        CompletionPanel *panel = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            panel = page->findChild<CompletionPanel *>(QString(), Qt::FindDirectChildrenOnly);
            return panel && panel->isVisible() && !panel->completions().items.empty();
        }));
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(view->sqlQuery(), QStringLiteral("select 1"));
    }

    static void pressInGroup(WindowTabGroup *group, Qt::Key key)
    {
        group->activateWindow();
        QApplication::setActiveWindow(group);
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && group->isAncestorOf(focus) ? focus : group, key, Qt::ControlModifier);
    }
};

TEST_P(ConnectionWindowCloseTest, ClosesWithEveryTabItHolds)
{
    const Mix &mix = std::get<0>(GetParam());
    const Way way = std::get<1>(GetParam());
    namespace pg = vorn::test::postgres;

    std::shared_ptr<ConnectionInstance> instance;
    std::function<void()> cleanUp = [] {};
    QString table, functionSchema, functionOid;
    switch (mix.engine) {
    case Engine::postgres: {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        const QString database = pg::chinookDatabase();
        table = QStringLiteral("album");
        functionSchema = keyed(QStringLiteral("ed_closing"));
        pg::Connection admin = pg::connect(database);
        pg::exec(admin.get(), QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1; CREATE FUNCTION %1.half(x int)"
                                             " RETURNS int LANGUAGE sql AS $$ SELECT x / 2 $$;")
                                  .arg(functionSchema));
        functionOid = pg::exec(admin.get(), QStringLiteral("SELECT '%1.half(int)'::regprocedure::oid::text").arg(functionSchema));
        cleanUp = [database, functionSchema] {
            pg::Connection admin = pg::connect(database);
            pg::exec(admin.get(), QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE;").arg(functionSchema));
        };
        instance = openSaved(DatabaseType::postgres, pg::uri(database));
        break;
    }
    case Engine::mysql:
        VORN_REQUIRE_SERVER("VORN_TEST_MYSQL_URI");
        mysql::ensureChinook();
        table = QStringLiteral("Album");
        instance = openSaved(DatabaseType::mysql, mysql::uri(QStringLiteral("Chinook")));
        break;
    case Engine::mongodb: {
        VORN_REQUIRE_SERVER("VORN_TEST_MONGODB_URI");
        const QString database = uniqueDatabase("closing");
        pymongo(database, "db.items.insert_one({'x': 1})");
        table = QStringLiteral("items");
        instance = openSaved(DatabaseType::mongodb, mongoURI(database));
        break;
    }
    }
    const auto guard = qScopeGuard([&] { cleanUp(); });
    const QUuid id = instance->id();
    auto *window = WindowController::newWindow(TabType::connection(id), instance);
    QPointer<WindowTabGroup> group = groupOf(window);
    QPointer<TabGroupPage> page = window->loadedWindow();
    ASSERT_TRUE(pumpUntil([&] { return instance->isReady(); }, std::chrono::seconds(10)));

    for (const Tab tab : mix.tabs) {
        switch (tab) {
        case Tab::table:
        case Tab::collection:
            instance->createNewTab(table);
            break;
        case Tab::typedQuery:
            instance->createSQLEditorTab();
            typeQuery(group);
            break;
        case Tab::function: {
            const QString definition = wait(instance->databaseService()->getFunctionDefinition(functionOid));
            instance->createFunctionEditorTab(QStringLiteral("half"), definition, functionOid, functionSchema);
            ASSERT_TRUE(pumpUntil([&] {
                const auto editors = group->findChildren<FunctionEditorView *>();
                return !editors.isEmpty() && editors.first()->hasLoaded();
            }));
            break;
        }
        case Tab::diagram:
            instance->createCanvasTab();
            break;
        }
        QTest::qWait(50);
    }
    ASSERT_EQ(instance->tabs().size(), qsizetype(mix.tabs.size()));
    if (HasFatalFailure())
        return;

    switch (way) {
    case Way::ctrlW:
        // One press per tab, then one for the window itself.
        for (size_t i = 0; i <= mix.tabs.size() && group && group->isVisible(); ++i) {
            const qsizetype before = instance->tabs().size();
            pressInGroup(group, Qt::Key_W);
            if (before > 0)
                ASSERT_TRUE(pumpUntil([&] { return instance->tabs().size() == before - 1; })) << "tab " << i;
        }
        break;
    case Way::closeButton:
        group->close();
        break;
    case Way::railDisconnect: {
        auto *rail = group->findChild<NavigationSidebarViewController *>();
        ASSERT_NE(rail, nullptr);
        QMenu *menu = nullptr;
        for (auto *button : rail->itemButtons())
            if (button->sidebarItem() && button->sidebarItem()->uuid() == id)
                menu = button->menu();
        ASSERT_NE(menu, nullptr);
        menu->actions().first()->trigger();
        break;
    }
    case Way::quit:
        pressInGroup(group, Qt::Key_Q);
        EXPECT_EQ(quits, 1);
        break;
    }
    EXPECT_TRUE(pumpUntil([&] { return !page; }));
    EXPECT_TRUE(pumpUntil([&] { return !delegate->connectionService().getInstance(id); }));
    if (way != Way::quit) {
        // Home is left, and works.
        EXPECT_EQ(WindowController::windowControllers().size(), 1u);
        EXPECT_TRUE(groupOf(home) && groupOf(home)->isVisible());
    }
}

// A child that takes a sibling with it as it goes (a view ending the overlay it hung on the
// page): the page's teardown deletes every child once.
TEST(TabGroupPageTest, TeardownDeletesEachChildOnceWhateverAChildTakesWithIt)
{
    struct Owner final : QWidget {
        using QWidget::QWidget;
        QPointer<QWidget> overlay;
        ~Owner() override { delete overlay.data(); }
    };
    auto *page = new TabGroupPage;
    auto *owner = new Owner(page);
    QPointer<QWidget> overlay = new QWidget(page);
    owner->overlay = overlay;
    QPointer<QWidget> other = new QWidget(page);
    delete page;
    EXPECT_FALSE(overlay);
    EXPECT_FALSE(other);
}

INSTANTIATE_TEST_SUITE_P(, ConnectionWindowCloseTest,
                         ::testing::Combine(::testing::ValuesIn(mixes),
                                            ::testing::Values(Way::ctrlW, Way::closeButton, Way::railDisconnect, Way::quit)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + wayNames[int(std::get<1>(info.param))];
                         });

} // namespace

/*
 * Drives WindowController's shared registry through a running shell: the tests open, switch and
 * close tabs, then check group order, the key window, titles, saved frames and what the connection
 * service sees. The fixture's home window is already open when a test starts, so every expected
 * controller count includes it. The registry is reached through static calls, so tests compare
 * controllers, windows and groups by pointer. Closing and focus changes may finish in the event
 * loop, so such checks poll with pumpUntil, while direct checks after performClose require the
 * effect to be there already.
 */
#include "ui/Core/ShellFixture.h"

#include "Core/Windows/MainContentViewController.h"
#include "Models/Notebook.h"
#include "Services/SidebarItemRegistry.h"
#include "Services/TabManager.h"

#include <QTest>

using namespace vorn;

namespace {

class WindowRegistryTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
    }

    // Maps the group's windows to tab types in tab order, so one comparison checks both membership
    // and position. Each window in the group must still have a controller, because the lookup
    // result is used directly.
    static QList<TabType> typesIn(WindowTabGroup *group)
    {
        QList<TabType> types;
        for (auto *window : group->windows())
            types << WindowController::getController(window)->tabType();
        return types;
    }
};

} // namespace

TEST_F(WindowRegistryTest, NewTabGoesRightAfterTheKeyWindowInItsGroup)
{
    const TabType a = TabType::notebook(QUuid::createUuid());
    const TabType b = TabType::notebook(QUuid::createUuid());
    auto *first = WindowController::newTab(a);
    ASSERT_EQ(groupOf(first), groupOf(home));
    EXPECT_TRUE(first->loadedWindow()->isKeyWindow());
    // Opening the first tab made it key, so home is brought back to the front here. The next tab
    // goes after the key window, giving home, b, a; without this step b would land after a.
    home->loadedWindow()->makeKeyAndOrderFront();
    WindowController::newTab(b);
    EXPECT_EQ(typesIn(groupOf(home)), (QList<TabType>{TabType::home(), b, a}));
    EXPECT_EQ(WindowController::windowControllers().size(), 3u);
    // A new tab takes its host's frame.
    EXPECT_EQ(groupOf(home)->size(), QSize(1200, 800));

    // newWindow makes a group of its own.
    auto *separate = WindowController::newWindow(TabType::notebook(QUuid::createUuid()));
    EXPECT_NE(groupOf(separate), groupOf(home));
    EXPECT_TRUE(separate->loadedWindow()->isKeyWindow());
    // The ordered list runs from the frontmost window to the rearmost, so the window just opened
    // comes first.
    EXPECT_EQ(WindowController::orderedManagedWindows().front(), separate->loadedWindow());
}

TEST_F(WindowRegistryTest, SwitchToTabFocusesOpensOrIgnoresByTabType)
{
    const TabType notebook = TabType::notebook(QUuid::createUuid());
    // No window shows this notebook yet, so the switch opens one: home plus the notebook makes 2.
    WindowController::switchToTab(notebook);
    ASSERT_EQ(WindowController::windowControllers().size(), 2u);
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), notebook);

    WindowController::switchToTab(TabType::home());
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::home());
    EXPECT_EQ(WindowController::showHome(), home);

    // A connection id that no instance has is ignored, so the count stays at 2.
    WindowController::switchToTab(TabType::connection(QUuid::createUuid()));
    EXPECT_EQ(WindowController::windowControllers().size(), 2u);

    // Once the service holds an instance, the same kind of call does open a window, and the count
    // goes from 2 to 3.
    const auto instance = openChinook();
    WindowController::switchToTab(TabType::connection(instance->id()));
    EXPECT_EQ(WindowController::windowControllers().size(), 3u);
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::connection(instance->id()));
    EXPECT_EQ(WindowTabGroup::keyWindow()->title(), "Chinook");
    // Leaving the connection and coming back must focus its existing window, so the count remains
    // 3.
    WindowController::switchToTab(notebook);
    WindowController::switchToTab(TabType::connection(instance->id()));
    EXPECT_EQ(WindowController::windowControllers().size(), 3u);

    // With no home window, switching home opens a separate one.
    home->loadedWindow()->performClose();
    // Home goes and the notebook and connection windows remain.
    EXPECT_TRUE(test::pumpUntil([&] { return WindowController::windowControllers().size() == 2u; }));
    WindowController::switchToTab(TabType::home());
    auto *newHome = WindowController::getController(WindowTabGroup::keyWindow());
    ASSERT_NE(newHome, nullptr);
    EXPECT_EQ(newHome->tabType(), TabType::home());
    // The last ordered window is the rearmost one, here one of the two older windows, so the new
    // home must not have joined their group.
    EXPECT_NE(groupOf(newHome), groupOf(WindowController::getController(WindowController::orderedManagedWindows().last())));
}

TEST_F(WindowRegistryTest, ClosingATabRaisesTheFirstOtherTabOfItsGroup)
{
    WindowController::newTab(TabType::notebook(QUuid::createUuid()));
    auto *third = WindowController::newTab(TabType::notebook(QUuid::createUuid()));
    auto *group = groupOf(home);
    ASSERT_EQ(group->windows().size(), 3);
    ASSERT_EQ(group->windows().last(), third->loadedWindow());
    // The tabs are home, second, third, and the key one is closed. The neighbour would be the
    // second tab, so landing on home shows that the first tab is chosen, not the nearest.
    third->loadedWindow()->performClose();
    EXPECT_TRUE(test::pumpUntil([&] { return group->currentWindow() == home->loadedWindow() && home->loadedWindow()->isKeyWindow(); }));
    EXPECT_EQ(group->currentWindow(), home->loadedWindow());
    EXPECT_EQ(group->windows().size(), 2);
    EXPECT_EQ(WindowController::windowControllers().size(), 2u);
}

TEST_F(WindowRegistryTest, TheNotebookRailItemGoesWithTheLastWindowOfThatNotebook)
{
    const QUuid id = QUuid::createUuid();
    auto &registry = SidebarItemRegistry::shared();
    registry.addNotebook(id, QStringLiteral("Plans"));
    const auto listed = [&] {
        return std::any_of(registry.items().begin(), registry.items().end(),
                           [&](const SidebarItem &item) { return item.uuid() == id; });
    };
    auto *one = WindowController::newTab(TabType::notebook(id));
    // Unlike switchToTab, newTab opens another window even when the same notebook already has one,
    // which gives the item two windows to outlive.
    auto *two = WindowController::newTab(TabType::notebook(id));
    // No notebook with this id was saved, so the title is the general one; the rail item's name
    // "Plans" is not used for it.
    EXPECT_EQ(one->loadedWindow()->title(), "Notebook");
    one->loadedWindow()->performClose();
    // The list is read right after each close without pumping events, so the item has to be
    // updated during performClose itself.
    EXPECT_TRUE(listed());
    two->loadedWindow()->performClose();
    EXPECT_FALSE(listed());
    EXPECT_EQ(WindowController::windowControllers().size(), 1u);
}

TEST_F(WindowRegistryTest, ClosingAConnectionWindowClosesItsTabsAndRemovesTheConnectionOnce)
{
    auto &service = delegate->connectionService();
    int changes = 0;
    QObject::connect(&service, &ConnectionService::connectionInstancesChanged, [&] { ++changes; });

    auto instance = openChinook();
    // Drops whatever opening the connection has counted, so that the final 1 stands for the
    // removal alone.
    changes = 0;
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    auto *window = controller->loadedWindow();
    // The tab manager may be registered some time after newTab returns, so the lookup by window
    // waits for it.
    ASSERT_TRUE(test::pumpUntil([&] { return WindowController::getTabManager(window) != nullptr; }));
    // Fetched before the close so that its tabs can still be checked afterwards, when the window
    // no longer has a controller.
    const auto manager = WindowController::windowTabManagers().at(window);
    ASSERT_EQ(manager->tabs().size(), 1);
    window->performClose();
    EXPECT_TRUE(manager->tabs().isEmpty());
    EXPECT_EQ(WindowController::getController(window), nullptr);
    // The tabs and the controller are gone as soon as performClose returns, but the service may
    // drop the instance later, so this check polls.
    EXPECT_TRUE(test::pumpUntil([&] { return !service.getInstance(instance->id()); }));
    EXPECT_EQ(changes, 1);

    // When the service closes the window itself, the close starts no second removal.
    instance = openChinook(QStringLiteral("Second"));
    auto *second = WindowController::newTab(TabType::connection(instance->id()), instance);
    // The QPointer turns null when the window is deleted, so the wait below proves destruction and
    // not just hiding.
    QPointer<TabGroupPage> secondWindow = second->loadedWindow();
    changes = 0;
    test::wait(service.removeConnectionInstance(instance->id(), true));
    EXPECT_TRUE(test::pumpUntil([&] { return secondWindow.isNull(); }));
    // Gives a second removal time to show up; reading the counter at once could miss it.
    QTest::qWait(20);
    EXPECT_EQ(changes, 1);
}

TEST_F(WindowRegistryTest, TitlesFollowTheTabType)
{
    EXPECT_EQ(home->windowTitle(), "Home");
    const auto instance = openChinook(QStringLiteral("Music shop"));
    // Controllers built directly are enough here, since the title depends on the tab type and the
    // instance. With no instance the general word is used.
    WindowController orphan(TabType::connection(QUuid::createUuid()), nullptr);
    EXPECT_EQ(orphan.windowTitle(), "Connection");
    WindowController connection(TabType::connection(instance->id()), instance);
    EXPECT_EQ(connection.windowTitle(), "Music shop");

    ModelContext context(delegate->sharedModelContainer());
    auto notebook = std::make_shared<Notebook>(QStringLiteral("Quarterly"), QString(), NotebookStatus::exploratory);
    context.insert(notebook);
    // The title lookup reads stored notebooks, so the new one is saved through the shared
    // container first. The lookup goes by the id passed in, which is why the home controller can
    // answer it.
    context.save();
    EXPECT_EQ(home->notebookTitle(notebook->id()), "Quarterly");
    EXPECT_EQ(home->notebookTitle(QUuid::createUuid()), "Notebook");
}

TEST_F(WindowRegistryTest, SavedFramesAreClampedTheLegacyOneUsedOnceAndStrayOnesBroughtBack)
{
    QSettings settings;
    // Builds a new controller and page for each call, so the resulting frame depends only on the
    // settings written just before. QSettings objects on the same store see each other's writes
    // within a process, so no sync is needed.
    const auto restored = [&] {
        WindowController controller(TabType::home(), nullptr);
        auto window = std::make_unique<TabGroupPage>();
        controller.restoreWindowFrame(window.get());
        return window->frame();
    };
    settings.setValue("VornMainWindow", "10 20 700 500");
    // The position is kept and only the size is raised, from 700 by 500 to the 800 by 600 minimum.
    EXPECT_EQ(restored(), QRect(10, 20, 800, 600));

    // Clears the current key so that the legacy one is consulted. A usable legacy frame is then
    // rewritten as "x y width height" under the current key and removed from its own.
    settings.remove("VornMainWindow");
    settings.setValue("VornWindowFrame", "{{30, 40}, {900, 700}}");
    EXPECT_EQ(restored(), QRect(30, 40, 900, 700));
    EXPECT_FALSE(settings.contains("VornWindowFrame"));
    EXPECT_EQ(settings.value("VornMainWindow").toString(), "30 40 900 700");

    settings.remove("VornMainWindow");
    // A width of 0 makes the legacy frame unusable, so the default size applies and the key is
    // left in place.
    settings.setValue("VornWindowFrame", "{{0, 0}, {0, 700}}");
    const QRect fallback = restored();
    EXPECT_EQ(fallback.size(), QSize(1200, 800));
    EXPECT_TRUE(settings.contains("VornWindowFrame")) << "an unusable legacy frame stays";

    // Text without numbers, too few numbers and a negative width each lead to the default size.
    for (const char *bad : {"garbage", "1 2 3", "1 2 -5 9"}) {
        settings.setValue("VornMainWindow", bad);
        EXPECT_EQ(restored().size(), QSize(1200, 800)) << bad;
    }
    settings.setValue("VornMainWindow", "-30000 -30000 900 700");
    // The saved size survives, but the position is moved until the frame overlaps the usable area
    // of some screen.
    const QRect stray = restored();
    EXPECT_EQ(stray.size(), QSize(900, 700));
    const auto screens = QGuiApplication::screens();
    EXPECT_TRUE(std::any_of(screens.begin(), screens.end(),
                            [&](QScreen *screen) { return screen->availableGeometry().intersects(stray); }));

    EXPECT_EQ(WindowController::clampedWindowFrame(QRect(5, 6, 800, 600)), QRect(5, 6, 800, 600));
    // Width and height are clamped separately: 799 becomes 800 while 1000 stays, and the origin
    // does not move.
    EXPECT_EQ(WindowController::clampedWindowFrame(QRect(5, 6, 799, 1000)), QRect(5, 6, 800, 1000));
    EXPECT_EQ(groupOf(home)->minimumSize(), QSize(800, 600));
}

TEST_F(WindowRegistryTest, TheFirstTabManagerRegisteredForAWindowStays)
{
    auto *window = home->loadedWindow();
    auto *registered = WindowController::getTabManager(window);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered, home->contentViewController()->tabManager().get());
    // A second manager offered for the same window must not replace the first, and neither must
    // hiding and showing the content again.
    WindowController::registerTabManager(std::make_shared<TabManager>(TabType::home(), nullptr), window);
    home->contentViewController()->hide();
    home->contentViewController()->show();
    EXPECT_EQ(WindowController::getTabManager(window), registered);
}

TEST_F(WindowRegistryTest, TheConnectionServiceFindsAndRetitlesWindowsThroughTheShell)
{
    const auto instance = openChinook();
    WindowController::newTab(TabType::connection(instance->id()), instance);
    // The result tells whether a window for that connection was found. The new title reaches both
    // the tab and its group, because that tab is the current one.
    EXPECT_TRUE(delegate->connectionService().updateTabTitle(instance->id(), QStringLiteral("Chinook – prod")));
    EXPECT_EQ(WindowTabGroup::keyWindow()->title(), "Chinook – prod");
    EXPECT_EQ(groupOf(home)->windowTitle(), "Chinook – prod");
    EXPECT_FALSE(delegate->connectionService().updateTabTitle(QUuid::createUuid(), QStringLiteral("x")));
}

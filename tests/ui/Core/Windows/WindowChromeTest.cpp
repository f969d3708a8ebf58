// ReplayDriver names vorn::detail before the test helpers add a detail namespace of their own.
#include "support/ReplayDriver.h"

#include "ui/Core/ShellFixture.h"

#include "Core/Windows/BackgroundPanelView.h"
#include "Core/Windows/ConnectionNotFoundView.h"
#include "Core/Windows/MainContentViewController.h"
#include "Core/Windows/SidebarToggleButtonView.h"
#include "Models/DatabaseTab.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/DriverExtensions.h"
#include "Shared/CustomTooltip.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/EmptyState/EmptyStateViewController.h"
#include "Views/Documents/TabBar/NonDraggingScrollView.h"
#include "Views/Documents/TabBar/TabBarButton.h"
#include "Views/Documents/TabBar/TabBarView.h"
#include "Views/Documents/TabBar/TabButtonView.h"
#include "Views/Settings/SettingsWindowController.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMainWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>
#include "Shared/CustomSplitView/EnvironmentMenuLabel.h"

using namespace vorn;

namespace {

// A Convex stand-in behind the database service: connects, and answers the deployment list
// and the rebuilt token the test gives it.
class DeploymentDriver final : public test::ReplayDriver, public ConvexDeploymentProvider {
public:
    // The test and the drivers share one Script, so a test can change the answers after a driver
    // has connected. Each call reads the fields when it runs, not when the driver is made.
    struct Script {
        QStringList deployments;
        // Without a value a refresh brings no token back, and the password held by the connection
        // has to stay as it was.
        std::optional<QString> token;
        bool failRefresh = false;
    };
    explicit DeploymentDriver(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    // The deployment the token names.
    QCoro::Task<DatabaseHandle> connect(QString) override { co_return std::make_shared<PlainDatabaseWrapper>(QStringLiteral("prod")); }
    QCoro::Task<std::optional<QString>> buildUpdatedEmbeddedToken() override { co_return script_->token; }
    QCoro::Task<QList<DatabaseHandle>> refreshDeploymentsFromAPI() override
    {
        // The check comes before the list is built, so a failing refresh yields no partial result.
        // The exception is kept in the returned task and surfaces where the caller awaits it.
        if (script_->failRefresh)
            throw DatabaseError::operationFailed(QStringLiteral("management interface unreachable"), std::nullopt,
                                                 std::nullopt, std::nullopt);
        // New wrappers are made on each refresh, even for names already listed, so tests compare
        // names or counts and not handle identity.
        QList<DatabaseHandle> list;
        for (const QString &name : script_->deployments)
            list.push_back(std::make_shared<PlainDatabaseWrapper>(name));
        co_return list;
    }

private:
    std::shared_ptr<Script> script_;
};

// Keeps the order of the names given, which lets a test hand over an unsorted list and see what
// the menu makes of it.
QList<DatabaseHandle> handles(const QStringList &names)
{
    QList<DatabaseHandle> list;
    for (const QString &name : names)
        list.push_back(std::make_shared<PlainDatabaseWrapper>(name));
    return list;
}

class WindowChromeTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Registered with no sender, so a post from any window is recorded. The tests can then
        // check both how many posts were made and which window each one named.
        for (const QStringView name : {NotificationNames::switchDatabaseShortcut})
            NotificationCenter::shared().addObserver(name, nullptr, &observer, [this](const NotificationCenter::Notification &n) {
                switchPosts.push_back(n.object);
            });
    }

    // Each call makes a separate connection and instance, but all of them draw on the fixture's
    // one script. The model container is passed by address and stays the delegate's, which
    // therefore has to outlive the instance's use of it.
    std::shared_ptr<ConnectionInstance> convexInstance(const QString &name = QStringLiteral("Shop"))
    {
        auto connection = std::make_shared<Connection>(DatabaseType::convex, QStringLiteral("https://deploy/prod"), name,
                                                       ConnectionColor::purple, ConnectionEnvironment::production,
                                                       std::nullopt);
        // The factory captures this copy of the shared pointer instead of the fixture, so it keeps
        // the script alive itself, whenever the driver comes to be made.
        auto script = deploymentScript;
        return std::make_shared<ConnectionInstance>(
            connection, ConnectionInstance::Dependencies{
                            .modelContainer = &delegate->sharedModelContainer(),
                            .databaseService = {.makeDriver = [script](DatabaseType) -> std::unique_ptr<DatabaseDriver> {
                                // The requested database type is ignored: whatever the service
                                // asks for, it gets the scripted driver.
                                return std::make_unique<DeploymentDriver>(script);
                            }}});
    }

    static QStringList toolbarOf(WindowController &controller) { return controller.toolbarIdentifiers(); }

    // Flattens the menu into strings that can be compared in one go. Dev, a checked prod, a bare
    // separator and Refresh come out as "Dev", "prod*", "|", "Refresh".
    static QStringList menuTexts(WindowController *controller)
    {
        QStringList texts;
        // Only a separator without text becomes the bar. One that carries a text is listed by that
        // text, so a titled section stays visible to the comparison.
        for (QAction *action : controller->environmentMenu()->actions())
            texts << (action->isSeparator() && action->text().isEmpty() ? QStringLiteral("|")
                                                                        : action->text() + (action->isChecked() ? "*" : ""));
        return texts;
    }

    // The key goes straight to the widget given, not to the one that has the focus, so a test can
    // also address a window that is not key.
    void pressIn(QWidget *widget, int key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(widget, Qt::Key(key), modifiers); }

    QObject observer;
    // Bare addresses, kept only to be compared with a window's pointer.
    std::vector<const void *> switchPosts;
    // GoogleTest builds a new fixture for every test, so a failure or token scripted in one test
    // does not reach the next.
    std::shared_ptr<DeploymentDriver::Script> deploymentScript = std::make_shared<DeploymentDriver::Script>();
};

} // namespace

TEST_F(WindowChromeTest, TheToolbarFollowsTheTabTypeAndTheEngine)
{
    const auto sqlite = openChinook();
    const auto convex = convexInstance();
    WindowController notebook(TabType::notebook(QUuid::createUuid()), nullptr);
    WindowController sqliteWindow(TabType::connection(sqlite->id()), sqlite);
    WindowController convexWindow(TabType::connection(convex->id()), convex);
    // The id belongs to no instance. The window still counts as a connection window and keeps the
    // sidebar item, but with no engine known it gets no environment menu.
    WindowController gone(TabType::connection(QUuid::createUuid()), nullptr);
    EXPECT_TRUE(home->toolbarIdentifiers().isEmpty());
    EXPECT_TRUE(notebook.toolbarIdentifiers().isEmpty());
    EXPECT_EQ(sqliteWindow.toolbarIdentifiers(), QStringList{"CollapseSidebarItem"});
    EXPECT_EQ(convexWindow.toolbarIdentifiers(), (QStringList{"CollapseSidebarItem", "EnvironmentMenuItem"}));
    EXPECT_EQ(gone.toolbarIdentifiers(), QStringList{"CollapseSidebarItem"});
    EXPECT_FALSE(home->toolbar()->isVisible());
}

TEST_F(WindowChromeTest, ASavedChinookConnectionOpensWithItsSplitWhichItsButtonToggles)
{
    const auto instance = openChinook();
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    auto *window = controller->loadedWindow();
    ASSERT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->title(), "Chinook");
    auto *split = controller->contentViewController()->splitViewController();
    ASSERT_NE(split, nullptr);
    // The sidebar's width is read only after the window is exposed, because the layout may not
    // have run before that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->group()));
    EXPECT_TRUE(split->sidebar()->isVisible());
    EXPECT_GE(split->sidebar()->width(), 330);
    auto *toggle = controller->toolbar()->findChild<SidebarToggleButtonView *>();
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isVisible());
    const auto *tooltip = TooltipHoverTracker::of(toggle);
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->values().text, "Toggle Sidebar");
    EXPECT_EQ(tooltip->values().delay, 1.5);
    ASSERT_TRUE(tooltip->values().shortcut);
    EXPECT_EQ(tooltip->values().shortcut->key, "[");
    EXPECT_EQ(tooltip->values().shortcut->modifiers.size(), 1);
    EXPECT_EQ(SidebarToggleButtonView::hoverColor(true), Palette::white(0.12));
    // The argument picks the colour: true gives white at 12 percent, false gives the control
    // colour, looked up with the same false, at 80 percent.
    EXPECT_EQ(SidebarToggleButtonView::hoverColor(false), Palette::withOpacity(Palette::color(NamedColor::control, false), 0.8));

    // Collects the posts in order, so the comparison with {false, true} below also fails if one
    // toggle posts twice.
    std::vector<bool> visibility;
    // Observed with this window as the sender, so a sidebar moving in another window adds nothing
    // to the list.
    NotificationCenter::shared().addObserver(NotificationNames::sidebarVisibilityChanged, window, &observer,
                                             [&](const NotificationCenter::Notification &n) {
                                                 visibility.push_back(n.userInfo.value("isVisible").toBool());
                                             });
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Both conditions are needed: the split may already count as collapsed while it is still
    // sliding, and the second click should meet a sidebar at rest.
    ASSERT_TRUE(test::pumpUntil([&] { return split->isCollapsed() && !split->isAnimating(); }));
    // The panel's leading padding is 8 with the sidebar closed and returns to 50 once it is open
    // again.
    EXPECT_EQ(controller->contentViewController()->backgroundPanel()->leadingPadding(), 8);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return !split->isCollapsed() && !split->isAnimating(); }));
    EXPECT_EQ(controller->contentViewController()->backgroundPanel()->leadingPadding(), 50);
    EXPECT_EQ(visibility, (std::vector<bool>{false, true}));

    // The rail and the connection sidebar live in the split's sidebar, the documents beside it.
    EXPECT_NE(split->sidebar()->findChild<QWidget *>("NavigationSidebar"), nullptr);
    EXPECT_NE(split->sidebar()->findChild<QWidget *>("ConnectionDetailsSidebar"), nullptr);
    EXPECT_NE(split->content()->objectName(), QString());
}

TEST_F(WindowChromeTest, ThePanelFollowsOnlyItsOwnWindowsSidebar)
{
    const auto first = openChinook(QStringLiteral("First"));
    const auto second = openChinook(QStringLiteral("Second"));
    // Two separate windows rather than two tabs of one, so each has its own split and panel and
    // only the first is toggled.
    auto *a = WindowController::newWindow(TabType::connection(first->id()), first);
    auto *b = WindowController::newWindow(TabType::connection(second->id()), second);
    a->toggleSidebarNatively();
    ASSERT_TRUE(test::pumpUntil([&] { return a->contentViewController()->splitViewController()->isCollapsed(); }));
    EXPECT_EQ(a->contentViewController()->backgroundPanel()->leadingPadding(), 8);
    // The second panel would read 8 here if it reacted to every sidebar notification instead of
    // those from its own window.
    EXPECT_EQ(b->contentViewController()->backgroundPanel()->leadingPadding(), 50);
    EXPECT_FALSE(b->contentViewController()->splitViewController()->isCollapsed());
    // Home keeps its fixed padding, and the panel never takes a click.
    auto *panel = home->contentViewController()->backgroundPanel();
    EXPECT_TRUE(panel->isFixedSidebar());
    EXPECT_EQ(panel->leadingPadding(), 50);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Toggling in a notebook window does nothing.
    auto *notebook = WindowController::newTab(TabType::notebook(QUuid::createUuid()));
    int toggles = 0;
    // Registered after the toggle above, so the count starts at zero for the notebook alone. With
    // no sender given, a post from any window would raise it.
    NotificationCenter::shared().addObserver(NotificationNames::toggleLeftSidebar, nullptr, &observer,
                                             [&](const NotificationCenter::Notification &) { ++toggles; });
    notebook->toggleSidebarNatively();
    EXPECT_EQ(toggles, 0);
}

TEST_F(WindowChromeTest, TintLayersFollowAppearanceTabTypeAndConnection)
{
    const auto instance = openChinook();
    auto *connection = WindowController::newTab(TabType::connection(instance->id()), instance);
    auto *notebook = WindowController::newTab(TabType::notebook(QUuid::createUuid()));
    // Asks the controller again at each call, since the layers change whenever the appearance is
    // switched.
    const auto count = [](WindowController *controller) { return controller->contentViewController()->tintLayers().size(); };
    // The appearance is shared by the whole process, so it is put back at the end. The checks in
    // the loop are EXPECTs, which do not leave the test when they fail, so the restoring line is
    // still reached.
    const auto before = Palette::shared().applicationAppearance();
    // The second round shows that switching replaces the layers. If dark layers were left behind,
    // home would have more than one layer in light, or more than two when dark comes round again.
    for (int round = 0; round < 2; ++round) {
        Palette::shared().setApplicationAppearance(true);
        EXPECT_EQ(count(home), 2u);
        EXPECT_EQ(count(notebook), 1u);
        EXPECT_EQ(count(connection), 2u);
        const auto &dark = home->contentViewController()->tintLayers();
        EXPECT_EQ(dark[0].color, Palette::withOpacity(Palette::color(NamedColor::windowBackground, true), 0.8));
        EXPECT_EQ(dark[1].color, Palette::black(0.25));
        const auto &tinted = connection->contentViewController()->tintLayers();
        EXPECT_TRUE(tinted[1].multiply);
        // The tolerance leaves room for an opacity rounded to a byte: 0.08 of 255 is about 20, and
        // 20 / 255 is 0.078, still within 0.005.
        EXPECT_NEAR(tinted[1].color.alphaF(), 0.08, 0.005);
        // QColor::rgb() fills the alpha byte with 0xFF. The mask removes it, so only red, green
        // and blue are compared with the connection's colour.
        EXPECT_EQ(tinted[1].color.rgb() & 0xFFFFFF, color(ConnectionColor::emerald));

        Palette::shared().setApplicationAppearance(false);
        // Home drops from two layers to one in light, and the one left is a multiplying layer,
        // while the notebook and the connection keep their counts.
        EXPECT_EQ(count(home), 1u);
        EXPECT_TRUE(home->contentViewController()->tintLayers()[0].multiply);
        EXPECT_EQ(count(notebook), 1u);
        EXPECT_EQ(count(connection), 2u);
    }
    Palette::shared().setApplicationAppearance(before);
}

TEST_F(WindowChromeTest, CtrlKSwitchesTheDatabaseOnlyWhereNoEditorWantsTheKey)
{
    const auto instance = openChinook();
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    auto *window = controller->loadedWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->group()));

    pressIn(window, Qt::Key_K, Qt::ControlModifier);
    // An ASSERT, because the next line indexes the vector and must not run if it is empty.
    ASSERT_EQ(switchPosts.size(), 1u);
    EXPECT_EQ(switchPosts[0], window);

    // The shortcut has to match Ctrl alone. Adding Alt or Meta, or pressing K with no modifier,
    // must leave the count at 1.
    for (const auto modifiers : {Qt::ControlModifier | Qt::AltModifier, Qt::ControlModifier | Qt::MetaModifier,
                                 Qt::KeyboardModifiers(Qt::NoModifier)})
        pressIn(window, Qt::Key_K, modifiers);
    EXPECT_EQ(switchPosts.size(), 1u);

    // A query editor tab keeps the key, and so does a text input. (The empty document area
    // answers Ctrl+K itself, even in its search field, so both are tried with a tab open.)
    instance->createSQLEditorTab();
    // The tab exists in the instance before the view need have caught up. Pressing the key while
    // the empty state is still there would test that view's own handling instead of the editor's.
    ASSERT_TRUE(test::pumpUntil([&] { return !controller->contentViewController()->findChild<EmptyStateViewController *>(); }));
    pressIn(window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(switchPosts.size(), 1u);
    auto *field = new QLineEdit(controller->contentViewController());
    field->show();
    field->setFocus();
    // Qt gives the focus to a field only in an active window, so the test waits for it before
    // pressing the key.
    ASSERT_TRUE(test::pumpUntil([&] { return field->hasFocus(); }));
    pressIn(field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(switchPosts.size(), 1u);
    // Deleted now instead of being left to its parent, so that no focused text input is in the
    // window for the key presses that follow.
    delete field;

    // Home windows have no database to switch; Ctrl+Shift+K goes home from anywhere.
    pressIn(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(home->loadedWindow()->isKeyWindow());
    pressIn(home->loadedWindow(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(switchPosts.size(), 1u);
    // A key addressed to a window that is not key passes by.
    pressIn(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(home->loadedWindow()->isKeyWindow());
}

TEST_F(WindowChromeTest, CtrlWClosesTheConnectionOnlyWithoutDocumentTabs)
{
    const auto instance = openChinook();
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    // Closing destroys the page, and a QPointer turns null when that happens, so the test can ask
    // about the window without touching a dead object.
    QPointer<TabGroupPage> window = controller->loadedWindow();
    instance->createNewTab(QStringLiteral("Album"));
    pressIn(window, Qt::Key_W, Qt::ControlModifier);
    // Nothing should happen here, so there is no condition to poll for. The short wait gives an
    // unwanted close time to show itself.
    QTest::qWait(20);
    EXPECT_FALSE(window.isNull());
    EXPECT_NE(delegate->connectionService().getInstance(instance->id()), nullptr);

    instance->removeTab(instance->tabs().front());
    // The last document tab is gone by now, so only the extra modifier can be what keeps the
    // window open.
    for (const auto modifiers : {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier})
        pressIn(window, Qt::Key_W, modifiers);
    QTest::qWait(20);
    EXPECT_FALSE(window.isNull());
    // Home has no connection to close, so the call reports false and leaves the window alone.
    EXPECT_FALSE(home->closeConnectionIfDocumentTabsEmpty());

    pressIn(window, Qt::Key_W, Qt::ControlModifier);
    // The page may be destroyed only once the event loop runs again, so this polls. The connection
    // service must have let go of the instance as well.
    EXPECT_TRUE(test::pumpUntil([&] { return window.isNull(); }));
    EXPECT_EQ(delegate->connectionService().getInstance(instance->id()), nullptr);
}

TEST_F(WindowChromeTest, AConnectionWindowWhoseInstanceIsGoneShowsThePlaceholder)
{
    auto *controller = WindowController::newTab(TabType::connection(QUuid::createUuid()), nullptr);
    auto *content = controller->contentViewController();
    EXPECT_NE(content->findChild<ConnectionNotFoundView *>(), nullptr);
    EXPECT_EQ(controller->loadedWindow()->title(), "Connection");
    EXPECT_FALSE(controller->closeConnectionIfDocumentTabsEmpty());
    auto *rail = content->splitViewController()->sidebar()->findChild<QWidget *>("NavigationSidebar");
    // The rail is still built for a missing instance and is merely hidden, so it has to be found
    // before its visibility is checked.
    ASSERT_NE(rail, nullptr);
    EXPECT_FALSE(rail->isVisible());
}

TEST_F(WindowChromeTest, TheEnvironmentMenuListsDeploymentsAndOpensAnotherInItsOwnTab)
{
    const auto instance = convexInstance();
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    auto *item = controller->environmentToolbarItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(controller->environmentMenuLabel()->title(), "Select Environment");
    EXPECT_EQ(menuTexts(controller), (QStringList{"SWITCH ENVIRONMENT", "No environments available", "|", "Refresh"}));

    // Connecting opens the deployment of the connection's address; loading lists them all.
    test::wait(instance->databaseService()->setActiveConnection(instance->connection()));
    // The title comes from the driver, whose connect answers with a database named prod.
    ASSERT_TRUE(test::pumpUntil([&] { return controller->environmentMenuLabel()->title() == "prod"; }, std::chrono::seconds(2))) << controller->environmentMenuLabel()->title().toStdString();
    // The label made again for the new title is shown whole in the toolbar's strip.
    QTest::qWait(10);
    // Fetched again after the title changed, because the label is replaced then and a pointer
    // taken earlier would refer to the old one.
    const EnvironmentMenuLabel *label = controller->environmentMenuLabel();
    EXPECT_TRUE(label->isVisible());
    EXPECT_GE(label->width(), label->sizeHint().width());
    // The item's right edge is mapped into the toolbar's coordinates. Beyond the toolbar's width
    // it would be cut off, however wide the label itself is.
    EXPECT_LE(item->mapTo(controller->toolbar(), QPoint(item->width(), 0)).x(), controller->toolbar()->width())
        << "strip " << controller->toolbar()->width() << ", item " << item->width();
    // Handed over out of order: staging, Dev, prod has to come out as Dev, prod, staging, with the
    // star on the deployment this window has open.
    instance->setDatabases(handles({"staging", "Dev", "prod"}));
    NotificationCenter::shared().post(NotificationNames::databasesUpdated, instance.get());
    QTest::qWait(10);
    EXPECT_EQ(menuTexts(controller), (QStringList{"SWITCH ENVIRONMENT", "Dev", "prod*", "staging", "|", "Refresh"}));

    // The window's own deployment again changes nothing.
    const auto windows = WindowController::windowControllers().size();
    // Entry 0 is the heading, 1 is Dev and 2 is prod. The actions are read from the menu at each
    // use, as it may have been rebuilt in between.
    controller->environmentMenu()->actions().at(2)->trigger();
    QTest::qWait(20);
    EXPECT_EQ(WindowController::windowControllers().size(), windows);
    // Triggering a checkable action can flip its mark, so choosing the current deployment again
    // must still leave it checked.
    EXPECT_TRUE(controller->environmentMenu()->actions().at(2)->isChecked());

    // The menu shows only while the sidebar is open.
    controller->toggleSidebarNatively();
    auto *split = controller->contentViewController()->splitViewController();
    // isHidden() tells whether the item itself was hidden, whereas isVisible() would also be false
    // when only a parent is not shown.
    ASSERT_TRUE(test::pumpUntil([&] { return item->isHidden() && !split->isAnimating(); }));
    controller->toggleSidebarNatively();
    ASSERT_TRUE(test::pumpUntil([&] { return !item->isHidden(); }));

    // Another deployment opens in a window tab of its own, titled with the connection.
    controller->environmentMenu()->actions().at(1)->trigger();
    // The new window's title joins the connection's name and the deployment with an en dash, so
    // Shop and Dev give "Shop – Dev".
    ASSERT_TRUE(test::pumpUntil([&] { return WindowTabGroup::keyWindow()->title() == QStringLiteral("Shop \u2013 Dev"); }));
    EXPECT_EQ(WindowController::windowControllers().size(), windows + 1);
}

TEST_F(WindowChromeTest, AFailedRefreshKeepsTheListAndEndsTheLoadingState)
{
    // The connection sidebar would connect the instance when shown; this case needs it unconnected.
    auto &factory = MainContentViewController::Factory::shared();
    // The factory is shared by all windows. The original maker is copied first, so that the guard
    // below can put it back.
    const auto makeSidebar = factory.makeConnectionSidebar;
    factory.makeConnectionSidebar = [](MainContentViewController &) { return new QWidget; };
    // Runs however the test ends, so later tests get the real sidebar. It refers to both locals
    // above, which is why it is declared after them.
    const auto restore = qScopeGuard([&] { factory.makeConnectionSidebar = makeSidebar; });
    const auto instance = convexInstance();
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    // One deployment is set beforehand, so a refresh that cleared the list on failure would show
    // up as a size of 0.
    instance->setDatabases(handles({"prod"}));
    test::wait(controller->refreshDeployments(instance)); // no driver yet: "No active database connection"
    EXPECT_EQ(instance->databases().size(), 1);
    EXPECT_FALSE(controller->isRefreshingDeployments());

    // The second failure takes another path: now there is a driver, and its own refresh throws.
    // The list and the loading state must come out the same as without a driver.
    test::wait(instance->databaseService()->setActiveConnection(instance->connection()));
    deploymentScript->failRefresh = true;
    test::wait(controller->refreshDeployments(instance));
    EXPECT_EQ(instance->databases().size(), 1);
    EXPECT_FALSE(controller->isRefreshingDeployments());
    EXPECT_FALSE(controller->environmentMenuLabel()->isLoading());
}

TEST_F(WindowChromeTest, ARefreshedListIsShownAndItsTokenStoredOnlyWhenOneComesBack)
{
    // The variable holds the address of the D-Bus session bus, which this case depends on.
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    const auto instance = convexInstance(QStringLiteral("Token shop"));
    instance->connection()->setPassword(QStringLiteral("token-1"));
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    test::wait(instance->databaseService()->setActiveConnection(instance->connection()));

    // Set after connecting. The driver already in use sees the new names because it reads the
    // shared script on every refresh.
    deploymentScript->deployments = {"prod", "preview-7"};
    test::wait(controller->refreshDeployments(instance));
    EXPECT_EQ(instance->databases().size(), 2);
    ASSERT_TRUE(test::pumpUntil([&] { return menuTexts(controller).contains("preview-7"); }));
    // No token was scripted, so the password must not change. A late write could still arrive
    // after the refresh has returned, hence the wait before looking.
    QTest::qWait(50);
    EXPECT_EQ(instance->connection()->password(), "token-1");

    deploymentScript->token = QStringLiteral("token-2");
    test::wait(controller->refreshDeployments(instance));
    // Polled, because the new token may reach the connection only after the refresh itself has
    // finished.
    EXPECT_TRUE(test::pumpUntil([&] { return instance->connection()->password() == "token-2"; }));
    // Clears the password again, so the token does not outlast this case.
    instance->connection()->setPassword(std::nullopt);
}

TEST_F(WindowChromeTest, TheMenuBarServesTheDelegatesCommands)
{
    const auto instance = openChinook();
    auto *controller = WindowController::newWindow(TabType::connection(instance->id()), instance);
    auto *bar = controller->loadedWindow()->group()->menuBar();
    // Keyed by the visible text. Entries with the same text replace each other, so separators
    // without text all end up under one empty key.
    QMap<QString, QAction *> actions;
    for (QAction *menu : bar->actions()) {
        for (QAction *action : menu->menu()->actions())
            actions.insert(action->text(), action);
    }
    // Has to be an ASSERT: operator[] on a QMap inserts a null pointer for a missing key, and the
    // lines below would then dereference it.
    for (const char *title : {"About Vorn", "Check for Updates…", "Settings…", "Quit Vorn", "Toggle Sidebar", "Toggle Row Details"})
        ASSERT_TRUE(actions.contains(title)) << title;
    EXPECT_EQ(actions["Quit Vorn"]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(actions["Settings…"]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(actions["Toggle Sidebar"]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    EXPECT_EQ(actions["Toggle Row Details"]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketRight));

    // The settings item brings the one settings window forward, on General.
    actions["Settings…"]->trigger();
    QMainWindow *settings = SettingsWindowController::shared().window();
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->windowTitle(), "General");
    // Triggering the item a second time must reuse the window, so the pointer is compared with the
    // one from the first time.
    actions["Settings…"]->trigger();
    EXPECT_EQ(SettingsWindowController::shared().window(), settings);
    settings->close();

    actions["Toggle Sidebar"]->trigger();
    auto *split = controller->contentViewController()->splitViewController();
    EXPECT_TRUE(test::pumpUntil([&] { return split->isCollapsed() && !split->isAnimating(); }));

    int rowDetails = 0;
    NotificationCenter::shared().addObserver(NotificationNames::toggleRightSidebar, nullptr, &observer,
                                             [&](const NotificationCenter::Notification &n) {
                                                 // The command is posted without a sender, so it is
                                                 // not addressed to any particular window.
                                                 EXPECT_EQ(n.object, nullptr);
                                                 ++rowDetails;
                                             });
    actions["Toggle Row Details"]->trigger();
    // Checked without waiting, so the action, the post and the observer all have to run within the
    // trigger call.
    EXPECT_EQ(rowDetails, 1);

    // Counted right before the trigger, so whatever earlier steps left behind is already included
    // and only the About window adds one.
    const auto before = QApplication::topLevelWidgets().size();
    actions["About Vorn"]->trigger();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before + 1);
    // topLevelWidgets() returns a list of its own, so closing a window does not disturb the loop.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "AboutWindow")
            widget->close();
    }
}

// The sidebar's divider is what a pointer over it reaches in the window, and a drag of it widens
// the sidebar.
TEST_F(WindowChromeTest, TheSidebarsDividerTakesADragInTheWindow)
{
    const auto instance = openChinook();
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    auto *window = controller->loadedWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->group()));
    auto *split = controller->contentViewController()->splitViewController();
    // The divider moves along with a running animation, so its position is taken only when the
    // split is at rest.
    ASSERT_TRUE(test::pumpUntil([&] { return !split->isAnimating(); }));
    // QSplitter counts its handles from the left edge: handle 0 is always hidden, and handle 1
    // lies between the sidebar and the content.
    QSplitterHandle *handle = split->splitView()->handle(1);
    ASSERT_NE(handle, nullptr);
    const QPoint centre = handle->mapToGlobal(handle->rect().center());
    // Asks Qt which widget is on top at that point. Anything laid over the divider would be found
    // instead and would take the drag.
    QWidget *hit = QApplication::widgetAt(centre);
    ASSERT_EQ(hit, handle) << (hit ? hit->metaObject()->className() : "nothing") << " "
                           << (hit ? hit->objectName().toStdString() : "") << " handle " << handle->width() << "x"
                           << handle->height() << " at " << handle->mapTo(window->group(), QPoint()).x();
    const int before = split->sidebar()->width();
    // Through the window, as the pointer's events come.
    QWindow *surface = window->group()->windowHandle();
    const QPoint start = surface->mapFromGlobal(centre);
    QTest::mouseMove(surface, start);
    QTest::mousePress(surface, Qt::LeftButton, {}, start);
    // Ten moves of 10 pixels each, so the drag passes through intermediate positions instead of
    // jumping to the end.
    for (int dx = 10; dx <= 100; dx += 10)
        QTest::mouseMove(surface, start + QPoint(dx, 0));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, start + QPoint(100, 0));
    // One pixel is allowed for rounding: a sidebar that was 330 wide should end between 429 and
    // 431.
    EXPECT_NEAR(split->sidebar()->width(), before + 100, 1);
}

// A connection window of its first size, 1200 wide beside the sidebar, holds four query tabs
// whole: every tab's icon shows in the row, right of previous and next, and the new one, selected,
// shows whole; the row does not scroll the first tab's icon under the arrows.
TEST_F(WindowChromeTest, AWindowOfTheFirstSizeShowsFourTabsWithTheirIconsBesideTheArrows)
{
    const auto instance = openChinook();
    auto *controller = WindowController::newTab(TabType::connection(instance->id()), instance);
    QWidget *group = controller->loadedWindow()->group();
    group->resize(1200, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group));
    auto *split = controller->contentViewController()->splitViewController();
    ASSERT_TRUE(test::pumpUntil([&] { return !split->isAnimating(); }));
    for (int i = 0; i < 4; ++i)
        instance->createSQLEditorTab(std::nullopt);
    // The strip replaces the empty state once the first tab is there.
    TabBarView *strip = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] {
        // Looked up on every poll, since the strip does not exist at first. The null check has to
        // come before the count.
        strip = group->findChild<TabBarView *>();
        return strip && strip->tabViewCount() == 4;
    }));
    // The selected tab's scroll into view takes a fifth of a second.
    QTest::qWait(300);
    // Makes sure that the content has not forced the window wider, as the rest only means
    // something at 1200.
    ASSERT_EQ(group->width(), 1200);

    // The viewport is the part of the row that can be seen. Like every rectangle below, it is
    // expressed in the strip's coordinates so that they can be compared.
    const QRect row(strip->scrollView()->viewport()->mapTo(strip, QPoint()), strip->scrollView()->viewport()->size());
    // QRect::right() is the last pixel inside the rectangle. A button starting at 40 and 24 wide
    // gives 63, so an icon at 64 is just clear of it, which is why the test below is strictly
    // greater.
    const int arrowsEnd = strip->nextButton()->geometry().right();
    for (const auto &tab : instance->tabs()) {
        SCOPED_TRACE(tab->name().toStdString());
        TabButtonView *face = strip->tabButton(tab->id());
        ASSERT_NE(face, nullptr);
        // Rounds outwards to whole pixels: an icon from 10.4 to 26.4 becomes 10 to 27, so a partly
        // covered pixel counts as part of the icon.
        const QRect drawn = face->iconRect().toAlignedRect();
        // Mapping through the button takes the row's scrolling into account, so an icon scrolled
        // to the left gets a smaller x and fails the checks below.
        const QRect icon(face->mapTo(strip, drawn.topLeft()), drawn.size());
        EXPECT_GT(icon.left(), arrowsEnd) << "the icon lies under the arrows, at " << icon.left();
        EXPECT_TRUE(row.contains(icon)) << "the icon is cut by the row, at " << icon.left();
    }
    // For the selected tab the whole tab is measured, not just its icon, since it has to be fully
    // in view.
    const QRect selected(strip->tabView(instance->selectedTab()->id())->mapTo(strip, QPoint()),
                         strip->tabView(instance->selectedTab()->id())->size());
    EXPECT_TRUE(row.contains(selected)) << "the selected tab is cut";
}

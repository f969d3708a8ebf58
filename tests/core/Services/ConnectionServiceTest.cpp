/*
 * Runs ConnectionService against a scripted driver and a window shell that only records, checking
 * how instances are opened, activated, removed and tied to tabs. The fixture gives the service the
 * shell, and the shell a pointer back, so a removal can close a window and a closed window can
 * start a removal. The tests follow that loop from both ends and check that it ends after one
 * removal. Removals started by a window are detached, so tests must pump events before they see
 * the result, while the fixture's own remove() waits for the task.
 */
#include "Services/ConnectionService.h"

#include "Concurrency/TaskHandle.h"
#include "Services/SidebarItemRegistry.h"
#include "Services/WindowShell.h"

#include "core/Services/DatabaseServiceTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Windows as the shell would report them; closing one with teardown on removes its instance,
// as the shell does.
class RecordingWindowShell final : public WindowShell {
public:
    // Keeps what the service sets on a window, so that a test can read it back. It refers to its
    // shell and must not be closed after the shell is gone.
    class RecordingWindow final : public Window {
    public:
        RecordingWindow(RecordingWindowShell &shell, TabType type) : shell_(shell), type_(type) {}
        TabType tabType() const override { return type_; }
        void setShouldTeardownConnectionOnClose(bool teardown) override { teardown_ = teardown; }
        void setTitle(const QString &title) override { title_ = title; }
        void close() override { shell_.closed(*this); }
        const QString &title() const { return title_; }
        bool teardown() const { return teardown_; }

    private:
        RecordingWindowShell &shell_;
        TabType type_;
        QString title_;
        bool teardown_ = true;
    };

    std::shared_ptr<RecordingWindow> open(TabType type)
    {
        auto window = std::make_shared<RecordingWindow>(*this, type);
        windows.push_back(window);
        return window;
    }
    // Returns a fresh vector of shared pointers, so a caller can close windows while walking it
    // although closed() erases from the shell's own list.
    std::vector<std::shared_ptr<Window>> controlledWindows() const override { return {windows.begin(), windows.end()}; }

    // Plays the shell's part when a window closes, whoever asked for it. The removal passes false
    // for closeWindow, because this window is already closing. Home tabs, windows with teardown
    // off and a shell without a service start no removal.
    void closed(RecordingWindow &window)
    {
        ++closes;
        if (window.teardown() && service && window.tabType().kind() == TabType::Kind::connection)
            detach([service = service, id = window.tabType().id()]() -> QCoro::Task<> {
                co_await service->removeConnectionInstance(id, false);
            });
        // Comes last because the list may hold the last reference to the window; after this line
        // the window may be destroyed.
        std::erase_if(windows, [&](const auto &w) { return w.get() == &window; });
    }

    std::vector<std::shared_ptr<RecordingWindow>> windows;
    // Not owned. While it is null, closing a window only counts and erases.
    ConnectionService *service = nullptr;
    int closes = 0;
};

class ConnectionServiceTest : public DatabaseServiceFixture {
protected:
    // The body runs once all members are built, so the address of connections is that of a
    // finished object.
    ConnectionServiceTest() { shell.service = &connections; }

    QUuid open(const QString &url = QStringLiteral("postgresql://h/shop"))
    {
        return connections.createNewConnectionInstance(uriConnection(DatabaseType::postgres, url));
    }
    void remove(const QUuid &id, bool closeWindow = false) { test::wait(connections.removeConnectionInstance(id, closeWindow)); }
    // Goes through the instance rather than the stored id, so it is empty when the stored id names
    // no instance.
    std::optional<QUuid> activeId() const
    {
        const auto active = connections.activeConnectionInstance();
        return active ? std::optional<QUuid>(active->id()) : std::nullopt;
    }

    // The registry and the shell come before connections, which takes their addresses: they are
    // built first and destroyed after it.
    SidebarItemRegistry registry{center};
    RecordingWindowShell shell;
    ConnectionService connections{{.instance = {.databaseService = dependencies()},
                                   .sidebarItemRegistry = &registry,
                                   .windowShell = &shell}};
};

} // namespace

// Opening an instance makes it active. Removing an inactive instance leaves the active one alone;
// removing the active one hands over to the instance after it, or to the one before when it was
// last.
TEST_F(ConnectionServiceTest, RemovalMovesTheActiveInstanceToItsSuccessor)
{
    QUuid a = open(), b = open(), c = open();
    EXPECT_EQ(activeId(), c);
    EXPECT_EQ(registry.items().size(), 3u);
    // The list is [a, b, c] and c has no successor, so b takes over.
    remove(c);
    EXPECT_EQ(activeId(), b);
    c = open();
    connections.setActiveConnectionInstanceId(c);
    // The list goes from [a, b, c] to [b, c]. Only an inactive instance leaves, so c stays active
    // even though its position shifts.
    remove(a);
    EXPECT_EQ(activeId(), c);
    a = open();
    // Reopening a gave [b, c, a] with a active, so b has to be chosen explicitly.
    connections.setActiveConnectionInstanceId(b);
    remove(b); // [c, a]: b was first, so its successor c
    EXPECT_EQ(activeId(), c);
    remove(c);
    EXPECT_EQ(activeId(), a);
    remove(a);
    // The stored id must be cleared too; a stale one would hide behind activeId(), which is empty
    // for an unknown id as well.
    EXPECT_FALSE(connections.activeConnectionInstanceId());
    EXPECT_FALSE(activeId());
    EXPECT_TRUE(registry.items().empty());
}

// No id and an unknown id differ: the first falls back to the first instance, the second gives no
// active instance at all.
TEST_F(ConnectionServiceTest, WithoutAnActiveIdTheFirstIsActiveAndAnUnknownIdNamesNone)
{
    const QUuid a = open(), b = open();
    connections.setActiveConnectionInstanceId(std::nullopt);
    EXPECT_EQ(activeId(), a);
    // Removing b settles the implicit choice: the id set to nullopt now reads a.
    remove(b);
    EXPECT_EQ(connections.activeConnectionInstanceId(), a);
    connections.setActiveConnectionInstanceId(QUuid::createUuid());
    EXPECT_FALSE(activeId());
}

TEST_F(ConnectionServiceTest, RemovingTwiceDisconnectsOnce)
{
    const QUuid a = open();
    // The shared pointer keeps the instance readable after the service has dropped it.
    const auto instance = connections.getInstance(a);
    test::wait(instance->connect());
    remove(a);
    // The service no longer knows the id, so this call must do nothing; another disconnect would
    // raise both the generation and the driver's count.
    remove(a);
    EXPECT_EQ(instance->connectionGeneration(), 3); // connect, prepareForDisconnect, disconnect
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::disconnected);
    EXPECT_EQ(script->disconnectCount(), 1);
}

TEST_F(ConnectionServiceTest, RemovingWithItsWindowClosesTheWindowWithoutASecondRemoval)
{
    const QUuid a = open(), b = open();
    // A window that belongs to no instance; the count of one close below shows that it stays open.
    shell.open(TabType::home());
    const auto window = shell.open(TabType::connection(a));
    EXPECT_TRUE(connections.updateTabTitle(a, "Shop"));
    EXPECT_EQ(window->title(), "Shop");
    remove(a, true);
    EXPECT_EQ(shell.closes, 1);
    // Teardown has to be off before the window closes, or closed() would start a second removal of
    // a.
    EXPECT_FALSE(window->teardown());
    // The result tells whether a window took the title, and the window of a is gone.
    EXPECT_FALSE(connections.updateTabTitle(a, "Gone"));
    EXPECT_EQ(connections.connectionInstances().size(), 1);
    EXPECT_TRUE(connections.getInstance(b));

    // The user closing a window removes its instance through the shell.
    shell.open(TabType::connection(b))->close();
    // The window of b kept teardown on, so closed() detached a removal that finishes only as
    // events are pumped.
    ASSERT_TRUE(pumpUntil([&] { return connections.connectionInstances().isEmpty(); }));
}

TEST_F(ConnectionServiceTest, AWindowClosedDuringAConnectLeavesTheInstanceDisconnected)
{
    // Holds the connect open long enough for the window to close in the middle of it.
    script->connectLatency = std::chrono::milliseconds(80);
    const QUuid a = open();
    auto instance = connections.getInstance(a);
    bool done = false;
    detach([instance, &done]() -> QCoro::Task<> {
        co_await instance->connect();
        done = true;
    });
    shell.open(TabType::connection(a))->close();
    // Both tasks must end before the checks, and done is a local that the detached task writes
    // through a reference.
    ASSERT_TRUE(pumpUntil([&] { return done && connections.connectionInstances().isEmpty(); }));
    EXPECT_EQ(instance->connectionStatus(), ConnectionStatus::disconnected);
    // The connect that finishes late must leave neither a driver nor an error on the removed
    // instance.
    EXPECT_FALSE(instance->databaseService()->currentDriverBox());
    EXPECT_FALSE(instance->lastError());
    // The disconnects may reach the script after the instance is gone, so they are awaited
    // separately.
    ASSERT_TRUE(pumpUntil([&] { return script->disconnectCount() >= 2; }));
}

TEST_F(ConnectionServiceTest, OpeningAnEnvironmentReusesAnInstanceOnThatDatabaseOrPresetsANewOne)
{
    const QUuid a = open();
    const auto source = connections.getInstance(a);
    script->databases = {"shop", "sales"};
    test::wait(source->connect());
    EXPECT_EQ(connections.getExistingInstance(*source->connection()), source);

    // The source is already on shop, so its own id comes back and no instance is added.
    EXPECT_EQ(test::wait(connections.openEnvironmentInNewTab(source, "shop")), a);
    EXPECT_EQ(connections.connectionInstances().size(), 1);

    // A name missing from the server's list still opens an instance, but with no database preset.
    const auto unknown = test::wait(connections.openEnvironmentInNewTab(source, "nowhere"));
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(connections.getInstance(*unknown)->connectedDatabase());

    const auto sales = test::wait(connections.openEnvironmentInNewTab(source, "sales"));
    ASSERT_TRUE(sales);
    EXPECT_EQ(connections.activeConnectionInstanceId(), sales);
    const auto instance = connections.getInstance(*sales);
    EXPECT_EQ(instance->connection(), source->connection());
    // The connection's address still names shop, so only the preset can cause the switch to sales.
    test::wait(instance->connect());
    EXPECT_EQ(instance->readiness(), ConnectionReadiness::ready("sales"));
    EXPECT_EQ(script->switchList().last(), "sales");
}

/*
 * Checks which tabs a window gets from its tab type and optional connection instance, and what
 * closing them does to the list and the active id. The instance built here is never connected, so
 * no database is opened. The last two tests stand apart: one compares tab types, the other counts
 * the sidebar's width signals.
 */
#include "Services/TabManager.h"

#include "Models/AppViewModel.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

std::shared_ptr<ConnectionInstance> instanceNamed(const QString &name)
{
    auto connection = std::make_shared<Connection>(DatabaseType::sqlite, QStringLiteral("/tmp/x.db"), name,
                                                   ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    return std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{});
}

} // namespace

TEST(TabManagerTest, AConnectionWindowHoldsOneTabNamedAfterItsInstance)
{
    const auto instance = instanceNamed("N");
    const QUuid x = instance->id();
    TabManager manager(TabType::connection(x), instance.get());
    ASSERT_EQ(manager.tabs().size(), 1);
    EXPECT_EQ(manager.tabs()[0], (VornTab{x, TabType::connection(x), "N", x}));
    EXPECT_EQ(manager.activeTabId(), x);

    manager.closeTab(QUuid::createUuid());
    EXPECT_EQ(manager.tabs().size(), 1);
    manager.closeTab(x);
    EXPECT_TRUE(manager.tabs().isEmpty());
    // With its list empty the manager keeps the closed tab's id as active, and switchToHome
    // changes nothing because this window has no home tab.
    EXPECT_EQ(manager.activeTabId(), x);
    manager.switchToHome();
    EXPECT_EQ(manager.activeTabId(), x);
}

TEST(TabManagerTest, EveryOtherWindowStartsWithAHomeTabThatIsNeverClosed)
{
    const QUuid x = QUuid::createUuid();
    // A connection type without an instance also falls back to home, so the null pointer passed
    // below decides as much as the type.
    for (const auto &kind : {std::optional<TabType>(TabType::connection(x)), std::optional<TabType>(TabType::notebook(x)),
                             std::optional<TabType>(TabType::home()), std::optional<TabType>()}) {
        TabManager manager(kind, nullptr);
        ASSERT_EQ(manager.tabs().size(), 1);
        const VornTab home = manager.tabs()[0];
        EXPECT_EQ(home.type, TabType::home());
        EXPECT_EQ(home.title, "Home");
        EXPECT_FALSE(home.connectionInstanceId);
        EXPECT_NE(home.id, x);
        EXPECT_EQ(manager.activeTabId(), home.id);
        manager.closeTab(home.id);
        EXPECT_EQ(manager.tabs().size(), 1);
    }

    TabManager manager(TabType::home(), nullptr);
    const VornTab home = manager.tabs()[0];
    const VornTab other{QUuid::createUuid(), TabType::connection(x), "T", x};
    const VornTab third{QUuid::createUuid(), TabType::notebook(x), "U", std::nullopt};
    manager.setTabs({home, other, third});
    manager.setActiveTabId(third.id);
    // Closing a tab that is not active leaves the active id alone; closing the active one hands it
    // to home.
    manager.closeTab(other.id);
    EXPECT_EQ(manager.activeTabId(), third.id);
    manager.closeTab(third.id);
    EXPECT_EQ(manager.activeTabId(), home.id);
    EXPECT_EQ(manager.tabs(), QList<VornTab>{home});
}

TEST(TabManagerTest, TabTypesCompareByCaseAndId)
{
    const QUuid x = QUuid::createUuid();
    EXPECT_EQ(TabType::connection(x), TabType::connection(x));
    EXPECT_NE(TabType::connection(x), TabType::connection(QUuid::createUuid()));
    // The id is the same on both sides here, so the case alone must tell them apart.
    EXPECT_NE(TabType::connection(x), TabType::notebook(x));
}

TEST(TabManagerTest, AppViewModelStartsHiddenAt300AndIgnoresUnchangedWidths)
{
    AppViewModel model;
    EXPECT_FALSE(model.isRightSidebarVisible());
    EXPECT_EQ(model.rightSidebarWidth(), 300.0);
    int changes = 0;
    QObject::connect(&model, &AppViewModel::rightSidebarWidthChanged, [&] { ++changes; });
    // The model already holds 300, so this call emits nothing and the later 420 gives the single
    // change counted.
    model.setRightSidebarWidth(300.0);
    model.setRightSidebarWidth(420.0);
    EXPECT_EQ(changes, 1);
}

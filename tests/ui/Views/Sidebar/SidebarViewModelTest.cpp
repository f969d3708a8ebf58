/*
 * Tests the sidebar's view model against a real shell with its windows: the initial state, silence
 * on unchanged values, moving between the home and connection windows, and connecting the window's
 * instance. The tests take the connection service from the fixture's delegate and open the sample
 * database through it. Changing the active item acts on process-wide window state, so the window
 * tests count controllers to tell a reused window from a new one.
 */
#include "ui/Core/ShellFixture.h"

#include "Views/Sidebar/SidebarViewModel.h"

#include <QSignalSpy>

using namespace vorn;

namespace {

class SidebarViewModelTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
    }
};

} // namespace

TEST_F(SidebarViewModelTest, StartsAtItsWindowsConnectionOrHome)
{
    const auto instance = openChinook();
    SidebarViewModel connection(&delegate->connectionService(), instance);
    EXPECT_EQ(connection.activeSidebarItem(), SidebarViewModel::SidebarNavItem::connection(instance->id()));
    SidebarViewModel home(&delegate->connectionService(), nullptr);
    EXPECT_TRUE(home.activeSidebarItem().isHome());
    EXPECT_TRUE(home.searchText().isEmpty());
    EXPECT_FALSE(home.isSearchVisible());
    EXPECT_EQ(home.sidebarViewMode(), SidebarViewMode::tables);
    EXPECT_FALSE(home.isShowingAdvancedHistory());
    EXPECT_FALSE(home.isShowingFeedback());
}

TEST_F(SidebarViewModelTest, AnEqualValueNotifiesNobody)
{
    SidebarViewModel model(&delegate->connectionService(), nullptr);
    QSignalSpy search(&model, &SidebarViewModel::searchTextChanged);
    QSignalSpy visible(&model, &SidebarViewModel::isSearchVisibleChanged);
    QSignalSpy mode(&model, &SidebarViewModel::sidebarViewModeChanged);
    QSignalSpy item(&model, &SidebarViewModel::activeSidebarItemChanged);
    model.setSearchText(QString());
    model.setSearchVisible(false);
    model.setSidebarViewMode(SidebarViewMode::tables);
    model.setActiveSidebarItem(SidebarViewModel::SidebarNavItem::home());
    // Each setter was given the value the model starts with, so a single signal from any of them
    // breaks the sum.
    EXPECT_EQ(search.count() + visible.count() + mode.count() + item.count(), 0);
    model.setSearchText(QStringLiteral("alb"));
    model.setSearchText(QStringLiteral("alb"));
    model.setSearchVisible(true);
    model.setSidebarViewMode(SidebarViewMode::history);
    // Two calls with the same text count once: the comparison is with the current value, not just
    // the initial one.
    EXPECT_EQ(search.count(), 1);
    EXPECT_EQ(visible.count(), 1);
    EXPECT_EQ(mode.count(), 1);
}

TEST_F(SidebarViewModelTest, ChangingTheActiveItemBringsItsWindowForward)
{
    const auto instance = openChinook();
    // Remembered so that going home can be shown to bring back this very window and not another
    // one like it.
    auto *homeWindow = WindowTabGroup::keyWindow();
    SidebarViewModel model(&delegate->connectionService(), nullptr);
    // An open instance without a window gets a window tab.
    model.changeActiveSidebarItem(SidebarViewModel::SidebarNavItem::connection(instance->id()));
    EXPECT_EQ(WindowController::getCurrentActiveTabType(), TabType::connection(instance->id()));
    EXPECT_EQ(WindowController::windowControllers().size(), 2u);
    model.changeActiveSidebarItem(SidebarViewModel::SidebarNavItem::home());
    EXPECT_EQ(WindowTabGroup::keyWindow(), homeWindow);
    model.changeActiveSidebarItem(SidebarViewModel::SidebarNavItem::connection(instance->id()));
    // Still two, home and connection: the second visit finds the window made by the first.
    EXPECT_EQ(WindowController::windowControllers().size(), 2u);
    // An id nobody knows only changes the item.
    const QUuid unknown = QUuid::createUuid();
    model.changeActiveSidebarItem(SidebarViewModel::SidebarNavItem::connection(unknown));
    EXPECT_EQ(model.activeSidebarItem().connectionId(), unknown);
    EXPECT_EQ(WindowController::windowControllers().size(), 2u);
}

TEST_F(SidebarViewModelTest, LoadActiveConnectionConnectsTheWindowsInstanceAndDropsFailures)
{
    const auto instance = openChinook();
    SidebarViewModel model(&delegate->connectionService(), instance);
    test::wait(model.loadActiveConnection());
    EXPECT_TRUE(instance->isReady());

    // A model without an instance has nothing to connect; its load must still complete without
    // throwing.
    SidebarViewModel nothing(&delegate->connectionService(), nullptr);
    test::wait(delegate->connectionService().removeConnectionInstance(instance->id(), false));
    test::wait(nothing.loadActiveConnection());
}

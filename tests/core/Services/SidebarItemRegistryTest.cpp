/*
 * Checks which changes to the sidebar registry take effect and how many notifications they post.
 * The fixture counts posts on its own notification centre, so each test starts from zero, and it
 * also checks that each post carries no object and no data.
 */
#include "Services/SidebarItemRegistry.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

class SidebarItemRegistryTest : public ::testing::Test {
protected:
    SidebarItemRegistryTest()
    {
        center.addObserver(NotificationNames::sidebarItemsDidChange, nullptr, nullptr,
                           [this](const NotificationCenter::Notification &n) {
                               ++posts;
                               EXPECT_EQ(n.object, nullptr);
                               EXPECT_TRUE(n.userInfo.isEmpty());
                           });
    }
    // Must stay declared before the registry, which is constructed with it.
    NotificationCenter center;
    SidebarItemRegistry registry{center};
    int posts = 0;
};

} // namespace

TEST_F(SidebarItemRegistryTest, AddingIsIdempotentAndKeepsTheFirstTitle)
{
    const QUuid a = QUuid::createUuid();
    registry.addConnection(a);
    registry.addConnection(a);
    registry.addNotebook(a, "First");
    registry.addNotebook(a, "Second");
    ASSERT_EQ(registry.items().size(), 2u);
    EXPECT_TRUE(registry.items()[0] == SidebarItem::connection(a));
    EXPECT_EQ(registry.items()[1].title(), "First");
    // Four calls but two posts: adding an item that is already present posts nothing.
    EXPECT_EQ(posts, 2);
}

TEST_F(SidebarItemRegistryTest, RemovingKeepsOrderAndAlwaysPosts)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    registry.addConnection(a);
    registry.addConnection(b);
    registry.addConnection(c);
    registry.removeNotebook(b); // another kind with the same id stays
    registry.removeConnection(b);
    registry.removeConnection(QUuid::createUuid());
    ASSERT_EQ(registry.items().size(), 2u);
    EXPECT_TRUE(registry.items()[0] == SidebarItem::connection(a));
    EXPECT_TRUE(registry.items()[1] == SidebarItem::connection(c));
    // Three additions and three removals make six: a removal posts even when it finds nothing to
    // remove, as two of these do.
    EXPECT_EQ(posts, 6);
}

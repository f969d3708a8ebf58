#include "Models/SidebarItem.h"

#include <gtest/gtest.h>

using namespace vorn;

TEST(SidebarItemTest, EqualityAndIdentityIgnoreTheNotebookTitleButNotTheKind)
{
    const QUuid x = QUuid::createUuid();
    const QString upper = x.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_TRUE(SidebarItem::notebook(x, "A") == SidebarItem::notebook(x, "B"));
    EXPECT_EQ(SidebarItem::notebook(x, "A").id(), "notebook-" + upper);
    EXPECT_EQ(SidebarItem::connection(x).id(), "connection-" + upper);
    EXPECT_FALSE(SidebarItem::connection(x) == SidebarItem::notebook(x, "A"));
    EXPECT_FALSE(SidebarItem::connection(x) == SidebarItem::connection(QUuid::createUuid()));
}

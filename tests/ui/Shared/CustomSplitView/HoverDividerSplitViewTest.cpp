/*
 * Checks when the split's divider becomes visible and what space it takes. Showing waits for a
 * delay while the pointer stays near, whereas hiding happens at once. Positions are fed in
 * directly for exact distances and once as real mouse moves over the panes.
 */
#include "Shared/CustomSplitView/HoverDividerSplitView.h"

#include "support/TestSupport.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct Split {
    HoverDividerSplitView view;
    Split()
    {
        view.addWidget(new QWidget);
        view.addWidget(new QWidget);
        view.resize(800, 400);
        // 300 for the sidebar, 2 for the divider and 498 for the content fill the 800 points
        // exactly.
        view.setSizes({300, 498});
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

TEST(HoverDividerSplitView, TheDividerShowsAfterTheDelayNearItAndNotAfterMovingAway)
{
    Split split;
    const QRect divider = split.view.dividerRect();
    EXPECT_EQ(divider, QRect(300, 0, 2, 400));

    split.view.updateDividerVisibility(QPoint(divider.left() - 10, 50));
    EXPECT_FALSE(split.view.isDividerVisible()) << "not before the delay";
    split.view.updateDividerVisibility(QPoint(divider.left() - 40, 50));
    // Waits 80 ms beyond the delay, so a show that was still pending would have happened by now.
    QTest::qWait(HoverDividerSplitView::showDelayMs + 80);
    EXPECT_FALSE(split.view.isDividerVisible()) << "moving away cancelled the show";

    split.view.updateDividerVisibility(QPoint(divider.right() + 10, 50));
    EXPECT_TRUE(test::pumpUntil([&] { return split.view.isDividerVisible(); }));
    // The divider's right edge is x 301, so 311 still counts as near while 313 does not.
    split.view.updateDividerVisibility(QPoint(divider.right() + 12, 50));
    EXPECT_FALSE(split.view.isDividerVisible());
}

TEST(HoverDividerSplitView, PointerMovesOverThePanesReachTheDivider)
{
    Split split;
    split.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&split.view));
    QWindow *window = split.view.windowHandle();
    QTest::mouseMove(window, QPoint(295, 100)); // over the sidebar pane, 5 points from the divider
    EXPECT_TRUE(test::pumpUntil([&] { return split.view.isDividerVisible(); }));
    QTest::mouseMove(window, QPoint(600, 100));
    EXPECT_FALSE(split.view.isDividerVisible());
}

TEST(HoverDividerSplitView, CollapsedItHasNoDivider)
{
    Split split;
    split.view.setSidebarCollapsed(true);
    EXPECT_EQ(split.view.handleWidth(), 0);
    EXPECT_EQ(split.view.dividerRect().width(), 0);
    // Collapsing alone gives a rectangle of zero width; hiding the pane as well gives a null one.
    split.view.widget(0)->hide();
    EXPECT_TRUE(split.view.dividerRect().isNull());
}

} // namespace
} // namespace vorn

/*
 * Checks the frame that dashboard items share: the chrome, the border, the title and the height
 * handle. The tests configure a bare DashboardBaseItem with a block that is in no store, drive it
 * through setHovered(), resizing and mouse events, and read back geometry and opacity. Fades run
 * on the event loop, so the last test pumps events until a fade has ended.
 */
#include "Views/Notebook/Dashboard/DashboardBaseItem.h"

#include "Models/NotebookBlock.h"
#include "Views/Notebook/Blocks/BlockActionBar.h"
#include "Views/Dashboard/DashboardDragHandle.h"
#include "Views/Notebook/Chart/BlockResizeHandle.h"
#include "ui/Shared/MotionProbe.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;
using K = NotebookBlockKind;

// Walks a table of modes. Chrome needs both hovering and editing mode, so a published chart under
// the pointer has a border but no chrome. Query and single-value blocks have a border without
// hovering, while a chart gets one under the pointer alone.
TEST(DashboardBaseItemTest, ChromeAndBorderByModeHoverAndKind)
{
    struct Case {
        K kind;
        bool published;
        bool hovered;
        bool chrome;
        bool border;
    };
    const std::vector<Case> cases{
        {K::chart, false, false, false, false}, {K::chart, false, true, true, true},
        {K::chart, true, true, false, true},    {K::chart, true, false, false, false},
        {K::query, false, false, false, true},  {K::query, true, false, false, true},
        {K::singleValue, true, false, false, true}, {K::text, false, true, true, true},
    };
    for (const Case &c : cases) {
        DashboardBaseItem item;
        auto block = std::make_shared<NotebookBlock>(QUuid::createUuid(), c.kind, 0);
        item.resize(400, 300);
        item.configureBase(block, c.published);
        item.setHovered(c.hovered);
        const auto name = displayName(c.kind).toStdString() + (c.published ? " published" : " editing") + (c.hovered ? " hovered" : "");
        EXPECT_EQ(item.isChromeVisible(), c.chrome) << name;
        EXPECT_EQ(item.showsBorder(), c.border) << name;
        // Editing mode keeps a strip 12 wide at the right for the width handle, and the published
        // view gives it back to the content: 400 - 12 = 388 against the full 400.
        EXPECT_EQ(item.handleWidth(), c.published ? 0 : 12) << name;
        EXPECT_EQ(item.titleLabel()->geometry().left(), 18) << name;
        // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge.
        EXPECT_EQ(item.blockContainer()->geometry().right() + 1, c.published ? 400 : 388) << name;
    }
}

TEST(DashboardBaseItemTest, TitlesAndTheHeightHandleProposal)
{
    DashboardBaseItem item;
    item.resize(400, 300);
    auto block = std::make_shared<NotebookBlock>(QUuid::createUuid(), K::singleValue, 0);
    item.configureBase(block, false);
    EXPECT_EQ(item.titleLabel()->text(), "Untitled Single Value");
    block->setTitle(QStringLiteral("  "));
    item.configureBase(block, false);
    EXPECT_EQ(item.titleLabel()->text(), "  ") << "a title of spaces is shown unchanged";
    // A long title ends in an ellipsis 8 points before the bar, and comes back whole with room.
    const QString longTitle = QStringLiteral("Revenue by customer country and quarter, excluding refunds and test accounts");
    block->setTitle(longTitle);
    item.configureBase(block, false);
    const QString shown = item.titleLabel()->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without its last character, the ellipsis, the shown text must be a plain beginning of the
    // title.
    EXPECT_TRUE(longTitle.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(item.titleLabel()->fontMetrics().horizontalAdvance(shown), item.titleLabel()->width());
    EXPECT_EQ(item.titleLabel()->geometry().right() + 1 + 8, item.actionBar()->x());
    // titleText() keeps the whole title while the label holds the shortened one.
    EXPECT_EQ(item.titleText(), longTitle);
    // Qt holds back the resize events of a hidden widget until it is shown, so the item is shown
    // before the resize that must bring the title back.
    item.show();
    item.resize(1400, 300);
    EXPECT_EQ(item.titleLabel()->text(), longTitle);
    item.resize(400, 300);

    // A press on a handle keeps the chrome up after the pointer leaves.
    item.show();
    item.setHovered(true);
    std::vector<double> heights;
    item.onResize = [&](NotebookBlock &, double height) { heights.push_back(height); };
    BlockResizeHandle *handle = item.resizeHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    item.setHovered(false);
    EXPECT_TRUE(item.isChromeVisible());
    // The drag goes up 500, further than the item's height of 300, so the last height reported has
    // to be the floor of 80.
    QTest::mouseMove(handle, handle->rect().center() - QPoint(0, 500));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center() - QPoint(0, 500));
    // The release ends the hold on the chrome, and as the pointer has already left, the chrome
    // goes.
    EXPECT_FALSE(item.isChromeVisible());
    ASSERT_FALSE(heights.empty());
    EXPECT_EQ(heights.back(), 80) << "never below the item's minimum";
}

// Runs the same hover in and out with motion allowed and with motion reduced. Both passes must
// reach the same end states, and they differ in whether an animation is found on the way.
TEST(DashboardBaseItemTest, ChromeFadesOverAFifteenthOfASecondUnlessMotionIsReduced)
{
    auto block = std::make_shared<NotebookBlock>(QUuid::createUuid(), K::chart, 0);
    for (const bool reduced : {false, true}) {
        test::ReducedMotion motion(reduced);
        DashboardBaseItem item;
        item.resize(400, 300);
        item.configureBase(block, false);
        item.show();
        const std::vector<QWidget *> chrome{item.dragHandle(), item.actionBar(), item.resizeHandle(), item.widthResizeHandle()};
        for (QWidget *piece : chrome)
            EXPECT_EQ(Motion::opacityOf(piece), 0) << "configuring hides the chrome at once";

        item.setHovered(true);
        for (QWidget *piece : chrome) {
            QPropertyAnimation *fade = test::runningFade(piece);
            if (reduced) {
                EXPECT_EQ(fade, nullptr) << "reduced motion shows the end state at once";
                EXPECT_EQ(Motion::opacityOf(piece), 1);
            } else {
                ASSERT_NE(fade, nullptr) << piece->metaObject()->className();
                EXPECT_EQ(fade->duration(), 150);
                EXPECT_EQ(fade->endValue().toDouble(), 1);
                EXPECT_LT(Motion::opacityOf(piece), 1) << "fading, not there yet";
            }
        }
        // Full opacity is awaited before the pointer leaves, so that the fade out starts from 1
        // and not from a half-finished fade in.
        ASSERT_TRUE(test::pumpUntil([&] { return Motion::opacityOf(item.actionBar()) == 1; }));

        item.setHovered(false);
        if (!reduced) {
            ASSERT_NE(test::runningFade(item.actionBar()), nullptr);
            EXPECT_TRUE(item.actionBar()->isVisible()) << "still fading out";
        }
        // Opacity 0 alone would leave a widget that still takes the mouse, so the wait is for the
        // bar to be hidden.
        ASSERT_TRUE(test::pumpUntil([&] { return item.actionBar()->isHidden(); })) << "a faded-out bar takes no clicks";
        for (QWidget *piece : chrome)
            EXPECT_EQ(Motion::opacityOf(piece), 0);
    }
}

/*
 * Drives the dashboard grid in a shown window over a saved notebook, through drags, layout
 * freezes, publish preview and width resizes. Reloads are queued, so tests let the event loop turn
 * before they compare the reload count with one taken earlier. Ending a drag, lifting a freeze and
 * resizing a block take effect inside the call, and the tests check that before any further turn.
 * Pointer positions are derived from the grid's own layout, then mapped to global coordinates,
 * which is what the drag calls take.
 */
#include "Views/Notebook/Dashboard/DashboardGridController.h"

#include "Platform/NotificationCenter.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/Dashboard/DashboardBaseItem.h"
#include "Views/Notebook/Shared/BlockDragController.h"
#include "support/TestSupport.h"
#include "ui/Views/Notebook/NotebookStoreFixture.h"

#include "Views/Notebook/Chart/BlockResizeHandle.h"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Rows [A], [B C], [D] of text blocks in a shown window.
class DashboardGridControllerTest : public test::NotebookStoreFixture {
protected:
    void SetUp() override
    {
        NotebookStoreFixture::SetUp();
        for (const QString &title : {"A", "B", "C", "D"}) {
            auto block = storeBlock(NotebookBlockKind::text, title);
            block->setDashboardInline(title == "C");
            block->setBlockWidthFraction(title == "B" || title == "C" ? 0.5 : 1);
        }
        // The grid's controller is opened separately below, so the blocks and their row flags have
        // to be saved first.
        writer->save();
        data = open();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Without margins the grid gets the full window width.
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new DashboardGridController(*data, nullptr, window.get());
        layout->addWidget(grid);
        window->resize(1000, 900);
        window->show();
        // Layout frames mean nothing until the first reload has run and the view has a width. A
        // fatal failure here also keeps the test body from running.
        ASSERT_TRUE(test::pumpUntil([&] { return grid->reloadCount() > 0 && grid->gridView()->width() > 0; }));
    }

    void settle()
    {
        // One pass may queue work for the next, such as a resize that leads to a layout, so a
        // single pass might stop too early.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QPointF global(QPointF point) const { return grid->gridView()->mapToGlobal(point); }

    // Declared before the window so that it is destroyed after it: the grid is built on this
    // controller and must not outlive it.
    std::unique_ptr<NotebookDataController> data;
    std::unique_ptr<QWidget> window;
    // Owned by the window, which becomes its parent through the layout.
    DashboardGridController *grid = nullptr;
};

} // namespace

TEST_F(DashboardGridControllerTest, NoReloadDuringADragAndOneAfterTheDrop)
{
    settle();
    const int reloads = grid->reloadCount();
    const auto &layout = grid->layout();
    // Copied before the drag starts, so the drop point below stays fixed even if the drag moves
    // frames.
    const QRectF b = *layout.layoutAttributesForItem(1);
    grid->beginDrag(3, global(layout.layoutAttributesForItem(3)->center()));
    ASSERT_TRUE(grid->dragController()->isDragging());
    // A change that arrives while the drag runs is not reloaded.
    data->blocks().front()->setTitle(QStringLiteral("A2"));
    // Would normally queue a reload. Turning the event loop next gives that reload its chance to
    // run, so an unchanged count shows that the drag held it back.
    data->invalidateDashboardBlocks();
    settle();
    EXPECT_EQ(grid->reloadCount(), reloads);

    // Onto B's left half: D heads the row [D B C].
    const QPointF drop(b.left() + 10, b.center().y());
    grid->updateDrag(global(drop));
    ASSERT_EQ(grid->currentDropIntent(), DashboardDropIntent::insertInRow(1, 1));
    grid->endDrag(global(drop));
    EXPECT_FALSE(grid->dragController()->isDragging());
    EXPECT_FALSE(grid->layout().insertRowGapBeforeIndex);
    // [A] and [D B C], already in place before the event loop turns again.
    EXPECT_EQ(grid->layout().cachedRows().size(), 2u) << "rows re-form at the drop";
    settle();
    // The title change held back during the drag and the drop itself share one reload.
    EXPECT_EQ(grid->reloadCount(), reloads + 1);
    const auto &blocks = data->cachedDashboardBlocks();
    EXPECT_EQ(blocks[1]->title(), "D");
    EXPECT_TRUE(grid->itemForBlock(blocks[1]->id())->geometry().left() < grid->itemForBlock(blocks[2]->id())->geometry().left());
}

TEST_F(DashboardGridControllerTest, AWidthChangeDuringAFreezeReflowsOnce)
{
    settle();
    // Freeze notifications carry a window as their sender, and the grid reacts only to its own.
    QWidget *own = windowOf(grid);
    NotificationCenter::shared().post(NotificationNames::notebookChartFreeze, own);
    ASSERT_TRUE(grid->isLayoutFrozen());
    // Another window's unfreeze does not count.
    QWidget other;
    NotificationCenter::shared().post(NotificationNames::notebookChartUnfreeze, &other);
    ASSERT_TRUE(grid->isLayoutFrozen());
    // Taken after the freeze, so the four resizes below must add nothing to it.
    const int passes = grid->layoutPassCount();
    for (int width : {950, 900, 850, 800}) {
        window->resize(width, 900);
        settle();
    }
    EXPECT_EQ(grid->layoutPassCount(), passes);
    NotificationCenter::shared().post(NotificationNames::notebookChartUnfreeze, own);
    EXPECT_FALSE(grid->isLayoutFrozen());
    // Four missed widths cost one pass, which uses the last of them.
    EXPECT_EQ(grid->layoutPassCount(), passes + 1);
    // The row spans the view less 20 points on either side.
    EXPECT_DOUBLE_EQ(grid->layout().cachedRows()[0].frame.width(), grid->gridView()->width() - 40);
}

TEST_F(DashboardGridControllerTest, PreviewReloadsInThePublishedGeometryWithoutChrome)
{
    DashboardBaseItem *b = grid->itemForBlock(data->cachedDashboardBlocks()[1]->id());
    ASSERT_TRUE(b);
    // Hovering brings the chrome up first; otherwise its absence in the preview would prove
    // nothing.
    b->setHovered(true);
    EXPECT_TRUE(b->isChromeVisible());
    data->setIsPublishPreviewing(true);
    // Polls through the pointer taken above, so this relies on the reload reusing the item and not
    // replacing it.
    ASSERT_TRUE(test::pumpUntil([&] { return b->isPublished(); }));
    EXPECT_FALSE(b->isChromeVisible());
    EXPECT_EQ(b->handleWidth(), 0);
    const double content = grid->availableContentWidth();
    // Published halves share what a 12 point gutter leaves. Widgets have whole-number widths,
    // hence the tolerance of 1.
    EXPECT_NEAR(b->width(), (content - 12) / 2, 1);
    // Dragging does nothing while published.
    grid->beginDrag(1, global(b->geometry().center()));
    EXPECT_FALSE(grid->dragController()->isDragging());
}

TEST_F(DashboardGridControllerTest, AWidthResizeIsKeptAfterReopening)
{
    const auto blocks = data->cachedDashboardBlocks();
    const double width = grid->availableContentWidth();
    // The index 0 is B's place within its row, although B is item 1 of the grid. Taking the
    // expected values from the same function leaves its arithmetic to that function's own test;
    // this one covers applying and storing the result.
    const auto expected = DashboardDrop::resizedFractions({0.5, 0.5}, 0, 48, width);
    grid->handleBlockWidthResize(*blocks[1], 48);
    EXPECT_DOUBLE_EQ(blocks[1]->blockWidthFraction(), expected[0]);
    EXPECT_DOUBLE_EQ(blocks[2]->blockWidthFraction(), expected[1]);
    settle(); // the store saves at the end of the turn
    auto store = openContainer();
    auto reopened = open(store.get());
    EXPECT_DOUBLE_EQ(reopened->cachedDashboardBlocks()[1]->blockWidthFraction(), expected[0]);
    EXPECT_DOUBLE_EQ(reopened->cachedDashboardBlocks()[2]->blockWidthFraction(), expected[1]);
}

TEST_F(DashboardGridControllerTest, DraggingAnItemsWidthHandleResizesItsRow)
{
    const auto blocks = data->cachedDashboardBlocks();
    DashboardBaseItem *b = grid->itemForBlock(blocks[1]->id());
    const double before = b->width();
    // The handle is expected to be visible only once the item is hovered, and the mouse events
    // below go straight to it.
    b->setHovered(true);
    BlockWidthResizeHandle *handle = b->widthResizeHandle();
    ASSERT_TRUE(handle->isVisible());
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(48, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(48, 0));
    const double width = grid->availableContentWidth();
    // B gains exactly what C loses. With 960 points of content, 48 points are 0.05, giving 0.55
    // and 0.45.
    EXPECT_NEAR(blocks[1]->blockWidthFraction(), 0.5 + 48 / width, 1e-9);
    EXPECT_NEAR(blocks[2]->blockWidthFraction(), 0.5 - 48 / width, 1e-9);
    EXPECT_GT(b->width(), before) << "the grid relays the row out at once";
}

TEST_F(DashboardGridControllerTest, TheRowPreviewFollowsThePointerAcrossTheHoveredItemAndTheDropLandsThere)
{
    settle();
    const QRectF a = *grid->layout().layoutAttributesForItem(0);
    grid->beginDrag(3, global(grid->layout().layoutAttributesForItem(3)->center()));
    ASSERT_TRUE(grid->dragController()->isDragging());
    // The new column of the preview is the one drawn filled.
    const auto targetColumn = [&] {
        const auto &shapes = grid->dragController()->overlay()->shapes();
        std::vector<int> filled;
        for (int i = 0; i < int(shapes.size()); ++i)
            if (shapes[size_t(i)].fill)
                filled.push_back(i);
        return shapes.size() == 2 && filled.size() == 1 ? filled.front() : -1;
    };
    grid->updateDrag(global({a.left() + 20, a.center().y()}));
    ASSERT_EQ(grid->currentDropIntent(), DashboardDropIntent::insertInRow(0, 0));
    EXPECT_EQ(targetColumn(), 0) << "left of A's middle: D would go first";
    // Over the same item, past its middle: the preview moves with the pointer.
    const QPointF right(a.right() - 20, a.center().y());
    grid->updateDrag(global(right));
    // The intent is the same on both halves of A, so the preview cannot be refreshed on intent
    // changes alone.
    ASSERT_EQ(grid->currentDropIntent(), DashboardDropIntent::insertInRow(0, 0));
    EXPECT_EQ(targetColumn(), 1) << "right of A's middle: D would go after A";
    grid->endDrag(global(right));
    const auto &blocks = data->cachedDashboardBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0]->title(), "A");
    EXPECT_EQ(blocks[1]->title(), "D");
    // The row is now [A D]. Had the drop used the first pointer position, D would head it and A
    // would be inline.
    EXPECT_TRUE(blocks[1]->dashboardInline()) << "the drop lands where the preview showed";
}

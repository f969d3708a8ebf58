/*
 * Checks dashboard drag and drop in three parts that need no grid widget: turning a pointer
 * position into a drop intent, applying an intent to stored blocks, and working out row fractions
 * for a width resize. The first two start from a layout prepared from the controller's current
 * blocks, because intents and sources are indexes into that layout. An applied drop is read back
 * twice, from the controller that made it and from a second store opened on the same file. The
 * resize part is plain arithmetic on fractions and uses no fixture.
 */
#include "Views/Notebook/Dashboard/DashboardDropIntent.h"

#include "ui/Views/Notebook/NotebookStoreFixture.h"

#include <gtest/gtest.h>

using namespace vorn;
using I = DashboardDropIntent;

namespace {

// Rows [A], [B C], [D] of text blocks, B and C at half width.
class DashboardDropTest : public test::NotebookStoreFixture {
protected:
    void SetUp() override
    {
        NotebookStoreFixture::SetUp();
        for (const QString &title : {"A", "B", "C", "D"})
            storeBlock(NotebookBlockKind::text, title);
    }

    // Back to the rows above, through the controller (which saves what it moves).
    static void reset(NotebookDataController &controller)
    {
        // Counting from 0 restores the order only if blocks() lists A to D however the dashboard
        // currently orders them.
        qint64 order = 0;
        for (const auto &block : controller.blocks()) {
            const QString &title = block->title();
            block->setDashboardInline(title == "C");
            block->setBlockWidthFraction(title == "B" || title == "C" ? 0.5 : 1);
            block->setDashboardSortOrder(order++);
        }
        // Flags and sort orders were set on the blocks directly, so the cached dashboard list must
        // be dropped before a layout is prepared from it.
        controller.invalidateDashboardBlocks();
    }

    // "title" heads a row, "+title" is inline; fractions other than 1 follow "@".
    static QStringList dashboardRows(const NotebookDataController &controller)
    {
        QStringList result;
        for (const auto &block : controller.cachedDashboardBlocks()) {
            QString entry = (block->dashboardInline() ? QStringLiteral("+") : QString()) + block->title();
            // QString::number keeps six significant digits, so 0.2 reads "@0.2" and tiny rounding
            // differences do not show.
            if (block->blockWidthFraction() != 1)
                entry += QStringLiteral("@") + QString::number(block->blockWidthFraction());
            result << entry;
        }
        return result;
    }
};

} // namespace

TEST_F(DashboardDropTest, DropsChangeOrderRowsAndFractions)
{
    struct Case {
        const char *name;
        int source;
        // insertInRow takes a row and then an item index counted over the whole grid: (1, 2) is C
        // and (1, 1) is B.
        I intent;
        // Picks the side of the target when the source comes from another row. Within one row it
        // does not: B dropped on C at 700 is left of C's middle, 740, and still ends up after C.
        double pointerX;
        QStringList expected;
    };
    // At width 1000 editing: B spans 20-500, C 500-980.
    const std::vector<Case> cases{
        {"D onto C's right half joins the row in place", 3, I::insertInRow(1, 2), 900, {"A", "B@0.5", "+C@0.5", "+D@0.2"}},
        {"A between [B C] and [D] becomes a row there", 0, I::insertRow(2), 500, {"B@0.5", "+C@0.5", "A", "D"}},
        {"B onto C in its own row swaps them", 1, I::insertInRow(1, 2), 700, {"A", "C@0.5", "+B@0.5", "D"}},
        {"D onto B's left half heads the row", 3, I::insertInRow(1, 1), 100, {"A", "D@0.2", "+B@0.5", "+C@0.5"}},
        {"the head of a row leaving keeps the rest a row", 1, I::insertRow(3), 500, {"A", "C@0.5", "D", "B@0.5"}},
        {"a new first row", 2, I::insertRow(0), 500, {"C@0.5", "A", "B@0.5", "D"}},
    };
    for (const Case &c : cases) {
        auto controller = open();
        // The cases share one store and each drop is saved, so without this a case would start
        // from the rows the previous one left.
        reset(*controller);
        DashboardGridLayout layout;
        layout.prepare(controller->cachedDashboardBlocks(), 1000, false);
        // In the first case 900 is right of C's middle, so D lands after C, turns inline and takes
        // 0.2; B and C keep 0.5 and the stored sum becomes 1.2. When B leaves [B C], C must lose
        // its inline flag, or it would join the row above.
        DashboardDrop::applyDrop(*controller, layout, c.source, c.intent, c.pointerX);
        EXPECT_EQ(dashboardRows(*controller), c.expected) << c.name;
        // Saved when the drop ends, flags and widths too: a store opened on the file at once,
        // with no event-loop turn between, reads the same rows.
        const auto store = openContainer();
        EXPECT_EQ(dashboardRows(*open(store.get())), c.expected) << c.name << " (stored)";
    }
}

TEST_F(DashboardDropTest, IntentsFollowTheRowBands)
{
    auto controller = open();
    reset(*controller);
    DashboardGridLayout layout;
    layout.prepare(controller->cachedDashboardBlocks(), 1000, false);
    // Rows: [A] 8-189, [B C] 237-418, [D] 466-647.
    struct Case {
        const char *name;
        int source;
        QPointF point;
        // Empty when the drop would leave the rows as they are, such as A dropped just above its
        // own lone row. A row index equal to the row count, 3 here, means after the last row.
        std::optional<I> expected;
    };
    const std::vector<Case> cases{
        {"anywhere above the grid", 3, {500, -300}, I::insertRow(0)},
        {"anywhere below the grid", 0, {500, 3000}, I::insertRow(3)},
        {"below the grid, the source alone in the last row", 3, {500, 3000}, std::nullopt},
        {"just above its own lone row", 0, {500, 0}, std::nullopt},
        {"between two rows", 0, {500, 440}, I::insertRow(2)},
        {"just above its own shared row splits it off", 1, {300, 220}, I::insertRow(1)},
        {"inside another row, over its second item", 0, {700, 300}, I::insertInRow(1, 2)},
        {"inside its own row, over the other item", 1, {100, 300}, I::insertInRow(1, 2)},
        {"over itself, alone in its row", 3, {500, 500}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DashboardDrop::computeDropIntent(layout, c.point, c.source), c.expected) << c.name;

    // An open gap keeps the target while the pointer stays within 24 points of it.
    layout.insertRowGapBeforeIndex = 2;
    // This pass opens the gap after [B C]: it starts at 418 + 48 = 466, is 60 high and ends at
    // 526, which pushes [D] down to 574.
    layout.prepare(controller->cachedDashboardBlocks(), 1000, false);
    const QRectF gap = *layout.insertGapFrame();
    EXPECT_EQ(DashboardDrop::computeDropIntent(layout, {500, gap.bottom() + 23}, 0), I::insertRow(2));
}

TEST(DashboardWidthResizeTest, NeighboursGiveWayDownToTheMinimum)
{
    struct Case {
        const char *name;
        std::vector<double> fractions;
        double delta;
        double width;
        std::vector<double> expected;
    };
    // The least fraction is the larger of 200 points and a fifth of the row. At 960 points that is
    // about 0.208, at 2000 it is 0.2.
    const double m = 200.0 / 960;
    // In the third case +96 adds 0.1, which would take the neighbours to 0.2 each, below m. They
    // stop at m, so the block gets 1 - 2m, about 0.583, and not 0.6. Shrinking hands nothing to
    // the neighbours.
    const std::vector<Case> cases{
        {"two halves, +96", {0.5, 0.5}, 96, 960, {0.6, 0.4}},
        {"three, +48", {0.4, 0.3, 0.3}, 48, 960, {0.45, 0.275, 0.275}},
        {"the others bottom out and the block is capped", {0.5, 0.25, 0.25}, 96, 960, {1 - 2 * m, m, m}},
        {"shrinking leaves room", {0.5, 0.5}, -400, 960, {m, 0.5}},
        {"a lone block", {1}, -100, 800, {0.875}},
        {"never wider than the row", {1}, 500, 800, {1}},
        {"others that cannot give way: the block keeps the minimum", {0.5, 0.2, 0.2, 0.2, 0.2, 0.2}, 10, 960, {m, 0.2, 0.2, 0.2, 0.2, 0.2}},
        // Past 1,000 points 200 points is less than a fifth: the fifth holds.
        {"a wide row keeps a fifth", {0.5, 0.5}, -1800, 2000, {0.2, 0.5}},
        {"a wide row's neighbours keep a fifth", {0.5, 0.5}, 1800, 2000, {0.8, 0.2}},
    };
    for (const Case &c : cases) {
        const auto actual = DashboardDrop::resizedFractions(c.fractions, 0, c.delta, c.width);
        // Fatal on purpose: the loop below indexes expected by the size of actual.
        ASSERT_EQ(actual.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], c.expected[i], 1e-9) << c.name << " block " << i;
    }
}

/*
 * Pins down the grid's geometry with hand-computed frames, for editing and for published
 * dashboards. Items go through prepare(), which groups them into rows and caches frames, rows, the
 * drop gap and the content size that the tests then read. At width 1000 the content is 960 points
 * wide after 20 point side margins, the first row starts at 8, rows are 48 apart and 32 points
 * follow the last one. The gap index is set on the layout between passes and is followed by a new
 * prepare().
 */
#include "Views/Notebook/Dashboard/DashboardGridLayout.h"

#include <gtest/gtest.h>

using namespace vorn;
using Item = DashboardGridLayout::Item;
using K = NotebookBlockKind;

TEST(DashboardGridLayoutTest, WidthsAndHeightsInBothGeometries)
{
    struct Case {
        const char *name;
        std::vector<Item> items;
        bool published;
        std::vector<QRectF> frames;
    };
    // Published halves are (960 - 12) / 2 = 474 wide with the gutter between them; editing frames
    // are 6 wider and touch. A lone half has no gutter to pay for: 480, or 486 while editing.
    // Around the block's own height come 41 points when editing and 29 when published, so 380
    // gives 421 or 409. In the last case the text is raised to 80 and the query to 200, giving 121
    // and 241; the text is not stretched, but the next row starts at 8 + 241 + 48 = 297.
    const std::vector<Case> cases{
        {"two halves, editing", {{K::chart, 380, 0.5, false}, {K::chart, 380, 0.5, true}}, false,
         {{20, 8, 480, 421}, {500, 8, 480, 421}}},
        {"two halves, published", {{K::chart, 380, 0.5, false}, {K::chart, 380, 0.5, true}}, true,
         {{20, 8, 474, 409}, {506, 8, 474, 409}}},
        {"0.7 and 0.6 scaled to the row, editing", {{K::chart, 380, 0.7, false}, {K::chart, 380, 0.6, true}}, false,
         {{20, 8, 516, 421}, {536, 8, 444, 421}}},
        {"a lone half is never scaled", {{K::chart, 380, 0.5, false}}, false, {{20, 8, 486, 421}}},
        {"a lone half, published", {{K::chart, 380, 0.5, false}}, true, {{20, 8, 480, 409}}},
        {"an inline first block still starts the first row", {{K::text, 50, 1, true}}, true, {{20, 8, 960, 109}}},
        {"below the kind's minimum: the minimum; rows as tall as their tallest",
         {{K::text, 50, 0.5, false}, {K::query, 10, 0.5, true}, {K::singleValue, 0, 1, false}}, false,
         {{20, 8, 480, 121}, {500, 8, 480, 241}, {20, 297, 960, 161}}},
    };
    for (const Case &c : cases) {
        DashboardGridLayout layout;
        layout.prepare(c.items, 1000, c.published);
        // Has to stop the test on a mismatch, since the loop reads cachedAttributes by the index
        // of the expected frames.
        ASSERT_EQ(layout.cachedAttributes().size(), c.frames.size()) << c.name;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const QRectF &actual = layout.cachedAttributes()[i];
            EXPECT_NEAR(actual.x(), c.frames[i].x(), 1e-9) << c.name << " item " << i;
            EXPECT_NEAR(actual.y(), c.frames[i].y(), 1e-9) << c.name << " item " << i;
            EXPECT_NEAR(actual.width(), c.frames[i].width(), 1e-9) << c.name << " item " << i;
            EXPECT_NEAR(actual.height(), c.frames[i].height(), 1e-9) << c.name << " item " << i;
        }
    }
}

TEST(DashboardGridLayoutTest, ScalesOnlyRowsAboveOne)
{
    DashboardGridLayout layout;
    // The first row adds up to exactly 1 and is left alone. The second adds up to 1.0001 and is
    // scaled by that sum, so both end at 980, the right edge of the content.
    layout.prepare({{K::chart, 0, 0.5, false}, {K::chart, 0, 0.5, true}, {K::chart, 0, 0.5, false}, {K::chart, 0, 0.5001, true}},
                   1000, true);
    EXPECT_DOUBLE_EQ(layout.cachedAttributes()[1].right(), 980);
    EXPECT_DOUBLE_EQ(layout.cachedAttributes()[3].right(), 980);
    EXPECT_NEAR(layout.cachedAttributes()[2].width(), 948 * 0.5 / 1.0001, 1e-9);
    // Published widths of 0.7 and 0.6.
    layout.prepare({{K::chart, 0, 0.7, false}, {K::chart, 0, 0.6, true}}, 1000, true);
    // 948 * 0.7 / 1.3, where 948 is the content less one 12 point gutter. Published widths are not
    // rounded to whole points.
    EXPECT_NEAR(layout.cachedAttributes()[0].width(), 510.4615, 1e-4);
    EXPECT_NEAR(layout.cachedAttributes()[1].width(), 437.5385, 1e-4);
}

TEST(DashboardGridLayoutTest, EmptyGridsAndOutOfRangeItems)
{
    DashboardGridLayout layout;
    layout.prepare(std::vector<Item>{}, 1000, false);
    EXPECT_TRUE(layout.cachedAttributes().empty());
    EXPECT_TRUE(layout.cachedRows().empty());
    // An empty grid still has its top inset of 8 and its bottom inset of 32.
    EXPECT_EQ(layout.collectionViewContentSize(), QSizeF(1000, 40));
    layout.prepare({{K::chart, 0, 1, false}}, 1000, false, /*hasSource=*/false);
    // A default QSizeF is -1 by -1, an invalid size, and so differs from the empty grid above.
    EXPECT_EQ(layout.collectionViewContentSize(), QSizeF());
    layout.prepare({{K::chart, 0, 1, false}}, 1000, false);
    // Both ends are checked: an index equal to the item count and a negative one give an empty
    // optional.
    EXPECT_FALSE(layout.layoutAttributesForItem(1));
    EXPECT_FALSE(layout.layoutAttributesForItem(-1));
    EXPECT_TRUE(layout.layoutAttributesForItem(0));
    // Only a changed width calls for a new layout here.
    EXPECT_FALSE(DashboardGridLayout::shouldInvalidateLayout(1000, 1000));
    EXPECT_TRUE(DashboardGridLayout::shouldInvalidateLayout(1000, 999));
}

TEST(DashboardGridLayoutTest, TheDropGapAdds108)
{
    const std::vector<Item> items{{K::chart, 380, 1, false}, {K::text, 50, 1, false}};
    DashboardGridLayout layout;
    layout.prepare(items, 1000, false);
    // A copy, because each later prepare() replaces the cached frames.
    const auto plain = layout.cachedAttributes();
    const double plainHeight = layout.collectionViewContentSize().height();
    EXPECT_DOUBLE_EQ(plainHeight, 8 + 421 + 48 + 121 + 32);
    ASSERT_EQ(layout.cachedRows().size(), 2u);
    EXPECT_EQ(layout.cachedRows()[1], (DashboardRowInfo{1, 1, QRectF(20, 477, 960, 121)}));

    layout.insertRowGapBeforeIndex = 0;
    layout.prepare(items, 1000, false);
    // The gap takes the place of the first row, 60 high from 8. Another 48 follow it, so the first
    // item moves from 8 to 116.
    EXPECT_EQ(layout.insertGapFrame(), QRectF(20, 8, 960, 60));
    EXPECT_DOUBLE_EQ(layout.cachedAttributes()[0].y(), plain[0].y() + 108);
    EXPECT_DOUBLE_EQ(layout.collectionViewContentSize().height(), plainHeight + 108);

    layout.insertRowGapBeforeIndex = 2;
    layout.prepare(items, 1000, false);
    // An index equal to the row count puts the gap after the last row: no item moves, but the
    // content still grows by 60 + 48.
    EXPECT_EQ(layout.cachedAttributes(), plain);
    EXPECT_EQ(layout.insertGapFrame(), QRectF(20, 8 + 421 + 48 + 121 + 48, 960, 60));
    EXPECT_DOUBLE_EQ(layout.collectionViewContentSize().height(), plainHeight + 108);

    layout.insertRowGapBeforeIndex = 3;
    layout.prepare(items, 1000, false);
    // Past the row count there is no place for a gap, so none is made.
    EXPECT_FALSE(layout.insertGapFrame());
    layout.insertRowGapBeforeIndex.reset();
    layout.prepare(items, 1000, false);
    // Clearing the index brings the first frames back, so nothing of a gap survives into the next
    // pass.
    EXPECT_EQ(layout.cachedAttributes(), plain);
}

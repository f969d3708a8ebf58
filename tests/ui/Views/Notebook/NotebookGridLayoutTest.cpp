/*
 * Feeds lists of block kind, height and inline flag to prepare and compares the frames, rows and
 * content size that the layout then reports. Two tests share one four-block example, first plain,
 * then with an insertion gap or bar. The others cover empty or absent content, a row wider than
 * the view, blocks under their minimum height, and the static row insets.
 */
#include "Views/Notebook/Blocks/NotebookGridLayout.h"

#include <gtest/gtest.h>

using namespace vorn;
using Item = NotebookGridLayout::Item;

namespace {

// A query of 380, two cards (the second inline), a text of 100: content height 891 at width 1000.
std::vector<Item> workedExample()
{
    return {{NotebookBlockKind::query, 380, false},
            {NotebookBlockKind::singleValue, 120, false},
            {NotebookBlockKind::singleValue, 120, true},
            {NotebookBlockKind::text, 100, false}};
}

} // namespace

TEST(NotebookGridLayoutTest, WorkedExamplePlacesRowsAndCards)
{
    NotebookGridLayout layout;
    layout.prepare(workedExample(), 1000);
    // A frame is 41 taller than its block and rows stand 48 apart: 32 + 380 + 41 = 453, so the
    // cards start at 501. A card of 120 gives 169, not 161, because a minimum height applies
    // before the 41 is added.
    const std::vector<QRectF> expected{{20, 32, 960, 421}, {20, 501, 240, 169}, {272, 501, 240, 169}, {20, 718, 960, 141}};
    EXPECT_EQ(layout.cachedAttributes(), expected);
    EXPECT_EQ(layout.collectionViewContentSize(), QSizeF(1000, 891));
    const std::vector<NotebookRowInfo> rows{{0, 0, {20, 32, 960, 421}}, {1, 2, {20, 501, 960, 169}}, {3, 3, {20, 718, 960, 141}}};
    EXPECT_EQ(layout.cachedRows(), rows);
    EXPECT_FALSE(layout.insertGapFrame());
    EXPECT_FALSE(layout.insertBarFrame());
    EXPECT_EQ(layout.layoutAttributesForElements({0, 600, 1000, 10}), (std::vector<int>{1, 2}));
    EXPECT_FALSE(layout.layoutAttributesForItem(4));
}

TEST(NotebookGridLayoutTest, GapAndBarVariantsOfTheWorkedExample)
{
    struct Case {
        const char *name;
        std::optional<int> gap, bar;
        std::optional<QRectF> gapFrame, barFrame;
        double row1Top, contentHeight;
    };
    // A gap moves what follows by 60 + 48 = 108, so row 1 goes from 501 to 609. A bar before row 1
    // moves nothing: it starts 60 above the row and reaches 16 into it. Above row 0 there are only
    // 32, so row 1 moves by 28 as room for the bar's 60 is made. Index 3 is valid for a gap, but a
    // bar needs a row after it.
    const std::vector<Case> cases{
        {"gap before row 1", 1, {}, QRectF(20, 501, 960, 60), {}, 609, 999},
        {"bar before row 1", {}, 1, {}, QRectF(20, 441, 960, 76), 501, 891},
        {"bar before row 0", {}, 0, {}, QRectF(20, 0, 960, 60), 529, 919},
        {"gap after the last row", 3, {}, QRectF(20, 907, 960, 60), {}, 501, 999},
        {"gap past the row count", 4, {}, {}, {}, 501, 891},
        {"bar at the row count", {}, 3, {}, {}, 501, 891},
        // The gap comes first; the bar is measured from the position after it.
        {"gap and bar before row 1", 1, 1, QRectF(20, 501, 960, 60), QRectF(20, 549, 960, 76), 609, 999},
    };
    for (const Case &c : cases) {
        NotebookGridLayout layout;
        layout.insertRowGapBeforeIndex = c.gap;
        layout.insertBarBeforeRowIndex = c.bar;
        layout.prepare(workedExample(), 1000);
        EXPECT_EQ(layout.insertGapFrame(), c.gapFrame) << c.name;
        EXPECT_EQ(layout.insertBarFrame(), c.barFrame) << c.name;
        EXPECT_EQ(layout.cachedRows().at(1).frame.top(), c.row1Top) << c.name;
        EXPECT_EQ(layout.collectionViewContentSize().height(), c.contentHeight) << c.name;
    }
}

TEST(NotebookGridLayoutTest, EmptyNotebookAndMissingSource)
{
    NotebookGridLayout layout;
    // Index 0 equals the row count here, yet without rows neither frame appears, and the height is
    // just the two margins of 32.
    layout.insertRowGapBeforeIndex = 0;
    layout.insertBarBeforeRowIndex = 0;
    layout.prepare(std::vector<Item>{}, 800);
    EXPECT_EQ(layout.collectionViewContentSize(), QSizeF(800, 64));
    EXPECT_TRUE(layout.cachedRows().empty());
    EXPECT_FALSE(layout.insertGapFrame());
    EXPECT_FALSE(layout.insertBarFrame());

    // The false argument outweighs the four items passed with it: even the width drops to 0, while
    // an empty list keeps 800.
    layout.prepare(workedExample(), 800, false);
    EXPECT_EQ(layout.collectionViewContentSize(), QSizeF(0, 0));
    EXPECT_TRUE(layout.layoutAttributesForElements({0, 0, 800, 2000}).empty());
    EXPECT_FALSE(layout.layoutAttributesForItem(0));
}

TEST(NotebookGridLayoutTest, RowsFollowInlineFlagsAndMinimumHeights)
{
    NotebookGridLayout layout;
    // An inline first block still starts row 0; three cards run past the content width
    // unwrapped; an inline chart joins the cards' row at the full width.
    layout.prepare(std::vector<Item>{{NotebookBlockKind::singleValue, 0, true},
                                     {NotebookBlockKind::singleValue, 0, true},
                                     {NotebookBlockKind::singleValue, 0, true},
                                     {NotebookBlockKind::chart, 10, true},
                                     {NotebookBlockKind::text, 10, false},
                                     {NotebookBlockKind::query, 10, false}},
                   500);
    ASSERT_EQ(layout.cachedRows().size(), 3u);
    EXPECT_EQ(layout.cachedRows()[0].endIndex, 3);
    // The third card starts at 20 + 2 * 252 = 524, and the chart follows at 524 + 240 + 12 = 776.
    EXPECT_EQ(layout.cachedAttributes()[2], QRectF(524, 32, 240, 169)) << "252 per card, past the right inset";
    EXPECT_EQ(layout.cachedAttributes()[3], QRectF(776, 32, 460, 321)) << "a chart below 280 is laid out at 280 + 41";
    EXPECT_EQ(layout.cachedRows()[0].frame.height(), 321);
    // The minimum is 80 for a text and 200 for a query, each with 41 added.
    EXPECT_EQ(layout.cachedAttributes()[4].height(), 121);
    EXPECT_EQ(layout.cachedAttributes()[5].height(), 241);
}

TEST(NotebookGridLayoutTest, RowInsetsFromKinds)
{
    using K = NotebookBlockKind;
    EXPECT_EQ(NotebookGridLayout::rowTopInset({}), 0);
    EXPECT_EQ(NotebookGridLayout::rowTopInset({K::singleValue, K::singleValue}), 16);
    // A chart beside a card raises the row's inset from 16 to 29.
    EXPECT_EQ(NotebookGridLayout::rowTopInset({K::singleValue, K::chart}), 29);
    EXPECT_EQ(NotebookGridLayout::rowBottomInset({K::singleValue}), 0);
    EXPECT_EQ(NotebookGridLayout::rowBottomInset({K::text}), 12);
}

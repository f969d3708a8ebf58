/*
 * Checks notebook drag and drop in two stages: turning a pointer position into an intent, then
 * applying an intent to stored blocks. The first stage needs only a prepared layout and a parallel
 * list of block kinds, so it runs on a fixed table of items. The second opens a controller on a
 * real store, prepares a layout from its blocks, performs the drop, and compares the order and
 * inline flags both in memory and in the file. Sources are block indices, while intents count rows
 * and slots within a row, all from zero.
 */
#include "Views/Notebook/Blocks/NotebookDropIntent.h"

#include "ui/Views/Notebook/NotebookStoreFixture.h"

#include <gtest/gtest.h>

using namespace vorn;
using Item = NotebookGridLayout::Item;
using K = NotebookBlockKind;

namespace {

// Rows: [query] 32-453, [card, card] 501-670, [text] 718-859, [card] 907-1076; width 1000.
const std::vector<Item> items{{K::query, 380, false}, {K::singleValue, 0, false}, {K::singleValue, 0, true},
                              {K::text, 100, false}, {K::singleValue, 0, false}};

// Keeps one kind per item in the same order, because a case's source index has to mean the same
// block in both lists.
std::vector<K> kinds()
{
    std::vector<K> result;
    for (const Item &item : items)
        result.push_back(item.kind);
    return result;
}

} // namespace

TEST(NotebookDropIntentTest, IntentsOverTheRows)
{
    using I = NotebookDropIntent;
    // An expected nullopt means the drop would leave the block where it is. For source 0 at y 470,
    // the pointer is between rows 0 and 1, and a new row there would put the block back in its own
    // place.
    struct Case {
        const char *name;
        int source;
        QPointF point;
        std::optional<I> expected;
        // Cases that omit this run with no gap open.
        std::optional<int> gap = std::nullopt;
    };
    // Over a card row, the slot is the one after the nearest card, counted with the source still
    // in place. At x 266 the pointer is 6 from both A's edge at 260 and B's at 272, so the left
    // card wins and the slot is 1.
    const std::vector<Case> cases{
        {"a block alone in its row, over its upper half", 0, {500, 100}, std::nullopt},
        {"a block alone in its row, over its lower half", 0, {500, 440}, std::nullopt},
        {"a block alone in its row, just below it", 0, {500, 470}, std::nullopt},
        {"a full-width block over a card row's upper half", 3, {500, 520}, I::insertRow(1)},
        {"a full-width block over a card row's lower half", 0, {500, 650}, I::insertRow(2)},
        {"a card over a row headed by a full-width block", 4, {500, 100}, I::insertRow(0)},
        {"anywhere above the first row", 3, {500, -400}, I::insertRow(0)},
        {"below the last row", 0, {500, 5000}, I::insertRow(4)},
        {"below the last row, which is the source's own", 4, {500, 5000}, std::nullopt},
        {"between two rows", 3, {500, 470}, I::insertRow(1)},
        {"a card over another card row, on a card", 4, {300, 600}, I::insertInRow(1, 2)},
        {"a card over another card row, right of every card", 4, {900, 600}, I::insertInRow(1, 2)},
        {"a card between two cards, equally near: the leftmost", 4, {266, 600}, I::insertInRow(1, 1)},
        {"a card over itself", 1, {100, 600}, std::nullopt},
        {"a card over its row's other card", 1, {300, 600}, I::insertInRow(1, 2)},
        {"a card just above its own shared row splits out", 1, {100, 480}, I::insertRow(1)},
        {"inside an open gap, after the rows moved", 3, {500, 490}, I::insertRow(1), 1},
        {"24 points below an open gap", 3, {500, 584}, I::insertRow(1), 1},
    };
    for (const Case &c : cases) {
        NotebookGridLayout layout;
        // Set before prepare so that the rows are laid out with the gap already open.
        layout.insertRowGapBeforeIndex = c.gap;
        layout.prepare(items, 1000);
        EXPECT_EQ(NotebookDrop::computeDropIntent(layout, kinds(), c.point, c.source), c.expected) << c.name;
    }
    // With no rows there is nothing to aim at, so even a valid point gives no intent.
    NotebookGridLayout empty;
    empty.prepare(std::vector<Item>{}, 1000);
    EXPECT_FALSE(NotebookDrop::computeDropIntent(empty, {}, {10, 10}, 0));
}

// The arguments are the number of blocks already in the row and the slot of the new one. The
// newcomer gets 1/(n+2) and the others split the rest evenly: for two blocks, 1/4 and then 3/4 / 2
// = 3/8 each.
TEST(NotebookDropIntentTest, DivisionFractions)
{
    const auto near = [](std::vector<double> actual, std::vector<double> expected) {
        // Stops the lambda on a size mismatch, before the loop could index past the end of
        // expected.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
    };
    near(NotebookDrop::divisionFractions(1, 1), {2.0 / 3, 1.0 / 3});
    near(NotebookDrop::divisionFractions(2, 2), {3.0 / 8, 3.0 / 8, 1.0 / 4});
    near(NotebookDrop::divisionFractions(2, 0), {1.0 / 4, 3.0 / 8, 3.0 / 8});
}

// Q | A +B +C | T | D, in a real store.
class NotebookDropOutcomeTest : public test::NotebookStoreFixture {
protected:
    void SetUp() override
    {
        NotebookStoreFixture::SetUp();
        storeBlock(K::query, "Q", false, 380);
        storeBlock(K::singleValue, "A");
        storeBlock(K::singleValue, "B", true);
        storeBlock(K::singleValue, "C", true);
        storeBlock(K::text, "T", false, 100);
        storeBlock(K::singleValue, "D");
    }
};

TEST_F(NotebookDropOutcomeTest, OrderAndInlineFlagsAreKeptAfterReopening)
{
    using I = NotebookDropIntent;
    // The pointer's x settles the side of the card: insertInRow(1, 1) at x 40, near A's left edge,
    // lands before A, while insertInRow(1, 2) at x 500, near B's right edge, lands after B.
    // Whichever card ends up first in a row loses its inline mark, and a displaced head gains one.
    struct Case {
        const char *name;
        int source;
        I intent;
        double pointerX;
        QStringList expected;
    };
    // Card A spans x 20-260, B 272-512, C 524-764 in row 1.
    const std::vector<Case> cases{
        {"a card before another row's head becomes its head", 5, I::insertInRow(1, 1), 40, {"Q", "D", "+A", "+B", "+C", "T"}},
        {"a card after another row's card joins the row", 5, I::insertInRow(1, 2), 500, {"Q", "A", "+B", "+D", "+C", "T"}},
        {"a row head split out just above its row", 1, I::insertRow(1), 0, {"Q", "A", "B", "+C", "T", "D"}},
        {"a card moved within its own row", 3, I::insertInRow(1, 1), 40, {"Q", "C", "+A", "+B", "T", "D"}},
        {"a row head moved within its own row", 1, I::insertInRow(1, 3), 700, {"Q", "B", "+C", "+A", "T", "D"}},
        {"a row head dropped after the last row", 1, I::insertRow(4), 0, {"Q", "B", "+C", "T", "D", "A"}},
        {"a full-width block before a card row", 4, I::insertRow(1), 0, {"Q", "T", "A", "+B", "+C", "D"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the starting order in the file before each case.
        {
            // SetUp runs once for the whole test, so each case would otherwise start from the
            // previous case's result. Blocks are matched by title because their positions have
            // changed by then.
            auto reset = open();
            const QStringList titles{"Q", "A", "B", "C", "T", "D"};
            for (int i = 0; i < titles.size(); ++i) {
                for (const auto &block : reset->blocks()) {
                    if (block->title() == titles[i]) {
                        block->setSortOrder(i);
                        block->setNotebookInline(titles[i] == "B" || titles[i] == "C");
                    }
                }
            }
            reset->saveContext();
        }
        auto controller = open();
        NotebookGridLayout layout;
        // Prepared from the controller's own blocks, so that source and row numbers refer to the
        // same order.
        layout.prepare(controller->blocks(), 1000);
        EXPECT_TRUE(NotebookDrop::performDrop(*controller, layout, c.intent, c.source, c.pointerX));
        EXPECT_EQ(rows(*controller), c.expected);
        // Read back from the file before the event loop turns (no autosave has run).
        EXPECT_EQ(storedRows(), c.expected);
    }
}

TEST_F(NotebookDropOutcomeTest, ARowPastTheEndOrASourcePastTheBlocksMovesNothing)
{
    auto controller = open();
    NotebookGridLayout layout;
    layout.prepare(controller->blocks(), 1000);
    const QStringList before = rows(*controller);
    // The source is valid here (D is block 5), but the rows run only from 0 to 3.
    EXPECT_FALSE(NotebookDrop::performDrop(*controller, layout, NotebookDropIntent::insertInRow(9, 1), 5, 0));
    // Now the row is valid and the source is one past the last of six blocks.
    EXPECT_FALSE(NotebookDrop::performDrop(*controller, layout, NotebookDropIntent::insertRow(0), 6, 0));
    EXPECT_EQ(rows(*controller), before);
}

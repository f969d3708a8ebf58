/*
 * Pins how a change from one list of block ids to another becomes a list update. One test is a
 * table of old and new lists with the kind of update each must give; the other replays the
 * computed moves on a plain vector to show that they end in the target order.
 */
#include "Views/Notebook/Blocks/NotebookBlocksDiff.h"

#include <gtest/gtest.h>

using namespace vorn;
using Kind = NotebookBlocksDiff::Kind;

TEST(NotebookBlocksDiffTest, RulesPickTheSmallestUpdate)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(), d = QUuid::createUuid();
    struct Case {
        const char *name;
        std::vector<QUuid> old, current;
        NotebookBlocksDiff expected;
    };
    // Moves carry index -1 and pairs of from and to, each counted in the list as the earlier moves
    // left it. For first to last, a b c d becomes b a c d, then b c a d, then b c d a.
    const std::vector<Case> cases{
        {"nothing shown before", {}, {a}, {Kind::reloadAll}},
        {"nothing shown and nothing now", {}, {}, {Kind::reloadAll}},
        {"unchanged", {a, b}, {a, b}, {Kind::none}},
        {"one added in the middle", {a, b}, {a, c, b}, {Kind::insertItem, 1}},
        {"one added at the end", {a, b}, {a, b, c}, {Kind::insertItem, 2}},
        {"the only block removed", {a}, {}, {Kind::deleteItem, 0}},
        {"one removed", {a, b, c}, {a, c}, {Kind::deleteItem, 1}},
        {"two added at once", {a}, {a, b, c}, {Kind::reloadAll}},
        {"one replaced by another", {a, b}, {a, c}, {Kind::reloadAll}},
        {"an addition that also moves", {a, b}, {b, a, c}, {Kind::reloadAll}},
        {"a removal that also moves", {a, b, c}, {c, a}, {Kind::reloadAll}},
        {"one moved down", {a, b, c}, {b, a, c}, {Kind::moves, -1, {{1, 0}}}},
        {"first to last", {a, b, c, d}, {b, c, d, a}, {Kind::moves, -1, {{1, 0}, {2, 1}, {3, 2}}}},
        {"last to first", {a, b, c, d}, {d, a, b, c}, {Kind::moves, -1, {{3, 0}}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NotebookBlocksDiff::between(c.old, c.current), c.expected) << c.name;
}

TEST(NotebookBlocksDiffTest, ReplayedMovesReachTheNewOrder)
{
    std::vector<QUuid> ids;
    for (int i = 0; i < 7; ++i)
        ids.push_back(QUuid::createUuid());
    const std::vector<QUuid> target{ids[6], ids[2], ids[0], ids[5], ids[1], ids[4], ids[3]};
    std::vector<QUuid> working = ids;
    for (const auto &[from, to] : NotebookBlocksDiff::movesBetween(ids, target)) {
        const QUuid moved = working[size_t(from)];
        // The target index counts the list without the moved id, so the erase has to come before
        // the insert.
        working.erase(working.begin() + from);
        working.insert(working.begin() + to, moved);
    }
    EXPECT_EQ(working, target);
}

#pragma once

#include <QUuid>

#include <utility>
#include <vector>

namespace vorn {

// How the block list brings its items from the ids it last showed to the current ones: the
// smallest update the rules allow, else a full reload.
struct NotebookBlocksDiff {
    enum class Kind { reloadAll, none, insertItem, deleteItem, moves };
    Kind kind = Kind::reloadAll;
    int index = -1;                          // insertItem, deleteItem
    std::vector<std::pair<int, int>> moves; // (from, to), applied in order

    bool operator==(const NotebookBlocksDiff &) const = default;

    static NotebookBlocksDiff between(const std::vector<QUuid> &old, const std::vector<QUuid> &current);
    // The moves that turn `old` into `current` (the same ids in another order), each against
    // the order left by the moves before it.
    static std::vector<std::pair<int, int>> movesBetween(std::vector<QUuid> old, const std::vector<QUuid> &current);
};

} // namespace vorn

/*
 * Compares the block ids last shown with the current ones and picks the item update that turns one
 * into the other. A lone insertion or removal is reported with its index, and a pure reordering as
 * a list of moves. Everything else falls back to a full reload, as does an empty old list.
 */
#include "Views/Notebook/Blocks/NotebookBlocksDiff.h"

#include <algorithm>
#include <set>

namespace vorn {

// Fixes the slots from left to right: for the same distinct ids, slots 0 to e match `current`
// after step e. Turning A B C into B C A yields (1, 0), giving B A C, then (2, 1).
std::vector<std::pair<int, int>> NotebookBlocksDiff::movesBetween(std::vector<QUuid> working, const std::vector<QUuid> &current)
{
    std::vector<std::pair<int, int>> moves;
    for (int e = 0; e < int(current.size()); ++e) {
        const auto at = std::find(working.begin(), working.end(), current[size_t(e)]);
        if (at == working.end())
            continue;
        const int i = int(at - working.begin());
        if (i == e)
            continue;
        // Copied first, because the erase invalidates `at`.
        const QUuid id = *at;
        working.erase(at);
        working.insert(working.begin() + e, id);
        moves.emplace_back(i, e);
    }
    return moves;
}

NotebookBlocksDiff NotebookBlocksDiff::between(const std::vector<QUuid> &old, const std::vector<QUuid> &current)
{
    if (old.empty())
        return {Kind::reloadAll};
    const std::set<QUuid> oldSet(old.begin(), old.end());
    const std::set<QUuid> currentSet(current.begin(), current.end());
    std::vector<QUuid> added, removed;
    for (const QUuid &id : current)
        if (!oldSet.count(id))
            added.push_back(id);
    for (const QUuid &id : old)
        if (!currentSet.count(id))
            removed.push_back(id);
    // The id must be present, since erasing at end() is undefined.
    const auto without = [](std::vector<QUuid> ids, const QUuid &id) {
        ids.erase(std::find(ids.begin(), ids.end(), id));
        return ids;
    };
    if (added.empty() && removed.empty() && old == current)
        return {Kind::none};
    // Equality of the remainder rejects an insertion that comes with a reordering.
    if (added.size() == 1 && removed.empty() && old.size() + 1 == current.size() && without(current, added[0]) == old) {
        const int i = int(std::find(current.begin(), current.end(), added[0]) - current.begin());
        return {Kind::insertItem, i};
    }
    if (removed.size() == 1 && added.empty() && old.size() == current.size() + 1 && without(old, removed[0]) == current) {
        const int i = int(std::find(old.begin(), old.end(), removed[0]) - old.begin());
        return {Kind::deleteItem, i};
    }
    if (added.empty() && removed.empty() && old.size() == current.size() && oldSet == currentSet)
        return {Kind::moves, -1, movesBetween(old, current)};
    return {Kind::reloadAll};
}

} // namespace vorn

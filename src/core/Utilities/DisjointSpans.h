#pragma once

#include <QtGlobal>

#include <iterator>
#include <map>

namespace vorn {

// Spans of a text taken one by one, never overlapping one another, kept by start: whether a new
// span overlaps one taken is a lookup, so a line of thousands of markers settles in n log n
// rather than comparing every pair.
class DisjointSpans {
public:
    bool overlaps(qsizetype start, qsizetype length) const
    {
        // Only the last span starting before this one ends can reach into it.
        auto it = ends_.lower_bound(start + length);
        if (it == ends_.begin())
            return false;
        return std::prev(it)->second > start;
    }
    void take(qsizetype start, qsizetype length) { ends_.emplace(start, start + length); }

private:
    std::map<qsizetype, qsizetype> ends_;
};

} // namespace vorn

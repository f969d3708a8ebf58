#pragma once

#include <algorithm>

namespace vorn {

// A run of UTF-16 units of a text (QString offsets), or of line numbers.
struct TextRange {
    int location = 0;
    int length = 0;

    constexpr int end() const { return location + length; }
    constexpr bool contains(int position) const { return position >= location && position < end(); }
    constexpr TextRange intersected(TextRange other) const
    {
        const int start = std::max(location, other.location);
        const int stop = std::min(end(), other.end());
        return stop >= start ? TextRange{start, stop - start} : TextRange{start, 0};
    }
    constexpr TextRange united(TextRange other) const
    {
        const int start = std::min(location, other.location);
        return {start, std::max(end(), other.end()) - start};
    }
    // The range clamped into a text of `textLength` units.
    constexpr TextRange clamped(int textLength) const
    {
        const int start = std::clamp(location, 0, textLength);
        return {start, std::clamp(end(), start, textLength) - start};
    }
    friend constexpr bool operator==(TextRange, TextRange) = default;
};

// A half-open run of line numbers, lower ..< upper.
struct LineRange {
    int lower = 0;
    int upper = 0;

    constexpr int count() const { return upper - lower; }
    constexpr bool isEmpty() const { return upper <= lower; }
    friend constexpr bool operator==(LineRange, LineRange) = default;
};

} // namespace vorn

#pragma once

#include "CodeEditor/TextRange.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace vorn {

// Line terminators as the editor counts them: LF, CR, CRLF (one terminator), U+2028, U+2029.
inline bool isLineTerminator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// The whole line (terminator included) around `range`, as a text system's line range is
// defined: from the start of the line holding the range's start to past the terminator of the
// line holding its last unit.
inline TextRange lineRangeOf(QStringView text, TextRange range)
{
    const int n = int(text.size());
    auto lineStart = [&](int i) {
        if (i > 0 && i < n && text[i - 1] == u'\r' && text[i] == u'\n')
            --i; // between CR and LF: still the CR's line
        while (i > 0 && !isLineTerminator(text[i - 1]))
            --i;
        return i;
    };
    auto lineEnd = [&](int i) {
        if (i > 0 && i < n && text[i - 1] == u'\r' && text[i] == u'\n')
            return i + 1;
        while (i < n && !isLineTerminator(text[i]))
            ++i;
        if (i < n) {
            if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                return i + 2;
            return i + 1;
        }
        return i;
    };
    const int start = lineStart(std::clamp(range.location, 0, n));
    const int last = range.length > 0 ? std::clamp(range.end() - 1, 0, n) : std::clamp(range.location, 0, n);
    const int end = std::max(start, lineEnd(last));
    return {start, end - start};
}

// The editor's index of lines: every line's range (terminator included) and what is known of
// it, brought up to date after each edit so that only the edited lines lose their information.
template <typename Info>
class LineMap {
public:
    struct Line {
        TextRange range;
        std::optional<Info> info;
    };

    LineMap() : LineMap(QString()) {}
    explicit LineMap(QStringView string) : lines(linesOf(string)) {}

    std::vector<Line> lines;

    int count() const { return int(lines.size()); }

    const Line *lookup(int line) const
    {
        return line >= 0 && line < count() ? &lines[size_t(line)] : nullptr;
    }

    std::optional<int> lineContaining(int index) const
    {
        if (lines.empty())
            return std::nullopt;
        int lower = 0, upper = count();
        while (upper - lower >= 2) {
            const int mid = lower + (upper - lower) / 2;
            if (index < lines[size_t(mid)].range.location)
                upper = mid;
            else
                lower = mid;
        }
        if (lines[size_t(lower)].range.contains(index))
            return lower;
        return std::nullopt;
    }

    std::optional<int> lineOf(int index) const
    {
        if (!lines.empty() && index == lines.back().range.end())
            return count() - 1;
        return lineContaining(index);
    }

    LineRange linesContaining(TextRange range) const
    {
        const int start = std::max(range.location, 0);
        const int end = range.length > 0 ? range.end() - 1 : start;
        const auto first = lineOf(start);
        const auto lastHit = lineContaining(end);
        const int n = count();
        if (!first)
            return {n - 1, n - 1};
        if (range.length < 0)
            return {*first, *first};
        if (!lines.empty() && range == lines.back().range)
            return {n - 1, n};
        return {*first, (lastHit ? *lastHit : n - 1) + 1};
    }

    LineRange linesOf(TextRange range) const
    {
        const LineRange containing = linesContaining(range);
        if (!lines.empty() && lines.back().range.length == 0 && lines.back().range.location == range.end())
            return {containing.lower, count()};
        return containing;
    }

    // The old lines that an edit (edited range in the new text, change in length) replaced.
    LineRange linesAffected(TextRange edited, int changeInLength) const
    {
        const int oldLength = edited.length - changeInLength;
        if (oldLength < 0)
            return {0, 0};
        const int textEnd = lines.empty() ? 0 : lines.back().range.end();
        if (edited.location == textEnd)
            return linesOf({edited.location, 0});
        return linesOf(TextRange{edited.location, oldLength + 1}.intersected({0, textEnd}));
    }

    TextRange charRangeOf(LineRange run) const
    {
        const Line *first = lookup(run.isEmpty() ? 0 : run.lower);
        const Line *last = run.isEmpty() ? lookup(0) : (run.upper - 1 < 0 ? nullptr : lookup(run.upper - 1));
        const int start = first ? first->range.location : 0;
        const int end = last ? last->range.end() : 0;
        return {start, end - start};
    }

    void setInfoOf(int line, std::optional<Info> info)
    {
        if (line >= 0 && line < count())
            lines[size_t(line)].info = std::move(info);
    }

    void updateAfterEditing(QStringView string, TextRange edited, int changeInLength)
    {
        const int n = int(string.size());
        const int oldCount = count();
        const LineRange affected = linesAffected(edited, changeInLength);
        const TextRange region = edited.location == n ? TextRange{edited.location, 0}
                                                      : TextRange{edited.location, edited.length + 1}.intersected({0, n});
        const TextRange whole = lineRangeOf(string, region);
        int start = whole.location, end = whole.end();
        int lower = std::clamp(affected.lower, 0, oldCount);
        int upper = std::clamp(affected.upper, lower, oldCount);
        // A CR and an LF that an edit joins or parts change the line before the edited region
        // (or after it): widen both the old run and the new region until their ends meet.
        for (bool changed = true; changed;) {
            changed = false;
            while (lower > 0 && lines[size_t(lower - 1)].range.end() > start)
                --lower;
            if (lower < oldCount && lower < upper && lines[size_t(lower)].range.location < start) {
                start = lineRangeOf(string, {lines[size_t(lower)].range.location, 0}).location;
                changed = true;
            }
            const int oldEnd = end - changeInLength;
            while (upper < oldCount && lines[size_t(upper)].range.location < oldEnd)
                ++upper;
            if (upper > lower && lines[size_t(upper - 1)].range.end() > oldEnd) {
                const int newEnd = std::min(lines[size_t(upper - 1)].range.end() + changeInLength, n);
                end = std::max(end, lineRangeOf(string, {std::max(newEnd - 1, start), newEnd > start ? 1 : 0}).end());
                changed = true;
            }
            if (lower > upper)
                upper = lower;
        }
        std::vector<Line> replacement = linesOf(string.mid(start, end - start));
        for (Line &line : replacement)
            line.range.location += start;
        if (!replacement.empty() && replacement.back().range.length == 0 && upper != oldCount)
            replacement.pop_back();
        lines.erase(lines.begin() + lower, lines.begin() + upper);
        lines.insert(lines.begin() + lower, replacement.begin(), replacement.end());
        for (size_t i = size_t(lower) + replacement.size(); i < lines.size(); ++i)
            lines[i].range.location += changeInLength;
    }

    static std::vector<Line> linesOf(QStringView string)
    {
        std::vector<Line> result;
        const int length = int(string.size());
        int position = 0;
        while (position < length) {
            const TextRange line = lineRangeOf(string, {position, 0});
            result.push_back({line, std::nullopt});
            position = line.end();
        }
        const TextRange last = lineRangeOf(string, {length, 0});
        if (last.length == 0)
            result.push_back({last, std::nullopt});
        return result;
    }
};

} // namespace vorn

/*
 * Converts the editor's position, layout and indentation values to short text forms and back, and
 * computes indentation strings and the summary of a selection. Each rawValue() has a
 * fromRawValue() that reads the same fields in the same order, so the two must change together.
 * The decoders differ in strictness: a position always yields a value, a layout fails on empty
 * text alone, and an indentation needs five fields. The header's comparisons use these forms too,
 * so a field left out of rawValue() would be ignored by operator==.
 */
#include "CodeEditor/CodeEditorTypes.h"

#include "Utilities/DecimalInteger.h"
#include "Utilities/ShortestDouble.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vorn::CodeEditorTypes {

namespace {

std::optional<qint64> readInteger(const QString &text)
{
    return readDecimalInteger<qint64>(text);
}

std::optional<double> readDouble(const QString &text)
{
    // Padded text is turned away here because strtod() itself skips leading blanks and would
    // accept it.
    const QByteArray bytes = text.trimmed() == text ? text.toLatin1() : QByteArray();
    if (bytes.isEmpty())
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(bytes.constData(), &end);
    // The whole text must be a number: for "12px" the parse stops at the p, short of the end, and
    // gives nullopt.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

} // namespace

QString Position::rawValue() const
{
    // Ranges {0,5} and {8,0} give "0:5;8:0|" followed by the scroll offset. An empty list leaves
    // nothing before the bar, and fromRawValue() reads that back as an empty list.
    QStringList pieces;
    for (const TextRange &range : selections)
        pieces.append(QStringLiteral("%1:%2").arg(range.location).arg(range.length));
    return pieces.join(u';') + u'|' + shortestDoubleText(verticalScrollPosition);
}

Position Position::fromRawValue(const QString &text)
{
    const QStringList parts = text.split(u'|');
    // Without exactly one bar the default is returned: a caret at 0 and no scroll. Past this point
    // the list starts empty, so that the default caret is not mixed with the decoded ranges.
    if (parts.size() != 2)
        return Position();
    Position position({}, 0);
    for (const QString &piece : parts[0].split(u';')) {
        const QStringList numbers = piece.split(u':');
        // A malformed piece is dropped on its own: "1:2;x;3:4|0" still yields two ranges.
        if (numbers.size() != 2)
            continue;
        const auto location = readInteger(numbers[0]);
        const auto length = readInteger(numbers[1]);
        if (!location || !length)
            continue;
        // The form reads 64-bit values; positions beyond a QString's reach saturate.
        auto narrow = [](qint64 v) {
            return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        };
        position.selections.push_back({narrow(*location), narrow(*length)});
    }
    position.verticalScrollPosition = readDouble(parts[1]).value_or(0);
    return position;
}

QString LayoutConfiguration::rawValue() const
{
    return QString(wrapText ? u't' : u'f') + QChar(dynamicHeight ? u't' : u'f');
}

std::optional<LayoutConfiguration> LayoutConfiguration::fromRawValue(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A character other than t reads as false, and a missing second one too: "t" gives wrapping
    // without dynamic height. Characters after the second are ignored.
    return LayoutConfiguration{text[0] == u't', text.size() > 1 && text[1] == u't'};
}

QString IndentationConfiguration::rawValue() const
{
    // The default configuration is written as "s,2,2,w,t". An unknown tag decodes to the last
    // choice of each chain here, spaces or w.
    const QChar preferenceTag = preference == Preference::preferTabs ? u't' : u's';
    const QChar tabKeyTag = tabKey == TabKey::indentsAlways ? u'a' : tabKey == TabKey::insertsTab ? u't' : u'w';
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(preferenceTag).arg(tabWidth).arg(indentWidth).arg(tabKeyTag).arg(QChar(indentOnReturn ? u't' : u'f'));
}

std::optional<IndentationConfiguration> IndentationConfiguration::fromRawValue(const QString &text)
{
    // Empty fields are skipped before counting, so "s,,2,w,t" has four fields and is rejected.
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    if (parts.size() != 5)
        return std::nullopt;
    IndentationConfiguration configuration;
    configuration.preference = parts[0] == QStringLiteral("t") ? Preference::preferTabs : Preference::preferSpaces;
    auto width = [](const QString &part) {
        const auto value = readInteger(part);
        // A width that is unreadable or does not fit an int becomes 2. Its sign is not checked
        // here; indentation() copes with small values.
        return value && *value >= std::numeric_limits<int>::min() && *value <= std::numeric_limits<int>::max()
                   ? int(*value) : 2;
    };
    configuration.tabWidth = width(parts[1]);
    configuration.indentWidth = width(parts[2]);
    configuration.tabKey = parts[3] == QStringLiteral("a") ? TabKey::indentsAlways
                         : parts[3] == QStringLiteral("t") ? TabKey::insertsTab : TabKey::identsInWhitespace;
    configuration.indentOnReturn = parts[4] == QStringLiteral("t");
    return configuration;
}

QString IndentationConfiguration::indentation(int width) const
{
    width = std::max(width, 0);
    if (preference == Preference::preferSpaces)
        return QString(width, u' ');
    // At least 1, so the division below is defined. With tabWidth 4, a width of 10 becomes two
    // tabs and two spaces.
    const int stop = std::max(tabWidth, 1);
    return QString(width / stop, u'\t') + QString(width % stop, u' ');
}

// Counts characters, not columns: a tab adds 1 whatever tabWidth is.
int IndentationConfiguration::currentIndentation(QStringView line)
{
    int count = 0;
    while (count < line.size() && (line[count] == u' ' || line[count] == u'\t'))
        ++count;
    return count;
}

std::optional<int> IndentationConfiguration::startOfText(QStringView line)
{
    const int offset = currentIndentation(line);
    // A blank line has no start of text, even when it ends in a line break: in "  \n" offset 2
    // holds another space character. For "  x" the result is 2.
    if (offset < line.size() && !line[offset].isSpace())
        return offset;
    return std::nullopt;
}

SelectionSummary SelectionSummary::of(const std::vector<TextRange> &selections, const LineMap<LineInfo> &lineMap)
{
    if (selections.size() == 1) {
        const TextRange selection = selections.front();
        if (const auto line = lineMap.lineOf(selection.location)) {
            if (const auto *entry = lineMap.lookup(*line)) {
                // Line indices and offsets count from 0, the summary from 1: a caret at 12 in a
                // line that starts at 10 is in column 3.
                if (selection.length == 0)
                    return {InsertionPoint{*line + 1, selection.location - entry->range.location + 1}};
                const int end = lineMap.lineOf(selection.end()).value_or(lineMap.count());
                if (end == *line)
                    return {Characters{selection.length}};
                // Both end lines count: a selection from line index 2 to index 4 spans 3 lines.
                return {Lines{end - *line + 1}};
            }
        }
    } else if (selections.size() >= 2) {
        return {Ranges{int(selections.size())}};
    }
    // Reached with no selection, or when the line map has no line for the selection's start.
    return {InsertionPoint{1, 1}};
}

} // namespace vorn::CodeEditorTypes

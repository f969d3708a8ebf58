/*
 * Prepares chart points for drawing: shortens labels, picks series colours, fills gaps between
 * categories and series, turns values into shares and spaces the axis labels. Text is measured in
 * graphemes, so an emoji built from several code units counts once and is never cut apart.
 * normalized relies on fillMissingSeries, which takes its series order from seriesNames; they
 * return new lists and leave their input alone.
 */
#include "Models/ChartDataPoint.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// The text up to (not including) the grapheme boundary after `count` graphemes, or the whole
// text when it has no more than that.
qsizetype graphemeOffset(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count) {
        // toNextBoundary returns -1 once the end is passed.
        if (finder.toNextBoundary() < 0)
            return text.size();
        ++seen;
    }
    return finder.position();
}

} // namespace

qsizetype graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString ChartDataPoint::truncatedX() const
{
    // A text never has more graphemes than UTF-16 units, so the first test spares short texts the
    // boundary scan. 16 graphemes stay whole; 17 become 14 and an ellipsis.
    if (x.size() <= 16 || graphemeCount(x) <= 16)
        return x;
    return x.left(graphemeOffset(x, 14)) + QChar(0x2026);
}

const std::array<SRGBColor, 15> &ChartDataPoint::seriesPalette()
{
    static const std::array<SRGBColor, 15> palette{{
        {0xF77F3C}, {0x4497EE}, {0x9B6BEF}, {0xEA4C57}, {0x47BA7F},
        {0xFBBF24}, {0x2DD4BF}, {0x6366F1}, {0xEC4899}, {0x84CC16},
        {0x38BDF8}, {0xDC2626}, {0xA78BFA}, {0x22C55E}, {0xEAB308},
    }};
    return palette;
}

SRGBColor ChartDataPoint::paletteColor(qsizetype index)
{
    const auto &palette = seriesPalette();
    const qsizetype size = static_cast<qsizetype>(palette.size());
    // % keeps the sign of the dividend, hence the second wrap: -1 gives -1 + 15 = 14, the last
    // colour, and 15 gives 0.
    return palette[static_cast<size_t>(((index % size) + size) % size)];
}

bool ChartDataPoint::hasMultipleSeries(const QList<ChartDataPoint> &points)
{
    if (points.isEmpty())
        return false;
    const QString &first = points.front().series;
    return std::any_of(points.begin(), points.end(), [&](const ChartDataPoint &point) { return point.series != first; });
}

QStringList ChartDataPoint::seriesNames(const QList<ChartDataPoint> &points)
{
    QStringList names;
    // The set answers membership quickly while the list keeps the order of first appearance.
    QSet<QString> seen;
    for (const ChartDataPoint &point : points) {
        if (!seen.contains(point.series)) {
            seen.insert(point.series);
            names.append(point.series);
        }
    }
    return names;
}

QList<ChartDataPoint> ChartDataPoint::fillMissingSeries(const QList<ChartDataPoint> &points)
{
    QStringList categories;
    QSet<QString> seenCategories;
    QSet<QPair<QString, QString>> pairs;
    for (const ChartDataPoint &point : points) {
        if (!seenCategories.contains(point.x)) {
            seenCategories.insert(point.x);
            categories.append(point.x);
        }
        pairs.insert({point.x, point.series});
    }
    const QStringList names = seriesNames(points);
    // Given points stay first and unchanged, duplicates included; the zeros follow by category,
    // then series. Points A/s1 and B/s2 gain A/s2 and B/s1.
    QList<ChartDataPoint> filled = points;
    for (const QString &category : categories)
        for (const QString &name : names)
            if (!pairs.contains({category, name}))
                filled.append(ChartDataPoint{.x = category, .y = 0, .series = name});
    return filled;
}

QList<ChartDataPoint> ChartDataPoint::normalized(const QList<ChartDataPoint> &points)
{
    const QList<ChartDataPoint> filled = fillMissingSeries(points);
    QHash<QString, double> totals;
    for (const ChartDataPoint &point : filled)
        totals[point.x] += point.y;
    QList<ChartDataPoint> result;
    result.reserve(filled.size());
    for (const ChartDataPoint &point : filled) {
        const double total = totals.value(point.x);
        // Values 1 and 3 in one category become 0.25 and 0.75. A total of zero or less gives 0 for
        // the whole category instead of dividing by it.
        result.append(ChartDataPoint{.x = point.x, .y = total > 0 ? point.y / total : 0, .series = point.series});
    }
    return result;
}

int ChartDataPoint::xAxisStride(const QList<ChartDataPoint> &points, double availableWidth)
{
    // The negated comparison also catches a NaN width.
    if (points.isEmpty() || !(availableWidth > 0))
        return 1;
    qsizetype longest = 0;
    for (const ChartDataPoint &point : points)
        longest = std::max(longest, graphemeCount(point.truncatedX()));
    // Labels of six graphemes need 6 × 6.5 + 16 = 55, so a width of 300 fits 5, and 12 points give
    // a stride of (12 + 4) / 5 = 3.
    const double room = static_cast<double>(std::min<qsizetype>(longest, 16)) * 6.5 + 16;
    const double fitting = std::trunc(availableWidth / room);
    const qsizetype count = points.size();
    // Compared as doubles before the cast, because converting a double beyond the integer's range
    // is undefined.
    qsizetype fit = fitting >= static_cast<double>(count) ? count : static_cast<qsizetype>(fitting);
    // Too little width for even one label counts as room for one, which makes the stride the point
    // count and keeps the division below from dividing by zero.
    if (fit < 1) {
        if (count <= 1)
            return 1;
        fit = 1;
    }
    if (fit >= count)
        return 1;
    return static_cast<int>((count + fit - 1) / fit);
}

} // namespace vorn

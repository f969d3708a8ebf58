/*
 * Turns chart points into shapes without painting anything: ticks, rectangles, polylines, bands
 * and pie sectors. The usual path is to prepare the display data, take its extent, build a scale
 * from that, and map the same data through the scale into the plot rectangle. Extent and shapes
 * must be given the same data and the same stacking or normalizing choice, or the shapes can run
 * past the axis. Categories are placed in order of first appearance, and shapes that carry a point
 * index refer to the list passed in. A series of -1 means the shape is not coloured by series.
 */
#include "Views/Notebook/Chart/ChartGeometry.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vorn::ChartGeometry {

namespace {

// The share of a category's band that its marks take.
constexpr double bandFill = 0.7;

// Gives constant-time lookups in place of a search per point. The names should be unique, since a
// repeated one would keep its last position.
QHash<QString, qsizetype> indexOf(const QStringList &names)
{
    QHash<QString, qsizetype> index;
    index.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        index.insert(names.at(i), i);
    return index;
}

// Rounds up to 1, 2, 2.5, 5 or 10 times a power of ten: 23.75 has base 10 and fraction 2.375,
// which gives 25. The input must be above zero, as its logarithm is taken.
double niceStep(double rough)
{
    const double exponent = std::floor(std::log10(rough));
    const double base = std::pow(10.0, exponent);
    const double fraction = rough / base;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 2.5 ? 2.5 : fraction <= 5 ? 5 : 10;
    return nice * base;
}

} // namespace

QStringList categories(const QList<ChartDataPoint> &data)
{
    QStringList result;
    QSet<QString> seen;
    for (const ChartDataPoint &point : data) {
        if (!seen.contains(point.x)) {
            seen.insert(point.x);
            result.append(point.x);
        }
    }
    return result;
}

// The stride counts data points, not categories, and a category is labelled only if its first
// point falls on a multiple. For A, A, B, C with stride 2, A (point 0) and B (point 2) get labels
// and C (point 3) does not. B still carries category 1, its position on the axis.
QList<CategoryLabel> categoryLabels(const QList<ChartDataPoint> &data, int stride)
{
    const int step = std::max(stride, 1);
    QList<CategoryLabel> labels;
    QSet<QString> seen;
    qsizetype category = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const ChartDataPoint &point = data.at(i);
        if (seen.contains(point.x))
            continue;
        seen.insert(point.x);
        if (i % step == 0)
            labels.append({category, point.truncatedX()});
        // Unlabelled categories count too, or later labels would move to the wrong band.
        ++category;
    }
    return labels;
}

// Linear and not clamped, so values outside the scale land outside the range. Start may exceed
// end, which is how y axes are turned over: 25 on 0 to 100, mapped from 200 to 0, gives 150.
double ValueScale::map(double value, double start, double end) const
{
    const double span = upper - lower;
    if (span <= 0)
        return start;
    return start + (value - lower) / span * (end - start);
}

// Widens the range to whole steps. For 0 to 95 with 5 target ticks, the rough step is 95 / 4 =
// 23.75, the nice step 25, and the ticks are 0, 25, 50, 75 and 100. The target only guides the
// step; the real count can differ.
ValueScale niceScale(double minValue, double maxValue, int targetTicks)
{
    // Zero is kept in the range so that marks have a baseline, and an extent that is not finite
    // counts as zero.
    double low = std::min(0.0, std::isfinite(minValue) ? minValue : 0.0);
    double high = std::max(0.0, std::isfinite(maxValue) ? maxValue : 0.0);
    // With all values zero the range would be empty and the step's logarithm undefined, so one
    // unit is used.
    if (high - low <= 0)
        high = low + 1;
    const double step = niceStep((high - low) / std::max(targetTicks - 1, 1));
    ValueScale scale;
    // The tolerance keeps values on a step (0 above all) from widening the scale by one more.
    scale.lower = std::floor(low / step + 1e-9) * step;
    scale.upper = std::ceil(high / step - 1e-9) * step;
    // The quotient can fall just short of a whole number, so it is rounded rather than truncated,
    // which would lose the last tick.
    const auto count = qsizetype(std::llround((scale.upper - scale.lower) / step));
    for (qsizetype i = 0; i <= count; ++i) {
        const double tick = scale.lower + double(i) * step;
        // Snaps rounding residue near zero to exactly 0, which keeps the baseline's label free of
        // a tiny or negative value.
        scale.ticks.append(std::abs(tick) < step * 1e-9 ? 0.0 : tick);
    }
    return scale;
}

ValueScale unitScale()
{
    return {.lower = 0, .upper = 1, .ticks = {0, 0.25, 0.5, 0.75, 1}};
}

bool isHundredPercent(ChartType type)
{
    return type == ChartType::hundredPercentStackedColumn || type == ChartType::hundredPercentStackedBar ||
           type == ChartType::hundredPercentStackedArea;
}

bool isStacked(ChartType type)
{
    switch (type) {
    case ChartType::stackedColumn:
    case ChartType::hundredPercentStackedColumn:
    case ChartType::stackedBar:
    case ChartType::hundredPercentStackedBar:
    case ChartType::stackedArea:
    case ChartType::hundredPercentStackedArea: return true;
    default: return false;
    }
}

QList<ChartDataPoint> barDisplayData(const QList<ChartDataPoint> &data, ChartType type)
{
    // A single series under a 100% type shows shares too: each category's whole column.
    if (isHundredPercent(type))
        return ChartDataPoint::normalized(data);
    return data;
}

QList<ChartDataPoint> areaDisplayData(const QList<ChartDataPoint> &data)
{
    return ChartDataPoint::hasMultipleSeries(data) ? ChartDataPoint::fillMissingSeries(data) : data;
}

BarStyle barStyle(const QList<ChartDataPoint> &data, ChartType type)
{
    // A single series is marked as stacked so that repeated points in a category pile up instead
    // of covering each other.
    if (!ChartDataPoint::hasMultipleSeries(data))
        return {.bySeries = false, .grouped = false, .stacked = true, .rounded = true};
    const bool grouped = !isStacked(type);
    return {.bySeries = true, .grouped = grouped, .stacked = !grouped, .rounded = grouped};
}

// Both ends start at zero, so the extent includes the baseline even when all values share a sign.
std::pair<double, double> valueExtent(const QList<ChartDataPoint> &displayData, bool stacked)
{
    double low = 0;
    double high = 0;
    if (!stacked) {
        for (const ChartDataPoint &point : displayData) {
            if (!std::isfinite(point.y))
                continue;
            low = std::min(low, point.y);
            high = std::max(high, point.y);
        }
        return {low, high};
    }
    // Positive and negative values build up separately from zero: 3, -2 and 4 in one category give
    // -2 to 7, not the net 5. Bars are stacked by the same rule, so the extent holds them.
    QHash<QString, std::pair<double, double>> sums;
    for (const ChartDataPoint &point : displayData) {
        if (!std::isfinite(point.y))
            continue;
        auto &[negative, positive] = sums[point.x];
        (point.y < 0 ? negative : positive) += point.y;
        low = std::min(low, negative);
        high = std::max(high, positive);
    }
    return {low, high};
}

namespace {

// The marks along one category axis; `along` maps a band position, `across` a value. Shared by
// columns (bands left to right, values bottom up) and bars (bands top down, values left right).
template <typename MakeRect>
QList<BarMark> bandMarks(const QList<ChartDataPoint> &displayData, const QStringList &categories,
                         const QStringList &seriesNames, const BarStyle &style, MakeRect makeRect)
{
    const QHash<QString, qsizetype> categoryIndex = indexOf(categories);
    const QHash<QString, qsizetype> seriesIndex = indexOf(seriesNames);
    // Grouped series stand side by side in one slot each; otherwise all marks of a category share
    // a single slot.
    const qsizetype slotCount = style.grouped ? std::max<qsizetype>(seriesNames.size(), 1) : 1;
    QHash<QString, std::pair<double, double>> offsets; // per category: negative and positive tops
    QList<BarMark> marks;
    marks.reserve(displayData.size());
    for (qsizetype i = 0; i < displayData.size(); ++i) {
        const ChartDataPoint &point = displayData.at(i);
        if (!std::isfinite(point.y))
            continue;
        const qsizetype category = categoryIndex.value(point.x, -1);
        // A point whose category is not in the given list has no band and gets no mark.
        if (category < 0)
            continue;
        const qsizetype series = seriesIndex.value(point.series, 0);
        double base = 0;
        double top = point.y;
        if (style.stacked) {
            auto &[negative, positive] = offsets[point.x];
            double &offset = point.y < 0 ? negative : positive;
            // The mark starts where the last one of its sign ended: 3 then 4 yields 0 to 3 and 3
            // to 7, while a -2 in between runs from 0 to -2.
            base = offset;
            offset += point.y;
            top = offset;
        }
        const qsizetype slot = style.grouped ? series : 0;
        // The index refers to the display data, not to the list of marks, because skipped points
        // make the two differ.
        marks.append({.point = i,
                      .rect = makeRect(category, slot, slotCount, base, top),
                      .series = style.bySeries ? series : -1,
                      .rounded = style.rounded});
    }
    return marks;
}

} // namespace

QList<BarMark> columnMarks(const QList<ChartDataPoint> &displayData, const QStringList &categories,
                           const QStringList &seriesNames, const BarStyle &style, const ValueScale &scale,
                           const QRectF &plot)
{
    const double band = categories.isEmpty() ? 0 : plot.width() / double(categories.size());
    return bandMarks(displayData, categories, seriesNames, style,
                     [&](qsizetype category, qsizetype slot, qsizetype slotCount, double base, double top) {
                         // The group takes 70% of the band and is centred in it. With a band of
                         // 100 and two slots, each column is 35 wide and they start at 15 and 50.
                         const double group = band * bandFill;
                         const double width = group / double(slotCount);
                         const double left = plot.left() + band * double(category) + (band - group) / 2 + width * double(slot);
                         const double y0 = scale.map(base, plot.bottom(), plot.top());
                         const double y1 = scale.map(top, plot.bottom(), plot.top());
                         // Ordering the two ends keeps the height positive for negative values,
                         // which map below the baseline.
                         return QRectF(QPointF(left, std::min(y0, y1)), QPointF(left + width, std::max(y0, y1)));
                     });
}

QList<BarMark> barMarks(const QList<ChartDataPoint> &displayData, const QStringList &categories,
                        const QStringList &seriesNames, const BarStyle &style, const ValueScale &scale,
                        const QRectF &plot, double thickness)
{
    const double band = categories.isEmpty() ? 0 : plot.height() / double(categories.size());
    return bandMarks(displayData, categories, seriesNames, style,
                     [&](qsizetype category, qsizetype slot, qsizetype slotCount, double base, double top) {
                         // Thickness is fixed here, so a group grows with its slots rather than
                         // with the band, and the plot must be tall enough. With a band of 60, two
                         // slots and a thickness of 20, the bars start at 10 and 30.
                         const double group = thickness * double(slotCount);
                         const double y = plot.top() + band * (double(category) + 0.5) - group / 2 + thickness * double(slot);
                         const double x0 = scale.map(base, plot.left(), plot.right());
                         const double x1 = scale.map(top, plot.left(), plot.right());
                         return QRectF(QPointF(std::min(x0, x1), y), QPointF(std::max(x0, x1), y + thickness));
                     });
}

// Estimates the width from the longest name at 7 per grapheme plus 12: ten graphemes give 82, and
// the cap of 16 stops it at 124.
double labelAreaWidth(const QList<ChartDataPoint> &data)
{
    const QStringList names = categories(data);
    if (names.isEmpty())
        return 68;
    qsizetype longest = 0;
    for (const QString &name : names)
        longest = std::max(longest, graphemeCount(name));
    return double(std::min<qsizetype>(longest, 16)) * 7 + 12;
}

double barThickness(const QList<ChartDataPoint> &data, ChartType type)
{
    const bool many = ChartDataPoint::hasMultipleSeries(data) && type == ChartType::groupedBar &&
                      ChartDataPoint::seriesNames(data).size() > 2;
    return many ? 8 : 20;
}

// Centres the position in its share of the width: index 1 of 4 over 200 lies 75 from the left.
// Lines, areas, scatter points and axis labels all use it, so they stay aligned.
double categoryCentre(qsizetype index, qsizetype count, const QRectF &plot)
{
    if (count <= 0)
        return plot.center().x();
    return plot.left() + plot.width() * (double(index) + 0.5) / double(count);
}

QList<SeriesLine> lineSeries(const QList<ChartDataPoint> &data, const ValueScale &scale, const QRectF &plot)
{
    const QStringList names = categories(data);
    const QHash<QString, qsizetype> categoryIndex = indexOf(names);
    const bool multi = ChartDataPoint::hasMultipleSeries(data);
    const QStringList series = ChartDataPoint::seriesNames(data);
    const QHash<QString, qsizetype> seriesIndex = indexOf(series);
    // A line is created for each series up front, so its position matches the series index even if
    // it ends up with no points.
    QList<SeriesLine> lines(multi ? series.size() : 1);
    for (qsizetype s = 0; s < lines.size(); ++s)
        lines[s].series = multi ? s : -1;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const ChartDataPoint &point = data.at(i);
        // A skipped value leaves no marker: its neighbours become adjacent in the line.
        if (!std::isfinite(point.y))
            continue;
        SeriesLine &line = lines[multi ? seriesIndex.value(point.series) : 0];
        line.points.append({categoryCentre(categoryIndex.value(point.x), names.size(), plot),
                            scale.map(point.y, plot.bottom(), plot.top())});
        // Kept in step with the points, so a position on the line leads back to its data point.
        line.pointIndexes.append(i);
    }
    return lines;
}

namespace {

// Per series, per category: the value (0 where the series has none).
struct AreaTable {
    QStringList categories;
    QStringList series;
    QList<QList<double>> values; // [series][category]
};

AreaTable areaTable(const QList<ChartDataPoint> &displayData, bool normalized)
{
    AreaTable table{categories(displayData), ChartDataPoint::seriesNames(displayData), {}};
    const QHash<QString, qsizetype> categoryIndex = indexOf(table.categories);
    const QHash<QString, qsizetype> seriesIndex = indexOf(table.series);
    table.values = QList<QList<double>>(table.series.size(), QList<double>(table.categories.size(), 0.0));
    for (const ChartDataPoint &point : displayData) {
        if (std::isfinite(point.y))
            table.values[seriesIndex.value(point.series)][categoryIndex.value(point.x)] += point.y;
    }
    if (normalized) {
        for (qsizetype c = 0; c < table.categories.size(); ++c) {
            double total = 0;
            for (const QList<double> &row : table.values)
                total += row.at(c);
            for (QList<double> &row : table.values)
                row[c] = total > 0 ? row.at(c) / total : 0;
        }
    }
    return table;
}

} // namespace

// Sums each category the way areaBands stacks it; both need the same normalized flag for the scale
// to cover the bands.
std::pair<double, double> areaExtent(const QList<ChartDataPoint> &displayData, bool normalized)
{
    const AreaTable table = areaTable(displayData, normalized);
    double low = 0;
    double high = 0;
    for (qsizetype c = 0; c < table.categories.size(); ++c) {
        double positive = 0;
        double negative = 0;
        for (const QList<double> &row : table.values)
            (row.at(c) < 0 ? negative : positive) += row.at(c);
        low = std::min(low, negative);
        high = std::max(high, positive);
    }
    return {low, high};
}

QList<AreaBand> areaBands(const QList<ChartDataPoint> &displayData, bool normalized, const ValueScale &scale,
                          const QRectF &plot)
{
    const AreaTable table = areaTable(displayData, normalized);
    const bool multi = table.series.size() > 1;
    const qsizetype count = table.categories.size();
    QList<double> positive(count, 0.0);
    QList<double> negative(count, 0.0);
    QList<AreaBand> bands;
    for (qsizetype s = 0; s < table.series.size(); ++s) {
        AreaBand band{.series = multi ? s : -1, .upper = {}, .lower = {}};
        for (qsizetype c = 0; c < count; ++c) {
            const double value = table.values.at(s).at(c);
            // Positive and negative values stack apart, and the reference carries the running sum
            // on to the next series. Zero joins the positive stack, giving the band no height at
            // that category.
            double &offset = value < 0 ? negative[c] : positive[c];
            const double x = categoryCentre(c, count, plot);
            // The lower edge must be taken before the value is added and the upper edge after.
            // Values 2 then 3 give bands from 0 to 2 and from 2 to 5. Both edges hold one point
            // per category, in the same order.
            band.lower.append({x, scale.map(offset, plot.bottom(), plot.top())});
            offset += value;
            band.upper.append({x, scale.map(offset, plot.bottom(), plot.top())});
        }
        bands.append(std::move(band));
    }
    return bands;
}

// Returns one position per data point, placing non-finite values at 0 rather than skipping them,
// so positions in the result equal those in the data.
QList<QPointF> scatterPoints(const QList<ChartDataPoint> &data, const ValueScale &scale, const QRectF &plot)
{
    const QStringList names = categories(data);
    const QHash<QString, qsizetype> categoryIndex = indexOf(names);
    QList<QPointF> points;
    points.reserve(data.size());
    for (const ChartDataPoint &point : data)
        points.append({categoryCentre(categoryIndex.value(point.x), names.size(), plot),
                       scale.map(std::isfinite(point.y) ? point.y : 0, plot.bottom(), plot.top())});
    return points;
}

// Only positive values share the circle, so the total is summed first over those alone. Values 1,
// 0 and 3 give sectors of 90 and 270 degrees.
QList<PieSector> pieSectors(const QList<ChartDataPoint> &data)
{
    double total = 0;
    for (const ChartDataPoint &point : data) {
        if (point.y > 0)
            total += point.y;
    }
    QList<PieSector> sectors;
    double angle = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const ChartDataPoint &point = data.at(i);
        if (!(point.y > 0)) // drops zero, negative and NaN values
            continue;
        const double span = point.y / total * 360.0;
        // The colour counts the sectors kept so far, so dropped values use up no colour: in that
        // example the value 3 is point 2 but has colour 1.
        sectors.append({.point = i, .category = point.x, .startAngle = angle, .spanAngle = span, .color = sectors.size()});
        angle += span;
    }
    return sectors;
}

// Finds the middle of the ring segment, halfway between the inner and outer radius. Angles run
// clockwise from the top, hence sine for x and minus cosine for y: a sector from 0 to 90 degrees
// has its centre up and to the right.
QPointF sectorCentre(const PieSector &sector, QPointF centre, double outerRadius)
{
    const double radius = outerRadius * (1 + pieInnerRatio) / 2;
    const double radians = (sector.startAngle + sector.spanAngle / 2) * M_PI / 180.0;
    return {centre.x() + radius * std::sin(radians), centre.y() - radius * std::cos(radians)};
}

} // namespace vorn::ChartGeometry

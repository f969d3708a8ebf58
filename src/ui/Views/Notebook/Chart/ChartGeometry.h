#pragma once

#include "Models/ChartDataPoint.h"
#include "Models/ChartType.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace vorn::ChartGeometry {

// Pure geometry of the chart renderers: every function reads only its arguments, so the marks a
// renderer paints are the marks these return for its size.

// ---- Categories and labels

// The distinct x values in order of first appearance.
QStringList categories(const QList<ChartDataPoint> &data);

// One category-axis label: the category's position among `categories` and its text.
struct CategoryLabel {
    qsizetype category = 0;
    QString text;
    friend bool operator==(const CategoryLabel &, const CategoryLabel &) = default;
};
// Labels every category whose first point stands at a multiple of `stride` in `data` (points
// are counted, not categories), as its truncatedX.
QList<CategoryLabel> categoryLabels(const QList<ChartDataPoint> &data, int stride);

// ---- Value scale

struct ValueScale {
    double lower = 0;
    double upper = 1;
    QList<double> ticks;

    // The coordinate of `value` between `start` (lower) and `end` (upper).
    double map(double value, double start, double end) const;
};
// A scale over [minValue, maxValue] widened to include 0, ending on round steps, with about
// `targetTicks` ticks.
ValueScale niceScale(double minValue, double maxValue, int targetTicks = 5);
// 0 to 1 in quarters, for the 100% charts.
ValueScale unitScale();

// ---- Chart types

bool isHundredPercent(ChartType type);
// The stacked column, bar and area types (the 100% ones included).
bool isStacked(ChartType type);
// What the column and bar charts mark: the normalised points for a 100% type (each category's
// shares, also of a single series), else the points themselves.
QList<ChartDataPoint> barDisplayData(const QList<ChartDataPoint> &data, ChartType type);
// The area chart's points: every series filled with zeros where it lacks a category.
QList<ChartDataPoint> areaDisplayData(const QList<ChartDataPoint> &data);

// ---- Columns and bars

struct BarMark {
    qsizetype point = 0;  // index into the display data
    QRectF rect;
    qsizetype series = -1; // index into seriesNames of the input, -1 for the accent colour
    bool rounded = false;
};

struct BarStyle {
    bool bySeries = false; // coloured by series (else the accent colour)
    bool grouped = false;  // series side by side within a category's band
    bool stacked = false;  // a category's marks stack on one another
    bool rounded = false;  // clipped to a radius-3 rounded rectangle
};
// The column and bar charts' style for a chart type and its input.
BarStyle barStyle(const QList<ChartDataPoint> &data, ChartType type);

// The lowest and highest value the marks reach: stacked sums (positives and negatives apart)
// or single values, always with 0.
std::pair<double, double> valueExtent(const QList<ChartDataPoint> &displayData, bool stacked);

// Vertical columns in `plot`. Categories split the width into equal bands.
QList<BarMark> columnMarks(const QList<ChartDataPoint> &displayData, const QStringList &categories,
                           const QStringList &seriesNames, const BarStyle &style, const ValueScale &scale,
                           const QRectF &plot);
// Horizontal bars of `thickness` in `plot`, categories top to bottom.
QList<BarMark> barMarks(const QList<ChartDataPoint> &displayData, const QStringList &categories,
                        const QStringList &seriesNames, const BarStyle &style, const ValueScale &scale,
                        const QRectF &plot, double thickness);

// The horizontal bar chart's label column: min(L, 16) * 7 + 12 for the longest category of L
// characters, 68 without categories.
double labelAreaWidth(const QList<ChartDataPoint> &data);
// 8 for grouped bars of more than 2 series, else 20.
double barThickness(const QList<ChartDataPoint> &data, ChartType type);

// ---- Lines, areas, points

// The centre of category `index` of `count` equal bands across `plot`.
double categoryCentre(qsizetype index, qsizetype count, const QRectF &plot);

// One series' line through its points in data order, with the index of each point.
struct SeriesLine {
    qsizetype series = -1; // -1: the accent colour of a single series
    QList<QPointF> points;
    QList<qsizetype> pointIndexes;
};
// One line per series name (one for a single series), a series lacking a category has no point
// there.
QList<SeriesLine> lineSeries(const QList<ChartDataPoint> &data, const ValueScale &scale, const QRectF &plot);

// One stacked area: its upper edge and the lower edge it stands on, left to right, one point
// per category.
struct AreaBand {
    qsizetype series = -1;
    QList<QPointF> upper;
    QList<QPointF> lower;
};
// The extent the stacked areas reach (shares 0 to 1 when normalised).
std::pair<double, double> areaExtent(const QList<ChartDataPoint> &displayData, bool normalized);
// The areas stacked in series order; normalised: each category's stack scaled to a total of 1.
QList<AreaBand> areaBands(const QList<ChartDataPoint> &displayData, bool normalized, const ValueScale &scale,
                          const QRectF &plot);

// The scatter chart's point centres, x by category, one per point.
QList<QPointF> scatterPoints(const QList<ChartDataPoint> &data, const ValueScale &scale, const QRectF &plot);

// ---- Pie

struct PieSector {
    qsizetype point = 0;   // index into the input
    QString category;
    double startAngle = 0; // degrees clockwise from twelve o'clock
    double spanAngle = 0;
    qsizetype color = 0;   // palette index: position among the positive points
};
// One sector per point whose y is greater than 0, in order, angles proportional to y.
QList<PieSector> pieSectors(const QList<ChartDataPoint> &data);
// The ring's outer radius in `rect` and the ring's inner radius (0.4 of it).
constexpr double pieInnerRatio = 0.4;
// The centre of the sector's ring segment: halfway between the radii, at its middle angle.
QPointF sectorCentre(const PieSector &sector, QPointF centre, double outerRadius);

} // namespace vorn::ChartGeometry

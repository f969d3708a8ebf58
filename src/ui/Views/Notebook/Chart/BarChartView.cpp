/*
 * Draws column charts and reports each column's centre, colour and rectangle as a probe. As both
 * paths use layoutColumns() and the same markColor(), a probe refers to the column as painted.
 */
#include "Views/Notebook/Chart/BarChartView.h"

#include "Views/Notebook/Chart/ChartFrame.h"
#include "Views/Notebook/Chart/ChartGeometry.h"

#include <QPainter>

namespace vorn {

namespace {

struct ColumnLayout {
    ChartFrame frame;
    QList<ChartGeometry::BarMark> marks;
};

ColumnLayout layoutColumns(const QList<ChartDataPoint> &data, ChartType type, const QRectF &bounds)
{
    const bool hundredPercent = ChartGeometry::isHundredPercent(type);
    const QList<ChartDataPoint> display = ChartGeometry::barDisplayData(data, type);
    // Taken from the raw data, not the display data, and needed before the extent, which depends
    // on whether the columns are stacked.
    const ChartGeometry::BarStyle style = ChartGeometry::barStyle(data, type);
    const auto [low, high] = ChartGeometry::valueExtent(display, style.stacked);
    // The 100% type uses the unit scale whatever the extent; the others get a scale fitted to low
    // and high.
    ChartFrame frame(data, bounds, hundredPercent ? ChartGeometry::unitScale() : ChartGeometry::niceScale(low, high),
                     {.valueAxis = ChartFrame::ValueAxis::leading,
                      .percentLabels = hundredPercent,
                      .legend = ChartDataPoint::hasMultipleSeries(data)});
    // Columns are placed by the frame's own categories, series names, scale and plot, so the frame
    // must exist first and may be moved only afterwards.
    QList<ChartGeometry::BarMark> marks =
        ChartGeometry::columnMarks(display, frame.categories(), frame.seriesNames(), style, frame.scale(), frame.plot());
    return {std::move(frame), std::move(marks)};
}

} // namespace

BarChartView::BarChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent)
    : ChartRendererView(std::move(data), chartType, parent)
{
}

QList<ChartRendererView::MarkProbe> BarChartView::markProbes() const
{
    QList<MarkProbe> probes;
    for (const ChartGeometry::BarMark &mark : layoutColumns(data(), chartType(), rect()).marks)
        probes.append({mark.rect.center(), ChartFrame::markColor(mark.series), mark.rect});
    return probes;
}

void BarChartView::paintChart(QPainter &painter) const
{
    const ColumnLayout layout = layoutColumns(data(), chartType(), rect());
    // Axes first, then columns in list order, then the legend, so later parts cover earlier ones
    // where they overlap.
    layout.frame.paintAxes(painter);
    for (const ChartGeometry::BarMark &mark : layout.marks)
        fillBar(painter, mark.rect, ChartFrame::markColor(mark.series), mark.rounded);
    layout.frame.paintLegend(painter);
}

} // namespace vorn

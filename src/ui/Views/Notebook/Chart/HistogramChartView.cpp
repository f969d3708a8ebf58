/*
 * Lays out and draws a histogram as square-cornered bars in one translucent accent colour.
 * markProbes and paintChart both get their bars from layoutHistogram with the view's data and
 * rectangle, so the probes match what is painted. Nothing is cached; each call computes the layout
 * anew.
 */
#include "Views/Notebook/Chart/HistogramChartView.h"

#include "Shared/Palette.h"
#include "Views/Notebook/Chart/ChartFrame.h"
#include "Views/Notebook/Chart/ChartGeometry.h"

#include <QPainter>

namespace vorn {

namespace {

constexpr double barOpacity = 0.8;
constexpr ChartGeometry::BarStyle histogramStyle{.bySeries = false, .grouped = false, .stacked = true, .rounded = false};

struct HistogramLayout {
    ChartFrame frame;
    QList<ChartGeometry::BarMark> marks;
};

HistogramLayout layoutHistogram(const QList<ChartDataPoint> &data, const QRectF &bounds)
{
    // The bars are stacked, so the extent is asked for with stacking on: the scale has to reach
    // the top of a stack, not just the largest point.
    const auto [low, high] = ChartGeometry::valueExtent(data, true);
    ChartFrame frame(data, bounds, ChartGeometry::niceScale(low, high), {});
    // The marks are computed before the frame is moved into the result, since they read its scale
    // and plot.
    QList<ChartGeometry::BarMark> marks =
        ChartGeometry::columnMarks(data, frame.categories(), {}, histogramStyle, frame.scale(), frame.plot());
    return {std::move(frame), std::move(marks)};
}

QColor barColor()
{
    return Palette::withOpacity(ChartFrame::accentColor(), barOpacity);
}

} // namespace

HistogramChartView::HistogramChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent)
    : ChartRendererView(std::move(data), chartType, parent)
{
}

QList<ChartRendererView::MarkProbe> HistogramChartView::markProbes() const
{
    QList<MarkProbe> probes;
    for (const ChartGeometry::BarMark &mark : layoutHistogram(data(), rect()).marks)
        probes.append({mark.rect.center(), barColor(), mark.rect});
    return probes;
}

void HistogramChartView::paintChart(QPainter &painter) const
{
    const HistogramLayout layout = layoutHistogram(data(), rect());
    layout.frame.paintAxes(painter);
    for (const ChartGeometry::BarMark &mark : layout.marks)
        fillBar(painter, mark.rect, barColor(), false);
}

} // namespace vorn

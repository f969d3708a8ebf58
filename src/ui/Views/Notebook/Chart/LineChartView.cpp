/*
 * Draws one polyline with dots per series over shared axes. Both markProbes and paintChart rebuild
 * the layout from the current data and rect through layoutLines, so nothing is cached and the
 * probes land on the points as drawn. Colours come from the same markColor call in both.
 */
#include "Views/Notebook/Chart/LineChartView.h"

#include "Views/Notebook/Chart/ChartFrame.h"
#include "Views/Notebook/Chart/ChartGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// A point of symbol size 20: a circle of that area.
const double pointDiameter = 2 * std::sqrt(20 / M_PI);

struct LineLayout {
    ChartFrame frame;
    QList<ChartGeometry::SeriesLine> lines;
};

LineLayout layoutLines(const QList<ChartDataPoint> &data, const QRectF &bounds)
{
    // Starting both ends at 0 keeps 0 in the range handed to niceScale: values 3 and 8 give 0 to
    // 8, -5 and -2 give -5 to 0. Non-finite values are skipped, and empty data leaves 0 to 0.
    double low = 0;
    double high = 0;
    for (const ChartDataPoint &point : data) {
        if (std::isfinite(point.y)) {
            low = std::min(low, point.y);
            high = std::max(high, point.y);
        }
    }
    ChartFrame frame(data, bounds, ChartGeometry::niceScale(low, high), {.legend = ChartDataPoint::hasMultipleSeries(data)});
    // The lines depend on this frame's scale and plot, so they are computed before the frame is
    // moved out.
    QList<ChartGeometry::SeriesLine> lines = ChartGeometry::lineSeries(data, frame.scale(), frame.plot());
    return {std::move(frame), std::move(lines)};
}

} // namespace

LineChartView::LineChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent)
    : ChartRendererView(std::move(data), chartType, parent)
{
}

QList<ChartRendererView::MarkProbe> LineChartView::markProbes() const
{
    QList<MarkProbe> probes;
    for (const ChartGeometry::SeriesLine &line : layoutLines(data(), rect()).lines) {
        for (const QPointF &point : line.points)
            probes.append({point, ChartFrame::markColor(line.series)});
    }
    return probes;
}

void LineChartView::paintChart(QPainter &painter) const
{
    const LineLayout layout = layoutLines(data(), rect());
    layout.frame.paintAxes(painter);
    for (const ChartGeometry::SeriesLine &line : layout.lines) {
        const QColor color = ChartFrame::markColor(line.series);
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line.points.constData(), int(line.points.size()));
        // Without a pen the dot keeps its diameter of about 5.05; the 2-wide line pen would add 1
        // all round.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const QPointF &point : line.points)
            painter.drawEllipse(point, pointDiameter / 2, pointDiameter / 2);
    }
    layout.frame.paintLegend(painter);
}

} // namespace vorn

/*
 * Draws a filled dot for each laid-out point over the axes, all in the accent colour and with no
 * legend. layoutScatter recomputes frame and points from the current data and rect for painting
 * and probing alike, so the two agree.
 */
#include "Views/Notebook/Chart/ScatterChartView.h"

#include "Views/Notebook/Chart/ChartFrame.h"
#include "Views/Notebook/Chart/ChartGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// A point of symbol size 30: a circle of that area.
const double pointDiameter = 2 * std::sqrt(30 / M_PI);

struct ScatterLayout {
    ChartFrame frame;
    QList<QPointF> points;
};

ScatterLayout layoutScatter(const QList<ChartDataPoint> &data, const QRectF &bounds)
{
    // The range handed to niceScale takes in 0 even when the values lie to one side of it: 4 and 9
    // give 0 to 9. NaN and infinite values do not affect it.
    double low = 0;
    double high = 0;
    for (const ChartDataPoint &point : data) {
        if (std::isfinite(point.y)) {
            low = std::min(low, point.y);
            high = std::max(high, point.y);
        }
    }
    ChartFrame frame(data, bounds, ChartGeometry::niceScale(low, high), {});
    // Points are placed with this frame's scale and plot, so this comes before the move below.
    QList<QPointF> points = ChartGeometry::scatterPoints(data, frame.scale(), frame.plot());
    return {std::move(frame), std::move(points)};
}

} // namespace

ScatterChartView::ScatterChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent)
    : ChartRendererView(std::move(data), chartType, parent)
{
}

QList<ChartRendererView::MarkProbe> ScatterChartView::markProbes() const
{
    QList<MarkProbe> probes;
    for (const QPointF &point : layoutScatter(data(), rect()).points)
        probes.append({point, ChartFrame::accentColor()});
    return probes;
}

void ScatterChartView::paintChart(QPainter &painter) const
{
    const ScatterLayout layout = layoutScatter(data(), rect());
    layout.frame.paintAxes(painter);
    // With no outline the dots keep their diameter of about 6.18.
    painter.setPen(Qt::NoPen);
    painter.setBrush(ChartFrame::accentColor());
    for (const QPointF &point : layout.points)
        painter.drawEllipse(point, pointDiameter / 2, pointDiameter / 2);
}

} // namespace vorn

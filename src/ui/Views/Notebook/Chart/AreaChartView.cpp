/*
 * Draws area charts and reports a point and colour to probe for each area thick enough. Painting
 * and probing both go through layoutAreas() and fillColor(), computed afresh from the current data
 * and widget size, so the probes match what is painted.
 */
#include "Views/Notebook/Chart/AreaChartView.h"

#include "Shared/Palette.h"
#include "Views/Notebook/Chart/ChartFrame.h"
#include "Views/Notebook/Chart/ChartGeometry.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace vorn {

namespace {

constexpr double singleSeriesOpacity = 0.3;

struct AreaLayout {
    ChartFrame frame;
    QList<ChartGeometry::AreaBand> bands;
};

// The frame is built from the raw data, while the extent and the bands use the display data. The
// bands need the frame's scale and plot, so they are computed before the frame is moved into the
// result.
AreaLayout layoutAreas(const QList<ChartDataPoint> &data, ChartType type, const QRectF &bounds)
{
    const bool hundredPercent = ChartGeometry::isHundredPercent(type);
    const QList<ChartDataPoint> display = ChartGeometry::areaDisplayData(data);
    const auto [low, high] = ChartGeometry::areaExtent(display, hundredPercent);
    ChartFrame frame(data, bounds, hundredPercent ? ChartGeometry::unitScale() : ChartGeometry::niceScale(low, high),
                     {.percentLabels = hundredPercent, .legend = ChartDataPoint::hasMultipleSeries(data)});
    QList<ChartGeometry::AreaBand> bands = ChartGeometry::areaBands(display, hundredPercent, frame.scale(), frame.plot());
    return {std::move(frame), std::move(bands)};
}

QColor fillColor(const ChartGeometry::AreaBand &band)
{
    // A negative series marks the lone unnamed area, drawn in a translucent accent colour; other
    // bands take their series' colour.
    return band.series < 0 ? Palette::withOpacity(ChartFrame::accentColor(), singleSeriesOpacity) : ChartFrame::seriesColor(band.series);
}

} // namespace

AreaChartView::AreaChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent)
    : ChartRendererView(std::move(data), chartType, parent)
{
}

QList<ChartRendererView::MarkProbe> AreaChartView::markProbes() const
{
    // Each area's thickest place, halfway between its edges.
    QList<MarkProbe> probes;
    // The loop binds to a member of the returned temporary, which keeps the whole layout alive
    // until the loop ends.
    for (const ChartGeometry::AreaBand &band : layoutAreas(data(), chartType(), rect()).bands) {
        qsizetype thickest = -1;
        double thickness = 4; // thinner areas are not probed
        for (qsizetype i = 0; i < band.upper.size(); ++i) {
            // y grows downwards, so lower minus upper is the height. The strict comparison keeps
            // the first of equally thick places.
            const double height = band.lower.at(i).y() - band.upper.at(i).y();
            if (height > thickness) {
                thickness = height;
                thickest = i;
            }
        }
        if (thickest < 0)
            continue;
        // 40% up from the lower edge (off the quarter grid lines a translucent area shows), and
        // a little inside the first and last category, where the area ends.
        QPointF centre = band.lower.at(thickest) + (band.upper.at(thickest) - band.lower.at(thickest)) * 0.4;
        // A band with a single point has no neighbour to move towards, so it is not shifted.
        if (band.upper.size() > 1 && thickest == 0)
            centre.rx() += 2;
        else if (band.upper.size() > 1 && thickest == band.upper.size() - 1)
            centre.rx() -= 2;
        probes.append({centre, fillColor(band)});
    }
    return probes;
}

void AreaChartView::paintChart(QPainter &painter) const
{
    const AreaLayout layout = layoutAreas(data(), chartType(), rect());
    layout.frame.paintAxes(painter);
    for (const ChartGeometry::AreaBand &band : layout.bands) {
        QPolygonF polygon(band.upper);
        // The lower edge is added backwards so that the outline runs round the area; in forward
        // order it would cross itself.
        for (auto it = band.lower.crbegin(); it != band.lower.crend(); ++it)
            polygon.append(*it);
        // Set anew for each band, since a single series leaves its line pen and empty brush on the
        // painter.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillColor(band));
        painter.drawPolygon(polygon);
        if (band.series < 0) {
            // A single series' upper edge in the full accent colour.
            painter.setPen(QPen(ChartFrame::accentColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(band.upper.constData(), int(band.upper.size()));
        }
    }
    layout.frame.paintLegend(painter);
}

} // namespace vorn

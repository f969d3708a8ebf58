/*
 * Paints category shares as ring sectors above a legend. layoutPie derives sectors, legend strip,
 * centre and radius from the current data and rect, and both paintChart and markProbes call it, so
 * probes follow the painted geometry. Sector outlines are built by sectorPath in polar
 * coordinates, then filled and stroked in one colour.
 */
#include "Views/Notebook/Chart/PieChartView.h"

#include "Views/Notebook/Chart/ChartFrame.h"
#include "Views/Notebook/Chart/ChartGeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

constexpr double legendSpacing = 8;
// The gap between neighbouring sectors, and the radius of their rounded corners.
constexpr double angularInset = 1.5;
constexpr double cornerRadius = 3;

struct PieLayout {
    QList<ChartGeometry::PieSector> sectors;
    QStringList legendNames;
    QRectF legend;
    QPointF centre;
    double outerRadius = 0;
};

PieLayout layoutPie(const QList<ChartDataPoint> &data, const QRectF &bounds)
{
    PieLayout layout;
    layout.sectors = ChartGeometry::pieSectors(data);
    for (const ChartGeometry::PieSector &sector : layout.sectors)
        layout.legendNames.append(sector.category);
    // The legend is measured first because its height at this width decides how much is left for
    // the ring. With bounds of 200 x 150 and a legend 20 high, the ring area is 200 x 122 and the
    // outer radius 61.
    const double legendHeight = ChartFrame::legendHeight(layout.legendNames, bounds.width());
    layout.legend = QRectF(bounds.left(), bounds.bottom() - legendHeight, bounds.width(), legendHeight);
    const QRectF ring = bounds.adjusted(0, 0, 0, -(legendHeight + legendSpacing));
    layout.centre = ring.center();
    // Bounds shorter than the legend and its spacing give a negative height; the radius then stays
    // 0.
    layout.outerRadius = std::max(0.0, std::min(ring.width(), ring.height()) / 2);
    return layout;
}

// Angles run clockwise from the top, since y grows downwards: 0 degrees is straight above the
// centre, 90 is to its right.
QPointF polar(QPointF centre, double radius, double degrees)
{
    const double radians = degrees * M_PI / 180.0;
    return {centre.x() + radius * std::sin(radians), centre.y() - radius * std::cos(radians)};
}

// The ring segment between `inner` and `outer` whose straight edges are moved `inset` inwards
// (measured across the edge, so the gap is as wide at both radii).
QPainterPath sectorPath(QPointF centre, double inner, double outer, double start, double span, double inset)
{
    const double middle = start + span / 2;
    auto edgeAngles = [&](double radius) {
        // A fixed distance is a larger angle at a smaller radius: an inset of 3.75 is about 2.1
        // degrees at radius 100 but 4.3 at 50. The 90 covers radii where asin would have no valid
        // argument.
        const double shift = radius > inset ? std::asin(inset / radius) * 180.0 / M_PI : 90.0;
        // Clamping to the middle stops the two edges from crossing in a narrow sector: a span of 3
        // degrees with a shift of 2.1 collapses to its middle at 1.5.
        const double from = std::min(start + shift, middle);
        const double to = std::max(start + span - shift, middle);
        return std::pair{from, to};
    };
    QPainterPath path;
    constexpr int steps = 48;
    const auto [outerFrom, outerTo] = edgeAngles(outer);
    const auto [innerFrom, innerTo] = edgeAngles(inner);
    for (int i = 0; i <= steps; ++i)
        i == 0 ? path.moveTo(polar(centre, outer, outerFrom)) : path.lineTo(polar(centre, outer, outerFrom + (outerTo - outerFrom) * i / steps));
    // The inner arc is walked backwards, from its end to its start, so that the outline goes round
    // the segment without crossing itself.
    for (int i = 0; i <= steps; ++i)
        path.lineTo(polar(centre, inner, innerTo - (innerTo - innerFrom) * i / steps));
    path.closeSubpath();
    return path;
}

} // namespace

PieChartView::PieChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent)
    : ChartRendererView(std::move(data), chartType, parent)
{
}

QList<ChartRendererView::MarkProbe> PieChartView::markProbes() const
{
    const PieLayout layout = layoutPie(data(), rect());
    QList<MarkProbe> probes;
    for (const ChartGeometry::PieSector &sector : layout.sectors)
        probes.append({ChartGeometry::sectorCentre(sector, layout.centre, layout.outerRadius), ChartFrame::seriesColor(sector.color)});
    return probes;
}

void PieChartView::paintChart(QPainter &painter) const
{
    const PieLayout layout = layoutPie(data(), rect());
    const double inner = layout.outerRadius * ChartGeometry::pieInnerRatio;
    const bool single = layout.sectors.size() == 1;
    for (const ChartGeometry::PieSector &sector : layout.sectors) {
        const QColor color = ChartFrame::seriesColor(sector.color);
        if (single) {
            // A whole ring has no edges to inset or round.
            QPainterPath ring;
            ring.addEllipse(layout.centre, layout.outerRadius, layout.outerRadius);
            // The path's default odd-even fill turns this second ellipse into the hole.
            ring.addEllipse(layout.centre, inner, inner);
            painter.fillPath(ring, color);
            continue;
        }
        // Rounded corners: the segment shrunk by the corner radius, outlined by a round-joined
        // pen of twice that width.
        const QPainterPath path = sectorPath(layout.centre, inner + cornerRadius, layout.outerRadius - cornerRadius,
                                             sector.startAngle, sector.spanAngle, angularInset / 2 + cornerRadius);
        // The pen reaches 3 beyond the path, which restores the radii shrunk above. Across the
        // edges, 3.75 of inset less 3 of pen leaves 0.75 per sector, so neighbours are 1.5 apart.
        painter.setPen(QPen(color, 2 * cornerRadius, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.drawPath(path);
    }
    ChartFrame::paintLegend(painter, layout.legend, layout.legendNames);
}

} // namespace vorn

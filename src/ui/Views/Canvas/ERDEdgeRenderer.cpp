/*
 * Works out where a foreign-key link runs between two cards, then hit-tests or paints that route.
 * Both hitTest and the draw overload taking a CanvasEdge go through resolveEdge, which picks the
 * card sides, asks ERDNodeRenderer for the port points and places the vertical run; the other draw
 * overload takes such a result directly. The route is start, across to midX, up or down, then
 * across to end. No state is kept between calls, so moved cards are picked up as soon as the
 * lookup holds their new frames.
 */
#include "Views/Canvas/ERDEdgeRenderer.h"

#include "Views/Canvas/ERDNodeRenderer.h"

#include "Shared/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Serves twice: the least horizontal gap at which cards are joined by facing sides, and how far
// the vertical run stands off when both ends leave on the right.
constexpr double sideGap = 30;

QColor grey(double white)
{
    return QColor::fromRgbF(float(white), float(white), float(white), 1);
}

QColor portBackgroundDark()
{
    const QColor window = Palette::color(NamedColor::windowBackground, true);
    return QColor::fromRgbF(window.redF() * 0.7f, window.greenF() * 0.7f, window.blueF() * 0.7f, window.alphaF());
}

// The corner at `corner` between the run arriving from `from` and the one leaving to `to`,
// rounded with `radius` (the arc tangent to both runs).
void addRoundedCorner(QPainterPath &path, QPointF from, QPointF corner, QPointF to, double radius)
{
    // The path must already stand on the incoming run, since the first lineTo below draws what is
    // left of it.
    const QPointF in = corner - from, out = to - corner;
    const double inLength = std::hypot(in.x(), in.y()), outLength = std::hypot(out.x(), out.y());
    // The radius never exceeds either run. A run of zero length gives r = 0 and takes the plain
    // corner, which also keeps the divisions below from dividing by zero.
    const double r = std::min({radius, inLength, outLength});
    if (r <= 0) {
        path.lineTo(corner);
        return;
    }
    // With from (60, 50), corner (100, 50), to (100, 90) and r = 8, the curve starts at (92, 50)
    // and ends at (100, 58), the corner being its control point.
    const QPointF start = corner - in / inLength * r;
    const QPointF end = corner + out / outLength * r;
    path.lineTo(start);
    path.quadTo(corner, end);
}

} // namespace

// Gives nothing when either node is missing from the lookup, carries no table data, or has no
// column with the port's name; callers then treat the link as absent.
std::optional<ERDEdgeRenderer::ResolvedEdge> ERDEdgeRenderer::resolveEdge(const CanvasEdge &edge, const NodeLookup &nodeLookup)
{
    const auto source = nodeLookup.constFind(edge.sourceNodeId);
    const auto target = nodeLookup.constFind(edge.targetNodeId);
    if (source == nodeLookup.constEnd() || target == nodeLookup.constEnd())
        return std::nullopt;
    const ERDTableData *sourceTable = source->tableData();
    const ERDTableData *targetTable = target->tableData();
    if (!sourceTable || !targetTable)
        return std::nullopt;
    const QRectF sourceFrame = source->frame(), targetFrame = target->frame();
    using Side = ERDNodeRenderer::PortSide;
    // Both ends stay on the right when the cards overlap horizontally or stand less than sideGap
    // apart, so the link loops round them instead of squeezing between.
    Side sourceSide = Side::right, targetSide = Side::right;
    if (targetFrame.left() - sourceFrame.right() >= sideGap) {
        sourceSide = Side::right;
        targetSide = Side::left;
    } else if (sourceFrame.left() - targetFrame.right() >= sideGap) {
        sourceSide = Side::left;
        targetSide = Side::right;
    }
    const auto start = ERDNodeRenderer::portPosition(edge.sourcePort, *source, *sourceTable, sourceSide);
    const auto end = ERDNodeRenderer::portPosition(edge.targetPort, *target, *targetTable, targetSide);
    if (!start || !end)
        return std::nullopt;
    // Facing sides put the vertical run halfway: ports at x 200 and 300 give 250. Otherwise it
    // stands sideGap beyond the farther right edge: right edges at 200 and 220 give 250. The
    // edge's own offset is added afterwards in both cases.
    const double midX = sourceSide != targetSide ? (start->x() + end->x()) / 2
                                                 : std::max(sourceFrame.right(), targetFrame.right()) + sideGap;
    return ResolvedEdge{edge.id, *start, *end, midX + edge.midXOffset};
}

double ERDEdgeRenderer::distanceToSegment(QPointF point, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double lengthSquared = ab.x() * ab.x() + ab.y() * ab.y();
    // Ends that nearly coincide are treated as one point, as the projection below would divide by
    // almost zero.
    if (lengthSquared < 0.001)
        return std::hypot(point.x() - a.x(), point.y() - a.y());
    const QPointF ap = point - a;
    // Clamping keeps the nearest point on the segment. For a (0, 0), b (10, 0) and point (14, 3),
    // t is 1.4, clamped to 1, and the distance is 5, not the 3 to the endless line.
    const double t = std::clamp((ap.x() * ab.x() + ap.y() * ab.y()) / lengthSquared, 0.0, 1.0);
    const QPointF projected = a + ab * t;
    return std::hypot(point.x() - projected.x(), point.y() - projected.y());
}

bool ERDEdgeRenderer::hitTest(QPointF point, const CanvasEdge &edge, const NodeLookup &nodeLookup)
{
    const auto resolved = resolveEdge(edge, nodeLookup);
    if (!resolved)
        return false;
    const QPointF start = resolved->startPoint, end = resolved->endPoint;
    // The three straight runs are tested with square corners; the rounding that draw applies is
    // ignored.
    const double m = resolved->midX;
    const double low = std::min(start.y(), end.y()), high = std::max(start.y(), end.y());
    return distanceToSegment(point, start, QPointF(m, start.y())) < hitTolerance ||
           distanceToSegment(point, QPointF(m, low), QPointF(m, high)) < hitTolerance ||
           distanceToSegment(point, QPointF(m, end.y()), end) < hitTolerance;
}

void ERDEdgeRenderer::draw(QPainter &painter, const CanvasEdge &edge, const NodeLookup &nodeLookup, bool isSelected, bool isAnimated,
                           double dashPhase, bool isDark)
{
    if (const auto resolved = resolveEdge(edge, nodeLookup))
        draw(painter, *resolved, isSelected, isAnimated, dashPhase, isDark);
}

QRectF ERDEdgeRenderer::ResolvedEdge::bounds() const
{
    // The end marker's radius and its stroke.
    constexpr double margin = 6;
    // The square-cornered route lies within these extremes, and rounding a corner cuts inside it,
    // so the curves need no extra room.
    const double left = std::min({startPoint.x(), endPoint.x(), midX}), right = std::max({startPoint.x(), endPoint.x(), midX});
    const double low = std::min(startPoint.y(), endPoint.y()), high = std::max(startPoint.y(), endPoint.y());
    return QRectF(left - margin, low - margin, right - left + 2 * margin, high - low + 2 * margin);
}

void ERDEdgeRenderer::draw(QPainter &painter, const ResolvedEdge &resolved, bool isSelected, bool isAnimated, double dashPhase,
                           bool isDark)
{
    QColor stroke;
    double width;
    // Selection wins over animation for colour and width, but the dash offset below depends on
    // isAnimated alone, so a selected link can still animate.
    if (isSelected) {
        stroke = ERDNodeRenderer::accent;
        width = 2;
    } else if (isAnimated) {
        stroke = ERDNodeRenderer::accent;
        stroke.setAlphaF(0.7f);
        width = 1.5;
    } else {
        stroke = isDark ? grey(0.32) : grey(0.76);
        width = 1.25;
    }
    const QPointF start = resolved.startPoint, end = resolved.endPoint;
    const double m = resolved.midX;
    QPainterPath path(start);
    const double rise = std::abs(end.y() - start.y());
    // With under 2 points of rise the bends are left out and one straight line joins the ports.
    if (rise >= 2) {
        const QPointF first(m, start.y()), second(m, end.y());
        // Two corners of radius 8 take up to 16 points of the vertical run, so a shorter rise, or
        // a first run under 16, gets square corners.
        if (std::abs(m - start.x()) < 16 || rise < 16) {
            path.lineTo(first);
            path.lineTo(second);
        } else {
            addRoundedCorner(path, start, first, second, 8);
            addRoundedCorner(path, first, second, end, 8);
        }
    }
    path.lineTo(end);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(stroke, width, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
    // Qt counts dash lengths in line widths; the pattern is 6 on, 4 off in canvas points.
    pen.setDashPattern({6 / width, 4 / width});
    // The offset is in line widths as well, so dashPhase is given in canvas points like the
    // pattern.
    pen.setDashOffset(isAnimated ? dashPhase / width : 0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);

    const QColor fill = (isSelected || isAnimated) ? ERDNodeRenderer::accent : (isDark ? portBackgroundDark() : QColor(Qt::white));
    // A fresh solid pen keeps the marker's outline undashed. Radius 4.5 plus half the 1.5 stroke
    // reaches 5.25 points, within the margin of bounds().
    painter.setPen(QPen(stroke, 1.5));
    painter.setBrush(fill);
    painter.drawEllipse(end, 4.5, 4.5);
    painter.restore();
}

} // namespace vorn

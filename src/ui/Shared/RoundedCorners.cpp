/*
 * Traces outlines clockwise on screen from the left side; both path() methods draw their curves
 * through quarterArc. Since arcTo first draws a line from the current point to the arc's start,
 * sides and corners must be added in walking order.
 */
#include "Shared/RoundedCorners.h"

namespace vorn {

namespace {

// A quarter circle around `center` from the design's angle `from` (degrees, y growing downwards)
// a quarter turn onwards; Qt's angles grow the other way round.
void quarterArc(QPainterPath &path, QPointF center, double radius, double from)
{
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    // With `from` at 180 the arc starts at Qt's -180, the leftmost point, and sweeps to -270, the
    // top.
    path.arcTo(box, -from, -90);
}

} // namespace

QPainterPath RoundedCorners::path(const QRectF &rect) const
{
    const double w = rect.width();
    const double h = rect.height();
    QPainterPath p;
    p.moveTo(0, tl);
    quarterArc(p, {tl, tl}, tl, 180);
    p.lineTo(w - tr, 0);
    // A zero radius needs no branch here: the line before already ended at (w, 0).
    quarterArc(p, {w - tr, tr}, tr, 270);
    p.lineTo(w, h - br);
    if (br > 0)
        quarterArc(p, {w - br, h - br}, br, 0);
    else
        p.lineTo(w, h);
    p.lineTo(bl, h);
    if (bl > 0)
        quarterArc(p, {bl, h - bl}, bl, 90);
    else
        p.lineTo(0, h);
    p.closeSubpath();
    return p;
}

QPainterPath RoundedCornersTop::path(const QRectF &rect) const
{
    const double w = rect.width();
    const double h = rect.height();
    QPainterPath p;
    p.moveTo(0, h);
    if (tl > 0) {
        p.lineTo(0, tl);
        quarterArc(p, {tl, tl}, tl, 180);
    } else {
        p.lineTo(0, 0);
    }
    p.lineTo(w - tr, 0);
    if (tr > 0)
        quarterArc(p, {w - tr, tr}, tr, 270);
    else
        p.lineTo(w, 0);
    // A rounded corner carries the open end round to (w - br, h).
    if (br > 0) {
        p.lineTo(w, h - br);
        quarterArc(p, {w - br, h - br}, br, 0);
        p.lineTo(w - br, h);
    } else {
        p.lineTo(w, h);
    }
    return p;
}

} // namespace vorn

#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vorn {

// A closed outline with its own radius at each corner. Radii are used as given: a radius over
// half a side makes arcs overlap and the outline cross itself. As the declarative framework's
// shapes do, the path is laid out from (0, 0) with the rectangle's size; draw it translated.
struct RoundedCorners {
    double tl;
    double tr;
    double bl;
    double br;

    QPainterPath path(const QRectF &rect) const;
};

// The open outline of the left, top and right sides (no bottom edge; `bl` is not used).
// Stroked it draws three sides; filled, the fill closes it along the bottom.
struct RoundedCornersTop {
    double tl;
    double tr;
    double bl;
    double br;

    QPainterPath path(const QRectF &rect) const;
};

} // namespace vorn

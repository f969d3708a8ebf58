/*
 * Builds the painter path of a button's outline, fitted to the rectangle it is given.
 */
#include "Shared/ButtonStyle.h"

namespace vorn {

QPainterPath ButtonShape::path(const QRectF &rect) const
{
    QPainterPath path;
    switch (kind) {
    case Kind::roundedRectangle: {
        // Capped at half the shorter side: a radius of 8 in a 30 by 12 rectangle becomes 6.
        const double radius = std::min({cornerRadius, rect.width() / 2, rect.height() / 2});
        path.addRoundedRect(rect, radius, radius);
        break;
    }
    case Kind::circle: {
        const double side = std::min(rect.width(), rect.height());
        path.addEllipse(QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side));
        break;
    }
    case Kind::corners:
        path = corners.path(rect).translated(rect.topLeft());
        break;
    }
    return path;
}

} // namespace vorn

/*
 * Computes a card's height from its column count and hit-tests a point against its frame; three
 * columns give 84 + 48 + 8 = 140.
 */
#include "Models/Canvas/CanvasNode.h"

namespace vorn {

double CanvasNode::tableCardHeight(qsizetype columnCount)
{
    return rowHeight * double(columnCount) + (headerHeight + headerGap) + bottomGap;
}

bool CanvasNode::contains(QPointF point) const
{
    return point.x() >= position.x() && point.x() < position.x() + size.width() && point.y() >= position.y()
        && point.y() < position.y() + size.height();
}

} // namespace vorn

/*
 * Maps view points to canvas points and pans or zooms that mapping.
 */
#include "Models/Canvas/CanvasViewport.h"

#include <algorithm>

namespace vorn {

QPointF CanvasViewport::canvasPoint(QPointF viewPoint) const
{
    return {(viewPoint.x() - offset.x()) / zoomLevel, (viewPoint.y() - offset.y()) / zoomLevel};
}

void CanvasViewport::pan(QPointF delta)
{
    offset += delta;
}

void CanvasViewport::zoom(double delta, QPointF centeredAt)
{
    // Taken before zoomLevel changes, because canvasPoint reads it. With offset 0 and zoom 0.5,
    // view x 100 is canvas 200; zooming to 1 then needs offset -100.
    const QPointF underPointer = canvasPoint(centeredAt);
    const double newZoom = std::max(minimumZoom, std::min(zoomLevel + delta, maximumZoom));
    zoomLevel = newZoom;
    offset = QPointF(centeredAt.x() - underPointer.x() * newZoom, centeredAt.y() - underPointer.y() * newZoom);
}

} // namespace vorn

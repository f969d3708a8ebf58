#pragma once

#include <QPointF>

namespace vorn {

// Pan and zoom through which a canvas shows its document, y up:
// view point = canvas point × zoomLevel + offset.
struct CanvasViewport {
    static constexpr double minimumZoom = 0.25;
    static constexpr double maximumZoom = 4.0;

    QPointF offset{0, 0};
    double zoomLevel = 0.5;

    QPointF canvasPoint(QPointF viewPoint) const;
    void pan(QPointF delta);
    // Adds delta to the zoom, clamped to [0.25, 4], keeping the canvas point under viewPoint
    // where it is on screen.
    void zoom(double delta, QPointF centeredAt);

    friend bool operator==(const CanvasViewport &, const CanvasViewport &) = default;
};

} // namespace vorn

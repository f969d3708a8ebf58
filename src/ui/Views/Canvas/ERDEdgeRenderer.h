#pragma once

#include "Models/Canvas/CanvasEdge.h"
#include "Models/Canvas/CanvasNode.h"

#include <QHash>
#include <QPointF>
#include <QUuid>

#include <optional>

class QPainter;

namespace vorn {

// Turns a foreign-key link into an orthogonal connector between two cards, tests points
// against it and draws it, all in y-up canvas coordinates.
class ERDEdgeRenderer {
public:
    using NodeLookup = QHash<QUuid, CanvasNode>;

    struct ResolvedEdge {
        QUuid edgeId;
        QPointF startPoint;
        QPointF endPoint;
        // x of the vertical run, the link's midXOffset included.
        double midX = 0;

        // What the drawn link covers, its end marker and stroke included.
        QRectF bounds() const;
    };

    // Points closer than this to a run hit the link.
    static constexpr double hitTolerance = 6;

    static std::optional<ResolvedEdge> resolveEdge(const CanvasEdge &edge, const NodeLookup &nodeLookup);
    static bool hitTest(QPointF point, const CanvasEdge &edge, const NodeLookup &nodeLookup);
    static void draw(QPainter &painter, const CanvasEdge &edge, const NodeLookup &nodeLookup, bool isSelected, bool isAnimated,
                     double dashPhase, bool isDark);
    static void draw(QPainter &painter, const ResolvedEdge &resolved, bool isSelected, bool isAnimated, double dashPhase,
                     bool isDark);

    static double distanceToSegment(QPointF point, QPointF a, QPointF b);

    ERDEdgeRenderer() = delete;
};

} // namespace vorn

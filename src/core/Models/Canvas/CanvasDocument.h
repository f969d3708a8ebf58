#pragma once

#include "Models/Canvas/CanvasEdge.h"
#include "Models/Canvas/CanvasNode.h"
#include "Models/Canvas/CanvasViewport.h"

#include <QList>
#include <QPointF>
#include <QUuid>

namespace vorn {

// An ER diagram as a plain value: cards, links and the viewport. The operations act on the first
// element whose id matches; an unknown id leaves the document unchanged. No operation reorders
// the lists.
struct CanvasDocument {
    QList<CanvasNode> nodes;
    QList<CanvasEdge> edges;
    CanvasViewport viewport;

    void updateNodePosition(const QUuid &nodeId, QPointF position);
    // One above the highest zIndex of the document, on every call.
    void bringToFront(const QUuid &nodeId);
    void updateEdgeMidXOffset(const QUuid &edgeId, double offset);
    // Removes the node and every edge that starts or ends at it.
    void removeNode(const QUuid &nodeId);

    friend bool operator==(const CanvasDocument &, const CanvasDocument &) = default;
};

} // namespace vorn

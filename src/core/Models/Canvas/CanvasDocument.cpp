/*
 * Edits a diagram held as plain lists by scanning them for an id. Moving, raising and shifting
 * stop at the first match, while removal sweeps both lists, so no link is left naming the removed
 * card.
 */
#include "Models/Canvas/CanvasDocument.h"

#include <algorithm>
#include <limits>

namespace vorn {

void CanvasDocument::updateNodePosition(const QUuid &nodeId, QPointF position)
{
    for (CanvasNode &node : nodes) {
        if (node.id == nodeId) {
            node.position = position;
            return;
        }
    }
}

void CanvasDocument::bringToFront(const QUuid &nodeId)
{
    qint64 highest = 0;
    // The flag lets the first card seed the maximum. With ranks -5 and -3 the raised card gets -2;
    // starting the maximum at 0 would give 1.
    bool any = false;
    for (const CanvasNode &node : std::as_const(nodes)) {
        highest = any ? std::max(highest, node.zIndex) : node.zIndex;
        any = true;
    }
    for (CanvasNode &node : nodes) {
        if (node.id == nodeId) {
            // At the top of the range the card stays on top by sharing the rank; later equal
            // ranks draw in list order.
            node.zIndex = highest == std::numeric_limits<qint64>::max() ? highest : highest + 1;
            return;
        }
    }
}

void CanvasDocument::updateEdgeMidXOffset(const QUuid &edgeId, double offset)
{
    for (CanvasEdge &edge : edges) {
        if (edge.id == edgeId) {
            edge.midXOffset = offset;
            return;
        }
    }
}

void CanvasDocument::removeNode(const QUuid &nodeId)
{
    nodes.removeIf([&](const CanvasNode &node) { return node.id == nodeId; });
    edges.removeIf([&](const CanvasEdge &edge) { return edge.sourceNodeId == nodeId || edge.targetNodeId == nodeId; });
}

} // namespace vorn

#pragma once

#include "Models/Canvas/CanvasId.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

enum class EdgeKind { foreignKey };

// One link between two cards, from a foreign-key column (sourcePort) to the referenced column
// (targetPort). Ports are column names.
struct CanvasEdge {
    QUuid id = newCanvasId();
    QUuid sourceNodeId;
    QString sourcePort;
    QUuid targetNodeId;
    QString targetPort;
    EdgeKind kind = EdgeKind::foreignKey;
    std::optional<QString> label;
    // Horizontal shift of the link's vertical middle run from where its geometry puts it.
    double midXOffset = 0;

    friend bool operator==(const CanvasEdge &, const CanvasEdge &) = default;
};

} // namespace vorn

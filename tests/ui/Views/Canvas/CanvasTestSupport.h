#pragma once

#include "Models/Canvas/CanvasDocument.h"

#include <QStringList>

namespace vorn::test {

// A table card at `position` with one row per column name, sized as the schema reader sizes it.
inline CanvasNode tableCard(const QString &name, QPointF position, const QStringList &columns)
{
    ERDTableData table{std::nullopt, name, {}};
    for (const QString &column : columns)
        table.columns.append(ERDColumnInfo{column, QStringLiteral("integer")});
    CanvasNode node;
    node.position = position;
    node.size = QSizeF(CanvasNode::tableCardWidth, CanvasNode::tableCardHeight(columns.size()));
    node.kind = table;
    return node;
}

inline CanvasEdge link(const CanvasNode &source, const QString &sourcePort, const CanvasNode &target, const QString &targetPort,
                       double midXOffset = 0)
{
    CanvasEdge edge;
    edge.sourceNodeId = source.id;
    edge.sourcePort = sourcePort;
    edge.targetNodeId = target.id;
    edge.targetPort = targetPort;
    edge.midXOffset = midXOffset;
    return edge;
}

} // namespace vorn::test

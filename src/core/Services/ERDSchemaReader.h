#pragma once

#include "Models/Canvas/CanvasDocument.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vorn {

class ConnectionInstance;
class DatabaseService;

// Turns one schema of an open connection into an ER document: a card per listed table or view,
// a link per foreign-key column whose referenced table has a card, and a layered first placement.
// Stateless; reads the tables of each schema in one request and fails as a whole on any read error.
class ERDSchemaReader {
public:
    // Node id to the node ids it references (outgoing) or is referenced by (incoming).
    using NodeLinks = QHash<QUuid, QSet<QUuid>>;

    static QCoro::Task<CanvasDocument> generateERD(ConnectionInstance &instance, std::optional<QString> schema);
    static QCoro::Task<CanvasDocument> generateERD(std::shared_ptr<DatabaseService> service,
                                                   std::optional<QString> schema);

    // Ranks cards by foreign-key depth per connected group, one column per rank left to right,
    // orders columns by four barycenter sweeps and stacks them centred on the tallest. Every
    // order is taken from the node list, so the same input gives the same layout.
    static void layoutNodesHierarchical(QList<CanvasNode> &nodes, const NodeLinks &outgoing,
                                        const NodeLinks &incoming);

    ERDSchemaReader() = delete;
};

} // namespace vorn

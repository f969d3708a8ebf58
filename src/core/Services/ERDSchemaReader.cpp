/*
 * Builds an entity-relationship canvas from a live database and gives its cards a first placement.
 * The listing is filtered, described schema by schema and turned into cards; foreign-key columns
 * are resolved to edges after that, because a table may reference one that is listed later. The
 * same links then drive the layout, which swaps ids for node indices and goes through connected
 * components, ranks, column buckets and ordering sweeps to coordinates. The cards move into the
 * document last, once they have positions.
 */
#include "Services/ERDSchemaReader.h"

#include "Database/DatabaseSchemaInfo.h"
#include "Database/DatabaseSchemaResult.h"
#include "Models/ConnectionInstance.h"
#include "Protocols/DatabaseWrapper.h"
#include "Services/DatabaseService.h"

#include <algorithm>
#include <map>
#include <vector>

namespace vorn {

namespace {

// Even passes run left to right and odd ones right to left, so four sweeps give two of each.
constexpr int sweepCount = 4;
constexpr double firstColumnX = 120;
constexpr double columnSpacing = 380;
constexpr double topY = 120;
constexpr double verticalGap = 50;
constexpr double centringFactor = 0.5;

// The link sets of the layout, as node indices in node-list order, so that every walk and every
// sort visits neighbours in the same order on every run.
using IndexLinks = std::vector<std::vector<int>>;

// Gives one list per node, under the node's own index. A node with no entry in the links keeps an
// empty list, and ids that belong to no node are dropped, so later code can index without
// checking.
IndexLinks toIndexLinks(const QList<CanvasNode> &nodes, const ERDSchemaReader::NodeLinks &links,
                        const QHash<QUuid, int> &indexById)
{
    IndexLinks result(size_t(nodes.size()));
    for (int index = 0; index < nodes.size(); ++index) {
        const auto found = links.constFind(nodes[index].id);
        if (found == links.constEnd())
            continue;
        auto &list = result[size_t(index)];
        for (const QUuid &id : *found) {
            const auto other = indexById.constFind(id);
            if (other != indexById.constEnd())
                list.push_back(*other);
        }
        // QSet iterates in hash order, which can differ between runs; sorting by index keeps that
        // out of the layout.
        std::sort(list.begin(), list.end());
    }
    return result;
}

// Returns the column of each node. Links run from the referencing table to the referenced one, so
// referencing tables come out further left. Without cycles a rank is the longest path from a
// start: with A to B, A to C and B to C, A gets 0, B and C first get 1, then B lifts C to 2.
std::vector<int> assignRanks(int nodeCount, const IndexLinks &outgoing, const IndexLinks &incoming)
{
    // Components by breadth-first walks over links in both directions.
    std::vector<std::vector<int>> components;
    std::vector<char> visited(size_t(nodeCount), 0);
    for (int start = 0; start < nodeCount; ++start) {
        if (visited[size_t(start)])
            continue;
        std::vector<int> component;
        std::vector<int> queue{start};
        visited[size_t(start)] = 1;
        // The queue grows while it is walked, so it is read by index; a push may reallocate it and
        // would invalidate iterators.
        for (size_t head = 0; head < queue.size(); ++head) {
            const int current = queue[head];
            component.push_back(current);
            // Following both directions puts two tables that merely reference the same third one
            // into one component. Tables that reference each other appear twice in this list, and
            // the visited mark, set when a node is queued, drops the second.
            std::vector<int> neighbours = outgoing[size_t(current)];
            neighbours.insert(neighbours.end(), incoming[size_t(current)].begin(), incoming[size_t(current)].end());
            std::sort(neighbours.begin(), neighbours.end());
            for (const int next : neighbours) {
                if (!visited[size_t(next)]) {
                    visited[size_t(next)] = 1;
                    queue.push_back(next);
                }
            }
        }
        components.push_back(std::move(component));
    }

    std::vector<int> ranks(size_t(nodeCount), 0);
    // Used below to ignore links that leave the component, which can happen when a caller's
    // outgoing and incoming sets do not mirror each other.
    std::vector<int> componentOf(size_t(nodeCount), -1);
    for (size_t c = 0; c < components.size(); ++c)
        for (const int member : components[c])
            componentOf[size_t(member)] = int(c);

    for (size_t c = 0; c < components.size(); ++c) {
        const auto &members = components[c];
        // Counts the references into each member that are still to be followed. Members at zero
        // are the starts of the ranking.
        std::map<int, int> inDegree;
        for (const int member : members) {
            int degree = 0;
            for (const int from : incoming[size_t(member)])
                degree += componentOf[size_t(from)] == int(c) ? 1 : 0;
            inDegree[member] = degree;
        }
        std::vector<int> queue;
        for (const int member : members)
            if (inDegree[member] == 0)
                queue.push_back(member);
        if (queue.empty()) {
            // A cycle with no way in: start at the member of smallest in-degree, the earliest among equals.
            int chosen = members.front();
            for (const int member : members)
                if (inDegree[member] < inDegree[chosen])
                    chosen = member;
            // Zero marks the member as already queued: a link back to it later takes the count to
            // -1, which misses the test for zero, so it is not queued a second time and the walk
            // ends.
            inDegree[chosen] = 0;
            queue.push_back(chosen);
        }
        std::map<int, int> rank;
        for (const int member : queue)
            rank[member] = 0;
        for (size_t head = 0; head < queue.size(); ++head) {
            const int current = queue[head];
            const auto own = rank.find(current);
            // Queued members already have a rank, either as a start or from the link that brought
            // their count to zero.
            const int newRank = (own == rank.end() ? 0 : own->second) + 1;
            for (const int target : outgoing[size_t(current)]) {
                if (componentOf[size_t(target)] != int(c))
                    continue;
                // Keeps the larger rank, so a table ends up to the right of its deepest referrer.
                // It is queued when its last incoming link has been followed, and so passes on a
                // rank that is settled.
                const auto existing = rank.find(target);
                if (existing == rank.end() || existing->second < newRank)
                    rank[target] = newRank;
                if (--inDegree[target] == 0)
                    queue.push_back(target);
            }
        }
        // A member behind a cycle may not be reached at all and falls back to column 0. With A to
        // B, B to C and C to B, B is ranked 1 but its count stops at 1, so C gets no rank from it.
        for (const int member : members) {
            const auto found = rank.find(member);
            ranks[size_t(member)] = found == rank.end() ? 0 : found->second;
        }
    }
    return ranks;
}

// The mean place of the node's neighbours in the neighbouring column; its node index when it has
// none there.
double barycenter(int nodeIndex, const IndexLinks &neighbours, const std::vector<int> &positions)
{
    // Nodes outside the neighbouring column have position -1 and are skipped. Neighbours at places
    // 0 and 3 give 1.5; a node with index 5 and no neighbours there sorts as 5.
    long long sum = 0;
    int count = 0;
    for (const int other : neighbours[size_t(nodeIndex)]) {
        if (positions[size_t(other)] >= 0) {
            sum += positions[size_t(other)];
            ++count;
        }
    }
    return count == 0 ? double(nodeIndex) : double(sum) / double(count);
}

// Works in two passes, since centring a column needs the height of the tallest one first. Buckets
// must already be in their final top-to-bottom order.
void assignPositions(QList<CanvasNode> &nodes, const std::map<int, std::vector<int>> &rankBuckets, int maxRank)
{
    std::vector<double> heights(size_t(maxRank) + 1, 0);
    double tallest = 0;
    for (int rank = 0; rank <= maxRank; ++rank) {
        const auto bucket = rankBuckets.find(rank);
        if (bucket == rankBuckets.end() || bucket->second.empty())
            continue;
        // A column of n cards has n - 1 gaps: cards of 100 and 200 make 50 + 300 = 350. The check
        // for an empty bucket above also keeps the unsigned size() - 1 from wrapping around.
        double height = verticalGap * double(bucket->second.size() - 1);
        for (const int index : bucket->second)
            height += nodes[index].size.height();
        heights[size_t(rank)] = height;
        tallest = std::max(tallest, height);
    }
    for (int rank = 0; rank <= maxRank; ++rank) {
        const auto bucket = rankBuckets.find(rank);
        if (bucket == rankBuckets.end())
            continue;
        // Columns are a fixed step apart whatever the card widths: rank 2 starts at 120 + 2 x 380
        // = 880. A rank without cards leaves its column blank.
        const double x = firstColumnX + columnSpacing * rank;
        // Half the height difference goes above a shorter column: with a tallest of 500, a column
        // of 200 starts at 150 + 120 = 270, and the tallest itself starts at topY.
        double y = (tallest - heights[size_t(rank)]) * centringFactor + topY;
        for (const int index : bucket->second) {
            nodes[index].position = QPointF(x, y);
            y += nodes[index].size.height() + verticalGap;
        }
    }
}

// The referenced column paired with `column` by its place in the key; the first referenced column
// when the constraint does not list the key's columns.
QString pairedReferencedColumn(const ConstraintInfo &constraint, const QString &column)
{
    // The caller must have checked that referencedColumns is set and not empty. For a key (a, b)
    // that references (x, y), column b gives y; if the two lists differ in length, places cannot
    // be paired and x is used.
    const QStringList &referenced = *constraint.referencedColumns;
    const qsizetype place = constraint.columns.indexOf(column);
    if (place >= 0 && place < referenced.size() && constraint.columns.size() == referenced.size())
        return referenced[place];
    return referenced.first();
}

// A card as link targets are looked up: several can share a table name, and the schema tells them
// apart.
struct DrawnTable {
    std::optional<QString> schema;
    QUuid nodeId;
};

// The card a reference links to: among the cards of that name, the one read last whose schema
// agrees (a side that names no schema agrees with any).
std::optional<QUuid> findTarget(const QHash<QString, std::vector<DrawnTable>> &tablesByName, const ForeignKeyRef &ref)
{
    const auto found = tablesByName.constFind(ref.table);
    if (found == tablesByName.constEnd())
        return std::nullopt;
    // Cards were added in node order, so walking backwards finds the last one first. A reference
    // to "users" without a schema, with cards in s1 and then s2, links to s2.
    for (auto table = found->rbegin(); table != found->rend(); ++table) {
        if (!ref.schema || !table->schema || *ref.schema == *table->schema)
            return table->nodeId;
    }
    return std::nullopt;
}

ERDColumnInfo columnInfo(const DatabaseSchemaInfo &column)
{
    // The nullable test is an exact match, so any spelling other than "YES" counts as not
    // nullable.
    ERDColumnInfo info{.name = column.columnName,
                       .dataType = column.dataType,
                       .isPrimaryKey = column.isPrimaryKey(),
                       .isForeignKey = column.hasForeignKey(),
                       .isNullable = column.isNullable == u"YES",
                       .foreignKeyTarget = std::nullopt};
    // A target needs both a table and at least one referenced column, which also meets the
    // precondition of pairedReferencedColumn. The foreign-key flag is set independently, so a
    // column can carry it and still produce no edge.
    if (const auto key = column.primaryForeignKeyConstraint();
        key && key->referencedTable && key->referencedColumns && !key->referencedColumns->isEmpty()) {
        info.foreignKeyTarget = ForeignKeyRef{.schema = key->referencedSchema,
                                              .table = *key->referencedTable,
                                              .column = pairedReferencedColumn(*key, column.columnName)};
    }
    return info;
}

} // namespace

// Not a coroutine itself: it takes the service at once and returns the other overload's task,
// which holds the shared pointer and not a reference to the instance.
QCoro::Task<CanvasDocument> ERDSchemaReader::generateERD(ConnectionInstance &instance, std::optional<QString> schema)
{
    return generateERD(instance.databaseService(), std::move(schema));
}

// Both parameters are taken by value so that they live in the coroutine frame across the awaits.
// The service must not be null. An exception from an awaited call ends the whole task, without a
// partial document.
QCoro::Task<CanvasDocument> ERDSchemaReader::generateERD(std::shared_ptr<DatabaseService> service,
                                                         std::optional<QString> schema)
{
    const QList<CollectionHandle> collections = co_await service->listCollections(schema);
    struct Table {
        QString name;
        std::optional<QString> schema;
    };
    QList<Table> tables;
    for (const CollectionHandle &collection : collections) {
        const QString type = collection->type();
        // Routines get no card; every other type that the listing reports is kept.
        if (type == u"function" || type == u"procedure")
            continue;
        tables.append({collection->name(), collection->schema()});
    }
    CanvasDocument document;
    if (tables.isEmpty())
        co_return document;

    // One read per schema, in the order the schemas first appear; the cards keep the listing's order.
    std::vector<std::optional<DatabaseSchemaResult>> descriptions(size_t(tables.size()));
    std::vector<char> read(size_t(tables.size()), 0);
    // Each round gathers the unread tables that share the schema of the first unread one. For
    // schemas a, b, a the first request covers places 0 and 2 and the second covers place 1.
    // Tables without a schema form a group of their own.
    for (qsizetype first = 0; first < tables.size(); ++first) {
        if (read[size_t(first)])
            continue;
        QStringList names;
        std::vector<qsizetype> places;
        for (qsizetype index = first; index < tables.size(); ++index) {
            if (!read[size_t(index)] && tables[index].schema == tables[first].schema) {
                read[size_t(index)] = 1;
                names.append(tables[index].name);
                places.push_back(index);
            }
        }
        QList<std::optional<DatabaseSchemaResult>> described =
            co_await service->getSchemas(std::move(names), tables[first].schema);
        // Answers are matched to names by order. If fewer come back than were asked for, the
        // remaining tables keep an empty description.
        for (size_t place = 0; place < places.size() && place < size_t(described.size()); ++place)
            descriptions[size_t(places[place])] = std::move(described[qsizetype(place)]);
    }

    QList<CanvasNode> nodes;
    QHash<QString, std::vector<DrawnTable>> tablesByName;
    for (qsizetype index = 0; index < tables.size(); ++index) {
        const Table &table = tables[index];
        const std::optional<DatabaseSchemaResult> &description = descriptions[size_t(index)];
        // A table without a description gets no card, and references to it then find no target and
        // draw no edge.
        if (!description)
            continue;
        ERDTableData data{.schemaName = table.schema, .tableName = table.name, .columns = {}};
        data.columns.reserve(description->columns.size());
        for (const DatabaseSchemaInfo &column : description->columns)
            data.columns.append(columnInfo(column));
        CanvasNode node;
        // The height depends on the number of columns, so the size is taken before data is moved
        // away; the layout later stacks cards by it.
        node.size = QSizeF(CanvasNode::tableCardWidth, CanvasNode::tableCardHeight(data.columns.size()));
        node.kind = std::move(data);
        tablesByName[table.name].push_back({table.schema, node.id});
        nodes.append(std::move(node));
    }

    NodeLinks outgoing;
    NodeLinks incoming;
    for (const CanvasNode &node : std::as_const(nodes)) {
        outgoing.insert(node.id, {});
        incoming.insert(node.id, {});
    }
    for (const CanvasNode &node : std::as_const(nodes)) {
        for (const ERDColumnInfo &column : node.tableData()->columns) {
            if (!column.foreignKeyTarget)
                continue;
            const auto target = findTarget(tablesByName, *column.foreignKeyTarget);
            if (!target)
                continue;
            // Edges are per column while the layout links are sets: a two-column key draws two
            // edges but counts as one link when ranking.
            CanvasEdge edge;
            edge.sourceNodeId = node.id;
            edge.sourcePort = column.name;
            edge.targetNodeId = *target;
            edge.targetPort = column.foreignKeyTarget->column;
            document.edges.append(std::move(edge));
            outgoing[node.id].insert(*target);
            incoming[*target].insert(node.id);
        }
    }
    layoutNodesHierarchical(nodes, outgoing, incoming);
    document.nodes = std::move(nodes);
    co_return document;
}

void ERDSchemaReader::layoutNodesHierarchical(QList<CanvasNode> &nodes, const NodeLinks &outgoing,
                                              const NodeLinks &incoming)
{
    if (nodes.isEmpty())
        return;
    QHash<QUuid, int> indexById;
    indexById.reserve(nodes.size());
    for (int index = 0; index < nodes.size(); ++index)
        indexById.insert(nodes[index].id, index);
    const IndexLinks out = toIndexLinks(nodes, outgoing, indexById);
    const IndexLinks in = toIndexLinks(nodes, incoming, indexById);

    const std::vector<int> ranks = assignRanks(int(nodes.size()), out, in);
    // Buckets start in node-list order, so the same document always lays out the same way.
    std::map<int, std::vector<int>> rankBuckets;
    for (int index = 0; index < nodes.size(); ++index)
        rankBuckets[ranks[size_t(index)]].push_back(index);
    const int maxRank = rankBuckets.empty() ? 0 : rankBuckets.rbegin()->first;

    if (maxRank >= 1) {
        std::vector<int> positions(size_t(nodes.size()), -1);
        // Reorders one column by the mean places of its neighbours in another. The shared
        // positions are reset on each call so that places from an earlier column do not count. A
        // rank without cards is skipped.
        const auto sortAgainst = [&](int rank, int neighbourRank, const IndexLinks &neighbours) {
            const auto bucket = rankBuckets.find(rank);
            if (bucket == rankBuckets.end())
                return;
            std::fill(positions.begin(), positions.end(), -1);
            if (const auto column = rankBuckets.find(neighbourRank); column != rankBuckets.end())
                for (size_t place = 0; place < column->second.size(); ++place)
                    positions[size_t(column->second[place])] = int(place);
            // The keys depend on the neighbouring column, which this sort leaves alone, so they
            // stay constant during it. Stability keeps the order of earlier sweeps among equal
            // means.
            std::stable_sort(bucket->second.begin(), bucket->second.end(), [&](int a, int b) {
                return barycenter(a, neighbours, positions) < barycenter(b, neighbours, positions);
            });
        };
        for (int pass = 0; pass < sweepCount; ++pass) {
            if (pass % 2 == 0) {
                // Going right, a column is aligned with the tables that reference it; going left,
                // with the tables it references. Each step uses the column just settled by the
                // step before.
                for (int rank = 1; rank <= maxRank; ++rank)
                    sortAgainst(rank, rank - 1, in);
            } else {
                for (int rank = maxRank - 1; rank >= 0; --rank)
                    sortAgainst(rank, rank + 1, out);
            }
        }
    }
    assignPositions(nodes, rankBuckets, maxRank);
}

} // namespace vorn

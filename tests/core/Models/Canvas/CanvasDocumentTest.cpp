#include "Models/Canvas/CanvasDocument.h"

#include <gtest/gtest.h>

#include <QSet>

#include <limits>

using namespace vorn;

namespace {

CanvasNode node(qint64 zIndex = 0, QPointF position = {0, 0}, QSizeF size = {280, 100})
{
    CanvasNode made;
    made.position = position;
    made.size = size;
    made.kind = ERDTableData{.schemaName = std::nullopt, .tableName = QStringLiteral("t"), .columns = {}};
    made.zIndex = zIndex;
    return made;
}

CanvasEdge edge(const CanvasNode &from, const CanvasNode &to)
{
    CanvasEdge made;
    made.sourceNodeId = from.id;
    made.sourcePort = QStringLiteral("a");
    made.targetNodeId = to.id;
    made.targetPort = QStringLiteral("b");
    return made;
}

TEST(CanvasViewportTest, ZoomKeepsThePointUnderThePointerAndClamps)
{
    struct Case {
        double zoom;
        QPointF offset;
        double delta;
        QPointF pointer;
        double expectedZoom;
        QPointF expectedOffset;
    };
    const Case cases[] = {
        {1, {10, 10}, 1, {110, 10}, 2, {-90, 10}},
        {4, {30, -20}, 0.2, {200, 100}, 4, {30, -20}},
        {0.3, {0, 0}, -0.2, {100, 100}, 0.25, {100 - 100 / 0.3 * 0.25, 100 - 100 / 0.3 * 0.25}},
        {0.5, {0, 0}, 0.5, {0, 0}, 1, {0, 0}},
        {2, {5, 5}, 100, {45, 85}, 4, {45 - 20 * 4, 85 - 40 * 4}},
    };
    for (const Case &c : cases) {
        CanvasViewport viewport{.offset = c.offset, .zoomLevel = c.zoom};
        const QPointF before = viewport.canvasPoint(c.pointer);
        viewport.zoom(c.delta, c.pointer);
        EXPECT_DOUBLE_EQ(viewport.zoomLevel, c.expectedZoom) << c.zoom << " + " << c.delta;
        EXPECT_NEAR(viewport.offset.x(), c.expectedOffset.x(), 1e-9);
        EXPECT_NEAR(viewport.offset.y(), c.expectedOffset.y(), 1e-9);
        const QPointF after = viewport.canvasPoint(c.pointer);
        EXPECT_NEAR(after.x(), before.x(), 1e-9);
        EXPECT_NEAR(after.y(), before.y(), 1e-9);
    }
}

TEST(CanvasViewportTest, DefaultsCanvasPointAndPan)
{
    CanvasViewport viewport;
    EXPECT_EQ(viewport.offset, QPointF(0, 0));
    EXPECT_EQ(viewport.zoomLevel, 0.5);
    EXPECT_EQ(viewport.canvasPoint({100, 40}), QPointF(200, 80));
    viewport.pan({5, -3});
    EXPECT_EQ(viewport.offset, QPointF(5, -3));
    EXPECT_EQ(viewport.zoomLevel, 0.5);
    EXPECT_EQ(CanvasDocument{}.viewport, CanvasViewport{});
}

TEST(CanvasNodeTest, ContainsIsHalfOpen)
{
    const CanvasNode card = node(0, {0, 0}, {280, 100});
    EXPECT_TRUE(card.contains({0, 0}));
    EXPECT_TRUE(card.contains({279.9, 99.9}));
    EXPECT_FALSE(card.contains({280, 50}));
    EXPECT_FALSE(card.contains({100, 100}));
    EXPECT_FALSE(card.contains({-0.1, 50}));
    EXPECT_FALSE(node(0, {0, 0}, {0, 0}).contains({0, 0}));
    EXPECT_EQ(card.frame(), QRectF(0, 0, 280, 100));
    EXPECT_EQ(CanvasNode::tableCardHeight(0), 56);
    EXPECT_EQ(CanvasNode::tableCardHeight(10), 336);
}

TEST(CanvasDocumentTest, BringToFrontRaisesAboveTheHighestOnEveryCall)
{
    CanvasDocument empty;
    empty.bringToFront(QUuid::createUuid());
    EXPECT_EQ(empty, CanvasDocument{});
    empty.nodes.append(node(0));
    empty.bringToFront(empty.nodes[0].id);
    EXPECT_EQ(empty.nodes[0].zIndex, 1);

    CanvasDocument document{.nodes = {node(0), node(0), node(5)}, .edges = {}, .viewport = {}};
    const QList<CanvasNode> order = document.nodes;
    document.bringToFront(document.nodes[0].id);
    EXPECT_EQ(document.nodes[0].zIndex, 6);
    document.bringToFront(document.nodes[0].id);
    EXPECT_EQ(document.nodes[0].zIndex, 7);
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(document.nodes[i].id, order[i].id);

    // At the top of the range the card shares the rank instead of wrapping to the bottom.
    CanvasDocument top{.nodes = {node(0), node(std::numeric_limits<qint64>::max())}, .edges = {}, .viewport = {}};
    top.bringToFront(top.nodes[0].id);
    EXPECT_EQ(top.nodes[0].zIndex, std::numeric_limits<qint64>::max());
}

TEST(CanvasDocumentTest, RemoveNodeTakesItsEdgesAndKeepsTheRestInOrder)
{
    const CanvasNode a = node(), b = node(), c = node();
    CanvasDocument document{.nodes = {a, b, c},
                            .edges = {edge(a, b), edge(b, c), edge(c, a), edge(a, c), edge(b, b), edge(c, c)},
                            .viewport = {}};
    const QList<CanvasEdge> edges = document.edges;
    document.removeNode(b.id);
    ASSERT_EQ(document.nodes.size(), 2);
    EXPECT_EQ(document.nodes[0].id, a.id);
    EXPECT_EQ(document.nodes[1].id, c.id);
    EXPECT_EQ(document.edges, (QList<CanvasEdge>{edges[2], edges[3], edges[5]}));
}

TEST(CanvasDocumentTest, UnknownIdsLeaveTheDocumentAsItWas)
{
    const CanvasNode a = node(), b = node();
    const CanvasDocument original{.nodes = {a, b}, .edges = {edge(a, b)}, .viewport = {}};
    CanvasDocument document = original;
    const QUuid stranger = QUuid::createUuid();
    document.updateNodePosition(stranger, {1, 2});
    document.updateEdgeMidXOffset(stranger, 3);
    document.bringToFront(stranger);
    document.removeNode(stranger);
    EXPECT_EQ(document, original);

    document.updateNodePosition(b.id, {-12.5, 7.25});
    document.updateEdgeMidXOffset(document.edges[0].id, -40);
    EXPECT_EQ(document.nodes[1].position, QPointF(-12.5, 7.25));
    EXPECT_EQ(document.edges[0].midXOffset, -40);
    EXPECT_EQ(document.nodes[0], original.nodes[0]);

    // Equality follows the node order.
    CanvasDocument reversed = original;
    std::swap(reversed.nodes[0], reversed.nodes[1]);
    EXPECT_NE(reversed, original);
}

} // namespace

// Cards and links get random identifiers of the standard form, never repeated.
TEST(CanvasId, NewIdsAreDistinctRandomUuids)
{
    QSet<QUuid> seen;
    for (int i = 0; i < 10000; ++i) {
        const QUuid id = i % 2 ? CanvasNode{}.id : CanvasEdge{}.id;
        ASSERT_EQ(id.version(), QUuid::Random) << id.toString().toStdString();
        ASSERT_EQ(id.variant(), QUuid::DCE) << id.toString().toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 10000);
}

/*
 * Checks the geometry of links between table cards: where a link leaves and enters, where its
 * vertical run lies, and how near a point must be to hit it. Cards are built at known places and
 * put in a lookup by id, through which the renderer finds both ends of an edge. Coordinates have y
 * up, and the expected numbers rest on cards 280 wide. A last test covers the symbol cache of the
 * node renderer.
 */
#include "Views/Canvas/ERDEdgeRenderer.h"
#include "Views/Canvas/ERDNodeRenderer.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::link;
using test::tableCard;

// Only cards passed here can be resolved, so a test leaves one out to get a link with an unknown
// end.
ERDEdgeRenderer::NodeLookup lookupOf(std::initializer_list<CanvasNode> nodes)
{
    ERDEdgeRenderer::NodeLookup lookup;
    for (const CanvasNode &node : nodes)
        lookup.insert(node.id, node);
    return lookup;
}

// Cards of two rows are 112 high: row 0's centre lies at y 50, row 1's at 22.
TEST(ERDEdgeRendererTest, SidesAndMiddleFollowTheHorizontalGap)
{
    // Separated cards join facing sides, with the vertical run halfway: (280 + 310) / 2 = 295.
    // Closer cards join right side to right side, with the run 30 beyond the farther one: 309.9 +
    // 280 + 30 = 619.9. The offset is added last, so 380 + 30 - 5 = 405.
    const struct {
        const char *what;
        double targetX;
        double offset;
        QPointF start, end;
        double midX;
    } cases[] = {
        // A gap of exactly 30 counts as separated: right side to left side, halfway.
        {"gap 30", 310, 0, {280, 22}, {310, 50}, 295},
        {"gap 30 with offset", 310, 12.5, {280, 22}, {310, 50}, 307.5},
        {"gap 29.9 overlaps", 309.9, 0, {280, 22}, {589.9, 50}, 619.9},
        {"target to the left", -310, 0, {0, 22}, {-30, 50}, -15},
        {"overlapping", 100, -5, {280, 22}, {380, 50}, 405},
    };
    for (const auto &c : cases) {
        const CanvasNode source = tableCard("a", {0, 0}, {"id", "b"});
        const CanvasNode target = tableCard("b", {c.targetX, 0}, {"id", "name"});
        const auto resolved = ERDEdgeRenderer::resolveEdge(link(source, "b", target, "id", c.offset), lookupOf({source, target}));
        ASSERT_TRUE(resolved) << c.what;
        EXPECT_EQ(resolved->startPoint, c.start) << c.what;
        EXPECT_EQ(resolved->endPoint, c.end) << c.what;
        EXPECT_DOUBLE_EQ(resolved->midX, c.midX) << c.what;
    }
}

TEST(ERDEdgeRendererTest, SelfLinkRunsRightOfTheCardAndUnknownPartsResolveToNothing)
{
    const CanvasNode employee = tableCard("Employee", {0, 0}, {"EmployeeId", "ReportsTo"});
    const auto lookup = lookupOf({employee});
    const auto self = ERDEdgeRenderer::resolveEdge(link(employee, "ReportsTo", employee, "EmployeeId"), lookup);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->startPoint, QPointF(280, 22));
    EXPECT_EQ(self->endPoint, QPointF(280, 50));
    // A card overlaps itself, so the rule for close cards applies: 280 + 30 = 310.
    EXPECT_DOUBLE_EQ(self->midX, 310);

    const CanvasNode absent = tableCard("Gone", {500, 0}, {"id"});
    // In turn an unknown source column, an unknown target column and a target card that is not in
    // the lookup.
    for (const CanvasEdge &edge : {link(employee, "Missing", employee, "EmployeeId"), link(employee, "ReportsTo", employee, "Missing"),
                                   link(employee, "ReportsTo", absent, "id")}) {
        EXPECT_FALSE(ERDEdgeRenderer::resolveEdge(edge, lookup));
        // The point is where this card's valid self link starts, so the miss comes from the
        // unresolved edge and not from distance.
        EXPECT_FALSE(ERDEdgeRenderer::hitTest(QPointF(280, 22), edge, lookup));
    }
}

// Runs of the gap-30 link: (280, 22)→(295, 22), x 295 from 22 to 50, (295, 50)→(310, 50).
TEST(ERDEdgeRendererTest, HitTestIsStrictlyBelowSixPointsFromAnyRun)
{
    const CanvasNode source = tableCard("a", {0, 0}, {"id", "b"});
    const CanvasNode target = tableCard("b", {310, 0}, {"id", "name"});
    const auto lookup = lookupOf({source, target});
    const CanvasEdge edge = link(source, "b", target, "id");
    // Each run is tried just inside and exactly at 6. Past a run's end the distance is taken to
    // the end point, so (295, 55.99) still hits the corner at (295, 50).
    const struct {
        QPointF point;
        bool hit;
    } cases[] = {
        {{285, 22 - 5.99}, true}, {{285, 22 - 6}, false},   // first run
        {{295 + 5.99, 36}, true}, {{295 + 6, 36}, false},   // vertical run
        {{305, 50 + 5.99}, true}, {{305, 50 + 6}, false},   // last run
        {{295, 50 + 5.99}, true}, {{295, 22 - 6.5}, false}, // around the run's ends
    };
    for (const auto &c : cases)
        EXPECT_EQ(ERDEdgeRenderer::hitTest(c.point, edge, lookup), c.hit) << c.point.x() << "," << c.point.y();
}

TEST(ERDEdgeRendererTest, DistanceToADegenerateSegmentIsToItsPoint)
{
    // The segment is so short that it counts as its first point, giving exactly 5. Measured to
    // (0.01, 0.01) the distance would be about 4.99.
    EXPECT_DOUBLE_EQ(ERDEdgeRenderer::distanceToSegment({3, 4}, {0, 0}, {0.01, 0.01}), 5);
    // The foot of the perpendicular falls before the start, so the distance is to (0, 0). In the
    // next check it falls inside the segment and only the height 4 counts.
    EXPECT_DOUBLE_EQ(ERDEdgeRenderer::distanceToSegment({-3, 4}, {0, 0}, {10, 0}), 5);
    EXPECT_DOUBLE_EQ(ERDEdgeRenderer::distanceToSegment({5, 4}, {0, 0}, {10, 0}), 4);
}

TEST(ERDNodeRendererTest, SymbolsAreCachedByNameSizeAndColour)
{
    const auto first = ERDNodeRenderer::cachedSymbol("key.fill", Qt::yellow, 10);
    const auto again = ERDNodeRenderer::cachedSymbol("key.fill", Qt::yellow, 10);
    ASSERT_TRUE(first && again);
    // Copies of one Qt image share a cacheKey, while images drawn separately do not, so equal keys
    // show that the second call reused the first result.
    EXPECT_EQ(first->cacheKey(), again->cacheKey());
    EXPECT_NE(ERDNodeRenderer::cachedSymbol("key.fill", Qt::red, 10)->cacheKey(), first->cacheKey());
}

} // namespace
} // namespace vorn

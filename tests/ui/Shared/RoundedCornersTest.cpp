/*
 * Checks the outlines built by two corner shapes, one closed and one open at the bottom, by
 * reducing each QPainterPath to its corner points and comparing them with a hand-written list.
 * Both tests go through the same reduction, and comparing whole lists fixes the starting point,
 * the direction of travel and whether the outline returns to its start. A point list cannot tell
 * which way an arc bends, so the closed shape is also probed with contains.
 */
#include "Shared/RoundedCorners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {
namespace {

// The path's corners: every move, line and curve end, repeated points dropped.
std::vector<QPointF> vertices(const QPainterPath &path)
{
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo()) {
            // A cubic curve takes three path elements: two control points, then the end point.
            // Skipping two lands on the end, so control points never enter the list.
            i += 2;
            const QPainterPath::Element end = path.elementAt(i);
            points.emplace_back(end.x, end.y);
        } else {
            points.emplace_back(e.x, e.y);
        }
        // Only the point just before is compared, so a closing point equal to the first one stays
        // in the list, like the final {0, 0} of the plain rectangle.
        if (points.size() > 1) {
            const QPointF d = points[points.size() - 1] - points[points.size() - 2];
            if (std::abs(d.x()) < 1e-9 && std::abs(d.y()) < 1e-9)
                points.pop_back();
        }
    }
    return points;
}

using Points = std::vector<QPointF>;

TEST(RoundedCorners, VertexTables)
{
    struct Case {
        const char *what;
        RoundedCorners shape;
        QRectF rect;
        Points expected;
    };
    const Case cases[] = {
        {"no radius is the plain rectangle", {0, 0, 0, 0}, {0, 0, 100, 40},
         {{0, 0}, {100, 0}, {100, 40}, {0, 40}, {0, 0}}},
        {"top corners only", {8, 8, 0, 0}, {0, 0, 100, 40},
         {{0, 8}, {8, 0}, {92, 0}, {100, 8}, {100, 40}, {0, 40}, {0, 8}}},
        {"all four", {8, 8, 6, 4}, {0, 0, 100, 40},
         {{0, 8}, {8, 0}, {92, 0}, {100, 8}, {100, 36}, {96, 40}, {6, 40}, {0, 34}, {0, 8}}},
        {"radii over half a side are not reduced", {30, 30, 30, 30}, {0, 0, 40, 40},
         {{0, 30}, {30, 0}, {10, 0}, {40, 30}, {40, 10}, {10, 40}, {30, 40}, {0, 10}, {0, 30}}},
        {"laid out from the origin, not the rectangle's", {0, 0, 0, 0}, {50, 50, 10, 10},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vertices(c.shape.path(c.rect)), c.expected) << c.what;

    // The corners bend inwards: the corner point itself lies outside.
    const QPainterPath top = RoundedCorners{8, 8, 0, 0}.path(QRectF(0, 0, 100, 40));
    // With radius 8 the arc is centred on (8, 8). (1, 1) is about 9.9 away and so outside, while
    // (4, 4) is about 5.7 away and inside; an arc bent the other way would leave (4, 4) out.
    EXPECT_FALSE(top.contains(QPointF(1, 1)));
    EXPECT_TRUE(top.contains(QPointF(1, 39)));
    EXPECT_TRUE(top.contains(QPointF(4, 4)));
}

TEST(RoundedCornersTop, OpenOutlineWithoutABottomEdge)
{
    struct Case {
        const char *what;
        RoundedCornersTop shape;
        Points expected;
    };
    // Each outline starts at the bottom left and runs clockwise. A bottom-right radius of 6 leaves
    // the right side at 40 - 6 = 34 and ends at 100 - 6 = 94 on the bottom.
    const Case cases[] = {
        {"rounded top", {8, 8, 0, 0}, {{0, 40}, {0, 8}, {8, 0}, {92, 0}, {100, 8}, {100, 40}}},
        {"bottom-left radius is ignored", {8, 8, 12, 0}, {{0, 40}, {0, 8}, {8, 0}, {92, 0}, {100, 8}, {100, 40}}},
        {"square top", {0, 0, 0, 0}, {{0, 40}, {0, 0}, {100, 0}, {100, 40}}},
        {"bottom-right turns inwards", {8, 8, 0, 6},
         {{0, 40}, {0, 8}, {8, 0}, {92, 0}, {100, 8}, {100, 34}, {94, 40}}},
    };
    for (const Case &c : cases) {
        const QPainterPath path = c.shape.path(QRectF(0, 0, 100, 40));
        EXPECT_EQ(vertices(path), c.expected) << c.what;
        // Never closed: no segment runs back along the bottom to the start.
        EXPECT_NE(path.currentPosition(), QPointF(0, 40)) << c.what;
    }
}

} // namespace
} // namespace vorn

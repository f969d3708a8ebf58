#include "Views/Notebook/Chart/ChartIconDrawing.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The picture of `type` on a 60 x 32 tile, in an appearance.
QImage picture(ChartType type, bool dark, bool mini = false, QSize size = {60, 32})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ChartIconDrawing::draw(type, QRectF(QPointF(0, 0), size), painter, mini, dark);
    return image;
}

// Alpha at a point measured upwards from the bottom-left corner.
int alphaAt(const QImage &image, double x, double y)
{
    return qAlpha(image.pixel(int(x), int(image.height() - y)));
}

TEST(ChartIconDrawingTest, EveryTypePaintsItsShapesAtTheirFractions)
{
    struct Case {
        ChartType type;
        QPointF painted;
        int minimumAlpha;
        QPointF empty;
    };
    // Light appearance: fill 0.2, strong 0.35, third 0.1 of the accent's alpha.
    const Case cases[] = {
        {ChartType::groupedColumn, {4.5, 6}, 45, {4.5, 20}},
        {ChartType::stackedColumn, {5.7, 5}, 80, {5.7, 26}},        // the lower, strong segment
        {ChartType::hundredPercentStackedColumn, {4.5, 25}, 45, {10.9, 16}}, // the gap between columns
        {ChartType::groupedBar, {18, 29}, 45, {50, 29}},
        {ChartType::stackedBar, {10, 27.7}, 80, {50, 27.7}},
        {ChartType::hundredPercentStackedBar, {55, 27.7}, 45, {30, 21.9}},
        {ChartType::line, {33, 22.4}, 120, {30, 5}},
        {ChartType::stackedArea, {30, 3}, 45, {30, 30}},
        {ChartType::hundredPercentStackedArea, {30, 3}, 80, {30, 31.5}},
        {ChartType::histogram, {30, 20}, 45, {4, 20}},
        {ChartType::scatter, {30, 17.6}, 120, {30, 5}},
        {ChartType::pie, {32.5, 23.6}, 80, {2, 2}},
        {ChartType::pivotTable, {7, 5}, 45, {52, 5}},
    };
    for (const Case &c : cases) {
        const QImage image = picture(c.type, false);
        EXPECT_GE(alphaAt(image, c.painted.x(), c.painted.y()), c.minimumAlpha) << rawValue(c.type).toStdString();
        EXPECT_LT(alphaAt(image, c.empty.x(), c.empty.y()), 12) << rawValue(c.type).toStdString();
    }
}

TEST(ChartIconDrawingTest, ColoursFollowTheAppearanceAndTheStackedSegmentsDiffer)
{
    // The histogram's fill: 0.2 light, 0.35 dark.
    EXPECT_NEAR(alphaAt(picture(ChartType::histogram, false), 30, 20), 51, 3);
    EXPECT_NEAR(alphaAt(picture(ChartType::histogram, true), 30, 20), 89, 3);
    // A stacked column: strong below, plain fill above.
    const QImage stacked = picture(ChartType::stackedColumn, false);
    EXPECT_NEAR(alphaAt(stacked, 5.7, 5), 89, 3);
    EXPECT_NEAR(alphaAt(stacked, 5.7, 15), 51, 3);
    // The pie's last slice in the faint third colour.
    EXPECT_NEAR(alphaAt(picture(ChartType::pie, false), 32.5, 8.4), 26, 3);
    // The pivot grid's L: the left column and the top row shaded.
    const QImage pivot = picture(ChartType::pivotTable, false);
    EXPECT_NEAR(alphaAt(pivot, 7, 16), 51, 3);
    EXPECT_NEAR(alphaAt(pivot, 52, 27), 51, 3);
    EXPECT_LT(alphaAt(pivot, 37, 16), 12);
}

TEST(ChartIconDrawingTest, TheMiniLineHasNoDotsAndThePieStaysRound)
{
    // Beside the first point, off the line but within a 4-point dot: painted only on the tile.
    EXPECT_GT(alphaAt(picture(ChartType::line, false), 0.5, 0.25 * 32 - 1.5), 40);
    EXPECT_LT(alphaAt(picture(ChartType::line, false, true, {14, 12}), 0.5, 0.25 * 12 - 1.5), 40);
    // 100 x 32: radius 15 from the short side, so x 30 beside the centre is outside.
    const QImage wide = picture(ChartType::pie, false, false, {100, 32});
    EXPECT_GT(alphaAt(wide, 50 + 10, 16 + 2), 40);
    EXPECT_LT(alphaAt(wide, 50 + 20, 16), 12);
}

} // namespace
} // namespace vorn

#include "Shared/SoftShadow.h"

#include "Shared/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;

namespace {

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

// The shadow is the shape in its colour, blurred: full strength well inside, falling off
// smoothly across the edge, nothing at the image's rim, the same on every side.
TEST(SoftShadowTest, BlursTheShapeEvenlyAndEndsInsideItsImage)
{
    struct Case {
        double box;
        int passes;
        qreal ratio;
    };
    for (const Case c : {Case{1, 1, 1}, Case{1, 1, 2}, Case{3.5, 3, 1}, Case{3.5, 3, 2}}) {
        SCOPED_TRACE(testing::Message() << c.box << " × " << c.passes << " at " << c.ratio);
        const QImage image = SoftShadow::image(QSizeF(120, 80), 12, c.box, c.passes, Palette::black(0.4), c.ratio);
        const double margin = SoftShadow::margin(c.box, c.passes, c.ratio);
        ASSERT_EQ(image.devicePixelRatio(), c.ratio);
        ASSERT_EQ(image.size(), (QSizeF(120 + 2 * margin, 80 + 2 * margin) * c.ratio).toSize());
        const int w = image.width(), h = image.height();
        EXPECT_NEAR(alphaAt(image, w / 2, h / 2), 0.4 * 255, 2) << "full strength inside";
        for (int x = 0; x < w; ++x) {
            EXPECT_EQ(alphaAt(image, x, 0), 0);
            EXPECT_EQ(alphaAt(image, x, h - 1), 0);
        }
        // Along the middle row: rising to the edge and beyond it, never stepping back.
        for (int x = 1; x <= w / 2; ++x)
            ASSERT_GE(alphaAt(image, x, h / 2), alphaAt(image, x - 1, h / 2)) << x;
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(alphaAt(image, x, h / 2), alphaAt(image, w - 1 - x, h / 2)) << "left and right alike at " << x;
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(alphaAt(image, w / 2, y), alphaAt(image, w / 2, h - 1 - y)) << "top and bottom alike at " << y;
    }
}

// Three passes of the box radius it names blur a straight edge as a Gaussian of that sigma does.
TEST(SoftShadowTest, ThreeBoxPassesFollowTheGaussianTheyStandFor)
{
    const double sigma = 4;
    const double box = SoftShadow::boxRadiusForGaussian(sigma, 3);
    EXPECT_NEAR(box * (box + 1), sigma * sigma, 1e-9);
    // Whole pixels: the box used is the one named, rounded up.
    const double used = std::ceil(box);
    const double usedSigma = std::sqrt(used * (used + 1));
    const QImage image = SoftShadow::image(QSizeF(200, 200), 0, box, 3, Palette::black(1), 1);
    const double margin = SoftShadow::margin(box, 3, 1);
    const int y = image.height() / 2;
    for (const int d : {-8, -4, -2, 0, 2, 4, 8}) {
        // Pixel x covers [x, x + 1); the edge lies at `margin`.
        const int x = int(margin) + d;
        const double expected = 0.5 * std::erfc((x + 0.5 - margin) / (usedSigma * std::sqrt(2.0)));
        EXPECT_NEAR(alphaAt(image, x, y) / 255.0, 1 - expected, 0.03) << d << " px from the edge";
    }
}

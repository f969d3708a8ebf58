/*
 * Drives a toolbar button through hover, animation and click, and reads its state back from
 * grabbed pixels. Each test fixes the light or dark appearance first and places the button on a
 * stage of known colour, so the expected blend can be computed.
 */
#include "Shared/ToolbarIconButton.h"

#include "ui/Shared/KitTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::near;
using test::over;
using test::stageColor;

TEST(ToolbarIconButton, HoverTileFadesInOverAFractionOfASecond)
{
    test::AppearanceScope light(false);
    test::Stage stage;
    int clicks = 0;
    auto *button = new ToolbarIconButton("wand.and.stars", [&] { ++clicks; }, false, &stage);
    stage.show();
    EXPECT_EQ(button->sizeHint(), QSize(26, 26)) << "a 12-point symbol padded 7 on every side";

    test::hover(button, true);
    EXPECT_LT(button->hoverProgress(), 1.0) << "never instantly";
    EXPECT_TRUE(test::pumpUntil([&] { return !button->isAnimating(); }));
    const QImage image = button->grab().toImage();
    // The pixel at (3, 13) lies in the 7-point padding left of the symbol, halfway down the
    // 26-point height, so it shows the tile and not the icon.
    EXPECT_TRUE(near(image.pixelColor(3, 13), over(Palette::color(NamedColor::controlBackground, false), stageColor)));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(ToolbarIconButton, DisabledShowsNoTileAndIgnoresClicks)
{
    test::AppearanceScope dark(true);
    test::Stage stage;
    int clicks = 0;
    auto *button = new ToolbarIconButton("play.fill", [&] { ++clicks; }, true, &stage);
    stage.show();
    test::hover(button, true);
    EXPECT_TRUE(test::pumpUntil([&] { return !button->isAnimating(); }));
    const QImage image = stage.grab().toImage();
    // Grabs the stage instead of the button and allows no colour difference, so even a faint tile
    // would fail.
    EXPECT_TRUE(near(image.pixelColor(button->x() + 3, button->y() + 13), stageColor, 0));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    button->setDisabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace vorn

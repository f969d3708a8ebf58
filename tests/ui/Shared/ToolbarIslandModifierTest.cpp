/*
 * Wraps a fixed-size widget in an island and checks parentage, geometry and fill colour, once in
 * the light and once in the dark appearance.
 */
#include "Shared/ToolbarIslandModifier.h"

#include "ui/Shared/KitTestSupport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::near;
using test::over;
using test::stageColor;

TEST(ToolbarIslandModifier, AddsThreePointsAroundItsContentInBothLooks)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::AppearanceScope appearance(dark);
        test::Stage stage(QSize(200, 100));
        auto *content = new QWidget(&stage);
        content->setFixedSize(60, 20);
        ToolbarIslandModifier *island = toolbarIsland(content);
        // The island takes the content's former place under the stage.
        EXPECT_EQ(island->parentWidget(), &stage);
        island->move(10, 10);
        stage.show();
        // Lets pending layout work run before any geometry is read.
        QApplication::processEvents();
        // 60 + 2 * 3 is 66 and 20 + 2 * 3 is 26; the shadow margin lies outside this rectangle.
        EXPECT_EQ(island->islandRect().size(), QSizeF(66, 26));
        EXPECT_EQ(content->geometry().topLeft(), QPoint(ToolbarIslandModifier::shadowMargin + 3,
                                                       ToolbarIslandModifier::shadowMargin + 3));
        const QImage image = stage.grab().toImage();
        // Inside the tile beside the content, and on the hairline at the tile's top edge.
        const QColor fill = dark ? Palette::white(0.04) : Palette::white();
        // The island sits at (10, 10), so this samples its point (20, 2).
        EXPECT_TRUE(near(image.pixelColor(10 + 20, 10 + 2), over(fill, stageColor)));
    }
}

} // namespace
} // namespace vorn

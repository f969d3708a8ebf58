/*
 * Compares what pieces of the kit draw with colours worked out from the palette, by reading single
 * pixels from an image or a grabbed stage. The drawings lie over one known stage colour, so an
 * untouched pixel is recognisable and a translucent one can be computed with over(). near() can be
 * given the allowed difference, which leaves room for rounding in the blending. The remaining
 * checks ask for cursors, geometry and the window's environment directly.
 */
#include "Shared/BackportPointerStyle.h"
#include "Shared/CustomSplitView/EnvironmentMenuLabel.h"
#include "Shared/FilterTextFieldStyle.h"
#include "Shared/GlassBackgroundStyle.h"
#include "Shared/SoftSeparator.h"
#include "Shared/ToolbarItemIdentifier.h"
#include "Shared/WindowEnvironment.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"

#include "ui/Shared/KitTestSupport.h"

#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace vorn {
namespace {

using test::near;
using test::over;
using test::stageColor;

QImage paintedOnStage(const std::function<void(QPainter &, const QRectF &)> &paint)
{
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(stageColor);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, 100, 60));
    return image;
}

TEST(GlassBackgroundStyle, WhiteInLightMaterialWithHighlightInDark)
{
    const QImage light = paintedOnStage([](QPainter &p, const QRectF &r) { GlassBackgroundStyle{10}.paint(p, r, false); });
    EXPECT_TRUE(near(light.pixelColor(50, 30), Qt::white));
    // A corner of radius 10 leaves pixel (0, 0) outside its arc, so the stage still shows there.
    EXPECT_TRUE(near(light.pixelColor(0, 0), stageColor)) << "rounded corner";

    const QImage dark = paintedOnStage([](QPainter &p, const QRectF &r) { GlassBackgroundStyle{10}.paint(p, r, true); });
    // Nothing blurs behind it: the material stands on the dark window background, so what lies
    // under the bar never shows through.
    const QColor material = over(Palette::color(NamedColor::thinMaterial, true), Palette::color(NamedColor::windowBackground, true));
    EXPECT_TRUE(near(dark.pixelColor(50, 58), material, 2)) << "the highlight fades to nothing at the bottom";
    EXPECT_GT(dark.pixelColor(50, 2).red(), material.red()) << "and is added at the top";

    const QImage square = paintedOnStage([](QPainter &p, const QRectF &r) { GlassBackgroundStyle{0}.paint(p, r, false); });
    EXPECT_TRUE(near(square.pixelColor(0, 0), Qt::white)) << "radius 0: square corners";

    for (const bool dark : {false, true}) {
        const QImage top = paintedOnStage([dark](QPainter &p, const QRectF &r) { GlassBackgroundStyleRoundedTop{}.paint(p, r, dark); });
        EXPECT_TRUE(near(top.pixelColor(0, 0), stageColor)) << "top corners rounded";
        // Rows end at 59 and columns at 99, so these are the outermost corner pixels, where a
        // rounded corner would show first.
        EXPECT_FALSE(near(top.pixelColor(0, 59), stageColor)) << "bottom corners never";
        EXPECT_FALSE(near(top.pixelColor(99, 59), stageColor));
    }
}

TEST(BackportPointerStyle, EveryCaseHasItsCursor)
{
    EXPECT_EQ(official(BackportPointerStyle::default_), Qt::ArrowCursor);
    EXPECT_EQ(official(BackportPointerStyle::resizeLeftRight), Qt::SizeHorCursor);
    EXPECT_EQ(official(BackportPointerStyle::resizeUpDown), Qt::SizeVerCursor);
    EXPECT_EQ(official(BackportPointerStyle::link), Qt::PointingHandCursor);
    EXPECT_EQ(official(BackportPointerStyle::grabActive), Qt::ClosedHandCursor);
    QWidget split;
    auto *divider = new QWidget(&split);
    backport::pointerStyle(divider, BackportPointerStyle::resizeLeftRight);
    EXPECT_EQ(divider->cursor().shape(), Qt::SizeHorCursor);
    // nullopt unsets the cursor rather than setting an arrow, so the divider shows its parent's
    // again; the shape alone would not tell the two apart.
    backport::pointerStyle(divider, std::nullopt);
    EXPECT_FALSE(divider->testAttribute(Qt::WA_SetCursor));
}

TEST(SoftSeparator, FullStrengthFromAFifthFadingOverTheSecondHalf)
{
    test::AppearanceScope light(false);
    test::Stage stage(QSize(216, 10));
    auto *line = new SoftSeparator(&stage);
    line->setGeometry(0, 4, 216, 1);
    stage.show();
    const QImage image = stage.grab().toImage();
    const QColor full = over(Palette::color(NamedColor::separator, false), stageColor);
    // The line runs from 8 to 208: 200 points.
    EXPECT_TRUE(near(image.pixelColor(4, 4), stageColor, 0)) << "inset 8";
    // 40 of 200 is the fifth where full strength begins, and 100 is the point where the fade sets
    // in.
    EXPECT_TRUE(near(image.pixelColor(8 + 40, 4), full, 1));
    EXPECT_TRUE(near(image.pixelColor(8 + 100, 4), full, 1));
    // The fade runs from full at 100 to nothing at 200, so at 150 half of the separator's opacity
    // is left.
    EXPECT_TRUE(near(image.pixelColor(8 + 150, 4), over(Palette::withOpacity(Palette::color(NamedColor::separator, false), 0.5), stageColor), 1));
    EXPECT_EQ(line->height(), 1);
}

TEST(FilterTextFieldStyle, FaintFillOnlyWhileFocusedAndAlwaysItsBorder)
{
    test::AppearanceScope dark(true);
    test::Stage stage(QSize(220, 60));
    auto *field = new QLineEdit(&stage);
    auto *other = new QLineEdit(&stage);
    FilterTextFieldStyle *style = FilterTextFieldStyle::apply(field);
    // Applying again returns the style already on the field, so callers may repeat it without
    // stacking a second one.
    EXPECT_EQ(FilterTextFieldStyle::apply(field), style);
    field->setGeometry(10, 10, 200, 30);
    // Below the 60-pixel stage: the second field is there to take the focus and stays out of the
    // grab.
    other->setGeometry(10, 100, 10, 10);
    stage.show();
    stage.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage));

    other->setFocus();
    QApplication::processEvents();
    QImage image = stage.grab().toImage();
    // Sampled at (110, 13): three pixels under the top edge and at mid-width, clear of the border
    // and of a caret at the left.
    EXPECT_TRUE(near(image.pixelColor(10 + 100, 10 + 3), stageColor, 1)) << "no fill without focus";
    EXPECT_FALSE(near(image.pixelColor(10 + 100, 10), stageColor, 1)) << "the border";

    field->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(style->isFocused());
    image = stage.grab().toImage();
    const QColor fill = over(Palette::withOpacity(Palette::color(NamedColor::control, true), 0.2), stageColor);
    EXPECT_TRUE(near(image.pixelColor(10 + 100, 10 + 3), fill, 1));
}

TEST(EnvironmentMenuLabel, ChevronOrSpinnerHoverFadeAndColours)
{
    test::AppearanceScope light(false);
    test::Stage stage(QSize(300, 60));
    auto *label = new EnvironmentMenuLabel(QStringLiteral("production"), false, &stage);
    auto *loading = new EnvironmentMenuLabel(QStringLiteral("production"), true, &stage);
    auto *empty = new EnvironmentMenuLabel(QString(), false, &stage);
    loading->move(0, 40);
    empty->move(200, 0);
    stage.show();
    EXPECT_EQ(label->sizeHint().height(), 32);
    EXPECT_EQ(label->accessibleName(), QStringLiteral("production"));
    // Each rect is in its own label's coordinates, so the 40 pixels between the two labels do not
    // enter.
    EXPECT_EQ(loading->indicatorRect().center(), label->indicatorRect().center()) << "the spinner takes the chevron's place";
    EXPECT_EQ(empty->sizeHint().width(), 14 + 6 + 12 + 14) << "an empty title still shows the chevron";
    EXPECT_EQ(label->borderColor(), Palette::black(0.08));

    test::hover(label, true);
    // Read right after the hover starts: a value below 1 shows that the fill fades in instead of
    // jumping.
    EXPECT_LT(label->hoverProgress(), 1.0);
    ASSERT_TRUE(test::pumpUntil([&] { return !label->isAnimating(); }));
    EXPECT_EQ(label->hoverProgress(), 1.0);
    const QImage image = stage.grab().toImage();
    // Half of the 32-pixel height and near the left edge, where the title does not cover the fill.
    EXPECT_TRUE(near(image.pixelColor(4, 16), over(label->hoverFillColor(), stageColor), 2));

    // Switching under a living label shows that its colours are read from the palette when asked,
    // not kept from construction.
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(label->hoverFillColor(), Palette::white(0.12));
    EXPECT_EQ(label->borderColor(), Palette::white(0.06));
}

TEST(EnvironmentMenuLabel, SharedIdentifiersAndTheEngineOfTheWindow)
{
    EXPECT_EQ(ToolbarItemIdentifier::collapseSidebarItem, u"CollapseSidebarItem");
    EXPECT_EQ(ToolbarItemIdentifier::environmentMenuItem, u"EnvironmentMenuItem");
    // No instance is an accepted input: the environment then has an empty database type.
    EXPECT_FALSE(WindowEnvironment::forInstance(nullptr).currentDatabaseType);
    auto connection = std::make_shared<Connection>(Connection::Fields{.databaseType = DatabaseType::mongodb});
    auto instance = std::make_shared<ConnectionInstance>(connection, ConnectionInstance::Dependencies{});
    const WindowEnvironment environment = WindowEnvironment::forInstance(instance);
    EXPECT_EQ(environment.currentDatabaseType, DatabaseType::mongodb);
    // Compares pointers: the environment refers to the very instance passed in, not to a copy.
    EXPECT_EQ(environment.instance, instance);
}

} // namespace
} // namespace vorn

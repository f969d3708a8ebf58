/*
 * Checks how a styled button looks and behaves by rendering it on a flat grey stage and reading
 * pixels back. The main test walks a table of style, state and appearance, renders each entry once
 * without text to measure fill and scale, and once more with a solid glyph where a label colour is
 * expected. The other tests read the button's own state: its fill after an appearance switch, its
 * cursor, its hover progress and its size. The application appearance is shared by all of them, so
 * the fixture resets it after each test.
 */
#include "Shared/StyledButton.h"

#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"

#include "ui/Shared/KitTestSupport.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace vorn {
namespace {

using test::near;
using test::over;
using test::stageColor;

QColor accent(bool dark, double opacity = 1.0)
{
    return Palette::withOpacity(Color::primaryButton(dark), opacity);
}

QColor separator(bool dark, double opacity)
{
    return Palette::withOpacity(Palette::color(NamedColor::separator, dark), opacity);
}

// One row of the table: a style, the state to bring the button into and the look expected then.
// The style is held as a function so that it is built only after the loop has set the row's
// appearance, and afresh for each button rendered. An empty label means the label colour is not
// checked.
struct StyleCase {
    const char *what;
    std::function<ButtonStyle()> style;
    bool dark;
    bool enabled;
    bool hovered;
    bool pressed;
    QColor fill;                // what the shape is filled with
    std::optional<QColor> label; // the label's colour where the style sets it
    // Scale applies to the width of the painted shape; opacity applies to the button as a whole,
    // on top of any alpha in the fill.
    double scale;
    double opacity = 1.0;
};

// Lays the button out on a grey stage, brings it into the case's state and grabs it.
struct RenderedButton {
    test::Stage stage{QSize(140, 60)};
    StyledButton *button;
    QImage image;

    // The steps depend on their order. The button is enabled or disabled before it is shown, and
    // hovered before it is pressed, as with a real pointer. The grab waits until no animation
    // runs, since a frame taken earlier would hold a colour or scale between two states. The
    // release comes after the grab, so the image still shows the pressed look and no mouse button
    // stays held for the next case.
    RenderedButton(const StyleCase &c, const QString &text)
    {
        button = new StyledButton(text, c.style(), &stage);
        button->setFixedSize(100, 40);
        button->move(20, 10);
        button->setEnabled(c.enabled);
        stage.show();
        if (c.hovered)
            test::hover(button, true);
        if (c.pressed)
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 20));
        EXPECT_TRUE(test::pumpUntil([&] { return !button->isAnimating(); }));
        image = stage.grab().toImage();
        if (c.pressed)
            QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 20));
    }

    // Width of the painted shape along the middle row, in pixels.
    int shapeWidth() const
    {
        // Row 30 runs through the middle of the button, which sits at y 10 and is 40 high. Only
        // the outermost columns that differ from the stage count, so gaps between them do no harm:
        // an unscaled shape covers columns 20 to 119, giving 119 - 20 + 1 = 100. A row of pure
        // stage colour gives 0.
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (!near(image.pixelColor(x, 30), stageColor, 1)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    }
};

class StyledButtonTest : public ::testing::Test {
protected:
    void TearDown() override { Palette::shared().setApplicationAppearance(std::nullopt); }
};

TEST_F(StyledButtonTest, FillLabelAndScaleFollowStyleStateAndAppearance)
{
    const QMarginsF padding(8, 4, 8, 4);
    // Returns a function that builds the style later. The inner lambda copies the padding and both
    // flags, so it stays valid after this call has returned.
    auto action = [padding](bool isActive = false, bool disableScale = false) {
        return [=] { return ActionButtonStyle({.padding = padding, .disableScaleEffect = disableScale, .isActive = isActive}); };
    };
    const QColor clear(Qt::transparent);
    // The fills also record how states combine. A disabled chat send button under the pointer
    // still takes the hover factor, so its separator opacity is 0.4 * 0.8 = 0.32, and an active
    // action button shows the hover fill without being hovered.
    const StyleCase cases[] = {
        {"action at rest", action(), false, true, false, false, clear, {}, 1.0},
        {"action hovered, light", action(), false, true, true, false, separator(false, 0.4), {}, 1.0},
        {"action hovered, dark", action(), true, true, true, false, Palette::black(0.3), {}, 1.0},
        {"action active, before any hover", action(true), false, true, false, false, separator(false, 0.4), {}, 1.0},
        {"action active, pressed", action(true), true, true, true, true, Palette::black(0.3), {}, 0.9},
        {"action without scale effect, pressed", action(true, true), true, true, true, true, Palette::black(0.3), {}, 1.0},
        {"chat send, light", ChatSendButtonStyle, false, true, false, false, accent(false),
         Palette::color(NamedColor::textBackground, false), 1.0},
        {"chat send, dark, hovered", ChatSendButtonStyle, true, true, true, false, accent(true, 0.8),
         Palette::color(NamedColor::textBackground, true), 1.0},
        {"chat send disabled, dark", ChatSendButtonStyle, true, false, false, false, Palette::white(0.1),
         Palette::color(NamedColor::secondaryLabel, true), 1.0},
        {"chat send disabled, light, hovered", ChatSendButtonStyle, false, false, true, false,
         separator(false, 0.4 * 0.8), Palette::color(NamedColor::secondaryLabel, false), 1.0},
        {"chat send pressed", ChatSendButtonStyle, false, true, true, true, accent(false, 0.8), {}, 0.98, 0.8},
        {"filter submit disabled keeps the accent", FilterSubmitButtonStyle, false, false, false, false,
         accent(false, 0.5), Palette::color(NamedColor::secondaryLabel, false), 1.0},
        {"compact primary disabled turns grey", compactPrimaryStyle, false, false, false, false, separator(false, 0.4),
         Palette::color(NamedColor::secondaryLabel, false), 1.0},
        {"compact primary, dark, pressed", compactPrimaryStyle, true, true, true, true, accent(true, 0.8), {}, 0.98, 0.8},
        {"rename cancel, light", RenameCancelButtonStyle, false, true, false, false, Palette::black(0.1), {}, 1.0},
        {"rename cancel, dark, hovered", RenameCancelButtonStyle, true, true, true, false, Palette::white(0.2), {}, 1.0},
        {"rename save", [] { return RenameSaveButtonStyle(Color::primaryButton(false)); }, false, true, true, false,
         accent(false, 0.9), Palette::color(NamedColor::textBackground, false), 1.0},
        {"AI prompt primary disabled, dark", AICommandPromptPrimaryButtonStyle, true, false, false, false,
         accent(true, 0.5), {}, 1.0},
        {"AI prompt primary pressed", AICommandPromptPrimaryButtonStyle, false, true, true, true, accent(false, 0.8), {}, 0.95},
        {"AI prompt secondary, dark, hovered", AICommandPromptSecondaryButtonStyle, true, true, true, false,
         Palette::white(0.15), {}, 1.0},
        {"file selection hovered, dark", fileSelectionStyle, true, true, true, false, Palette::black(0.2), {}, 1.0},
        {"hover action, light, hovered", HoverActionButtonStyle, false, true, true, false,
         Palette::withOpacity(Palette::color(NamedColor::systemGray, false), 0.3), {}, 1.0},
        {"workspace create pressed", [] { return WorkspaceCreateButtonStyle(7); }, false, true, true, true,
         separator(false, 0.4), Palette::color(NamedColor::secondaryLabel, false), 0.98},
    };
    for (const StyleCase &c : cases) {
        SCOPED_TRACE(c.what);
        Palette::shared().setApplicationAppearance(c.dark);
        // The fill, read inside the shape beside the label.
        RenderedButton plain(c, QString());
        // Horizontally centred and 6 pixels below the button's top edge. The point has to lie
        // inside every shape in the table: a circle of diameter 40 centred on (70, 30) contains it
        // at distance 14, and a shape scaled to 0.9 starts only 2 pixels lower than a full one.
        const QPoint fillPoint(20 + 50, 10 + 6);
        EXPECT_TRUE(near(plain.image.pixelColor(fillPoint), over(c.fill, stageColor, c.opacity)));
        const bool circle = plain.button->buttonStyle().shape.kind == ButtonShape::Kind::circle;
        // A transparent fill at full size leaves nothing to tell apart from the stage, so its
        // width is not measured. A circle spans the button's height of 40, other shapes its width
        // of 100. At scale 0.98 the expected width is 98, and the tolerance of 1.5 allows for soft
        // edges while still rejecting an unscaled 100.
        if (c.scale != 1.0 || c.fill.alpha() > 0)
            EXPECT_NEAR(plain.shapeWidth(), (circle ? 40 : 100) * c.scale, 1.5);
        // The label: a full block glyph shows its colour at its centre.
        if (c.label) {
            RenderedButton labelled(c, QStringLiteral("\u2588"));
            // The glyph is painted over the fill, which is itself painted over the stage, so a
            // translucent label colour has to be blended twice. Opacity is left out here because
            // every row that names a label keeps it at 1; a row with both would need it in this
            // blend.
            const QColor behind = over(c.fill, stageColor);
            EXPECT_TRUE(near(labelled.image.pixelColor(20 + 50, 10 + 20), over(*c.label, behind), 6));
        }
    }
}

TEST_F(StyledButtonTest, AppearanceSwitchRecoloursWithoutANewHover)
{
    test::AppearanceScope light(false);
    StyledButton button(QString(), FilterSubmitButtonStyle());
    // The button is never shown or hovered. The same style object has to give the other colour as
    // soon as the appearance changes, so a fill stored at construction would fail here.
    EXPECT_EQ(button.currentFill(), accent(false));
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(button.currentFill(), accent(true));
}

TEST_F(StyledButtonTest, PointingHandIsTheButtonsOwnCursorAndNothingStaysPushed)
{
    test::Stage stage;
    auto *send = new StyledButton(QStringLiteral("Send"), ChatSendButtonStyle(), &stage);
    auto *action = new StyledButton(QStringLiteral("A"), ActionButtonStyle({.padding = {}}), &stage);
    stage.show();
    // Two full rounds of entering and leaving, so that a cursor pushed on entry and not popped on
    // exit would remain on the application's override stack.
    for (int i = 0; i < 2; ++i) {
        test::hover(send, true);
        test::hover(send, false);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(send->cursor().shape(), Qt::PointingHandCursor);
    // Qt sets this attribute when a widget is given a cursor of its own and clears it on
    // unsetCursor, so it tells an inherited cursor from an explicit one.
    EXPECT_FALSE(action->testAttribute(Qt::WA_SetCursor));
    send->setButtonStyle(OutlineButtonStyle());
    EXPECT_FALSE(send->testAttribute(Qt::WA_SetCursor)) << "a new style without the hand drops it";
}

TEST_F(StyledButtonTest, HoverFadesWhereTheStyleAnimatesAndSnapsWhereItDoesNot)
{
    test::Stage stage;
    auto *save = new StyledButton(QStringLiteral("Save"), RenameSaveButtonStyle(Qt::red), &stage);
    auto *cancel = new StyledButton(QStringLiteral("Cancel"), RenameCancelButtonStyle(), &stage);
    stage.show();
    test::hover(save, true);
    test::hover(cancel, true);
    // Read before waiting for any animation: the cancel style must already be at its end value
    // while the save style is still on its way. The final wait compares with exactly 1.0, so the
    // fade has to finish on its end value and not just near it.
    EXPECT_EQ(cancel->hoverProgress(), 1.0);
    EXPECT_LT(save->hoverProgress(), 1.0);
    EXPECT_TRUE(save->isAnimating());
    EXPECT_TRUE(test::pumpUntil([&] { return save->hoverProgress() == 1.0; }));
}

TEST_F(StyledButtonTest, FileSelectionSpansTheWidthOffered)
{
    test::Stage stage(QSize(400, 100));
    auto *layout = new QVBoxLayout(&stage);
    auto *button = new StyledButton(QStringLiteral("Choose"), fileSelectionStyle());
    layout->addWidget(button);
    stage.show();
    // The layout hands out its geometry while events are processed, so the width is read only
    // after that. The button should then fill all that the layout's margins leave of the 400
    // pixels.
    QApplication::processEvents();
    EXPECT_EQ(button->width(), 400 - layout->contentsMargins().left() - layout->contentsMargins().right());
    // Padding 8 / 12 around a 12-point label.
    StyledButton compact(QStringLiteral("Choose"), compactMenuButtonStyle());
    // Starts from the button's own font so that the family matches and only size and weight
    // change. The extra 24 and 16 are the padding on both sides, 2 * 12 and 2 * 8, added before
    // rounding up to whole pixels.
    QFont label = compact.font();
    label.setPixelSize(12);
    label.setWeight(QFont::Medium);
    const QFontMetricsF metrics(label);
    EXPECT_EQ(compact.sizeHint(), QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Choose")) + 24)),
                                        int(std::ceil(metrics.height() + 16))));
}

} // namespace
} // namespace vorn

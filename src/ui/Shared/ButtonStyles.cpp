/*
 * Fills in ButtonStyle records, one builder per style. Colours are stored as functions of
 * ButtonState, so the appearance, the enabled state and the hover end are looked at when a colour
 * is asked for, not when the record is made. The helpers at the top produce the fills, label
 * colours and borders that several builders share. Whatever a builder leaves out keeps the default
 * in ButtonStyle: a press scale of 1.0, the button's own font and label colour, and changes that
 * show at once.
 */
#include "Shared/ButtonStyles.h"

#include "Shared/Palette.h"

namespace vorn {

namespace {

using Colour = ButtonStyle::Colour;

// Padding given as vertical / horizontal.
QMarginsF pad(double vertical, double horizontal)
{
    // QMarginsF takes left, top, right, bottom, so pad(8, 12) leaves 12 at the sides and 8 above
    // and below.
    return {horizontal, vertical, horizontal, vertical};
}

// The appearance comes from the state passed in, so the same call can answer for dark or light.
QColor named(NamedColor name, const ButtonState &s, double opacity = 1.0)
{
    return Palette::withOpacity(Palette::color(name, s.dark), opacity);
}

// A fill of `dark` or `light` while hovered, clear at rest.
Colour hoverOnly(std::function<QColor(bool dark)> hovered)
{
    // The colour function is captured by value because the returned lambda outlives this call.
    return [hovered](const ButtonState &s) { return s.hovered ? hovered(s.dark) : QColor(Qt::transparent); };
}

QColor black30OrSeparator40(bool dark)
{
    // The light separator is asked for outright, as the dark case has already been decided.
    return dark ? Palette::black(0.3) : Palette::withOpacity(Palette::color(NamedColor::separator, false), 0.4);
}

QColor black20OrWhite20(bool dark)
{
    return dark ? Palette::black(0.2) : Palette::white(0.2);
}

// The accent, or the grey of a disabled button, drawn at 80% while hovered.
Colour accentOr(std::function<QColor(const ButtonState &)> disabled)
{
    // `disabled` is called only when the button is not enabled, so the functions passed in need
    // not check that themselves. The hover step comes after the choice and therefore applies to a
    // disabled button too.
    return [disabled](const ButtonState &s) {
        const QColor base = s.enabled ? Color::primaryButton(s.dark) : disabled(s);
        return s.hovered ? Palette::withOpacity(base, 0.8) : base;
    };
}

QColor disabledGrey(const ButtonState &s)
{
    return s.dark ? Palette::white(0.1) : named(NamedColor::separator, s, 0.4);
}

// A disabled fill that keeps the accent's hue, for styles that should not turn grey.
QColor halfAccent(const ButtonState &s)
{
    return Palette::withOpacity(Color::primaryButton(s.dark), 0.5);
}

// Text background when enabled, secondary when disabled.
std::optional<QColor> onAccentLabel(const ButtonState &s)
{
    // Both branches give a colour, so a style using this overrides the label colour the button was
    // given.
    return s.enabled ? named(NamedColor::textBackground, s) : named(NamedColor::secondaryLabel, s);
}

ButtonStyle::Border separatorBorder(bool clipped)
{
    // The stroke is 1 wide and centred on the outline, so a clipped border leaves 0.5 of it
    // visible.
    return {[](const ButtonState &s) { return named(NamedColor::separator, s); }, 1, clipped};
}

ButtonStyle CompactMenuButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("CompactMenuButtonStyle");
    style.fontSize = 12;
    style.fontWeight = QFont::Medium;
    style.padding = pad(8, 12);
    style.shape = ButtonShape::roundedRectangle(8);
    style.fill = hoverOnly(black20OrWhite20);
    // The label is clipped before the border is added, so the whole border shows.
    style.border = separatorBorder(false);
    return style;
}

ButtonStyle CompactPrimaryButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("CompactPrimaryButtonStyle");
    style.stack = false;
    style.fontSize = 12;
    style.fontWeight = QFont::DemiBold;
    style.padding = pad(8, 12);
    style.labelColor = onAccentLabel;
    style.shape = ButtonShape::roundedRectangle(8);
    style.fill = accentOr(disabledGrey);
    style.pressedScale = 0.98;
    style.pressedOpacity = 0.8;
    // Only the press is animated; with no hover animation set, the hover fill switches at once.
    style.pressAnimation = ButtonAnimation::easeInOut(100);
    return style;
}

} // namespace

ButtonStyle ActionButtonStyle(const ActionButtonStyleOptions &options)
{
    ButtonStyle style;
    style.name = QStringLiteral("ActionButtonStyle");
    style.padding = options.padding;
    style.shape = ButtonShape::roundedRectangle(options.cornerRadius);
    // Copied out of `options` so that the lambda holds its own value and not a reference to the
    // caller's record. A later change of the active state needs a newly built style.
    const bool active = options.isActive;
    style.fill = [active](const ButtonState &s) {
        return s.hovered || active ? black30OrSeparator40(s.dark) : QColor(Qt::transparent);
    };
    // No press animation is set, so the button jumps to 90% and back.
    style.pressedScale = options.disableScaleEffect ? 1.0 : 0.9;
    return style;
}

ButtonStyle WorkspaceCreateButtonStyle(double cornerRadius)
{
    ButtonStyle style;
    style.name = QStringLiteral("WorkspaceCreateButtonStyle");
    style.stack = false;
    style.fontSize = 12;
    style.padding = pad(5, 7);
    // Wrapping the colour in std::optional gives the lambda the return type labelColor expects.
    // The enabled state plays no part here.
    style.labelColor = [](const ButtonState &s) { return std::optional(named(NamedColor::secondaryLabel, s)); };
    style.shape = ButtonShape::roundedRectangle(cornerRadius);
    style.fill = hoverOnly(black30OrSeparator40);
    style.pressedScale = 0.98;
    style.pressAnimation = ButtonAnimation::easeOut(100);
    return style;
}

ButtonStyle AIBackButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("AIBackButtonStyle");
    style.padding = pad(6, 6);
    // ButtonShape::path hands this kind to RoundedCorners and does not apply the radius cap it
    // uses for rounded rectangles.
    style.shape = ButtonShape::roundedCorners({8, 8, 8, 8});
    style.fill = hoverOnly([](bool dark) {
        return dark ? Palette::withOpacity(Palette::color(NamedColor::control, true), 0.3)
                    : Palette::withOpacity(Palette::color(NamedColor::separator, false), 0.4);
    });
    style.pressedScale = 0.9;
    return style;
}

ButtonStyle ChatSendButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("ChatSendButtonStyle");
    style.stack = false;
    style.padding = pad(8, 8);
    style.labelColor = onAccentLabel;
    // The circle's diameter is the shorter side of the rectangle. Equal padding keeps a square
    // label's frame square, so 16 by 16 becomes a circle 32 across.
    style.shape = ButtonShape::circle();
    style.fill = accentOr(disabledGrey);
    style.pressedScale = 0.98;
    style.pressedOpacity = 0.8;
    style.pressAnimation = ButtonAnimation::easeInOut(100);
    style.pointingHand = true;
    return style;
}

ButtonStyle FilterSubmitButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("FilterSubmitButtonStyle");
    style.stack = false;
    style.padding = pad(6, 12);
    style.labelColor = onAccentLabel;
    style.shape = ButtonShape::roundedRectangle(6);
    // When disabled the button shows the accent at half opacity, unlike ChatSendButtonStyle, which
    // turns grey.
    style.fill = accentOr(halfAccent);
    style.pressedScale = 0.98;
    style.pressedOpacity = 0.8;
    style.pressAnimation = ButtonAnimation::easeInOut(100);
    style.pointingHand = true;
    return style;
}

ButtonStyle FilterDropdownStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("FilterDropdownStyle");
    style.padding = pad(6, 8);
    style.shape = ButtonShape::roundedRectangle(6);
    // Hovering changes the fill only in light mode; in dark mode both hover ends give the control
    // background at 0.2.
    style.fill = [](const ButtonState &s) {
        if (s.hovered && !s.dark)
            return Palette::white(0.2);
        return named(NamedColor::controlBackground, s, 0.2);
    };
    style.border = separatorBorder(true);
    return style;
}

ButtonStyle OutlineButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("OutlineButtonStyle");
    style.padding = pad(6, 10);
    style.shape = ButtonShape::roundedRectangle(8);
    style.fill = hoverOnly(black20OrWhite20);
    style.border = separatorBorder(true);
    return style;
}

ButtonStyle HoverActionButtonStyle()
{
    // Builds on the text variant, so changes to its height, padding, shape, fill or press scale
    // reach this style as well. The fixed width makes the label's frame 12 by 12, or 24 by 20 with
    // the padding. The name has to be set again because the copy carries the other one.
    ButtonStyle style = HoverActionButtonStyleText();
    style.name = QStringLiteral("HoverActionButtonStyle");
    style.width = 12;
    return style;
}

ButtonStyle HoverActionButtonStyleText()
{
    ButtonStyle style;
    style.name = QStringLiteral("HoverActionButtonStyleText");
    style.height = 12;
    style.padding = pad(4, 6);
    style.shape = ButtonShape::roundedRectangle(6);
    style.fill = hoverOnly([](bool dark) {
        return dark ? Palette::black(0.3) : Palette::withOpacity(Palette::color(NamedColor::systemGray, false), 0.3);
    });
    style.pressedScale = 0.9;
    return style;
}

ButtonStyle SidebarButtonStyle(bool isActive)
{
    ButtonStyle style;
    style.name = QStringLiteral("SidebarButtonStyle");
    style.fullWidth = true;
    style.leadingLabel = true;
    style.padding = pad(8, 10);
    style.shape = ButtonShape::roundedRectangle(10);
    // An active row has the same fill at both hover ends, so the 50 ms fade shows only on inactive
    // rows. The flag is fixed in the record, and selecting another row takes a new style.
    style.fill = [isActive](const ButtonState &s) {
        return isActive || s.hovered ? named(NamedColor::separator, s, 0.5) : QColor(Qt::transparent);
    };
    style.hoverAnimation = ButtonAnimation::easeOut(50);
    return style;
}

ButtonStyle RenameCancelButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("RenameCancelButtonStyle");
    style.height = 14;
    style.padding = pad(4, 8);
    style.shape = ButtonShape::roundedRectangle(6);
    // Unlike the hover-only fills, this one is visible at rest, at 0.1, and doubles to 0.2 under
    // the pointer.
    style.fill = [](const ButtonState &s) {
        const double opacity = s.hovered ? 0.2 : 0.1;
        return s.dark ? Palette::white(opacity) : Palette::black(opacity);
    };
    return style;
}

ButtonStyle RenameSaveButtonStyle(const QColor &backgroundColor)
{
    ButtonStyle style;
    style.name = QStringLiteral("RenameSaveButtonStyle");
    // Height and vertical padding match RenameCancelButtonStyle, 14 + 4 + 4 = 22, so the two line
    // up side by side.
    style.height = 14;
    style.padding = pad(4, 8);
    style.labelColor = onAccentLabel;
    style.shape = ButtonShape::roundedRectangle(4);
    // The colour is captured by value, since the parameter is a reference that may not outlive the
    // call. The fill ignores the enabled state; only the label colour shows that the button is
    // disabled.
    style.fill = [backgroundColor](const ButtonState &s) {
        return Palette::withOpacity(backgroundColor, s.hovered ? 0.9 : 0.8);
    };
    style.hoverAnimation = ButtonAnimation::easeInOut(150);
    return style;
}

ButtonStyle FileSelectionButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("FileSelectionButtonStyle");
    style.stack = false;
    style.fullWidth = true;
    style.padding = pad(24, 20);
    style.shape = ButtonShape::roundedRectangle(12);
    style.fill = hoverOnly(black20OrWhite20);
    // The border strengthens from 0.5 to 0.8 along with the fill, and being unclipped it shows its
    // full width.
    style.border = ButtonStyle::Border{
        [](const ButtonState &s) { return named(NamedColor::separator, s, s.hovered ? 0.8 : 0.5); }, 1, false};
    style.pressedScale = 0.98;
    style.pressAnimation = ButtonAnimation::easeInOut(100);
    style.hoverAnimation = ButtonAnimation::easeInOut(200);
    return style;
}

ButtonStyle AICommandPromptPrimaryButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("AICommandPromptPrimaryButtonStyle");
    style.stack = false;
    style.fontSize = 12;
    style.fontWeight = QFont::Medium;
    style.padding = pad(4, 10);
    style.labelColor = onAccentLabel;
    style.shape = ButtonShape::roundedRectangle(8);
    // The fill fades over 150 ms between its hover ends, while the press scale takes 100 ms.
    style.fill = accentOr(halfAccent);
    style.pressedScale = 0.95;
    style.pressAnimation = ButtonAnimation::easeInOut(100);
    style.hoverAnimation = ButtonAnimation::easeInOut(150);
    return style;
}

ButtonStyle AICommandPromptSecondaryButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("AICommandPromptSecondaryButtonStyle");
    style.stack = false;
    style.fontSize = 12;
    style.fontWeight = QFont::Medium;
    style.padding = pad(4, 10);
    // No label colour is set above, so the label keeps the one the button was given, enabled or
    // not.
    style.shape = ButtonShape::roundedRectangle(8);
    style.fill = [](const ButtonState &s) {
        const double opacity = s.hovered ? 0.15 : 0.08;
        return s.dark ? Palette::white(opacity) : Palette::black(opacity);
    };
    style.pressedScale = 0.95;
    style.pressAnimation = ButtonAnimation::easeInOut(100);
    style.hoverAnimation = ButtonAnimation::easeInOut(150);
    return style;
}

ButtonStyle compactMenuButtonStyle()
{
    // The builder sits in the unnamed namespace, so this function is its way out to other source
    // files.
    return CompactMenuButtonStyle();
}

ButtonStyle compactPrimaryStyle()
{
    return CompactPrimaryButtonStyle();
}

ButtonStyle fileSelectionStyle()
{
    return FileSelectionButtonStyle();
}

} // namespace vorn

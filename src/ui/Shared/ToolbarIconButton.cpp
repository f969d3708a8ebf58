/*
 * Configures a styled button as a toolbar icon: its look is a set of functions of the button's
 * state, and a click runs the stored action. The style function is static because the base class
 * needs its result before this object is constructed.
 */
#include "Shared/ToolbarIconButton.h"

#include "Shared/Palette.h"

namespace vorn {

ButtonStyle ToolbarIconButton::style()
{
    ButtonStyle style;
    style.name = QStringLiteral("ToolbarIconButton");
    style.fontSize = 12;
    style.padding = QMarginsF(7, 7, 7, 7);
    style.labelColor = [](const ButtonState &s) {
        return std::optional(Palette::color(NamedColor::secondaryLabel, s.dark));
    };
    style.shape = ButtonShape::roundedRectangle(8);
    // Hover alone is not enough: a disabled button under the pointer stays transparent, here and
    // in the border.
    style.fill = [](const ButtonState &s) {
        return s.hovered && s.enabled ? Palette::color(NamedColor::controlBackground, s.dark) : QColor(Qt::transparent);
    };
    // Width 0.5 while the tile shows, 0 otherwise: the hairline fades with the tile.
    style.border = ButtonStyle::Border{[](const ButtonState &s) {
        return s.hovered && s.enabled ? Palette::color(NamedColor::separator, s.dark) : QColor(Qt::transparent);
    }, 0.5, false};
    style.hoverAnimation = ButtonAnimation::easeInOut(150);
    return style;
}

ToolbarIconButton::ToolbarIconButton(Symbol systemName, std::function<void()> action, bool disabled, QWidget *parent)
    : StyledButton(style(), parent)
{
    setSymbol(systemName);
    setEnabled(!disabled);
    // A click leaves keyboard focus where it was, such as in the text being edited.
    setFocusPolicy(Qt::NoFocus);
    // The connection owns the action; an empty one makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

} // namespace vorn

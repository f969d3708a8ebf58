/*
 * Supplies a fixed look to StyledButton and connects the caller's action to clicks. style() is
 * static, so the constructor can call it before the base is built.
 */
#include "Shared/SheetChromeButton.h"

#include "Shared/Keymap.h"
#include "Shared/Palette.h"

namespace vorn {

ButtonStyle SheetChromeButton::style()
{
    ButtonStyle style;
    style.name = QStringLiteral("SheetChromeButton");
    style.fontSize = 13;
    style.fontWeight = QFont::DemiBold;
    style.width = 34;
    style.height = 34;
    style.shape = ButtonShape::circle();
    style.labelColor = [](const ButtonState &s) { return std::optional(Palette::color(NamedColor::label, s.dark)); };
    // The opacity multiplies the colour's own alpha: an alpha of 0.5 would become 0.14.
    style.fill = [](const ButtonState &s) {
        return Palette::withOpacity(Palette::color(NamedColor::tertiaryLabel, s.dark), 0.28);
    };
    return style;
}

SheetChromeButton::SheetChromeButton(Symbol systemImage, std::function<void()> action,
                                     std::optional<QKeySequence> keyboardShortcut, QWidget *parent)
    : StyledButton(style(), parent)
{
    setSymbol(systemImage);
    setFocusPolicy(Qt::NoFocus);
    // The fallback applies only to nullopt; an empty sequence passed in still counts as given.
    setShortcut(keyboardShortcut.value_or(Keymap::sequence(KeyCommand::dismissSheet)));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

} // namespace vorn

#pragma once

#include "Shared/KeyboardShortcut.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"

#include <QLineEdit>
#include <QWidget>

#include <optional>

namespace vorn {

// The pieces the three mode bars share: their buttons in ActionButtonStyle with the kit's
// tooltip above them, and the short vertical divider.
namespace ModeBarControls {

struct ButtonOptions {
    std::optional<Symbol> symbol;
    QString text;
    // The symbol's size in points.
    double symbolSize = 14;
    QString tooltip;
    std::optional<KeyboardShortcut> shortcut;
    double tooltipSpacing = 10;
    bool active = false;
    bool disableScaleEffect = false;
    double sidePadding = 8;
};

StyledButton *button(const ButtonOptions &options, QWidget *parent);
// Sets the button's active fill.
void setActive(StyledButton *button, bool active, double sidePadding = 8);
// The plain, frameless text field of quick open and AI search.
QLineEdit *textField(const QString &placeholder, double fontSize, QWidget *parent);
// A 22-point vertical divider with 6 points above and below.
QWidget *divider(QWidget *parent);
// Command and a key, as the tooltips show it.
KeyboardShortcut command(const QString &key);

} // namespace ModeBarControls

} // namespace vorn

#pragma once

#include "Shared/StyledButton.h"

#include <functional>

namespace vorn {

// The small symbol button of editor toolbars: a 12-point secondary symbol, padded 7 points,
// over a soft tile and hairline that fade in over 0.15 s while hovered (never while disabled).
class ToolbarIconButton final : public StyledButton {
    Q_OBJECT
public:
    ToolbarIconButton(Symbol systemName, std::function<void()> action, bool disabled, QWidget *parent = nullptr);

    void setDisabled(bool disabled) { setEnabled(!disabled); }

    static ButtonStyle style();
};

} // namespace vorn

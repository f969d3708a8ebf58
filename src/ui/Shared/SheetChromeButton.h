#pragma once

#include "Shared/StyledButton.h"

#include <QKeySequence>

#include <functional>
#include <optional>

namespace vorn {

// The round button in a sheet's header (close, back): a 13-point semibold symbol centred in a
// 34 x 34 circle. It answers to its shortcut, Escape unless another is given.
class SheetChromeButton final : public StyledButton {
    Q_OBJECT
public:
    SheetChromeButton(Symbol systemImage, std::function<void()> action,
                      std::optional<QKeySequence> keyboardShortcut = std::nullopt, QWidget *parent = nullptr);

    static ButtonStyle style();
};

} // namespace vorn

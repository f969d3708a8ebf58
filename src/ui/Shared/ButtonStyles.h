#pragma once

#include "Shared/ButtonStyle.h"

#include <QColor>
#include <QMarginsF>

namespace vorn {

// The kit's button styles, each a ButtonStyle record for StyledButton. Names are those of the
// declarative framework's styles; screens pick the one their design names.

struct ActionButtonStyleOptions {
    QMarginsF padding;
    double cornerRadius = 6;
    bool disableScaleEffect = false;
    // Shows the hovered fill without a hover.
    bool isActive = false;
};

ButtonStyle ActionButtonStyle(const ActionButtonStyleOptions &options);
ButtonStyle WorkspaceCreateButtonStyle(double cornerRadius);
ButtonStyle AIBackButtonStyle();
ButtonStyle ChatSendButtonStyle();
ButtonStyle FilterSubmitButtonStyle();
ButtonStyle FilterDropdownStyle();
ButtonStyle OutlineButtonStyle();
ButtonStyle HoverActionButtonStyle();
ButtonStyle HoverActionButtonStyleText();
// A sidebar list row: the label across the row's width, filled with the separator colour at half
// opacity while active or hovered.
ButtonStyle SidebarButtonStyle(bool isActive);
ButtonStyle RenameCancelButtonStyle();
ButtonStyle RenameSaveButtonStyle(const QColor &backgroundColor);
ButtonStyle FileSelectionButtonStyle();
ButtonStyle AICommandPromptPrimaryButtonStyle();
ButtonStyle AICommandPromptSecondaryButtonStyle();

// The two compact styles of the connection details popover exist only through these.
ButtonStyle compactMenuButtonStyle();
ButtonStyle compactPrimaryStyle();
ButtonStyle fileSelectionStyle();

} // namespace vorn

#pragma once

#include <Qt>

#include <optional>

class QWidget;

namespace vorn {

// A mouse pointer style for a widget. Qt's cursors have no inward-only resize shapes, so the
// four one-way resizes take the two-way shape of their axis.
enum class BackportPointerStyle {
    default_,
    grabIdle,
    grabActive,
    horizontalText,
    verticalText,
    link,
    resizeLeft,
    resizeRight,
    resizeUp,
    resizeDown,
    resizeUpDown,
    resizeLeftRight,
};

// The platform's cursor for `style`.
Qt::CursorShape official(BackportPointerStyle style);

namespace backport {
// Gives `widget` the pointer `style` as its own cursor; none gives it back its default.
void pointerStyle(QWidget *widget, std::optional<BackportPointerStyle> style);
} // namespace backport

} // namespace vorn

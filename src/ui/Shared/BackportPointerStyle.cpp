/*
 * Translates pointer styles into Qt's stock cursor shapes and sets or clears them on a widget.
 */
#include "Shared/BackportPointerStyle.h"

#include <QWidget>

namespace vorn {

Qt::CursorShape official(BackportPointerStyle style)
{
    switch (style) {
    case BackportPointerStyle::default_: return Qt::ArrowCursor;
    case BackportPointerStyle::grabIdle: return Qt::OpenHandCursor;
    case BackportPointerStyle::grabActive: return Qt::ClosedHandCursor;
    case BackportPointerStyle::horizontalText: return Qt::IBeamCursor;
    case BackportPointerStyle::verticalText: return Qt::IBeamCursor;
    case BackportPointerStyle::link: return Qt::PointingHandCursor;
    case BackportPointerStyle::resizeLeft:
    case BackportPointerStyle::resizeRight:
    case BackportPointerStyle::resizeLeftRight: return Qt::SizeHorCursor;
    case BackportPointerStyle::resizeUp:
    case BackportPointerStyle::resizeDown:
    case BackportPointerStyle::resizeUpDown: return Qt::SizeVerCursor;
    }
    // The switch has no default label, so a value cast from outside the enumerators ends up here
    // as an arrow.
    return Qt::ArrowCursor;
}

namespace backport {

void pointerStyle(QWidget *widget, std::optional<BackportPointerStyle> style)
{
    if (!widget)
        return;
    // Passing default_ pins an arrow on the widget, whereas passing no style clears its own
    // cursor, so Qt shows the parent's.
    if (style)
        widget->setCursor(official(*style));
    else
        widget->unsetCursor();
}

} // namespace backport

} // namespace vorn

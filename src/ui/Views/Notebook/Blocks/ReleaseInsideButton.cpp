/*
 * Tracks hover and press from raw mouse events and calls activate() on a completed click or a
 * plain activation key. A press arms the button, moves disarm and rearm it, and the release
 * decides.
 */
#include "Views/Notebook/Blocks/ReleaseInsideButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vorn {

ReleaseInsideButton::ReleaseInsideButton(QWidget *parent) : QWidget(parent)
{
    // Reached with Tab, never focused by a click, as the platform's buttons.
    setFocusPolicy(Qt::TabFocus);
}

void ReleaseInsideButton::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Shift+Space, for
    // example, goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReleaseInsideButton::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void ReleaseInsideButton::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void ReleaseInsideButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    isPressed_ = true;
    update();
}

void ReleaseInsideButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Qt keeps sending moves here while the button is held, even outside the widget, so dragging
    // out clears both flags and dragging back sets them again.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != isPressed_ || inside != isHovering_) {
        isPressed_ = isHovering_ = inside;
        update();
    }
}

void ReleaseInsideButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool inside = rect().contains(event->position().toPoint());
    // Saved because the pressed state is cleared and repainted before activate() runs.
    const bool wasPressed = isPressed_;
    isPressed_ = false;
    isHovering_ = inside;
    update();
    if (inside && wasPressed)
        activate();
}

} // namespace vorn

/*
 * Watches mouse presses application-wide while a widget is visible and runs a callback when one
 * lands in the widget's window but outside its rectangle. A filter on the widget follows its
 * visibility and adds or removes a second filter on the application, whose presses are then tested
 * by window and by position.
 */
#include "Shared/TapOutsideTracker.h"

#include "Shared/WindowEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace vorn {

TapOutsideTracker::TapOutsideTracker(QWidget *widget, std::function<void()> action)
    : QObject(widget), widget_(widget), action_(std::move(action))
{
    widget->installEventFilter(this);
    updateMonitor();
}

void TapOutsideTracker::updateMonitor()
{
    const bool wanted = widget_ && widget_->isVisible();
    // While monitoring, the widget's own events arrive twice, through the application's filter and
    // the widget's; this check makes the second pass do nothing.
    if (wanted == monitoring_)
        return;
    monitoring_ = wanted;
    if (wanted)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TapOutsideTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            updateMonitor();
            break;
        default:
            break;
        }
    } else if (monitoring_ && watched->isWindowType() && event->type() == QEvent::MouseButtonPress) {
        // A press reaches its window once, before any widget in it.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
            handleClick(watched, mouse->globalPosition());
    }
    return QObject::eventFilter(watched, event);
}

void TapOutsideTracker::handleClick(QObject *window, const QPointF &globalPosition)
{
    if (!widget_ || !widget_->window()->windowHandle() || widget_->window()->windowHandle() != window)
        return;
    // A window in this app's sense is a page of a top-level: the press must land in the same one.
    QWidget *target = QApplication::widgetAt(globalPosition.toPoint());
    // With no widget under the pointer the page check is skipped and position alone decides.
    if (target && windowOf(target) != windowOf(widget_))
        return;
    const QPointF local = widget_->mapFromGlobal(globalPosition);
    // The test is geometric, so a press on a child of the widget counts as inside unless the child
    // reaches past its rectangle.
    if (!QRectF(widget_->rect()).contains(local) && action_)
        action_();
}

TapOutsideTracker *onTapOutside(QWidget *widget, std::function<void()> perform)
{
    if (!widget)
        return nullptr;
    // Reusing a tracker found among the direct children keeps one press from running two
    // callbacks.
    for (QObject *child : widget->children()) {
        if (auto *tracker = qobject_cast<TapOutsideTracker *>(child)) {
            tracker->setAction(std::move(perform));
            return tracker;
        }
    }
    return new TapOutsideTracker(widget, std::move(perform));
}

} // namespace vorn

#include "Shared/CustomSplitView/WindowReader.h"

#include "Shared/WindowEnvironment.h"

#include <QEvent>

namespace vorn {

WindowReader::WindowReader(QWidget *widget, std::function<void(QWidget *)> onChange)
    : QObject(widget), widget_(widget), onChange_(std::move(onChange))
{
    widget->installEventFilter(this);
}

bool WindowReader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == widget_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        report();
    return QObject::eventFilter(watched, event);
}

void WindowReader::report()
{
    // A widget without a parent is in no window unless it is a window itself.
    QWidget *window = widget_->parentWidget() || widget_->isVisible() ? windowOf(widget_) : nullptr;
    if (window == lastWindow_)
        return;
    lastWindow_ = window;
    if (onChange_)
        onChange_(window);
}

} // namespace vorn

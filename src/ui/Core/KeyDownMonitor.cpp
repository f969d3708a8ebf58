/*
 * Installs itself as a filter on the application object, so the handler's return value decides
 * whether a key press goes on to its widget.
 */
#include "Core/KeyDownMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace vorn {

KeyDownMonitor::KeyDownMonitor(Handler handler, QObject *parent) : QObject(parent), handler_(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

KeyDownMonitor::~KeyDownMonitor()
{
    if (auto *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool KeyDownMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // Qt offers a press to the window's own non-widget object first; the widget check keeps that
    // round from the handler.
    if (event->type() != QEvent::KeyPress || !handler_ || !watched->isWidgetType())
        return false;
    return handler_(static_cast<const QKeyEvent &>(*event), watched);
}

} // namespace vorn

/*
 * Turns a widget's enter, leave and press events into schedule and hide requests for the shared
 * tooltip coordinator. customHelp and installCustomTooltip both pack their options into one set of
 * values and give the widget a fresh tracker, an event filter that is also its child. The requests
 * are queued, so they run on a later turn of the event loop.
 */
#include "Shared/CustomTooltip.h"

#include "Shared/TooltipCoordinator.h"

#include <QEvent>
#include <QMouseEvent>

namespace vorn {

namespace {

void replaceTracker(QWidget *widget, TooltipHoverTracker::Values values)
{
    if (!widget)
        return;
    // Deleted directly, which also removes its event filter, so two trackers never answer the same
    // event.
    delete TooltipHoverTracker::of(widget);
    new TooltipHoverTracker(widget, std::move(values), TooltipCoordinator::shared());
}

} // namespace

TooltipHoverTracker::TooltipHoverTracker(QWidget *owner, Values values, TooltipCoordinator &coordinator)
    : QObject(owner), owner_(owner), values_(std::move(values)), coordinator_(coordinator)
{
    owner->installEventFilter(this);
}

TooltipHoverTracker *TooltipHoverTracker::of(const QWidget *widget)
{
    // Looks at direct children only, so a tracker on a nested widget is not mistaken for this
    // widget's own.
    for (QObject *child : widget->children()) {
        if (auto *tracker = qobject_cast<TooltipHoverTracker *>(child))
            return tracker;
    }
    return nullptr;
}

bool TooltipHoverTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != owner_)
        return QObject::eventFilter(watched, event);
    QPointer<QWidget> owner = owner_;
    QPointer<TooltipCoordinator> coordinator(&coordinator_);
    auto hideForOwner = [owner, coordinator] {
        if (owner && coordinator)
            coordinator->hideTooltip(owner);
    };
    switch (event->type()) {
    case QEvent::Enter:
        if (values_.onlyInActiveWindow && !owner_->window()->isActiveWindow())
            break;
        // The tracker may be replaced before the queued call runs, so the call captures a copy of
        // the values and guarded pointers, not the tracker itself.
        QMetaObject::invokeMethod(
            &coordinator_,
            [owner, coordinator, values = values_] {
                if (owner && coordinator)
                    coordinator->scheduleTooltip(values.text, owner, values.position, values.alignment,
                                                 values.spacing, values.shortcut, values.delay);
            },
            Qt::QueuedConnection);
        break;
    case QEvent::Leave:
        QMetaObject::invokeMethod(&coordinator_, hideForOwner, Qt::QueuedConnection);
        break;
    case QEvent::MouseButtonPress: {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        // A press queues a hide only for trackers limited to the active window, and not for the
        // middle button.
        if (values_.onlyInActiveWindow && (button == Qt::LeftButton || button == Qt::RightButton))
            QMetaObject::invokeMethod(&coordinator_, hideForOwner, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void customHelp(QWidget *widget, const QString &text, const CustomHelpOptions &options)
{
    // Values is filled by position: delay and spacing are both doubles, so swapping them would
    // still compile.
    replaceTracker(widget, {text, options.shortcut, options.position, options.alignment, options.delay,
                            options.spacing, true});
}

void installCustomTooltip(QWidget *widget, const QString &text, const CustomTooltipOptions &options)
{
    if (!widget)
        return;
    // Left set, Qt would show its own tooltip beside this one.
    widget->setToolTip(QString());
    replaceTracker(widget, {text, options.shortcut, options.position, std::nullopt, options.delay,
                            options.spacing, false});
}

} // namespace vorn

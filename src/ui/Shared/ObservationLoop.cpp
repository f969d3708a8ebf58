/*
 * Folds bursts of change signals into one queued handler call, with a single flag marking the time
 * from the first change until the handler returns.
 */
#include "Shared/ObservationLoop.h"

namespace vorn {

ObservationLoop::ObservationLoop(QObject *owner, std::function<void()> handler)
    : QObject(owner), owner_(owner), handler_(std::move(handler))
{
}

void ObservationLoop::changed()
{
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, self = QPointer<ObservationLoop>(this)] {
            if (!self || !owner_)
                return;
            handler_();
            // Cleared only after the handler, so changes it makes itself queue no further run; the
            // handler may also have deleted this object.
            if (self)
                pending_ = false;
        },
        Qt::QueuedConnection);
}

} // namespace vorn

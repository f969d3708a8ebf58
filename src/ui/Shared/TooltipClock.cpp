/*
 * Implements the tooltip clock with the steady clock and one single-shot timer per scheduled call.
 * A timer has no parent, so it is released by whichever comes first, its firing or its
 * cancellation.
 */
#include "Shared/TooltipClock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace vorn {

namespace {

class SystemClock final : public TooltipClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }

    Cancel schedule(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
            // Deletion waits for the event loop, so the timer and this closure outlive the call to
            // the work.
            timer->deleteLater();
            work();
        });
        timer->start(delay);
        // The guarded pointer turns null once the timer is deleted, which makes a late cancel
        // harmless.
        return [guard = QPointer<QTimer>(timer)] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        };
    }
};

} // namespace

TooltipClock &TooltipClock::system()
{
    static SystemClock clock;
    return clock;
}

} // namespace vorn

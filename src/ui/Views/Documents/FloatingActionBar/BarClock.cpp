/*
 * Provides one-shot timers on two interchangeable clocks, one driven by the event loop and one
 * moved by hand, and a slot that holds at most one of them. Both clocks forget a timer before
 * running its action, so the action may schedule or cancel freely.
 */
#include "Views/Documents/FloatingActionBar/BarClock.h"

#include <QPointer>
#include <QTimer>

namespace vorn {

namespace {

class SystemBarClock final : public BarClock {
public:
    Timer schedule(int milliseconds, std::function<void()> action) override
    {
        const Timer id = next_++;
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id, action = std::move(action)] {
            if (auto found = timers_.find(id); found != timers_.end()) {
                // The timer is still emitting and its connection owns the running lambda, so it is
                // deleted later, not at once.
                found.value()->deleteLater();
                timers_.erase(found);
            }
            action();
        });
        timers_.insert(id, timer);
        timer->start(milliseconds);
        return id;
    }
    void cancel(Timer timer) override
    {
        if (auto found = timers_.find(timer); found != timers_.end()) {
            found.value()->stop();
            found.value()->deleteLater();
            timers_.erase(found);
        }
    }

private:
    Timer next_ = 1;
    QHash<Timer, QTimer *> timers_;
};

} // namespace

BarClock &BarClock::system()
{
    // Created once and not destroyed, so slots that go away during program exit can still cancel
    // on it.
    static auto *clock = new SystemBarClock;
    return *clock;
}

BarClock::Timer VirtualBarClock::schedule(int milliseconds, std::function<void()> action)
{
    const Timer id = next_++;
    timers_.emplace(id, Entry{now_ + milliseconds, std::move(action)});
    return id;
}

void VirtualBarClock::cancel(Timer timer)
{
    timers_.erase(timer);
}

// The earliest timer is searched afresh on each pass because an action may add or remove timers.
// Equal due times fire in order of id. From 0, advance(50) with a 16 ms timer that rearms itself
// fires at 16, 32 and 48 and ends at 50.
void VirtualBarClock::advance(int milliseconds)
{
    const qint64 end = now_ + milliseconds;
    for (;;) {
        auto earliest = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= end && (earliest == timers_.end() || it->second.due < earliest->second.due))
                earliest = it;
        if (earliest == timers_.end())
            break;
        // Time stands at the due moment while the action runs, so a delay it schedules counts from
        // there.
        now_ = earliest->second.due;
        auto action = std::move(earliest->second.action);
        timers_.erase(earliest);
        action();
    }
    now_ = end;
}

void BarTimerSlot::start(int milliseconds, std::function<void()> action)
{
    cancel();
    // Remembers the clock that issued the id, so cancel() reaches the right one even if *clock_
    // changes later.
    owner_ = *clock_;
    // The id is cleared before the action runs, so the action may start the slot again.
    auto *slot = this;
    // The id is known once schedule() returns, after the closure was built, so both share this
    // box.
    const auto id = std::make_shared<BarClock::Timer>(0);
    *id = owner_->schedule(milliseconds, [slot, id, action = std::move(action)] {
        if (slot->timer_ == *id)
            slot->timer_ = 0;
        action();
    });
    timer_ = *id;
}

// Both clocks number from 1, which leaves 0 to mean no timer.
void BarTimerSlot::cancel()
{
    if (timer_ && owner_)
        owner_->cancel(timer_);
    timer_ = 0;
}

} // namespace vorn

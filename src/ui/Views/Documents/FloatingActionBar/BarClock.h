#pragma once

#include <QHash>
#include <QObject>

#include <functional>
#include <map>

namespace vorn {

// The timers of the floating action bar: the debounce, the page-number flash, the delayed steps
// of panels and the dots of AI progress. The system clock runs them on the event loop; a test
// hands the bar a virtual clock and moves its time by hand. Main thread only.
class BarClock : public QObject {
    Q_OBJECT
public:
    using Timer = quint64;

    // The process's clock on the event loop.
    static BarClock &system();

    // Calls `action` once after `milliseconds`, unless cancelled first.
    virtual Timer schedule(int milliseconds, std::function<void()> action) = 0;
    // Nothing happens for a timer that already fired or never existed.
    virtual void cancel(Timer timer) = 0;
};

// A clock whose time moves only through advance(): for tests of the bar's timing.
class VirtualBarClock final : public BarClock {
    Q_OBJECT
public:
    Timer schedule(int milliseconds, std::function<void()> action) override;
    void cancel(Timer timer) override;
    // Fires, in time order, every timer due within the next `milliseconds`.
    void advance(int milliseconds);
    qint64 now() const { return now_; }
    qsizetype pendingCount() const { return static_cast<qsizetype>(timers_.size()); }

private:
    struct Entry {
        qint64 due;
        std::function<void()> action;
    };
    qint64 now_ = 0;
    Timer next_ = 1;
    std::map<Timer, Entry> timers_;
};

// A handle of at most one pending timer: starting it again cancels the earlier one.
class BarTimerSlot {
public:
    explicit BarTimerSlot(BarClock *const *clock) : clock_(clock) {}
    ~BarTimerSlot() { cancel(); }
    BarTimerSlot(const BarTimerSlot &) = delete;
    BarTimerSlot &operator=(const BarTimerSlot &) = delete;

    void start(int milliseconds, std::function<void()> action);
    void cancel();
    bool isPending() const { return timer_ != 0; }

private:
    BarClock *const *clock_;
    BarClock *owner_ = nullptr;
    BarClock::Timer timer_ = 0;
};

} // namespace vorn

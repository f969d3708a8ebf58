#pragma once

#include "Concurrency/Executor.h"

#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

namespace vorn {

// A coroutine queued for something another coroutine on the same thread hands over (a pooled
// connection, a turn), woken by that hand-over or by its bound running out, whichever is first.
// Queues derive their waiter from it to carry what is handed over.
struct TimedWaiter {
    virtual ~TimedWaiter() = default;

    // Resumes the waiting coroutine once; later calls do nothing.
    void wake()
    {
        if (resumed)
            return;
        resumed = true;
        if (timer)
            timer->stop();
        executor.resume(handle);
    }

    std::coroutine_handle<> handle;
    Executor executor;
    std::unique_ptr<QTimer> timer;
    bool timedOut = false;
    bool resumed = false;
};

// Awaiting it suspends until the waiter is woken, or sets timedOut and resumes after `bound`.
class TimedWait {
public:
    TimedWait(std::shared_ptr<TimedWaiter> waiter, std::chrono::milliseconds bound)
        : waiter_(std::move(waiter)), bound_(bound)
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        waiter_->handle = handle;
        waiter_->executor = Executor::current();
        waiter_->timer = std::make_unique<QTimer>();
        waiter_->timer->setSingleShot(true);
        TimedWaiter *waiter = waiter_.get();
        QObject::connect(waiter_->timer.get(), &QTimer::timeout, waiter_->timer.get(), [waiter] {
            if (waiter->resumed)
                return;
            waiter->timedOut = true;
            waiter->wake();
        });
        waiter_->timer->start(bound_);
    }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<TimedWaiter> waiter_;
    std::chrono::milliseconds bound_;
};

} // namespace vorn

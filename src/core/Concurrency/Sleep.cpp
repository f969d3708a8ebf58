#include "Concurrency/Sleep.h"

#include <QTimer>

#include <coroutine>

namespace vorn {

namespace {

// Resumes the coroutine from the event loop once the timer fires. The slot takes none of the
// signal's arguments: a queued call hands QTimer's private tag over as a null pointer, which
// an awaiter that binds every argument would take by reference. The timer lives in the
// coroutine's frame, so a destroyed frame takes the connection and its pending call with it.
struct TimeoutAwaiter {
    QTimer &timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<> sleepFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await TimeoutAwaiter{timer};
}

} // namespace vorn

#pragma once

#include "Concurrency/CancellationToken.h"
#include "Concurrency/SharedFuture.h"

#include <QLoggingCategory>

#include <exception>
#include <type_traits>
#include <utility>

namespace vorn {

Q_DECLARE_LOGGING_CATEGORY(lcTasks)

// Work started with detach() that nobody awaits. Dropping the handle does not stop the work;
// cancel() asks it to stop at its next check of the token. Copies refer to the same work.
class TaskHandle {
public:
    TaskHandle() = default;
    TaskHandle(CancellationToken token, SharedFuture<void> completion)
        : token_(std::move(token)), completion_(std::move(completion)), valid_(true)
    {
    }

    void cancel() const
    {
        if (valid_)
            token_.cancel();
    }
    bool isCancelled() const { return valid_ && token_.isCancelled(); }
    bool isFinished() const { return valid_ && completion_.isFinished(); }
    bool isValid() const { return valid_; }
    const CancellationToken &token() const { return token_; }
    // Resumes when the work has ended; never throws (the work's failures were logged).
    QCoro::Task<> finished() const
    {
        if (valid_)
            co_await completion_.value();
    }

private:
    CancellationToken token_;
    SharedFuture<void> completion_;
    bool valid_ = false;
};

namespace detail {
void logDetachedFailure(std::exception_ptr error);

template <typename F>
QCoro::Task<void> runDetached(F f, CancellationToken token)
{
    try {
        if constexpr (std::is_invocable_v<F &, CancellationToken>)
            co_await f(token);
        else
            co_await f();
    } catch (...) {
        logDetachedFailure(std::current_exception());
    }
}
} // namespace detail

// Starts f at once on the calling thread. f returns QCoro::Task<void> and takes a
// CancellationToken (or nothing). An exception escaping f is logged, never rethrown: work that
// must report failures handles them itself.
template <typename F>
TaskHandle detach(F f, CancellationToken token = {})
{
    return TaskHandle(token, SharedFuture<void>(detail::runDetached(std::move(f), token)));
}

} // namespace vorn

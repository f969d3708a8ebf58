#pragma once

#include "Concurrency/CallResult.h"
#include "Concurrency/Detached.h"
#include "Concurrency/Executor.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <type_traits>
#include <utility>

namespace vorn {

namespace detail {

template <typename T>
struct CallState {
    Outcome<T> outcome;
    std::coroutine_handle<> waiter;
    Executor caller;
};

// Runs on the target thread: calls f there, then resumes the waiting caller on its own thread.
template <typename T, typename F>
Detached runCall(F f, std::shared_ptr<CallState<T>> state)
{
    co_await fillOutcome<T>(state->outcome, f);
    Executor caller = state->caller;
    std::coroutine_handle<> waiter = state->waiter;
    const bool failed = bool(state->outcome.error);
    state.reset();
    if (failed) {
        // The failed task's frame still shares the exception and is destroyed only once this
        // stack unwinds; the caller gets it a turn later, so that release is ordered before the
        // caller's use of the exception.
        Executor::current().post([caller, waiter] { caller.resume(waiter); });
        co_return;
    }
    caller.resume(waiter);
}

// The caller's side: suspends, starts the call on the target thread, and gives back what it
// gave or threw once resumed. The caller's frame is only ever resumed on the caller's thread.
template <typename T, typename F>
struct CallAwaiter {
    CallAwaiter(Executor target, F function) : target(std::move(target)), function(std::move(function)) {}

    Executor target;
    F function;
    std::shared_ptr<CallState<T>> state = std::make_shared<CallState<T>>();
    std::chrono::steady_clock::time_point awaitStart;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        state->waiter = waiter;
        state->caller = Executor::current();
        awaitStart = ExecutorContext::ofThisThread()->awaitStarted();
        target.post([function = std::move(function), state = state]() mutable {
            runCall<T>(std::move(function), std::move(state));
        });
    }
    Outcome<T> await_resume() noexcept
    {
        ExecutorContext::ofThisThread()->awaitEnded(awaitStart);
        return std::move(state->outcome);
    }
};

} // namespace detail

// Runs f on `target`'s thread and continues on the calling thread with its result or exception.
// f may return a value or a QCoro::Task; it is moved to the target thread, so capture by value.
template <typename F>
QCoro::Task<detail::CallValue<F>> callOn(Executor target, F f)
{
    using T = detail::CallValue<F>;
    // Rethrown after the await, never from inside it (see Outcome).
    detail::Outcome<T> outcome = co_await detail::CallAwaiter<T, F>(std::move(target), std::move(f));
    co_return outcome.take();
}

} // namespace vorn

#pragma once

#include "Concurrency/CallResult.h"
#include "Concurrency/Detached.h"
#include "Concurrency/Executor.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn {

// One in-flight operation that many may await (a QCoro::Task can be awaited only once). The
// operation starts when the future is made and runs once; every waiter, on whatever thread,
// is resumed on its own thread with a copy of the result, or with the operation's exception.
// Copies share the operation. A default-made future is invalid: value() throws.
template <typename T>
class SharedFuture {
    struct State {
        std::mutex mutex;
        bool finished = false;
        detail::Outcome<T> outcome;
        std::vector<std::pair<std::coroutine_handle<>, Executor>> waiters;

        void finish()
        {
            std::vector<std::pair<std::coroutine_handle<>, Executor>> resumable;
            {
                std::lock_guard lock(mutex);
                finished = true;
                resumable.swap(waiters);
            }
            for (auto &[handle, executor] : resumable)
                executor.resume(handle);
        }
        T copy()
        {
            if (outcome.error)
                std::rethrow_exception(outcome.error);
            if constexpr (!std::is_void_v<T>)
                return *outcome.value;
        }
    };

public:
    SharedFuture() = default;

    // Starts awaiting `task` (already running, as tasks start when called).
    explicit SharedFuture(QCoro::Task<T> task) : state_(std::make_shared<State>())
    {
        drive(std::move(task), state_);
    }

    // Starts f() (a value or a task) at once on the calling thread.
    template <typename F>
        requires std::is_invocable_v<F &>
    static SharedFuture start(F f)
    {
        SharedFuture future;
        future.state_ = std::make_shared<State>();
        driveCallable(std::move(f), future.state_);
        return future;
    }

    bool isValid() const { return state_ != nullptr; }
    bool isFinished() const
    {
        if (!state_)
            return false;
        std::lock_guard lock(state_->mutex);
        return state_->finished;
    }

    // The operation's result, or its exception rethrown, once it has finished:
    //     int value = co_await future.value();
    QCoro::Task<T> value() const
    {
        if (!state_)
            throw std::logic_error("awaiting an invalid SharedFuture");
        co_await Waiter(state_);
        co_return state_->copy();
    }

private:
    struct Waiter {
        explicit Waiter(std::shared_ptr<State> state) : state(std::move(state)) {}
        std::shared_ptr<State> state;
        bool await_ready() const
        {
            std::lock_guard lock(state->mutex);
            return state->finished;
        }
        bool await_suspend(std::coroutine_handle<> handle) const
        {
            std::lock_guard lock(state->mutex);
            if (state->finished)
                return false;
            state->waiters.emplace_back(handle, Executor::current());
            return true;
        }
        void await_resume() const noexcept {}
    };

    static detail::Detached drive(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                state->outcome.value.emplace(co_await std::move(task));
        } catch (...) {
            state->outcome.error = std::current_exception();
        }
        state->finish();
    }
    template <typename F>
    static detail::Detached driveCallable(F f, std::shared_ptr<State> state)
    {
        co_await detail::fillOutcome<T>(state->outcome, f);
        state->finish();
    }

    std::shared_ptr<State> state_;
};

} // namespace vorn

#pragma once

#include "Concurrency/Executor.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vorn {

// A buffered stream of values from any thread to one consumer that awaits them. Nothing sent
// is lost: values wait in order until taken. Closing ends the stream after the buffered values
// (next() then gives nullopt), or, closed with an error, rethrows it after them. Copies share
// the stream. One consumer awaits next() at a time.
template <typename T>
class AsyncChannel {
    struct State {
        std::mutex mutex;
        std::deque<T> buffer;
        bool closed = false;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        Executor waiterExecutor;

        // Call with the mutex held; gives the waiter to resume, if any.
        std::pair<std::coroutine_handle<>, Executor> takeWaiter()
        {
            return {std::exchange(waiter, nullptr), std::exchange(waiterExecutor, Executor())};
        }
    };

public:
    AsyncChannel() : state_(std::make_shared<State>()) {}

    // False (and the value is dropped) once the channel is closed.
    bool send(T value) const
    {
        std::pair<std::coroutine_handle<>, Executor> waiting;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->closed)
                return false;
            state_->buffer.push_back(std::move(value));
            waiting = state_->takeWaiter();
        }
        if (waiting.first)
            waiting.second.resume(waiting.first);
        return true;
    }

    void close() const { finish(nullptr); }
    void close(std::exception_ptr error) const { finish(std::move(error)); }

    bool isClosed() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->closed;
    }

    // The next value, or nullopt once the stream has ended; rethrows a close error after the
    // buffered values.
    QCoro::Task<std::optional<T>> next() const
    {
        co_await Waiter(state_);
        std::lock_guard lock(state_->mutex);
        if (!state_->buffer.empty()) {
            std::optional<T> value(std::move(state_->buffer.front()));
            state_->buffer.pop_front();
            co_return value;
        }
        if (state_->error)
            std::rethrow_exception(state_->error);
        co_return std::nullopt;
    }

private:
    struct Waiter {
        explicit Waiter(std::shared_ptr<State> state) : state(std::move(state)) {}
        std::shared_ptr<State> state;
        bool await_ready() const
        {
            std::lock_guard lock(state->mutex);
            return !state->buffer.empty() || state->closed;
        }
        bool await_suspend(std::coroutine_handle<> handle) const
        {
            std::lock_guard lock(state->mutex);
            if (!state->buffer.empty() || state->closed)
                return false;
            if (state->waiter)
                qFatal("AsyncChannel has one consumer at a time");
            state->waiter = handle;
            state->waiterExecutor = Executor::current();
            return true;
        }
        void await_resume() const noexcept {}
    };

    void finish(std::exception_ptr error) const
    {
        std::pair<std::coroutine_handle<>, Executor> waiting;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->closed)
                return;
            state_->closed = true;
            state_->error = std::move(error);
            waiting = state_->takeWaiter();
        }
        if (waiting.first)
            waiting.second.resume(waiting.first);
    }

    std::shared_ptr<State> state_;
};

} // namespace vorn

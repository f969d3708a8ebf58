#pragma once

#include "Concurrency/Executor.h"

#include <coroutine>
#include <deque>

namespace vorn {

// Lets the operations of one actor use its one MySQL session one after another, in the order
// they asked: the session serves one statement at a time, and a page's read-only transaction
// must not take in another operation's write. Used only from the actor's thread.
class MySQLOperationQueue {
public:
    class Turn {
    public:
        explicit Turn(MySQLOperationQueue *queue) : queue_(queue) {}
        Turn(Turn &&other) noexcept : queue_(other.queue_) { other.queue_ = nullptr; }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        Turn &operator=(Turn &&) = delete;
        ~Turn()
        {
            if (queue_)
                queue_->release();
        }

    private:
        MySQLOperationQueue *queue_;
    };

    struct Awaiter {
        MySQLOperationQueue *queue;
        bool await_ready() const noexcept
        {
            if (queue->busy_)
                return false;
            queue->busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { queue->waiting_.push_back(handle); }
        Turn await_resume() const noexcept { return Turn(queue); }
    };

    // co_await acquire(): the turn, held until the returned Turn is destroyed.
    Awaiter acquire() { return Awaiter{this}; }

private:
    void release()
    {
        if (waiting_.empty()) {
            busy_ = false;
            return;
        }
        // The turn passes straight to the next waiter, resumed from the event loop.
        const auto next = waiting_.front();
        waiting_.pop_front();
        Executor::current().resume(next);
    }

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};

} // namespace vorn

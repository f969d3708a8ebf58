#pragma once

#include "Concurrency/Executor.h"

#include <QtGlobal>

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
        quint64 ticket;
        bool await_ready() const noexcept
        {
            if (queue->busy_)
                return false;
            queue->busy_ = true;
            queue->holder_ = ticket;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { queue->waiting_.push_back({handle, ticket}); }
        Turn await_resume() const noexcept { return Turn(queue); }
    };

    // co_await acquire(): the turn, held until the returned Turn is destroyed.
    Awaiter acquire() { return Awaiter{this, ++issued_}; }

    // Tickets number the operations in the order they asked for a turn, from 1.
    // The ticket of the operation that holds the turn now.
    quint64 holder() const { return holder_; }
    // The ticket given last: every operation that has asked so far has this one or a lower one.
    quint64 lastIssued() const { return issued_; }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        quint64 ticket;
    };

    void release()
    {
        if (waiting_.empty()) {
            busy_ = false;
            return;
        }
        // The turn passes straight to the next waiter, resumed from the event loop.
        const Waiter next = waiting_.front();
        waiting_.pop_front();
        holder_ = next.ticket;
        Executor::current().resume(next.handle);
    }

    bool busy_ = false;
    quint64 issued_ = 0;
    quint64 holder_ = 0;
    std::deque<Waiter> waiting_;
};

} // namespace vorn

/*
 * Lets a coroutine wait for socket readiness with an optional time limit. await_suspend arms the
 * notifiers and the timer, the first of them to fire reaches finish(), and that records the answer
 * and posts the resumption. An object serves one wait, since finished_ is never reset.
 */
#pragma once

#include "Concurrency/Executor.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

namespace vorn {

// Resumes the awaiting coroutine once one of its notifiers fires or `timeout` passes, and
// answers which: readable, writable (either may be null), or neither on timeout. Resumption is
// posted to the thread's event loop so that no signal emission is on the stack when the
// awaiting frame goes on.
class SocketWait {
public:
    enum Ready { timedOut = 0, readable = 1, writable = 2 };

    // Sorts a single notifier into the read or write slot by its type; it must not be null, as its
    // type is read here.
    SocketWait(QSocketNotifier *notifier, std::optional<std::chrono::milliseconds> timeout)
        : SocketWait(notifier->type() == QSocketNotifier::Write ? nullptr : notifier,
                     notifier->type() == QSocketNotifier::Write ? notifier : nullptr, timeout)
    {
    }
    SocketWait(QSocketNotifier *read, QSocketNotifier *write, std::optional<std::chrono::milliseconds> timeout)
        : read_(read), write_(write), timeout_(timeout)
    {
    }
    // If the waiting frame is destroyed while suspended, the notifiers may live on, and their
    // lambdas would call into a dead object without this. The timer needs no such step, because it
    // dies with its owner.
    ~SocketWait()
    {
        QObject::disconnect(readActivated_);
        QObject::disconnect(writeActivated_);
    }
    // The connected lambdas hold `this`, so a copy would leave them pointing at the original.
    SocketWait(const SocketWait &) = delete;
    SocketWait &operator=(const SocketWait &) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        handle_ = handle;
        if (read_) {
            readActivated_ = QObject::connect(read_, &QSocketNotifier::activated, read_, [this] { finish(readable); });
            read_->setEnabled(true);
        }
        if (write_) {
            writeActivated_ = QObject::connect(write_, &QSocketNotifier::activated, write_, [this] { finish(writable); });
            write_->setEnabled(true);
        }
        // Without a timeout no timer exists, and the wait lasts until a notifier fires.
        if (timeout_) {
            timer_ = std::make_unique<QTimer>();
            timer_->setSingleShot(true);
            QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { finish(timedOut); });
            timer_->start(*timeout_);
        }
    }
    int await_resume() const noexcept { return ready_; }

private:
    void finish(int ready)
    {
        // Only the first event counts; a second one must not post another resumption of the same
        // handle.
        if (finished_)
            return;
        finished_ = true;
        ready_ = ready;
        QObject::disconnect(readActivated_);
        QObject::disconnect(writeActivated_);
        // An enabled notifier keeps firing while its socket stays ready, so both are switched off
        // until the next wait enables them.
        if (read_)
            read_->setEnabled(false);
        if (write_)
            write_->setEnabled(false);
        if (timer_)
            timer_->stop();
        Executor::current().resume(handle_);
    }

    // Not owned: the notifiers must outlive the wait.
    QSocketNotifier *read_;
    QSocketNotifier *write_;
    std::optional<std::chrono::milliseconds> timeout_;
    std::unique_ptr<QTimer> timer_;
    QMetaObject::Connection readActivated_;
    QMetaObject::Connection writeActivated_;
    std::coroutine_handle<> handle_;
    int ready_ = timedOut;
    bool finished_ = false;
};

} // namespace vorn

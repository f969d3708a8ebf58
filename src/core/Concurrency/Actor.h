#pragma once

#include "Concurrency/Call.h"
#include "Concurrency/Executor.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace vorn {

// An object with its own thread and event loop. Its owner keeps its state on that thread and
// reaches it only through run(), which hops there and back:
//
//     QCoro::Task<int> Counter::next() {
//         co_return co_await actor_.run([this] { return ++count_; });   // count_ is actor state
//     }
//
// Calls run one at a time on the actor's thread; a call that awaits lets the next one start
// (they interleave at awaits, never run at once). The actor must outlive the calls made into it:
// destroying it stops its thread and drops calls that have not started.
//
// Qt delivers posted work only while an application object exists. Stopping works without one
// too (an owner destroyed after the application must not wait for ever): the thread then ends
// without running what is still queued.
class Actor {
public:
    explicit Actor(const QString &name);
    ~Actor();
    Actor(const Actor &) = delete;
    Actor &operator=(const Actor &) = delete;

    template <typename F>
    QCoro::Task<detail::CallValue<F>> run(F f) const
    {
        return callOn(executor_, std::move(f));
    }

    // Stops the thread: work posted before runs first (while the application lasts), then
    // `last` runs on the actor's thread, where the owner closes what belongs to it; returns once
    // the thread has ended. Later calls are dropped. Not from the actor's own thread. The
    // destructor stops an actor its owner did not.
    void stop(std::function<void()> last = {});

    // The application's end, before its object goes: stops every actor still running, as the
    // application object's end would; one still caught in a blocking call after `within` (a
    // connect to a server that never answers) ends the process with `status`, as nothing can
    // interrupt it and the client libraries cannot be torn down under it.
    static void endAll(std::chrono::milliseconds within, int status);

    Executor executor() const { return executor_; }
    bool isCurrent() const { return executor_.isCurrent(); }
    QThread *thread() const;
    const QString &name() const { return name_; }

private:
    class Thread;
    QString name_;
    std::unique_ptr<Thread> thread_;
    Executor executor_;
};

} // namespace vorn

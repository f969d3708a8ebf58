#include "Concurrency/Actor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace vorn {

// A plain std::thread running a Qt event loop (Qt adopts the thread), so that starting and
// joining it are visible to ThreadSanitizer.
class Actor::Thread {
public:
    explicit Thread(const QString &name)
    {
        std::promise<std::pair<Executor, QThread *>> started;
        std::future<std::pair<Executor, QThread *>> ready = started.get_future();
        ended_ = endedPromise_.get_future();
        thread_ = std::thread([this, name, &started] {
            QThread *self = QThread::currentThread();
            self->setObjectName(name);
            {
                ExecutorContext context; // work posted to the actor arrives here
                context.keepPolling(pollingAfterWork, pollingWhileAwaiting);
                QEventLoop loop;
                loop_ = &loop;
                started.set_value({context.executor(), self});
                loop.exec();
                {
                    // A stop from now on posts to nothing: this thread's dispatcher goes with it.
                    const std::lock_guard ending(loopMutex_);
                    loop_ = nullptr;
                }
                if (last_)
                    last_();
            }
            endedPromise_.set_value();
        });
        std::tie(executor, qthread) = ready.get();
        enlist(this);
    }

    ~Thread()
    {
        stop({});
        discharge(this);
        // An end-of-application stop that took this thread before it was discharged still
        // holds the lock: wait for it before the members go.
        const std::lock_guard settled(stopMutex_);
    }

    void stop(std::function<void()> last)
    {
        // The owner and the application's end may stop the same actor from two threads.
        const std::lock_guard stopping(stopMutex_);
        stopLocked(std::move(last));
    }

    Executor executor;
    QThread *qthread = nullptr;

    // Ends every actor still running, once the application object goes: a detached task that
    // never finished keeps its owner, and the owner's actor, alive, and a thread still in a
    // connect's handshake while exit() tears OpenSSL and the client libraries down crashes the
    // process. Work in flight is dropped; nothing is left to hand its result to.
    static void stopAll() { stopAllBy(std::nullopt, 0); }

    // As stopAll, but a thread that has not ended by `deadline` (caught in a blocking call of a
    // client library, which nothing can interrupt) ends the process with `status` at once: the
    // libraries cannot be torn down under it, and quitting must not wait on a server.
    static void stopAllBy(std::optional<std::chrono::steady_clock::time_point> deadline, int status)
    {
        for (;;) {
            Thread *next = nullptr;
            {
                const std::lock_guard guard(liveMutex());
                for (Thread *thread : live())
                    if (!thread->stoppedAtEnd_) {
                        next = thread;
                        thread->stoppedAtEnd_ = true;
                        break;
                    }
                if (!next)
                    return;
                // Kept alive by its entry until this stop has returned: the owner's destructor
                // waits on stopMutex_ once discharged. One its owner is stopping already is
                // left to that stop.
                if (!next->stopMutex_.try_lock())
                    continue;
            }
            const bool ended = next->stopLocked({}, deadline);
            if (!ended) {
                std::fflush(nullptr);
                std::_Exit(status);
            }
            next->stopMutex_.unlock();
        }
    }

private:
    // False when `deadline` passed before the thread ended (it is left running).
    bool stopLocked(std::function<void()> last,
                    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt)
    {
        if (!thread_.joinable())
            return true;
        // Read by the thread only after its loop has returned, which the quit below orders.
        last_ = std::move(last);
        {
            // Posted while the loop still runs, never to a thread whose loop has ended.
            const std::lock_guard posting(loopMutex_);
            if (loop_)
                executor.post([loop = loop_] { loop->quit(); });
        }
        // Without an application object the posted quit is never delivered: end the loop through
        // its thread, which is safe from any thread.
        using namespace std::chrono_literals;
        while (ended_.wait_for(20ms) == std::future_status::timeout) {
            if (!QCoreApplication::instance())
                qthread->quit();
            if (deadline && std::chrono::steady_clock::now() >= *deadline)
                return false;
        }
        thread_.join();
        return true;
    }

    // Never destroyed: an actor of a static object may end after every static of this file.
    static std::mutex &liveMutex()
    {
        static auto *mutex = new std::mutex;
        return *mutex;
    }
    static std::unordered_set<Thread *> &live()
    {
        static auto *threads = new std::unordered_set<Thread *>;
        return *threads;
    }
    static void enlist(Thread *thread)
    {
        static std::once_flag routine;
        std::call_once(routine, [] { qAddPostRoutine(&Thread::stopAll); });
        const std::lock_guard guard(liveMutex());
        live().insert(thread);
    }
    static void discharge(Thread *thread)
    {
        const std::lock_guard guard(liveMutex());
        live().erase(thread);
    }

    std::thread thread_;
    std::mutex stopMutex_;
    bool stoppedAtEnd_ = false; // guarded by liveMutex()
    std::promise<void> endedPromise_;
    std::future<void> ended_;
    std::function<void()> last_;
    std::mutex loopMutex_;
    QEventLoop *loop_ = nullptr; // guarded by loopMutex_ once the loop has started
};

Actor::Actor(const QString &name) : name_(name), thread_(std::make_unique<Thread>(name))
{
    executor_ = thread_->executor;
}

Actor::~Actor() = default;

void Actor::stop(std::function<void()> last)
{
    thread_->stop(std::move(last));
}

void Actor::endAll(std::chrono::milliseconds within, int status)
{
    Thread::stopAllBy(std::chrono::steady_clock::now() + within, status);
}

QThread *Actor::thread() const { return thread_->qthread; }

} // namespace vorn

#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <type_traits>
#include <utility>

class QThread;
class QTimer;

namespace vorn {

namespace detail {
struct Job {
    virtual ~Job() = default;
    virtual void run() = 0;
};
template <typename F>
struct JobOf final : Job {
    explicit JobOf(F work) : work(std::move(work)) {}
    void run() override { work(); }
    F work;
};
void postJob(QObject *context, std::unique_ptr<Job> job);
} // namespace detail

// A thread that work can be posted to: a context object living on it receives our events, which
// run in that thread's event loop in the order they were posted. Copyable. Work posted to a
// thread that has gone is dropped.
class Executor {
public:
    Executor() = default;

    // The calling thread's executor; made on first use for a thread that has none.
    static Executor current();
    // The GUI (application) thread.
    static Executor main();

    template <typename F>
    void post(F &&work) const
    {
        if (QObject *context = context_.data())
            detail::postJob(context, std::make_unique<detail::JobOf<std::decay_t<F>>>(std::forward<F>(work)));
    }
    void resume(std::coroutine_handle<> handle) const
    {
        post([handle] { handle.resume(); });
    }

    bool isCurrent() const;
    bool isValid() const { return !context_.isNull(); }
    QThread *thread() const;
    bool operator==(const Executor &other) const { return context_ == other.context_; }

private:
    friend class ExecutorContext;
    explicit Executor(QObject *context) : context_(context) {}
    QPointer<QObject> context_;
};

// A polling thread's windows (see ExecutorContext::keepPolling). After work, long enough to take
// a caller's next request of a run of calls (a page's statements, a grid's next fetch) without a
// wake-up; a thread left idle spins at most this long.
inline constexpr std::chrono::microseconds pollingAfterWork{2000};
inline constexpr std::chrono::microseconds pollingWhileAwaiting{1000};

// The object through which one thread receives posted work. Each thread has at most one.
class ExecutorContext final : public QObject {
public:
    ExecutorContext();
    ~ExecutorContext() override;
    Executor executor() { return Executor(this); }
    // Waking a thread whose CPU has gone idle costs more than a short call (50-70 µs on a virtual
    // machine), so a polling thread's loop keeps turning rather than sleeping: for `afterWork`
    // after it last ran posted work or posted work elsewhere, and for up to `whileAwaiting` from
    // the start of a call of its own while the answers to its calls typically come within that.
    // An answer, a call or the next request that comes meanwhile is taken without a wake; an idle
    // thread sleeps. Only for a thread with an event loop; called on it.
    void keepPolling(std::chrono::microseconds afterWork, std::chrono::microseconds whileAwaiting);
    // The calling thread's context, if it has one.
    static ExecutorContext *ofThisThread();
    // A call made on this context's thread waits for its answer / has it.
    std::chrono::steady_clock::time_point awaitStarted();
    void awaitEnded(std::chrono::steady_clock::time_point started);
    // Whether the loop is kept turning now rather than left to sleep until work comes.
    bool isPolling() const;
    // How many posted jobs this thread has run: a change tells that its loop took a turn.
    quint64 jobsRun() const { return jobsRun_; }

protected:
    bool event(QEvent *event) override;

private:
    friend void detail::postJob(QObject *, std::unique_ptr<detail::Job>);
    void worked();
    void pollUntil(std::chrono::steady_clock::time_point until);

    QTimer *polling_ = nullptr;
    std::chrono::microseconds afterWork_{0};
    std::chrono::microseconds whileAwaiting_{0};
    std::chrono::steady_clock::time_point pollingEnds_;
    int awaiting_ = 0;
    std::chrono::microseconds typicalAnswer_{0};
    quint64 jobsRun_ = 0;
};

} // namespace vorn

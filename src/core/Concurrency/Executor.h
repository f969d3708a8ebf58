#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QThread;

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

// The object through which one thread receives posted work. Each thread has at most one.
class ExecutorContext final : public QObject {
public:
    ExecutorContext();
    ~ExecutorContext() override;
    Executor executor() { return Executor(this); }
    // Called on this context's thread whenever it runs posted work or posts work elsewhere.
    void onActivity(std::function<void()> hook) { activity_ = std::move(hook); }

protected:
    bool event(QEvent *event) override;

private:
    friend void detail::postJob(QObject *, std::unique_ptr<detail::Job>);
    std::function<void()> activity_;
};

} // namespace vorn

#include "Concurrency/Executor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_TSAN_ANNOTATIONS 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VORN_TSAN_ANNOTATIONS 1
#endif
#ifdef VORN_TSAN_ANNOTATIONS
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace vorn {

namespace {

const QEvent::Type jobEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// The event owns its work: run on the receiving thread, or freed with the event when the
// receiver goes before it ran.
class JobEvent final : public QEvent {
public:
    explicit JobEvent(std::unique_ptr<detail::Job> job) : QEvent(jobEventType), job(std::move(job)) {}
    std::unique_ptr<detail::Job> job;
};

thread_local ExecutorContext *threadContext = nullptr;
thread_local std::unique_ptr<ExecutorContext> ownContext;

bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

ExecutorContext *mainContext()
{
    static ExecutorContext *context = [] {
        auto *made = new ExecutorContext(); // lives as long as the process
        QCoreApplication *app = QCoreApplication::instance();
        if (app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        // The GUI thread awaits its calls' answers polling, but does not poll after each post.
        const auto poll = [made] { made->keepPolling(std::chrono::microseconds(0), pollingWhileAwaiting); };
        if (onMainThread())
            poll();
        else if (app)
            QMetaObject::invokeMethod(made, poll, Qt::QueuedConnection);
        return made;
    }();
    return context;
}

} // namespace

void detail::postJob(QObject *context, std::unique_ptr<Job> job)
{
    auto *event = new JobEvent(std::move(job));
#ifdef VORN_TSAN_ANNOTATIONS
    // Qt's event queue locks with futexes ThreadSanitizer cannot see: posting happens before
    // running.
    __tsan_release(context);
#endif
    QCoreApplication::postEvent(context, event);
    if (threadContext)
        threadContext->worked();
}

ExecutorContext::ExecutorContext()
{
    if (!threadContext)
        threadContext = this;
}

ExecutorContext::~ExecutorContext()
{
    if (threadContext == this)
        threadContext = nullptr;
}

bool ExecutorContext::event(QEvent *event)
{
#ifdef VORN_TSAN_ANNOTATIONS
    __tsan_acquire(this);
#endif
    if (event->type() != jobEventType)
        return QObject::event(event);
    worked();
    ++jobsRun_;
    static_cast<JobEvent *>(event)->job->run();
    return true;
}

void ExecutorContext::keepPolling(std::chrono::microseconds afterWork, std::chrono::microseconds whileAwaiting)
{
    afterWork_ = afterWork;
    whileAwaiting_ = whileAwaiting;
    if (polling_)
        return;
    polling_ = new QTimer(this);
    polling_->setInterval(0);
    connect(polling_, &QTimer::timeout, this, [this] {
        if (std::chrono::steady_clock::now() > pollingEnds_)
            polling_->stop();
    });
}

ExecutorContext *ExecutorContext::ofThisThread() { return threadContext; }

bool ExecutorContext::isPolling() const
{
    return polling_ && polling_->isActive();
}

void ExecutorContext::pollUntil(std::chrono::steady_clock::time_point until)
{
    if (!polling_)
        return;
    pollingEnds_ = std::max(pollingEnds_, until);
    if (!polling_->isActive())
        polling_->start();
}

void ExecutorContext::worked()
{
    if (afterWork_.count() > 0)
        pollUntil(std::chrono::steady_clock::now() + afterWork_);
}

std::chrono::steady_clock::time_point ExecutorContext::awaitStarted()
{
    const auto now = std::chrono::steady_clock::now();
    ++awaiting_;
    // Spinning has its cost to the machine's other work (the server's, the callee's): only while
    // answers come quickly.
    if (typicalAnswer_ <= whileAwaiting_)
        pollUntil(now + whileAwaiting_);
    return now;
}

void ExecutorContext::awaitEnded(std::chrono::steady_clock::time_point started)
{
    const auto now = std::chrono::steady_clock::now();
    // A running average over the last few answers, so that one slow answer among quick ones
    // does not stop the polling.
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(now - started);
    typicalAnswer_ += (took - typicalAnswer_) / 4;
    // With nothing left to wait for, only the window after work remains.
    if (--awaiting_ == 0 && polling_)
        pollingEnds_ = now + afterWork_;
}

Executor Executor::current()
{
    if (!threadContext) {
        if (onMainThread())
            threadContext = mainContext();
        else
            ownContext = std::make_unique<ExecutorContext>();
    }
    return Executor(threadContext);
}

Executor Executor::main() { return Executor(mainContext()); }

bool Executor::isCurrent() const
{
    QObject *context = context_.data();
    return context && context->thread() == QThread::currentThread();
}

QThread *Executor::thread() const
{
    QObject *context = context_.data();
    return context ? context->thread() : nullptr;
}

} // namespace vorn

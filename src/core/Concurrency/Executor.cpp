#include "Concurrency/Executor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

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

ExecutorContext *mainContext()
{
    static ExecutorContext *context = [] {
        auto *made = new ExecutorContext(); // lives as long as the process
        if (QCoreApplication *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return context;
}

bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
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
    if (threadContext && threadContext->activity_)
        threadContext->activity_();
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
    if (activity_)
        activity_();
    static_cast<JobEvent *>(event)->job->run();
    return true;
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

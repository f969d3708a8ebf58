#include "Concurrency/Actor.h"

#include <QEventLoop>
#include <QThread>

#include <future>
#include <thread>

namespace vorn {

// A plain std::thread running a Qt event loop (Qt adopts the thread), so that starting and
// joining it are visible to ThreadSanitizer.
class Actor::Thread {
public:
    explicit Thread(const QString &name)
    {
        std::promise<std::pair<Executor, QThread *>> started;
        std::future<std::pair<Executor, QThread *>> ready = started.get_future();
        thread_ = std::thread([this, name, &started] {
            QThread *self = QThread::currentThread();
            self->setObjectName(name);
            ExecutorContext context; // work posted to the actor arrives here
            QEventLoop loop;
            loop_ = &loop;
            started.set_value({context.executor(), self});
            loop.exec();
        });
        std::tie(executor, qthread) = ready.get();
    }

    ~Thread()
    {
        executor.post([loop = loop_] { loop->quit(); });
        thread_.join();
    }

    Executor executor;
    QThread *qthread = nullptr;

private:
    std::thread thread_;
    QEventLoop *loop_ = nullptr; // touched only on the actor's thread after start
};

Actor::Actor(const QString &name) : name_(name), thread_(std::make_unique<Thread>(name))
{
    executor_ = thread_->executor;
}

Actor::~Actor() = default;

QThread *Actor::thread() const { return thread_->qthread; }

} // namespace vorn

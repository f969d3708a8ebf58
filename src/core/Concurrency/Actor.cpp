#include "Concurrency/Actor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <chrono>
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
        ended_ = endedPromise_.get_future();
        thread_ = std::thread([this, name, &started] {
            QThread *self = QThread::currentThread();
            self->setObjectName(name);
            {
                ExecutorContext context; // work posted to the actor arrives here
                QEventLoop loop;
                loop_ = &loop;
                started.set_value({context.executor(), self});
                loop.exec();
                if (last_)
                    last_();
            }
            endedPromise_.set_value();
        });
        std::tie(executor, qthread) = ready.get();
    }

    ~Thread() { stop({}); }

    void stop(std::function<void()> last)
    {
        if (!thread_.joinable())
            return;
        // Read by the thread only after its loop has returned, which the quit below orders.
        last_ = std::move(last);
        executor.post([loop = loop_] { loop->quit(); });
        // Without an application object the posted quit is never delivered: end the loop through
        // its thread, which is safe from any thread.
        using namespace std::chrono_literals;
        while (ended_.wait_for(20ms) == std::future_status::timeout) {
            if (!QCoreApplication::instance())
                qthread->quit();
        }
        thread_.join();
    }

    Executor executor;
    QThread *qthread = nullptr;

private:
    std::thread thread_;
    std::promise<void> endedPromise_;
    std::future<void> ended_;
    std::function<void()> last_;
    QEventLoop *loop_ = nullptr; // touched only on the actor's thread after start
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

QThread *Actor::thread() const { return thread_->qthread; }

} // namespace vorn

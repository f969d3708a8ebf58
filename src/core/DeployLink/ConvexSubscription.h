#pragma once

#include "Concurrency/AsyncChannel.h"
#include "DeployLink/SubscriptionHandle.h"

#include <memory>
#include <mutex>
#include <optional>

namespace vorn::DeployLink {

// The caller's stream of one subscription's decoded values: nothing is lost before the
// consumer attaches; it fails with ClientError. Cancelling (or releasing it) ends the core
// subscription: through SubscriptionHandle::cancel once when the start has produced the
// handle, by releasing the handle otherwise.
template <typename T>
class ConvexSubscription {
public:
    struct State {
        AsyncChannel<T> publisher;
        std::mutex mutex;
        std::shared_ptr<SubscriptionHandle> handle;
        bool cancelled = false;

        // The start's outcome; a handle that arrives after cancel() is only released.
        void started(std::shared_ptr<SubscriptionHandle> arrived)
        {
            std::lock_guard lock(mutex);
            if (!cancelled)
                handle = std::move(arrived);
        }
    };

    explicit ConvexSubscription(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ConvexSubscription(ConvexSubscription &&) = default;
    ConvexSubscription &operator=(ConvexSubscription &&) = default;
    ~ConvexSubscription()
    {
        if (state_)
            cancel();
    }

    // The next value; nullopt once cancelled and drained; throws the stream's ClientError.
    QCoro::Task<std::optional<T>> next() const { return state_->publisher.next(); }

    void cancel()
    {
        std::shared_ptr<SubscriptionHandle> handle;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->cancelled)
                return;
            state_->cancelled = true;
            handle = std::move(state_->handle);
        }
        // A stream that has already ended (a failed start, a failure) asks nothing of the core.
        if (handle && !state_->publisher.isClosed())
            handle->cancel();
        state_->publisher.close();
    }

private:
    std::shared_ptr<State> state_;
};

} // namespace vorn::DeployLink

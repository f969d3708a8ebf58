#pragma once

#include <functional>
#include <mutex>

namespace vorn::DeployLink {

// Ends one core subscription's forwarding: cancel() fires the signal once, and releasing a
// handle that was never cancelled fires it too.
class SubscriptionHandle {
public:
    explicit SubscriptionHandle(std::function<void()> signal) : signal_(std::move(signal)) {}
    ~SubscriptionHandle() { cancel(); }
    SubscriptionHandle(const SubscriptionHandle &) = delete;
    SubscriptionHandle &operator=(const SubscriptionHandle &) = delete;

    void cancel()
    {
        std::function<void()> signal;
        {
            std::lock_guard lock(mutex_);
            signal.swap(signal_);
        }
        if (signal)
            signal();
    }

private:
    std::mutex mutex_;
    std::function<void()> signal_;
};

} // namespace vorn::DeployLink

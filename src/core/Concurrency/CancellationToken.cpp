/*
 * Cancelling sets a shared flag once and runs the callbacks registered so far; the mutex settles
 * whether cancel() or onCancel() runs each one.
 */
#include "Concurrency/CancellationToken.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace vorn {

struct CancellationToken::State {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::vector<std::function<void()>> callbacks;
};

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() const
{
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        // A repeated cancel() returns here, perhaps while the first is still running callbacks.
        if (state_->cancelled.exchange(true))
            return;
        callbacks.swap(state_->callbacks);
    }
    // The mutex is released by now, so a callback may call onCancel() on this token without
    // deadlocking.
    for (auto &callback : callbacks)
        callback();
}

bool CancellationToken::isCancelled() const { return state_->cancelled.load(std::memory_order_acquire); }

void CancellationToken::onCancel(std::function<void()> callback) const
{
    {
        std::lock_guard lock(state_->mutex);
        // Checked under the mutex cancel() swaps under, so no callback is added after the swap and
        // left unrun.
        if (!state_->cancelled.load()) {
            state_->callbacks.push_back(std::move(callback));
            return;
        }
    }
    callback();
}

} // namespace vorn

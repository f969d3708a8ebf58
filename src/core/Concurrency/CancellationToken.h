#pragma once

#include <functional>
#include <memory>

namespace vorn {

// A flag shared between whoever may cancel some work and the work itself. Cancelling never
// interrupts anything: the work checks isCancelled() after each await and stops quietly.
// Copies share one flag. Safe to use from any thread.
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;

    // Runs `callback` once when the token is cancelled, on the cancelling thread (at once when
    // it already is). For work that waits on something cancellation must wake.
    void onCancel(std::function<void()> callback) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace vorn

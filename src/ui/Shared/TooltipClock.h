#pragma once

#include <chrono>
#include <functional>

namespace vorn {

// The time the tooltip coordinator reads and waits on; tests give it a clock they advance.
class TooltipClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Cancels a scheduled call; calling it after the call ran does nothing.
    using Cancel = std::function<void()>;

    virtual ~TooltipClock() = default;
    virtual TimePoint now() const = 0;
    // Calls `work` on the main thread once `delay` has passed (a zero delay: on a later turn).
    virtual Cancel schedule(std::chrono::milliseconds delay, std::function<void()> work) = 0;

    // The steady clock with the event loop's timers.
    static TooltipClock &system();
};

} // namespace vorn

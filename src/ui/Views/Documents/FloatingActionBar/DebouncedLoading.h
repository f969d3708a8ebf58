#pragma once

#include "Views/Documents/FloatingActionBar/BarClock.h"

#include <functional>
#include <optional>

namespace vorn {

// The busy look of the mode bars' Refresh button: busy at once when loading starts, idle 0.4 s
// after the last load ended, so that short loads in a row show without a flicker. The first
// value it is told is no change; only later changes report.
class DebouncedLoading {
public:
    static constexpr int trailingMilliseconds = 400;

    DebouncedLoading(BarClock *const *clock, std::function<void(bool)> onChange)
        : task_(clock), onChange_(std::move(onChange))
    {
    }

    void setLoading(bool loading);
    // Drops a waiting report (Refresh pressed): the busy look stays until loading changes again.
    void cancel() { task_.cancel(); }
    bool isWaiting() const { return task_.isPending(); }

private:
    std::optional<bool> loading_;
    BarTimerSlot task_;
    std::function<void(bool)> onChange_;
};

} // namespace vorn

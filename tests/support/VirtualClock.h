#pragma once

#include "Shared/TooltipClock.h"

#include <map>
#include <utility>

namespace vorn::test {

// A clock that stands still until the test moves it. Moving it runs the calls that fall due on
// the way, in order of their due time, with the clock reading each one's due time meanwhile;
// a call scheduled by such a call runs in the same move when it falls due before its end.
class VirtualClock final : public TooltipClock {
public:
    TimePoint now() const override { return now_; }

    Cancel schedule(std::chrono::milliseconds delay, std::function<void()> work) override
    {
        const auto key = std::pair(now_ + delay, nextId_++);
        pending_.emplace(key, std::move(work));
        return [this, key] { pending_.erase(key); };
    }

    void advance(std::chrono::milliseconds by)
    {
        const TimePoint end = now_ + by;
        while (!pending_.empty() && pending_.begin()->first.first <= end) {
            auto first = pending_.begin();
            now_ = std::max(now_, first->first.first);
            auto work = std::move(first->second);
            pending_.erase(first);
            work();
        }
        now_ = end;
    }

    std::size_t pendingCount() const { return pending_.size(); }

private:
    TimePoint now_{std::chrono::seconds(1000)};
    int nextId_ = 1;
    std::map<std::pair<TimePoint, int>, std::function<void()>> pending_;
};

} // namespace vorn::test

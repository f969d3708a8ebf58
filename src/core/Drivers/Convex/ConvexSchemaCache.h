#pragma once

#include "DeployLink/ConvexValue.h"

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace vorn {

// The schema replies of a deployment's components, each fresh for less than its timeout after
// it was stored. Stale entries stay until replaced. Each read, store and removal holds the lock
// for that one map operation.
class ConvexSchemaCache {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // No clock: the system clock.
    explicit ConvexSchemaCache(std::chrono::milliseconds timeout = std::chrono::seconds(300), Clock clock = nullptr)
        : timeout_(timeout), clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); }))
    {
    }

    std::optional<DeployLink::ConvexValue> fresh(const QString &component) const
    {
        std::lock_guard lock(mutex_);
        const auto found = entries_.find(component);
        if (found == entries_.end() || clock_() - found->second.cacheTime >= timeout_)
            return std::nullopt;
        return found->second.payload;
    }
    void store(const QString &component, DeployLink::ConvexValue payload)
    {
        std::lock_guard lock(mutex_);
        entries_.insert_or_assign(component, Entry{std::move(payload), clock_()});
    }
    void remove(const QString &component)
    {
        std::lock_guard lock(mutex_);
        entries_.erase(component);
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    struct Entry {
        DeployLink::ConvexValue payload;
        std::chrono::system_clock::time_point cacheTime;
    };
    mutable std::mutex mutex_;
    std::chrono::milliseconds timeout_;
    Clock clock_;
    std::map<QString, Entry> entries_;
};

} // namespace vorn

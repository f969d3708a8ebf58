#pragma once

#include <optional>
#include <string>

namespace vorn::DeployLink {

// Receives a subscription's results from the core, on the core's thread, one call at a time.
class QuerySubscriber {
public:
    virtual ~QuerySubscriber() = default;
    // Compact Convex JSON of the query's new result.
    virtual void on_update(std::string value) = 0;
    // A failed result: its message, and the compact JSON of its data when it carried data.
    virtual void on_error(std::string message, std::optional<std::string> value) = 0;
};

} // namespace vorn::DeployLink

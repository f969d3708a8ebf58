#pragma once

#include <string>

namespace vorn::DeployLink {

// One result of a query, mutation or action as the sync client delivers it. `json` is compact
// Convex JSON: the value, or the data of an application error. A transport failure (the
// deployment refused the credentials, a reply that cannot be read) is not a function result.
struct FunctionResult {
    enum class Kind { value, errorMessage, applicationError, failure };
    Kind kind = Kind::value;
    std::string json;
    std::string message;
};

} // namespace vorn::DeployLink

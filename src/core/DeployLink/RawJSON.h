#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::DeployLink {

// Splits JSON text into the raw texts of its parts without building values, so that a large
// result inside a sync frame reaches its decoder as the very bytes the deployment sent.
// Checks structure only (a member's text is decoded by whoever reads it); throws
// std::invalid_argument on text that is not a well-formed object or array.
std::vector<std::pair<std::string, std::string_view>> rawObjectMembers(std::string_view text);
std::vector<std::string_view> rawArrayElements(std::string_view text);

// The raw text of a member, or empty when the object has none.
std::string_view rawMember(const std::vector<std::pair<std::string, std::string_view>> &members, std::string_view key);

} // namespace vorn::DeployLink

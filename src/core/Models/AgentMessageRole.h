#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The author of an agent chat message. Stored and coded by its raw value.
enum class AgentMessageRole { user, assistant };

// Declaration order.
inline constexpr std::array<AgentMessageRole, 2> allAgentMessageRoles{
    AgentMessageRole::user, AgentMessageRole::assistant};
inline constexpr const auto &allCasesOf(AgentMessageRole) { return allAgentMessageRoles; }

QString rawValue(AgentMessageRole value);
// Exact, case-sensitive match of a whole raw value.
std::optional<AgentMessageRole> agentMessageRoleFromRawValue(QStringView text);

} // namespace vorn

#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The thumbs feedback on an assistant reply. Stored and coded by its raw value.
enum class AgentMessageFeedback { up, down };

// Declaration order.
inline constexpr std::array<AgentMessageFeedback, 2> allAgentMessageFeedbacks{
    AgentMessageFeedback::up, AgentMessageFeedback::down};
inline constexpr const auto &allCasesOf(AgentMessageFeedback) { return allAgentMessageFeedbacks; }

QString rawValue(AgentMessageFeedback value);
// Exact, case-sensitive match of a whole raw value.
std::optional<AgentMessageFeedback> agentMessageFeedbackFromRawValue(QStringView text);

} // namespace vorn

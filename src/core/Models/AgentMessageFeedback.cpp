/*
 * Converts feedback to its stored text and back, using the case list for the reverse lookup.
 */
#include "Models/AgentMessageFeedback.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(AgentMessageFeedback value)
{
    switch (value) {
    case AgentMessageFeedback::up:
        return QStringLiteral("up");
    case AgentMessageFeedback::down:
        return QStringLiteral("down");
    }
    // Reached only by a value outside the enumerators; gives a null string.
    return {};
}

std::optional<AgentMessageFeedback> agentMessageFeedbackFromRawValue(QStringView text)
{
    return fromRawValue(allAgentMessageFeedbacks, text);
}

} // namespace vorn

/*
 * Converts a message's role to its stored text and back, using the case list for the reverse
 * lookup.
 */
#include "Models/AgentMessageRole.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(AgentMessageRole value)
{
    switch (value) {
    case AgentMessageRole::user:
        return QStringLiteral("user");
    case AgentMessageRole::assistant:
        return QStringLiteral("assistant");
    }
    // Only a value outside the enumerators gets here, and it yields a null string.
    return {};
}

std::optional<AgentMessageRole> agentMessageRoleFromRawValue(QStringView text)
{
    return fromRawValue(allAgentMessageRoles, text);
}

} // namespace vorn

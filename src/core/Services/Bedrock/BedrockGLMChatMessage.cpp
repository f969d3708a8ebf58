/*
 * Turns roles and thinking modes into their wire strings, and role strings back into roles.
 */
#include "Services/Bedrock/BedrockGLMChatMessage.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(BedrockGLMChatMessage::Role role)
{
    switch (role) {
    case BedrockGLMChatMessage::Role::system:
        return QStringLiteral("system");
    case BedrockGLMChatMessage::Role::user:
        return QStringLiteral("user");
    case BedrockGLMChatMessage::Role::assistant:
        return QStringLiteral("assistant");
    case BedrockGLMChatMessage::Role::tool:
        return QStringLiteral("tool");
    }
    return {};
}

std::optional<BedrockGLMChatMessage::Role> bedrockGLMRoleFromRawValue(QStringView text)
{
    // The lookup is given only the roles in allBedrockGLMRoles, so a new role must join that array
    // as well as the switch above.
    return fromRawValue(allBedrockGLMRoles, text);
}

QString rawValue(BedrockThinkingMode mode)
{
    return mode == BedrockThinkingMode::enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

} // namespace vorn

#pragma once

#include "Services/Bedrock/JSONValue.h"
#include "Services/Bedrock/ResponseContentBlock.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// One tool invocation the model asked for; `arguments` is the JSON text exactly as the model
// wrote it, never parsed or rewritten.
struct BedrockGLMToolCall {
    QString id;
    QString name;
    QString arguments;
    friend bool operator==(const BedrockGLMToolCall &, const BedrockGLMToolCall &) = default;
};

// One turn of a conversation with the model.
struct BedrockGLMChatMessage {
    enum class Role { system, user, assistant, tool };

    Role role = Role::user;
    std::optional<QString> content;
    std::optional<QString> reasoningContent;
    std::optional<QList<BedrockGLMToolCall>> toolCalls;
    // On a tool-result turn: the call it answers and the tool that produced it.
    std::optional<QString> toolCallId;
    std::optional<QString> name;

    friend bool operator==(const BedrockGLMChatMessage &, const BedrockGLMChatMessage &) = default;
};

inline constexpr std::array<BedrockGLMChatMessage::Role, 4> allBedrockGLMRoles{
    BedrockGLMChatMessage::Role::system, BedrockGLMChatMessage::Role::user, BedrockGLMChatMessage::Role::assistant,
    BedrockGLMChatMessage::Role::tool};

// The wire role name.
QString rawValue(BedrockGLMChatMessage::Role role);
// Exactly one of the four wire names (case-sensitive), else none.
std::optional<BedrockGLMChatMessage::Role> bedrockGLMRoleFromRawValue(QStringView text);

// A tool the model may call; `inputSchema` holds the members of a JSON Schema object.
struct BedrockGLMToolDefinition {
    QString name;
    QString description;
    JSONValue::Object inputSchema;
};

// One answer: the assistant's message and the same answer as thinking, text and tool-use blocks.
struct BedrockGLMChatResult {
    BedrockGLMChatMessage assistantMessage;
    QList<ResponseContentBlock> content;
};

enum class BedrockThinkingMode { enabled, disabled };

// "enabled" or "disabled", as the request's thinking type.
QString rawValue(BedrockThinkingMode mode);

} // namespace vorn

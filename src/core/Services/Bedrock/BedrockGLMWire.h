#pragma once

#include "Services/Bedrock/BedrockGLMChatMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The JSON records of the OpenAI-compatible chat-completions interface, which only the
// chat-completions client encodes and decodes. Decoding throws DecodingError; members that are
// not listed are ignored and JSON null counts as absent.
namespace vorn::BedrockGLMWire {

// The body of every request; refers to the caller's values for the time of encode().
struct ChatCompletionRequest {
    const QString &model;
    // Sent first as a system message when present and not empty.
    const std::optional<QString> &systemPrompt;
    const QList<BedrockGLMChatMessage> &messages;
    // "tools" is left out when empty.
    const QList<BedrockGLMToolDefinition> &tools;
    bool stream;
    double temperature;
    BedrockThinkingMode thinking;
    int maxTokens;

    // Compact UTF-8 JSON.
    QByteArray encode() const;
};

// A plain call's answer: its first choice's message as an assistant message (further choices
// are checked and ignored); none when "choices" is empty.
struct ChatCompletionResponse {
    std::optional<BedrockGLMChatMessage> firstMessage;

    static ChatCompletionResponse decode(QByteArrayView json);
};

// The payload of one server-sent event: the first choice's delta.
struct StreamChunk {
    struct DeltaToolCall {
        std::optional<qint64> index;
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<QString> arguments;
    };

    // False when "choices" is empty.
    bool hasChoice = false;
    std::optional<QString> content;
    std::optional<QString> reasoningContent;
    QList<DeltaToolCall> toolCalls;

    static StreamChunk decode(QByteArrayView json);
};

} // namespace vorn::BedrockGLMWire

#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace vorn {

// One piece of an agent reply while it is produced: a stretch of reasoning, a stretch of reply
// text, or one tool call. Equal member by member, so an unchanged list notifies nobody.
struct StreamingPart {
    struct Thinking {
        QString text;
        friend bool operator==(const Thinking &, const Thinking &) = default;
    };
    struct Text {
        QString text;
        friend bool operator==(const Text &, const Text &) = default;
    };
    struct ToolCall {
        QString id;
        QString name;
        QString displayText;
        std::optional<QString> iconName;
        bool isComplete = false;
        // Counted from 1 within the turn.
        int round = 1;
        friend bool operator==(const ToolCall &, const ToolCall &) = default;
    };

    std::variant<Thinking, Text, ToolCall> value;

    static StreamingPart thinking(QString text) { return {Thinking{std::move(text)}}; }
    static StreamingPart text(QString text) { return {Text{std::move(text)}}; }
    static StreamingPart toolCall(ToolCall call) { return {std::move(call)}; }

    const Thinking *asThinking() const { return std::get_if<Thinking>(&value); }
    const Text *asText() const { return std::get_if<Text>(&value); }
    const ToolCall *asToolCall() const { return std::get_if<ToolCall>(&value); }

    friend bool operator==(const StreamingPart &, const StreamingPart &) = default;
};

using StreamingParts = QList<StreamingPart>;

} // namespace vorn

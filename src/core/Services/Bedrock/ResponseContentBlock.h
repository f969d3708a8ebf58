#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>
#include <variant>

namespace vorn {

// One block of a model reply, held in memory only: at most one thinking block, then at most one
// text block, then one tool-use block per tool call.
struct ResponseContentBlock {
    struct Text {
        QString text;
        friend bool operator==(const Text &, const Text &) = default;
    };
    struct Thinking {
        QString text;
        // Opaque; empty from the chat-completions client.
        QString signature;
        friend bool operator==(const Thinking &, const Thinking &) = default;
    };
    struct ToolUse {
        QString id;
        QString name;
        // The arguments object converted with JSONValue::toSendable(); empty when the
        // arguments are no JSON object.
        QVariantMap input;
        // Why the arguments were refused (nested too deep to read safely): the call fails with
        // it and runs no tool.
        std::optional<QString> inputError;
        friend bool operator==(const ToolUse &, const ToolUse &) = default;
    };

    std::variant<Text, Thinking, ToolUse> value;

    const Text *text() const { return std::get_if<Text>(&value); }
    const Thinking *thinking() const { return std::get_if<Thinking>(&value); }
    const ToolUse *toolUse() const { return std::get_if<ToolUse>(&value); }

    friend bool operator==(const ResponseContentBlock &, const ResponseContentBlock &) = default;
};

} // namespace vorn

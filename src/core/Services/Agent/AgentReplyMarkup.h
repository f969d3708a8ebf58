#pragma once

#include "Models/AgentMessageRole.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <utility>

namespace vorn {

class AgentMessage;

// The markup inside a stored agent reply: thinking sections and tool-call lines, written as
// they are (nothing escaped), and the operations that strip them where the reply is plain text.
namespace AgentReplyMarkup {

// `<tool_call[^>]*>[^<]*</tool_call>\n*`, compiled once.
const QRegularExpression &toolCallTagRegex();
// `<thinking[^>]*>[\s\S]*?</thinking>\n*`, compiled once.
const QRegularExpression &thinkingTagRegex();

// Whole seconds since `start`, fraction dropped, below 2 written as 1; 1 without a start.
int thinkingDuration(const std::optional<QDateTime> &start, const QDateTime &now = QDateTime::currentDateTimeUtc());
QString thinkingSection(const QString &reasoning, int duration);
// Appends one tool-call line to `text`, after a line feed when the text is not empty and does
// not end with one.
void appendToolCallLine(QString &text, const QString &name, const QString &displayText);

// Tool-call lines first, then thinking sections; nothing trimmed.
QString stripSerializedTags(const QString &text);
// The plain text of a message, trimmed at both ends (markup removed from assistant replies).
QString normalizedMessageContent(AgentMessageRole role, const QString &content);
QString normalizedMessageContent(const AgentMessage &message);
// "User: ..." and "Assistant: ..." lines of the messages with text, joined by line feeds.
QString buildTranscript(const QList<std::pair<AgentMessageRole, QString>> &messages);

} // namespace AgentReplyMarkup

} // namespace vorn

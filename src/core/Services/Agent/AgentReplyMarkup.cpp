/*
 * Writes thinking sections and tool-call lines into a stored reply and takes them out again where
 * plain text is wanted. The two patterns and the two writers have to agree on the tags: a change
 * on one side leaves markup that stripSerializedTags no longer finds. buildTranscript passes each
 * message through normalizedMessageContent, which strips assistant replies only.
 */
#include "Services/Agent/AgentReplyMarkup.h"

#include "Models/AgentMessage.h"

namespace vorn::AgentReplyMarkup {

const QRegularExpression &toolCallTagRegex()
{
    static const QRegularExpression pattern(QStringLiteral("<tool_call[^>]*>[^<]*</tool_call>\\n*"));
    return pattern;
}

const QRegularExpression &thinkingTagRegex()
{
    static const QRegularExpression pattern(QStringLiteral("<thinking[^>]*>[\\s\\S]*?</thinking>\\n*"));
    return pattern;
}

int thinkingDuration(const std::optional<QDateTime> &start, const QDateTime &now)
{
    if (!start)
        return 1;
    // The division truncates: 2999 ms gives 2 and 1999 ms gives 1. A start later than `now` gives
    // a negative or zero value and ends up as 1 too.
    const qint64 seconds = start->msecsTo(now) / 1000;
    return seconds < 2 ? 1 : int(seconds);
}

QString thinkingSection(const QString &reasoning, int duration)
{
    // arg() runs before the reasoning is joined on, so a "%1" inside the reasoning stays as it is.
    return QStringLiteral("<thinking duration=\"%1\">\n").arg(duration) + reasoning + QStringLiteral("\n</thinking>\n");
}

void appendToolCallLine(QString &text, const QString &name, const QString &displayText)
{
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text += QStringLiteral("<tool_call name=\"") + name + QStringLiteral("\">") + displayText + QStringLiteral("</tool_call>\n");
}

QString stripSerializedTags(const QString &text)
{
    QString result = text;
    result.remove(toolCallTagRegex());
    result.remove(thinkingTagRegex());
    return result;
}

QString normalizedMessageContent(AgentMessageRole role, const QString &content)
{
    return (role == AgentMessageRole::assistant ? stripSerializedTags(content) : content).trimmed();
}

QString normalizedMessageContent(const AgentMessage &message)
{
    return normalizedMessageContent(message.role(), message.content());
}

QString buildTranscript(const QList<std::pair<AgentMessageRole, QString>> &messages)
{
    QStringList lines;
    for (const auto &[role, content] : messages) {
        const QString text = normalizedMessageContent(role, content);
        // A reply that held nothing but markup is empty by now and gets no line.
        if (text.isEmpty())
            continue;
        lines << (role == AgentMessageRole::user ? QStringLiteral("User: ") : QStringLiteral("Assistant: ")) + text;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace vorn::AgentReplyMarkup

/*
 * Creates messages, lists their stored fields and translates feedback between its enum and its
 * stored text.
 */
#include "Models/AgentMessage.h"

#include "Platform/ModelSchema.h"

namespace vorn {

AgentMessage::AgentMessage(QUuid chatId, AgentMessageRole role, QString content)
    : id_(QUuid::createUuid()), chatId_(chatId), role_(role), content_(std::move(content)),
      createdAt_(QDateTime::currentDateTimeUtc())
{
}

const ModelSchema &AgentMessage::modelSchema()
{
    // Built once and shared by all messages. Feedback is listed as its raw text, so storage never
    // goes through the enum.
    static const ModelSchema schema{
        QStringLiteral("AgentMessage"),
        {
            storedField(QStringLiteral("id"), &AgentMessage::id_),
            storedField(QStringLiteral("chatId"), &AgentMessage::chatId_),
            storedField(QStringLiteral("role"), &AgentMessage::role_),
            storedField(QStringLiteral("content"), &AgentMessage::content_),
            storedField(QStringLiteral("createdAt"), &AgentMessage::createdAt_),
            storedField(QStringLiteral("feedbackRaw"), &AgentMessage::feedbackRaw_),
        },
        [] { return std::shared_ptr<PersistentModel>(new AgentMessage(Loading{})); },
    };
    return schema;
}

std::optional<AgentMessageFeedback> AgentMessage::feedback() const
{
    // None has two sources: no text stored at all, or text that the lookup below does not
    // recognise.
    if (!feedbackRaw_)
        return std::nullopt;
    return agentMessageFeedbackFromRawValue(*feedbackRaw_);
}

void AgentMessage::setFeedback(std::optional<AgentMessageFeedback> feedback)
{
    // Going through setFeedbackRaw keeps one path for changes and their signal; passing none
    // clears the stored text.
    setFeedbackRaw(feedback ? std::optional<QString>(rawValue(*feedback)) : std::nullopt);
}

} // namespace vorn

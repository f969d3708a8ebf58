/*
 * Holds one message of a chat as a persistent model: its author, text, creation date and optional
 * feedback. Feedback is kept as raw text, and the enum accessors are a view over that text, so
 * both forms always agree.
 */
#pragma once

#include "Platform/PersistentModel.h"
#include "Models/AgentMessageFeedback.h"
#include "Models/AgentMessageRole.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// One user message or assistant reply of an agent chat.
class AgentMessage final : public PersistentModel {
    Q_OBJECT
public:
    // A fresh `id`, `createdAt` now, no feedback.
    AgentMessage(QUuid chatId, AgentMessageRole role, QString content);

    static const ModelSchema &modelSchema();
    // Gives the same field list through the base class, for code that does not know the concrete
    // type.
    const ModelSchema &schema() const override { return modelSchema(); }

    const QUuid &id() const { return id_; }
    const QUuid &chatId() const { return chatId_; }
    AgentMessageRole role() const { return role_; }
    const QString &content() const { return content_; }
    const QDateTime &createdAt() const { return createdAt_; }
    const std::optional<QString> &feedbackRaw() const { return feedbackRaw_; }

    void setId(QUuid value) { assign(this, id_, std::move(value), &AgentMessage::idChanged); }
    void setChatId(QUuid value) { assign(this, chatId_, std::move(value), &AgentMessage::chatIdChanged); }
    void setRole(AgentMessageRole value) { assign(this, role_, value, &AgentMessage::roleChanged); }
    void setContent(QString value) { assign(this, content_, std::move(value), &AgentMessage::contentChanged); }
    void setCreatedAt(QDateTime value) { assign(this, createdAt_, std::move(value), &AgentMessage::createdAtChanged); }
    void setFeedbackRaw(std::optional<QString> value) { assign(this, feedbackRaw_, std::move(value), &AgentMessage::feedbackRawChanged); }

    // Over `feedbackRaw`: "up" and "down" only; any other stored text reads as none.
    std::optional<AgentMessageFeedback> feedback() const;
    // Stores the raw value, such as "down", or clears the text for none; the change is signalled
    // by feedbackRawChanged.
    void setFeedback(std::optional<AgentMessageFeedback> feedback);

Q_SIGNALS:
    void idChanged();
    void chatIdChanged();
    void roleChanged();
    void contentChanged();
    void createdAtChanged();
    void feedbackRawChanged();

private:
    // Tag that reserves the constructor below for the schema's factory, which needs an object
    // without a generated id or date.
    struct Loading {};
    explicit AgentMessage(Loading) {}

    QUuid id_;
    QUuid chatId_;
    // Starting value for objects made through Loading; the public constructor sets the role from
    // its argument.
    AgentMessageRole role_{AgentMessageRole::user};
    QString content_;
    QDateTime createdAt_;
    // Text that is not a known raw value stays here unchanged, even though feedback() reads it as
    // none.
    std::optional<QString> feedbackRaw_;
};

} // namespace vorn

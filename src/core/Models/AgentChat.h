/*
 * Holds one chat's identity, notebook link, title and dates as a persistent model.
 */
#pragma once

#include "Platform/PersistentModel.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// One agent conversation of a notebook; its messages refer to it by `id` only.
class AgentChat final : public PersistentModel {
    Q_OBJECT
public:
    // A fresh `id`, both dates now.
    AgentChat(QUuid notebookId, QString title);

    static const ModelSchema &modelSchema();
    // Lets code that holds only a PersistentModel reach the shared field list.
    const ModelSchema &schema() const override { return modelSchema(); }

    const QUuid &id() const { return id_; }
    const QUuid &notebookId() const { return notebookId_; }
    const QString &title() const { return title_; }
    const QDateTime &createdAt() const { return createdAt_; }
    const QDateTime &updatedAt() const { return updatedAt_; }

    // Each setter passes its own member and signal to `assign`. None of them moves `updatedAt_`,
    // so code that changes a title calls setUpdatedAt itself when the date should follow.
    void setId(QUuid value) { assign(this, id_, std::move(value), &AgentChat::idChanged); }
    void setNotebookId(QUuid value) { assign(this, notebookId_, std::move(value), &AgentChat::notebookIdChanged); }
    void setTitle(QString value) { assign(this, title_, std::move(value), &AgentChat::titleChanged); }
    void setCreatedAt(QDateTime value) { assign(this, createdAt_, std::move(value), &AgentChat::createdAtChanged); }
    void setUpdatedAt(QDateTime value) { assign(this, updatedAt_, std::move(value), &AgentChat::updatedAtChanged); }

Q_SIGNALS:
    void idChanged();
    void notebookIdChanged();
    void titleChanged();
    void createdAtChanged();
    void updatedAtChanged();

private:
    // Private tag for the schema's factory: the object starts with a null id and invalid dates.
    struct Loading {};
    explicit AgentChat(Loading) {}

    QUuid id_;
    QUuid notebookId_;
    // Remains only on objects made through Loading; the public constructor replaces it, even with
    // an empty title.
    QString title_{QStringLiteral("New Chat")};
    QDateTime createdAt_;
    QDateTime updatedAt_;
};

} // namespace vorn

/*
 * Declares a stored notebook whose properties announce their changes through signals. Each setter
 * passes its field, the new value and the matching signal to assign(), and modelSchema() names the
 * same fields for storage. There are two ways to construct one: the public constructor for new
 * notebooks and a private one for loading.
 */
#pragma once

#include "Platform/PersistentModel.h"
#include "Models/NotebookStatus.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// A titled, ordered collection of blocks; its blocks refer to it by `id` only.
class Notebook final : public PersistentModel {
    Q_OBJECT
public:
    // A fresh `id`, both dates now, not published, never refreshed.
    Notebook(QString title, QString description, NotebookStatus status);

    // Static, so the schema is available without an instance; schema() returns the same object for
    // code that holds a PersistentModel.
    static const ModelSchema &modelSchema();
    const ModelSchema &schema() const override { return modelSchema(); }

    const QUuid &id() const { return id_; }
    const QString &title() const { return title_; }
    const QString &descriptionText() const { return descriptionText_; }
    NotebookStatus status() const { return status_; }
    const QDateTime &createdAt() const { return createdAt_; }
    const QDateTime &updatedAt() const { return updatedAt_; }
    bool isPublished() const { return isPublished_; }
    const std::optional<QDateTime> &lastRefreshedAt() const { return lastRefreshedAt_; }

    void setId(QUuid value) { assign(this, id_, std::move(value), &Notebook::idChanged); }
    void setTitle(QString value) { assign(this, title_, std::move(value), &Notebook::titleChanged); }
    void setDescriptionText(QString value) { assign(this, descriptionText_, std::move(value), &Notebook::descriptionTextChanged); }
    void setStatus(NotebookStatus value) { assign(this, status_, value, &Notebook::statusChanged); }
    void setCreatedAt(QDateTime value) { assign(this, createdAt_, std::move(value), &Notebook::createdAtChanged); }
    // The other setters do not touch this date, so whoever edits a notebook has to update it as
    // well.
    void setUpdatedAt(QDateTime value) { assign(this, updatedAt_, std::move(value), &Notebook::updatedAtChanged); }
    void setIsPublished(bool value) { assign(this, isPublished_, value, &Notebook::isPublishedChanged); }
    void setLastRefreshedAt(std::optional<QDateTime> value) { assign(this, lastRefreshedAt_, std::move(value), &Notebook::lastRefreshedAtChanged); }

Q_SIGNALS:
    void idChanged();
    void titleChanged();
    void descriptionTextChanged();
    void statusChanged();
    void createdAtChanged();
    void updatedAtChanged();
    void isPublishedChanged();
    void lastRefreshedAtChanged();

private:
    // A private tag that keeps the loading constructor out of reach of other code; the factory in
    // modelSchema() uses it.
    struct Loading {};
    explicit Notebook(Loading) {}

    QUuid id_;
    // The defaults from here on matter to the loading constructor, which sets nothing itself. The
    // public constructor replaces the title, text, status and dates.
    QString title_{QStringLiteral("Untitled Notebook")};
    QString descriptionText_;
    NotebookStatus status_{NotebookStatus::exploratory};
    // Both dates are invalid in a notebook made for loading until they are filled in.
    QDateTime createdAt_;
    QDateTime updatedAt_;
    bool isPublished_{false};
    // No value means not refreshed yet.
    std::optional<QDateTime> lastRefreshedAt_;
};

} // namespace vorn

/*
 * Builds new notebooks and describes to the storage layer which fields are stored and how to
 * create an empty one for loading.
 */
#include "Models/Notebook.h"

#include "Platform/ModelSchema.h"

namespace vorn {

// updatedAt_ copies createdAt_ so both hold the same instant; this relies on createdAt_ being
// declared first in the class.
Notebook::Notebook(QString title, QString description, NotebookStatus status)
    : id_(QUuid::createUuid()), title_(std::move(title)), descriptionText_(std::move(description)), status_(status),
      createdAt_(QDateTime::currentDateTimeUtc()), updatedAt_(createdAt_)
{
}

const ModelSchema &Notebook::modelSchema()
{
    // Built once, on the first call, and shared by all notebooks. A new stored field has to be
    // listed here.
    static const ModelSchema schema{
        QStringLiteral("Notebook"),
        {
            storedField(QStringLiteral("id"), &Notebook::id_),
            storedField(QStringLiteral("title"), &Notebook::title_),
            storedField(QStringLiteral("descriptionText"), &Notebook::descriptionText_),
            storedField(QStringLiteral("status"), &Notebook::status_),
            storedField(QStringLiteral("createdAt"), &Notebook::createdAt_),
            storedField(QStringLiteral("updatedAt"), &Notebook::updatedAt_),
            storedField(QStringLiteral("isPublished"), &Notebook::isPublished_),
            storedField(QStringLiteral("lastRefreshedAt"), &Notebook::lastRefreshedAt_),
        },
        [] { return std::shared_ptr<PersistentModel>(new Notebook(Loading{})); },
    };
    return schema;
}

} // namespace vorn

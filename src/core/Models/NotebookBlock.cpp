#include "Models/NotebookBlock.h"

#include "Platform/ModelSchema.h"

namespace vorn {

NotebookBlock::NotebookBlock(QUuid notebookId, NotebookBlockKind blockType, qint64 sortOrder)
    : id_(QUuid::createUuid()), notebookId_(notebookId), blockType_(blockType), sortOrder_(sortOrder),
      createdAt_(QDateTime::currentDateTimeUtc()), updatedAt_(createdAt_)
{
}

const ModelSchema &NotebookBlock::modelSchema()
{
    static const ModelSchema schema{
        QStringLiteral("NotebookBlock"),
        {
            storedField(QStringLiteral("id"), &NotebookBlock::id_),
            storedField(QStringLiteral("notebookId"), &NotebookBlock::notebookId_),
            storedField(QStringLiteral("blockType"), &NotebookBlock::blockType_),
            storedField(QStringLiteral("sortOrder"), &NotebookBlock::sortOrder_),
            storedField(QStringLiteral("createdAt"), &NotebookBlock::createdAt_),
            storedField(QStringLiteral("updatedAt"), &NotebookBlock::updatedAt_),
            storedField(QStringLiteral("title"), &NotebookBlock::title_),
            storedField(QStringLiteral("blockHeight"), &NotebookBlock::blockHeight_),
            storedField(QStringLiteral("blockWidthFraction"), &NotebookBlock::blockWidthFraction_),
            storedField(QStringLiteral("configJSON"), &NotebookBlock::configJSON_),
            storedField(QStringLiteral("isHiddenInDashboard"), &NotebookBlock::isHiddenInDashboard_),
            storedField(QStringLiteral("dashboardInline"), &NotebookBlock::dashboardInline_),
            storedField(QStringLiteral("dashboardSortOrder"), &NotebookBlock::dashboardSortOrder_),
            storedField(QStringLiteral("notebookInline"), &NotebookBlock::notebookInline_),
            storedField(QStringLiteral("cachedResultJSON"), &NotebookBlock::cachedResultJSON_),
        },
        [] { return std::shared_ptr<PersistentModel>(new NotebookBlock(Loading{})); },
    };
    return schema;
}

QString NotebookBlock::textContent() const
{
    return blockType_ == NotebookBlockKind::text ? configJSON_ : QString();
}

void NotebookBlock::setTextContent(QString text)
{
    if (blockType_ != NotebookBlockKind::text)
        return;
    setConfigJSON(std::move(text));
    setUpdatedAt(QDateTime::currentDateTimeUtc());
}

} // namespace vorn

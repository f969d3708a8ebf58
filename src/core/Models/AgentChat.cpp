/*
 * Creates chats and lists their stored fields for the persistence layer.
 */
#include "Models/AgentChat.h"

#include "Platform/ModelSchema.h"

namespace vorn {

// `updatedAt_` copies `createdAt_`, so both hold the same instant; this relies on `createdAt_`
// being declared first.
AgentChat::AgentChat(QUuid notebookId, QString title)
    : id_(QUuid::createUuid()), notebookId_(notebookId), title_(std::move(title)),
      createdAt_(QDateTime::currentDateTimeUtc()), updatedAt_(createdAt_)
{
}

const ModelSchema &AgentChat::modelSchema()
{
    // Built once, on the first call. Its factory uses the Loading constructor, so no new id or
    // date is generated.
    static const ModelSchema schema{
        QStringLiteral("AgentChat"),
        {
            storedField(QStringLiteral("id"), &AgentChat::id_),
            storedField(QStringLiteral("notebookId"), &AgentChat::notebookId_),
            storedField(QStringLiteral("title"), &AgentChat::title_),
            storedField(QStringLiteral("createdAt"), &AgentChat::createdAt_),
            storedField(QStringLiteral("updatedAt"), &AgentChat::updatedAt_),
        },
        [] { return std::shared_ptr<PersistentModel>(new AgentChat(Loading{})); },
    };
    return schema;
}

} // namespace vorn

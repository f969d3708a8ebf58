/*
 * Ties the store's version and its model list to the container built over them: makeContainer
 * hands both on together with the path.
 */
#include "Models/StoreSchema.h"

#include "Models/AgentChat.h"
#include "Models/AgentMessage.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/QueryHistoryEntry.h"
#include "Models/RecentTableEntry.h"
#include "Platform/ModelContainer.h"

namespace vorn {

QString StoreSchema::version()
{
    return QStringLiteral("1.0.0");
}

std::vector<const ModelSchema *> StoreSchema::models()
{
    // The pointers are borrowed from the model classes, and the list owns none of them.
    return {&Connection::modelSchema(), &QueryHistoryEntry::modelSchema(), &Notebook::modelSchema(),
            &NotebookBlock::modelSchema(), &AgentChat::modelSchema(), &AgentMessage::modelSchema(),
            &RecentTableEntry::modelSchema()};
}

std::unique_ptr<ModelContainer> StoreSchema::makeContainer(const QString &path)
{
    // An explicitly empty path selects the default store too.
    return std::make_unique<ModelContainer>(path.isEmpty() ? ModelContainer::defaultStorePath() : path, version(), models());
}

} // namespace vorn

#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace vorn {

class ModelContainer;
struct ModelSchema;

// The program's store schema: version 1.0.0 with exactly seven models, in this order:
// Connection, QueryHistoryEntry, Notebook, NotebookBlock, AgentChat, AgentMessage,
// RecentTableEntry.
class StoreSchema {
public:
    StoreSchema() = delete;

    static QString version();
    static std::vector<const ModelSchema *> models();
    // The container over `path` (by default the file of ModelContainer::defaultStorePath()).
    // Throws StoreError ("Could not create ModelContainer: ..."); the file is then untouched.
    static std::unique_ptr<ModelContainer> makeContainer(const QString &path = {});
};

} // namespace vorn

#pragma once

#include <QString>

#include "Platform/StoreChanges.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vorn {

struct ModelSchema;

// The persistent store: one SQLite file holding one table per model (a column per field, in
// declaration order) and the schema version. Opening an existing file checks it is ours, whole
// and of this schema; a foreign, damaged or differently shaped file is refused and left exactly
// as it was. Model contexts are made on the container and must not outlive it.
class ModelContainer {
public:
    // Throws StoreError whose description is the complete report, "Could not create
    // ModelContainer: " followed by the cause.
    ModelContainer(QString path, QString schemaVersion, std::vector<const ModelSchema *> models);
    ModelContainer(const ModelContainer &) = delete;
    ModelContainer &operator=(const ModelContainer &) = delete;

    // The file named by VORN_STORE_PATH, else "default.store" in the user's data folder.
    static QString defaultStorePath();

    const QString &path() const { return path_; }
    const QString &schemaVersion() const { return schemaVersion_; }
    const std::vector<const ModelSchema *> &models() const { return models_; }

    // A temporary identifier for an object inserted but not yet saved; contexts on several
    // threads may ask at once.
    qint64 nextTemporaryIdentifier() { return --lastTemporaryIdentifier_; }
    // didSave after every commit of any of its contexts: what live queries re-run on.
    StoreChanges &changes() const { return *changes_; }

private:
    void openOrCreate();

    QString path_;
    QString schemaVersion_;
    std::vector<const ModelSchema *> models_;
    std::atomic<qint64> lastTemporaryIdentifier_ = 0;
    std::unique_ptr<StoreChanges> changes_ = std::make_unique<StoreChanges>();
};

} // namespace vorn

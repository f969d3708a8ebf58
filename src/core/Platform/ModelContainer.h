#pragma once

#include <QString>

#include "Platform/StoreChanges.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace vorn {

class ModelContext;
class StoreDatabase;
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

    // Why a context of this store could not save the changes it holds, while one holds such
    // changes: what ending the program now would lose. Any thread.
    std::optional<QString> unsavedChangesFailure() const;
    // Has every context whose last save failed save again: those of the calling thread before
    // this returns, the others on their own threads.
    void retryFailedSaves();

private:
    friend class ModelContext;

    void openOrCreate();

    // SQLite shares one WAL index among a process's connections to a file: while any
    // connection that met the store unwritable (its -shm opened for reading only) stays open,
    // every new one is read-only too. So a context about to retry a failed save closes every
    // connection of its store; each opens afresh at its next use. A context holds use() while
    // it uses its own.
    // Its contexts hold it as well, so a context that outlives the container (a test's, or
    // one ended after the program's last owner let go) still leaves it safely.
    class Connections {
    public:
        void add(StoreDatabase *database);
        void remove(StoreDatabase *database);
        // While a connection may hold the WAL index mapped for writing and the index now
        // refuses writes, any write into that mapping (a checkpoint, a read mark, restarting the
        // log) would kill the process: first every connection closes, without a checkpoint, and
        // opens afresh read-only at its next use.
        std::shared_lock<std::shared_mutex> use();
        void reopen();
        void setSaveFailure(const ModelContext *context, const std::optional<QString> &failure);
        std::optional<QString> unsavedChangesFailure() const;

    private:
        bool holdsRefusedIndex() const;
        void closeAll();

        mutable std::shared_mutex connectionsMutex_;
        std::vector<StoreDatabase *> connections_;
        mutable std::mutex failuresMutex_;
        // The contexts (by address only, never reached through) whose last save failed, and why.
        std::vector<std::pair<const ModelContext *, QString>> failures_;
    };
    const std::shared_ptr<Connections> &connections() const { return connections_; }

    QString path_;
    QString schemaVersion_;
    std::vector<const ModelSchema *> models_;
    std::atomic<qint64> lastTemporaryIdentifier_ = 0;
    std::unique_ptr<StoreChanges> changes_ = std::make_unique<StoreChanges>();
    std::shared_ptr<Connections> connections_ = std::make_shared<Connections>();
};

} // namespace vorn

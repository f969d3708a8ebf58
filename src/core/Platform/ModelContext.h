#pragma once

#include "Platform/FetchDescriptor.h"
#include "Platform/ModelContainer.h"
#include "Platform/PersistentModel.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vorn {

class ModelContainer;
class StoreDatabase;
struct ModelSchema;

// A unit of work on the store, used on the thread that made it. It holds one object per stored
// row (fetching a row again gives the same object while anyone holds it), and keeps inserts,
// deletions and field changes pending until save(). A failed save changes nothing on disk and
// keeps everything pending. Fetches and counts see the pending state (inserted objects included,
// deleted ones left out); an object without pending changes is fetched with its row's values as
// they are now, another context's saves included. With autosave on, a change is saved at the end
// of the event-loop turn in which it was made, and a failed save is tried again on its own,
// less often the longer it keeps failing. A save after a failed one (or on a connection SQLite
// opened for reading only) opens the store afresh first: a store that could not be written
// when opened takes the pending changes once it can be.
class ModelContext : public QObject {
    Q_OBJECT
public:
    // Throws StoreError when the store file cannot be opened.
    explicit ModelContext(ModelContainer &container);
    ~ModelContext() override;

    ModelContainer &container() const { return container_; }

    // Pending until save. An object belongs to one context; inserting it twice does nothing.
    void insert(const std::shared_ptr<PersistentModel> &model);
    // Marks a stored object for deletion at the next save; an unsaved insert is simply dropped.
    void remove(PersistentModel &model);

    // Writes every pending change in one transaction. Throws StoreError; then nothing is written
    // and everything stays pending. With nothing pending it succeeds without writing.
    void save();
    bool hasChanges() const;
    // Why the last save failed (the store's description); none once a save succeeds. Autosaves
    // count too, so a window can tell that its changes are not being written.
    const std::optional<QString> &saveFailure() const { return saveFailure_; }

    bool autosaveEnabled() const { return autosaveEnabled_; }
    void setAutosaveEnabled(bool enabled) { autosaveEnabled_ = enabled; }

    // Throw StoreError on failure (also for a stored value that does not decode).
    template <typename T>
    std::vector<std::shared_ptr<T>> fetch(const FetchDescriptor &descriptor = {})
    {
        std::vector<std::shared_ptr<T>> result;
        auto models = fetchModels(T::modelSchema(), descriptor);
        result.reserve(models.size());
        for (auto &model : models)
            result.push_back(std::static_pointer_cast<T>(std::move(model)));
        return result;
    }
    template <typename T>
    qint64 fetchCount(const FetchDescriptor &descriptor = {})
    {
        return countModels(T::modelSchema(), descriptor);
    }

    // Changes whenever another context, here or in another process, has committed to the store
    // since it was last read; this context's own saves leave it as it is. Throws StoreError.
    qint64 storeVersion();

    std::vector<std::shared_ptr<PersistentModel>> fetchModels(const ModelSchema &schema, const FetchDescriptor &descriptor);
    qint64 countModels(const ModelSchema &schema, const FetchDescriptor &descriptor);

Q_SIGNALS:
    void saveFailureChanged();

private:
    friend class PersistentModel;

    void writeChanges();
    void setSaveFailure(std::optional<QString> failure);

    void markChanged(PersistentModel &model);
    void scheduleAutosave();
    void retryFailedSave();

    ModelContainer &container_;
    // Declared before the connection it registers, so that it outlives it.
    std::shared_ptr<ModelContainer::Connections> connections_;
    std::unique_ptr<StoreDatabase> database_;
    // Stored objects by model and row; weak, so an object nobody holds is let go.
    std::unordered_map<const ModelSchema *, QHash<qint64, std::weak_ptr<PersistentModel>>> registered_;
    // Statement texts per model, made once: building them was a good part of a small save.
    struct StatementTexts {
        QString insert;
        QString update;
        QString remove;
        QString select;
    };
    const StatementTexts &statementTexts(const ModelSchema &schema);
    std::unordered_map<const ModelSchema *, StatementTexts> statementTexts_;
    // Pending changes hold their objects until saved.
    std::vector<std::shared_ptr<PersistentModel>> inserted_;
    std::vector<std::shared_ptr<PersistentModel>> changed_;
    std::vector<std::shared_ptr<PersistentModel>> deleted_;
    bool autosaveEnabled_ = true;
    bool autosaveScheduled_ = false;
    int registrationsSincePrune_ = 0;
    std::optional<QString> saveFailure_;
    QTimer retryTimer_;
    static constexpr int firstRetryDelayMs = 1000;
    static constexpr int longestRetryDelayMs = 30000;
    int retryDelayMs_ = firstRetryDelayMs;
};

} // namespace vorn

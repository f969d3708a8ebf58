#pragma once

#include "Platform/PersistentIdentifier.h"

#include <QObject>

#include <memory>
#include <utility>

namespace vorn {

class ModelContext;
struct ModelSchema;

// The base of every stored model: an observable object owned through shared_ptr, with a
// persistent identifier once inserted. Equality of models is identity: a context holds at most
// one object per stored row. Setters go through assign(), which notifies only on a real change
// and records the change with the owning context (pending until its save).
class PersistentModel : public QObject, public std::enable_shared_from_this<PersistentModel> {
    Q_OBJECT
public:
    ~PersistentModel() override;

    virtual const ModelSchema &schema() const = 0;

    PersistentIdentifier persistentModelID() const;
    ModelContext *modelContext() const { return context_; }
    bool isDeleted() const { return deleted_; }

protected:
    PersistentModel() = default;

    template <typename Self, typename T, typename V>
    void assign(Self *self, T &member, V &&value, void (Self::*changed)())
    {
        if (member == value)
            return;
        member = std::forward<V>(value);
        fieldDidChange();
        (self->*changed)();
    }

    // Records that a stored field changed (for setters that do not use assign()).
    void fieldDidChange();

private:
    friend class ModelContext;

    ModelContext *context_ = nullptr;
    qint64 rowId_ = 0;
    qint64 temporaryId_ = 0;
    bool deleted_ = false;
    bool changePending_ = false;
};

} // namespace vorn

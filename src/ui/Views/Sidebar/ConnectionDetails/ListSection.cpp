#include "Views/Sidebar/ConnectionDetails/ListSection.h"

#include "Concurrency/TaskHandle.h"
#include "Views/Sidebar/ConnectionDetails/SectionActions.h"

#include <QPointer>

namespace vorn {

void ListSection::requestDelete(const CollectionHandle &object)
{
    objectToDelete_ = object;
    showDeleteConfirmation_ = true;
    QPointer self(this);
    SectionActions::confirmDelete(
        this, deleteConfirmationTitle(), deleteConfirmationMessage(),
        [self] {
            // The object this dialog was opened for.
            if (!self || !self->objectToDelete_)
                return;
            detach([self, object = self->objectToDelete_]() -> QCoro::Task<> {
                if (self)
                    co_await self->performDelete(object);
            });
        },
        [this](bool deleted) {
            showDeleteConfirmation_ = false;
            if (!deleted)
                objectToDelete_.reset();
            Q_EMIT stateChanged();
        });
    Q_EMIT stateChanged();
}

QCoro::Task<> ListSection::performDelete(CollectionHandle object)
{
    QPointer self(this);
    std::exception_ptr failure;
    try {
        if (!co_await deleteObject(std::move(object)))
            co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    objectToDelete_.reset();
    if (failure) {
        deleteError_ = failure;
        showDeleteError_ = true;
        SectionActions::presentError(this, QStringLiteral("Delete Error"), failure, [this] {
            showDeleteError_ = false;
            Q_EMIT stateChanged();
        });
    }
    Q_EMIT stateChanged();
}

} // namespace vorn

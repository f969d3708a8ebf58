#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>

namespace vorn {

// What the two list sections share: the delete flow. "Delete" in a row's menu stores the object
// and asks; "Cancel" forgets it; "Delete" sends the request for the stored object (its own
// schema included), after which it is forgotten, and a failure shows "Delete Error".
class ListSection : public QWidget {
    Q_OBJECT
public:
    bool showDeleteConfirmation() const { return showDeleteConfirmation_; }
    const std::exception_ptr &deleteError() const { return deleteError_; }
    bool showDeleteError() const { return showDeleteError_; }

    virtual QString deleteConfirmationTitle() const = 0;
    virtual QString deleteConfirmationMessage() const = 0;

    void requestDelete(const CollectionHandle &object);
    QCoro::Task<> performDelete(CollectionHandle object);

Q_SIGNALS:
    void stateChanged();

protected:
    using QWidget::QWidget;

    const CollectionHandle &objectToDelete() const { return objectToDelete_; }
    // Sends the delete and reloads the list. False, with nothing sent, for an object this section
    // cannot delete; it then stays stored.
    virtual QCoro::Task<bool> deleteObject(CollectionHandle object) = 0;

private:
    bool showDeleteConfirmation_ = false;
    CollectionHandle objectToDelete_;
    std::exception_ptr deleteError_;
    bool showDeleteError_ = false;
};

} // namespace vorn

#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>

class QVBoxLayout;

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

    // The shown row of that name (a closing row no longer counts), or nullptr.
    QWidget *rowWidget(const QString &name) const;
    // How long a row takes to open or close, in milliseconds.
    static constexpr int rowTransitionMs = 200;

Q_SIGNALS:
    void stateChanged();

protected:
    using QWidget::QWidget;

    const CollectionHandle &objectToDelete() const { return objectToDelete_; }
    // Sends the delete and reloads the list. False, with nothing sent, for an object this section
    // cannot delete; it then stays stored.
    virtual QCoro::Task<bool> deleteObject(CollectionHandle object) = 0;

    // Shows `rows` (each named by its "rowName" property) in order after the layout's first
    // `leading` items, in place of the rows shown so far. A row whose name was not shown opens
    // from no height and fades in; a shown row whose name is gone closes and fades out where it
    // stood, then goes; a name shown before and after is swapped at once. With reduced motion or
    // while the section is hidden, the end state at once.
    void placeRows(QVBoxLayout *layout, int leading, QList<QWidget *> rows);
    const QList<QWidget *> &rows() const { return rows_; }

private:
    bool showDeleteConfirmation_ = false;
    CollectionHandle objectToDelete_;
    std::exception_ptr deleteError_;
    bool showDeleteError_ = false;
    QList<QWidget *> rows_;
    // Rows closing after their name left the list, in the layout until they have closed.
    QList<QPointer<QWidget>> closingRows_;
};

} // namespace vorn

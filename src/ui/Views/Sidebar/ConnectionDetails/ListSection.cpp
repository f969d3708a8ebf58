#include "Views/Sidebar/ConnectionDetails/ListSection.h"

#include "Concurrency/TaskHandle.h"
#include "Shared/Motion.h"
#include "Views/Sidebar/ConnectionDetails/SectionActions.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QSet>
#include <QVBoxLayout>

namespace vorn {

namespace {

QString rowName(const QWidget *row) { return row->property("rowName").toString(); }

} // namespace

QWidget *ListSection::rowWidget(const QString &name) const
{
    for (QWidget *row : rows_)
        if (rowName(row) == name)
            return row;
    return nullptr;
}

void ListSection::placeRows(QVBoxLayout *layout, int leading, QList<QWidget *> rows)
{
    const bool animated = isVisible() && !Motion::prefersReducedMotion();
    QSet<QString> names;
    for (const QWidget *row : std::as_const(rows))
        names.insert(rowName(row));
    QSet<QString> shownNames;
    for (const QWidget *row : std::as_const(rows_))
        shownNames.insert(rowName(row));
    closingRows_.removeAll(nullptr);

    // The new order: the new rows, each closing row after the row it followed on screen.
    QList<QWidget *> order = rows;
    qsizetype at = 0;
    for (int i = leading; i < layout->count(); ++i) {
        QWidget *shown = layout->itemAt(i)->widget();
        if (!shown)
            continue;
        const bool closing = closingRows_.contains(shown);
        if (!closing && !rows_.contains(shown))
            continue;
        if (!closing && names.contains(rowName(shown))) {
            for (qsizetype j = 0; j < order.size(); ++j)
                if (!closingRows_.contains(order[j]) && rowName(order[j]) == rowName(shown))
                    at = j + 1;
            continue;
        }
        if (!closing && animated)
            closingRows_.append(shown);
        if (closingRows_.contains(shown))
            order.insert(at++, shown);
    }
    // Later: the row being replaced may be the one whose key press or click got us here.
    for (QWidget *row : std::as_const(rows_))
        if (!closingRows_.contains(row)) {
            layout->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
    for (QWidget *row : std::as_const(order))
        layout->removeWidget(row);
    for (qsizetype i = 0; i < order.size(); ++i)
        layout->insertWidget(int(leading + i), order[i]);
    rows_ = std::move(rows);

    for (QWidget *row : std::as_const(order)) {
        const bool closing = closingRows_.contains(row);
        if (closing && row->property("rowClosing").toBool())
            continue;
        if (closing) {
            // It stays where it stood, takes no clicks, and goes once it has closed.
            row->setProperty("rowClosing", true);
            row->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A row made this turn in place of a shown one is not laid out yet: it closes from its
            // own height, as the one it replaced would have.
            row->setMaximumHeight(row->isVisible() ? row->height() : row->sizeHint().height());
            row->show();
            Motion::fadeTo(row, 0, rowTransitionMs);
            auto *close = Motion::animate(row, "maximumHeight", 0, rowTransitionMs, QEasingCurve::InOutQuad);
            const auto remove = [self = QPointer(this), layout = QPointer(layout), row = QPointer(row)] {
                if (!row)
                    return;
                if (self)
                    self->closingRows_.removeAll(row.data());
                if (layout)
                    layout->removeWidget(row);
                row->hide();
                row->deleteLater();
            };
            if (close)
                connect(close, &QAbstractAnimation::finished, this, remove);
            else
                remove();
        } else if (animated && !shownNames.contains(rowName(row))) {
            const int height = row->sizeHint().height();
            row->setMaximumHeight(0);
            Motion::fadeTo(row, 1, rowTransitionMs);
            // Once open, the row is drawn directly again: an effect left on it would draw it
            // through a pixmap for as long as it is shown.
            const auto opened = [row] {
                row->setMaximumHeight(QWIDGETSIZE_MAX);
                row->setGraphicsEffect(nullptr);
            };
            if (auto *open = Motion::animate(row, "maximumHeight", height, rowTransitionMs, QEasingCurve::InOutQuad))
                connect(open, &QAbstractAnimation::finished, row, opened);
            else
                opened();
        }
    }
}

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

/*
 * Draws one document as a card and drives its edit, copy and delete cycle, with the optional
 * pending action as the central state. A click on the strip changes that state through
 * togglePendingAction, which rebuilds the body as tree or editor, then the strip, and repaints.
 * Save and delete are coroutines that copy what they need from the card before suspending, because
 * the card can be destroyed while the database call runs; a QPointer tells them afterwards whether
 * it still exists. A saved row is kept beside the original: display reads the saved one, while the
 * identity still comes from the original.
 */
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentRowView.h"

#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentEditView.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentKeyValueList.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/HoverActionButtons.h"

#include "Shared/Alert.h"
#include "Shared/Palette.h"

#include "Concurrency/Sleep.h"
#include "Database/DatabaseError.h"
#include "Drivers/MongoDB/MongoDocumentEdit.h"
#include "Drivers/MongoDB/MongoError.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

namespace vorn {

DocumentRowView::DocumentRowView(QueryRow document, int index, std::function<QCoro::Task<>()> onRefresh,
                                 std::shared_ptr<ConnectionInstance> instance, QWidget *parent)
    : QWidget(parent), document_(std::move(document)), index_(index), onRefresh_(std::move(onRefresh)),
      instance_(std::move(instance))
{
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(12, 10, 12, 14);
    content_->setSpacing(2);
    QPointer<DocumentRowView> self(this);
    buttons_ = new HoverActionButtons(
        {.onEdit = [this] { togglePendingAction(DocumentAction::update); },
         .onCopy = [this] { copyDocumentJSON(); },
         .onClone = {},
         .onDelete = [this] { togglePendingAction(DocumentAction::delete_); },
         .onSave =
             [self] {
                 if (!self)
                     return;
                 // One confirm callback serves both actions. The choice is fixed at the click, so
                 // a later change of the pending action cannot turn a save into a delete.
                 const bool update = self->pendingAction_ == DocumentAction::update;
                 detach([self, update]() -> QCoro::Task<> {
                     if (self)
                         co_await (update ? self->handleSave() : self->handleDelete());
                 });
             },
         .onCancel = [this] { handleCancel(); }},
        this);
    // Needs buttons_ to exist already: it raises the strip and, in the edit branch, reads its size
    // hint.
    rebuildContent();
    refreshButtons();
}

QMessageBox *DocumentRowView::errorAlert() const
{
    return errorAlert_;
}

DocumentRowView::~DocumentRowView()
{
    // The feedback coroutine may still be asleep; once cancelled it ends at its next check without
    // touching the card.
    copyFeedbackTask_.cancel();
}

void DocumentRowView::rebuildContent()
{
    // Deleting a body widget also takes it out of the layout. Afterwards exactly one of list_ and
    // editor_ is non-null, and other methods use editor_ to tell whether the editor is open.
    delete list_;
    delete editor_;
    list_ = nullptr;
    editor_ = nullptr;
    if (pendingAction_ == DocumentAction::update) {
        // Typing writes editingJSON_ directly; going through setEditingJSON would replace the
        // editor in the middle of the input.
        editor_ = new DocumentEditView(editingJSON_, [this](const QString &text) { editingJSON_ = text; }, this);
        content_->addWidget(editor_);
        // The strip stays below the editor's last line instead of over it.
        content_->setContentsMargins(12, 10, 12, buttons_->sizeHint().height() + 6);
    } else {
        // Undoes the larger bottom margin that the edit branch may have left behind.
        content_->setContentsMargins(12, 10, 12, 14);
        list_ = new DocumentKeyValueList(displayedRow(), this);
        content_->addWidget(list_);
    }
    buttons_->raise();
    updateGeometry();
}

// Has a lasting effect only while the editor is open, since entering edit mode overwrites the text
// with the document's own.
void DocumentRowView::setEditingJSON(const QString &text)
{
    editingJSON_ = text;
    if (editor_)
        rebuildContent();
}

bool DocumentRowView::hasUnsavedEdit() const
{
    // The comparison repeats the conversion that filled the editor, so a layout change made by
    // editingText itself does not count as an edit.
    return pendingAction_ == DocumentAction::update && editingJSON_ != MongoDocumentEdit::editingText(getDocumentJSON());
}

QString DocumentRowView::getDocumentJSON() const
{
    return QueryResult::documentJSON(displayedRow());
}

void DocumentRowView::togglePendingAction(DocumentAction action)
{
    // The same action twice clears it, a different one replaces it: delete then delete leaves
    // nothing pending, delete then update opens the editor. Reopening the editor starts from the
    // displayed row, so text from a cancelled edit is dropped.
    if (pendingAction_ == action) {
        pendingAction_.reset();
    } else {
        pendingAction_ = action;
        if (action == DocumentAction::update)
            editingJSON_ = MongoDocumentEdit::editingText(getDocumentJSON());
    }
    rebuildContent();
    refreshButtons();
    update();
}

void DocumentRowView::handleCancel()
{
    if (pendingAction_)
        togglePendingAction(*pendingAction_);
}

void DocumentRowView::copyDocumentJSON()
{
    QApplication::clipboard()->setText(getDocumentJSON());
    // Restarts the 1.5 s period: with copies at 0 ms and 1000 ms, the first timer is cancelled and
    // the checkmark stays until about 2500 ms instead of vanishing at 1500 ms.
    copyFeedbackTask_.cancel();
    showCopyFeedback_ = true;
    refreshButtons();
    QPointer<DocumentRowView> self(this);
    copyFeedbackTask_ = detach([self](CancellationToken token) -> QCoro::Task<> {
        co_await sleepFor(std::chrono::milliseconds(1500));
        if (token.isCancelled() || !self)
            co_return;
        self->showCopyFeedback_ = false;
        self->refreshButtons();
    });
}

DatabaseRecordID DocumentRowView::identity() const
{
    // The stored "_id" in its own kind, as the driver read it; an id no value can name fails.
    const QueryRowInfo cell = document_.value(QStringLiteral("_id"));
    if (!cell.value || cell.value->isNull())
        throw MongoError::invalidData("The document has no _id to find it by.");
    if (cell.value->kind() == DatabaseValue::Kind::ObjectID && cell.value->asText().isEmpty())
        throw MongoError::invalidData("The document's _id is empty.");
    return DatabaseRecordID{QStringLiteral("_id"), *cell.value};
}

QString DocumentRowView::collectionName() const
{
    // A null instance and a missing tab end in the same exception. Both coroutines call this
    // inside their try block before they use the instance, so a null one is reported and not
    // dereferenced.
    const auto &selected = instance_ ? instance_->selectedTab() : nullptr;
    if (!selected)
        throw DatabaseError::operationFailed(QStringLiteral("No collection selected"));
    return selected->name();
}

QCoro::Task<> DocumentRowView::handleSave()
{
    QPointer<DocumentRowView> self(this);
    // The local shared pointer keeps the connection alive across the suspensions, even if the card
    // and its own reference go away.
    const auto instance = instance_;
    std::optional<QString> failure;
    std::optional<QueryRow> saved;
    try {
        const DatabaseRecordID id = identity();
        const QString collection = collectionName();
        QVariantMap data;
        const DatabaseValue::Object changes = MongoDocumentEdit::updateData(editingJSON_, getDocumentJSON());
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            data.insert(it.key(), QVariant::fromValue(it.value()));
        // Copied before the first suspension: afterwards the user may have typed more, or the card
        // may be gone.
        const QString text = editingJSON_;
        const auto service = instance->databaseService();
        co_await service->updateDocument(collection, std::nullopt, id, data);
        // The card shows the document as stored now, not as typed.
        try {
            // The update has already succeeded here, so a failed or empty reread is not reported
            // as a failed save; the row is then built from the text that was sent.
            const QueryResult reread = co_await service->findDocuments(collection, std::nullopt, MongoDocumentEdit::identityFilter(id.value), 0, 1);
            if (!reread.rows.isEmpty())
                saved = reread.rows.at(0);
        } catch (...) {
        }
        if (!saved)
            saved = MongoDocumentEdit::documentRow(text);
    } catch (...) {
        failure = QStringLiteral("Failed to save document: ") + localizedDescription(std::current_exception());
    }
    if (!self)
        co_return;
    // On failure the pending action is left alone, so the editor keeps the typed text for another
    // attempt.
    if (failure) {
        showError(*failure);
        co_return;
    }
    // Must precede the toggle, which rebuilds the tree from displayedRow() and would otherwise
    // show the old values.
    localDocument_ = std::move(saved);
    togglePendingAction(DocumentAction::update);
    if (onSaved_)
        onSaved_(index_, *localDocument_);
}

QCoro::Task<> DocumentRowView::handleDelete()
{
    QPointer<DocumentRowView> self(this);
    const auto instance = instance_;
    // Copied because the reload has to run even when the card was destroyed during the delete.
    const auto refresh = onRefresh_;
    std::optional<QString> failure;
    try {
        const DatabaseRecordID id = identity();
        const QString collection = collectionName();
        co_await instance->databaseService()->deleteDocument(collection, std::nullopt, id);
    } catch (...) {
        failure = QStringLiteral("Failed to delete document: ") + localizedDescription(std::current_exception());
    }
    if (failure) {
        if (self)
            showError(*failure);
        co_return;
    }
    // The reload may replace this card; the list outlives it.
    if (refresh)
        co_await refresh();
    // The mark may have been cancelled during the awaits, and toggling then would set it again.
    if (self && self->pendingAction_ == DocumentAction::delete_)
        self->togglePendingAction(DocumentAction::delete_);
}

void DocumentRowView::showError(const QString &message)
{
    errorMessage_ = message;
    errorAlert_ = presentAlert(this, QStringLiteral("Error"), message.isEmpty() ? QStringLiteral("An unknown error occurred") : message);
}

void DocumentRowView::refreshButtons()
{
    // A pending action keeps the strip visible after the pointer leaves, so its confirm and cancel
    // buttons stay reachable.
    showActionButton_ = isCardHovered_ || pendingAction_.has_value();
    buttons_->update(showActionButton_, showCopyFeedback_, pendingAction_);
    placeButtons();
}

void DocumentRowView::placeButtons()
{
    buttons_->adjustSize();
    // The strip lies outside the layout and is placed by hand, 16 from the right edge and 2 from
    // the bottom. A 60 by 26 strip on a 400 by 120 card goes to x = 324, y = 92.
    buttons_->move(width() - 16 - buttons_->width(), height() - buttons_->height() + 6 - 8);
    buttons_->raise();
}

void DocumentRowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void DocumentRowView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Only a change rebuilds the strip: buttons shown under the pointer make Qt send this card
    // another enter, which would rebuild them again without end.
    if (isCardHovered_)
        return;
    isCardHovered_ = true;
    refreshButtons();
}

void DocumentRowView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!isCardHovered_)
        return;
    isCardHovered_ = false;
    refreshButtons();
}

void DocumentRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // Inset by one pixel so that the outline, which spreads half its width to each side of the
    // path, is not clipped at the widget's edge.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The fill, then the state's outline: separator at rest, orange while edited, red when marked.
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? Palette::black(0.25) : QColor(253, 253, 253));
    painter.drawRoundedRect(card, 8, 8);
    QColor outline = Palette::shared().color(NamedColor::separator);
    if (pendingAction_ == DocumentAction::delete_)
        outline = Palette::withOpacity(Palette::shared().color(NamedColor::systemRed), 0.7);
    else if (pendingAction_ == DocumentAction::update)
        outline = Palette::withOpacity(Palette::shared().color(NamedColor::systemOrange), 0.7);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, 10, 10);
}

} // namespace vorn

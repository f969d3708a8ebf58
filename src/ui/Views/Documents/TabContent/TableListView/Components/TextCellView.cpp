/*
 * Edits the text of one grid cell in a line edit laid over the table's viewport. enterEditMode()
 * registers the cell as the process's editing cell, the line edit turns keys and loss of focus
 * into saving, cancelling or moving, and exitEditMode() ends the edit, tells listeners and
 * schedules the widget's deletion. Text reaches the tracker through saveCurrentChanges() alone, so
 * it has to run before exitEditMode() wherever typed text is to be kept. The two flags isEditing_
 * and isExitingEditMode_ keep the focus changes of an exit from starting another one.
 */
#include "Views/Documents/TabContent/TableListView/Components/TextCellView.h"

#include "Views/Documents/TabContent/TableListView/Components/CustomTableView.h"

#include "Database/UnicodeText.h"
#include "Models/TableModificationTracker.h"
#include "Platform/NotificationCenter.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Utilities/AppearanceColors.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <limits>

namespace vorn {

namespace {

// Being a QPointer, the entry turns null when the cell is deleted, for instance together with its
// table, so callers test it before use.
QPointer<TextCellView> &editingCell()
{
    static QPointer<TextCellView> cell;
    return cell;
}

} // namespace

EditableTextField::EditableTextField(TextCellView *owner) : QLineEdit(owner), cellView(owner)
{
    setFrame(false);
    setFont(TextStyles::systemFont(12));
    setTextMargins(6, 0, 6, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    setReadOnly(true);
    // A cell's text is edited whole: the line edit's default limit of 32,767 would cut a long
    // text as it is set or pasted, and the commit would store what is left.
    setMaxLength(std::numeric_limits<int>::max());
}

bool EditableTextField::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The cell's keys win over window shortcuts while it edits.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key as a normal key press, which
        // keyPressEvent() then handles, instead of firing a shortcut bound to the same keys.
        if (Keymap::matches(key, KeyCommand::gridUndo)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // QWidget::event() would spend Tab and Backtab on moving the focus before keyPressEvent()
        // saw them, so they are passed on by hand.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        }
    }
    return QLineEdit::event(event);
}

void EditableTextField::keyPressEvent(QKeyEvent *event)
{
    TextCellView *cell = cellView;
    if (!cell || !cell->isEditing()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    using Direction = TextCellView::NavigationDirection;
    switch (event->key()) {
    case Qt::Key_Tab:
        // Saving comes before moving, as navigateToCell() ends the edit without saving. At the
        // grid's edge the move does nothing: the cell stays in edit mode with its text already
        // recorded.
        cell->saveCurrentChanges();
        cell->navigateToCell((event->modifiers() & Qt::ShiftModifier) ? Direction::left : Direction::right);
        return;
    // Shift+Tab usually arrives as Backtab, but may also come as Tab with the Shift modifier; both
    // go left.
    case Qt::Key_Backtab:
        cell->saveCurrentChanges();
        cell->navigateToCell(Direction::left);
        return;
    case Qt::Key_Up:
        cell->saveCurrentChanges();
        cell->navigateToCell(Direction::up);
        return;
    case Qt::Key_Down:
        cell->saveCurrentChanges();
        cell->navigateToCell(Direction::down);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!(event->modifiers() & Qt::ControlModifier)) {
            cell->saveCurrentChanges();
            cell->exitEditMode();
            return;
        }
        break;
    case Qt::Key_Escape:
        cell->cancelEditing();
        return;
    default:
        break;
    }
    if (Keymap::matches(event, KeyCommand::gridUndo)) {
        // While the line edit has typing to take back, undo stays inside the field; after that the
        // same key reaches the tracker's history.
        if (isUndoAvailable())
            undo();
        else
            cell->undoKey();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditableTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus for a moment; that ends nothing.
    if (event->reason() != Qt::PopupFocusReason && cellView)
        cellView->focusLeft();
}

TextCellView::TextCellView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    textField_ = new EditableTextField(this);
    layout->addWidget(textField_);
    connect(textField_, &QLineEdit::textEdited, this, &TextCellView::handleTextChanged);
    hide();
}

TextCellView::~TextCellView()
{
    if (editingCell() == this)
        editingCell() = nullptr;
}

void TextCellView::configure(const Configuration &configuration)
{
    rowIndex_ = configuration.rowIndex;
    column_ = configuration.column;
    columnName_ = configuration.columnName;
    dataType_ = configuration.dataType;
    modificationTracker_ = configuration.modificationTracker;
    constraintInfo_ = configuration.constraintInfo;
    tableName_ = configuration.tableName;
    isFieldEditable_ = !configuration.isReadOnly;
    isMarkedForDeletion = configuration.isMarkedForDeletion;
    textField_->setText(configuration.text);
    textField_->setPlaceholderText(configuration.placeholder);
    // Without a pending change the original stays empty here, and enterEditMode() fills it from
    // the field's text.
    originalValue_ = configuration.pendingOriginalValue.value_or(QString());
    isModified_ = configuration.isModified;
    update();
}

TextCellView *TextCellView::currentEditingCell()
{
    return editingCell();
}

void TextCellView::enterEditMode()
{
    if (TextCellView *other = editingCell(); other && other != this) {
        // Another cell's edit ends as Return would end it, so that its typed text is kept.
        other->saveCurrentChanges();
        other->exitEditMode();
    }
    if (!isEditing_) {
        // A modified cell keeps the original given by configure(). With "a" stored and "b"
        // pending, taking "b" as the original would make typing "a" look like a new change instead
        // of a return to the stored value.
        if (!isModified_)
            originalValue_ = textField_->text();
        textField_->setReadOnly(!isFieldEditable_);
        isEditing_ = true;
        editingCell() = this;
    }
    show();
    raise();
    textField_->setFocus(Qt::OtherFocusReason);
    textField_->deselect();
    textField_->setCursorPosition(int(textField_->text().size()));
    update();
}

void TextCellView::exitCurrentEditMode()
{
    if (TextCellView *cell = editingCell()) {
        cell->saveCurrentChanges();
        cell->exitEditMode();
    }
}

void TextCellView::exitEditMode()
{
    // Moving the focus below sends a focus-out event to the field, which calls focusLeft() while
    // this method is still running; the flags make that call return at once.
    if (!isEditing_ || isExitingEditMode_)
        return;
    isExitingEditMode_ = true;
    textField_->deselect();
    textField_->setReadOnly(true);
    isEditing_ = false;
    if (editingCell() == this)
        editingCell() = nullptr;
    if (textField_->hasFocus()) {
        if (QWidget *table = findTableView())
            table->setFocus(Qt::OtherFocusReason);
        else
            textField_->clearFocus();
    }
    // Posted before the cell hides and is scheduled for deletion, so that listeners can still read
    // the cell handed to them.
    NotificationCenter::shared().post(
        u"CellEditingCompleted", this,
        {{QStringLiteral("newValue"), textField_->text()},
         {QStringLiteral("cell"), QVariant::fromValue(static_cast<QObject *>(this))},
         {QStringLiteral("wasModified"), !UnicodeText::canonicallyEqual(textField_->text(), originalValue_)}});
    isExitingEditMode_ = false;
    hide();
    Q_EMIT editingEnded();
    // An exit often starts inside the field's own key or focus event. Deleting at once would
    // destroy objects whose methods are still on the call stack.
    deleteLater();
}

void TextCellView::saveCurrentChanges()
{
    if (!modificationTracker_ || rowIndex_ < 0)
        return;
    const QString text = textField_->text();
    // Text typed back to the original withdraws the pending change instead of recording a change
    // from a value to itself.
    if (UnicodeText::canonicallyEqual(text, originalValue_))
        modificationTracker_->resetCell(rowIndex_, columnName_);
    else
        modificationTracker_->updateCell(rowIndex_, columnName_, text, originalValue_, dataType_);
}

void TextCellView::resetModificationState()
{
    originalValue_ = textField_->text();
    isModified_ = false;
    update();
}

void TextCellView::handleTextChanged()
{
    const bool modified = !UnicodeText::canonicallyEqual(textField_->text(), originalValue_);
    if (modified != isModified_) {
        isModified_ = modified;
        update();
    }
}

void TextCellView::focusLeft()
{
    if (!isEditing_ || isExitingEditMode_)
        return;
    saveCurrentChanges();
    exitEditMode();
}

void TextCellView::cancelEditing()
{
    // setText() does not emit textEdited, so handleTextChanged() does not run and the flag has to
    // be cleared here.
    textField_->setText(originalValue_);
    isModified_ = false;
    exitEditMode();
}

bool TextCellView::undoKey()
{
    if (modificationTracker_)
        modificationTracker_->undo();
    return true;
}

QWidget *TextCellView::findTableView() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w))
            return w;
    return nullptr;
}

// Moves by what is on screen: the column goes from model index to visual position and back, so Tab
// follows dragged columns. With model column 2 shown first and column 0 second, Tab in column 2
// leads to column 0.
void TextCellView::navigateToCell(NavigationDirection direction)
{
    auto *table = qobject_cast<CustomTableView *>(findTableView());
    if (!table) {
        exitEditMode();
        return;
    }
    const int row = int(rowIndex_);
    const int visual = column_ >= 0 ? table->horizontalHeader()->visualIndex(column_) : -1;
    if (row < 0 || visual < 0)
        return;
    int targetRow = row;
    int targetVisual = visual;
    switch (direction) {
    case NavigationDirection::right:
        if (visual + 1 >= table->numberOfColumns())
            return;
        ++targetVisual;
        break;
    case NavigationDirection::left:
        if (visual == 0)
            return;
        --targetVisual;
        break;
    case NavigationDirection::down:
        if (row + 1 >= table->numberOfRows())
            return;
        ++targetRow;
        break;
    case NavigationDirection::up:
        if (row == 0)
            return;
        --targetRow;
        break;
    }
    const int targetColumn = table->horizontalHeader()->logicalIndex(targetVisual);
    // The target is worked out before the exit. The cell's deletion is deferred, so the rest of
    // this method can still run after it.
    exitEditMode();
    table->selectCell(targetRow, targetColumn);
    if (table->cellProvider() && table->cellProvider()->isTextCell(targetRow, targetColumn)) {
        // The next editor opens from the event loop, once the current key event is over. The table
        // may be gone by then, hence the guarded pointer.
        QPointer<CustomTableView> guard(table);
        QTimer::singleShot(10, table, [guard, targetRow, targetColumn] {
            if (guard)
                guard->enterEditModeForCell(targetRow, targetColumn);
        });
    }
}

void TextCellView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool dark = Palette::shared().isDarkMode();
    painter.fillRect(rect(), Palette::color(NamedColor::textBackground, dark));
    if (isModified_)
        painter.fillRect(rect(), Palette::resolved(AppearanceColors::cellModificationColor, dark));
    QPen pen(Palette::withOpacity(Palette::color(NamedColor::controlAccent, dark), 0.6), 1.5);
    painter.setPen(pen);
    // An inset of half the pen's width of 1.5 keeps the whole stroke inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    if (isMarkedForDeletion)
        painter.fillRect(QRect(0, 0, width() - 1, height() - 1), QColor(255, 0, 0, 77));
}

} // namespace vorn

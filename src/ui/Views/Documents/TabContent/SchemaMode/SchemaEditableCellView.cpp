/*
 * Lets a text cell be edited in place through a line edit that is hidden until editing starts. The
 * owner first configures the text and callbacks, then enters edit mode; the edit ends in a commit
 * or a cancel, usually from the event filter on the field. A process-wide pointer names the cell
 * being edited, so that starting one edit can finish another.
 */
#include "Views/Documents/TabContent/SchemaMode/SchemaEditableCellView.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace vorn {

namespace {

// The pointer becomes null by itself when the cell is destroyed, so callers need only test for
// null.
QPointer<SchemaEditableCellView> &editingCell()
{
    static QPointer<SchemaEditableCellView> cell;
    return cell;
}

} // namespace

SchemaEditableCellView::SchemaEditableCellView(QWidget *parent) : QWidget(parent), field_(new QLineEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    field_->setFrame(false);
    field_->setFont(TextStyles::systemFont(13));
    field_->installEventFilter(this);
    // The grid's palette has no selection fill; the field keeps the editing colours.
    Palette::styleForAppearance(field_, [field = field_] { field->setPalette(Palette::widgetPalette(Palette::shared().isDarkMode())); });
    layout->addWidget(field_);
    hide();
}

SchemaEditableCellView::~SchemaEditableCellView()
{
    if (editingCell() == this)
        editingCell() = nullptr;
}

void SchemaEditableCellView::configure(Configuration configuration)
{
    configuration_ = std::move(configuration);
    // Setting the text also clears the field's undo history, so an undo before any typing goes to
    // onUndo.
    field_->setText(configuration_.text);
    field_->setPlaceholderText(configuration_.placeholder);
    if (configuration_.completions.isEmpty()) {
        field_->setCompleter(nullptr);
    } else {
        auto *completer = new QCompleter(configuration_.completions, field_);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        field_->setCompleter(completer);
    }
}

SchemaEditableCellView *SchemaEditableCellView::currentEditingCell()
{
    return editingCell();
}

void SchemaEditableCellView::exitCurrentEditMode()
{
    if (SchemaEditableCellView *cell = editingCell())
        cell->commit();
}

void SchemaEditableCellView::enterEditMode()
{
    // The other cell commits before this one registers, so its callback runs while no cell is
    // marked as editing.
    if (editingCell() && editingCell() != this)
        editingCell()->commit();
    editingCell() = this;
    editing_ = true;
    show();
    raise();
    field_->setFocus(Qt::OtherFocusReason);
    field_->selectAll();
}

void SchemaEditableCellView::commit()
{
    if (!editing_)
        return;
    // Cleared before the focus moves: the field's FocusOut arrives during the hand-over and would
    // otherwise commit a second time.
    editing_ = false;
    if (editingCell() == this)
        editingCell() = nullptr;
    const QString text = field_->text();
    // The cell this edit was of: the grid may configure this editor for another cell meanwhile.
    const Configuration edited = configuration_;
    handFocusToGrid();
    hide();
    // Runs last, on local copies, so the callback may configure this editor anew. An edit begun
    // with "int" reports "bigint", but stays silent if "int" is left as it was.
    if (text != edited.text && edited.onCommit)
        edited.onCommit(text);
}

void SchemaEditableCellView::cancel()
{
    // With the flag down, the focus loss caused below cannot commit the text being discarded.
    editing_ = false;
    if (editingCell() == this)
        editingCell() = nullptr;
    field_->setText(configuration_.text);
    handFocusToGrid();
    hide();
}

void SchemaEditableCellView::handFocusToGrid()
{
    // Hiding the focused field would move the focus on as Tab does, and the grid would open
    // the next cell for editing.
    if (!field_->hasFocus())
        return;
    // The grid is taken to be the grandparent, as when the editor sits on a scroll area's
    // viewport.
    if (QWidget *grid = parentWidget() ? parentWidget()->parentWidget() : nullptr)
        grid->setFocus(Qt::OtherFocusReason);
}

bool SchemaEditableCellView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return takes the typed text even while completions are offered.
            if (field_->completer() && field_->completer()->popup())
                field_->completer()->popup()->hide();
            commit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        // While the field has typing of its own to undo, the key passes through to it.
        if (key->matches(QKeySequence::Undo) && !field_->isUndoAvailable() && configuration_.onUndo) {
            configuration_.onUndo();
            return true;
        }
    }
    if (watched == field_ && event->type() == QEvent::FocusOut && editing_) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A popup such as the field's context menu takes the focus only for a while, so the edit
        // stays open.
        if (reason != Qt::PopupFocusReason)
            commit();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn

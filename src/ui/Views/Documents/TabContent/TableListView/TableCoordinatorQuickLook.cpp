/*
 * Turns one grid cell into the text a popover edits, and the popover's save back into a pending
 * edit. presentQuickLook gathers the column, the cell and its state, then opens the popover on a
 * later turn of the event loop. The popover's callback carries the row, name and state captured at
 * opening into handleQuickLookSave, which changes the tracker and then reloads the row.
 */
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include "Views/Documents/TabContent/QuickLook/QuickLookPopoverController.h"

#include "Database/UnicodeText.h"
#include "Models/TableModificationTracker.h"

#include <QTimer>

namespace vorn {

QString TableCoordinator::rawValueForQuickLook(const std::optional<DatabaseValue> &value)
{
    // A cell with no value shows the word NULL, and a save compares against that same text.
    if (!value)
        return QStringLiteral("NULL");
    switch (value->kind()) {
    case DatabaseValue::Kind::String:
    case DatabaseValue::Kind::DecimalString:
    case DatabaseValue::Kind::ObjectID:
        return value->asText();
    case DatabaseValue::Kind::Array:
    case DatabaseValue::Kind::Object:
        // A NaN or infinite number inside has no JSON form: the text form instead.
        return TableCopyFormats::jsonText(value, false).value_or(value->description());
    default:
        return value->description();
    }
}

TableCoordinator::QuickLookState TableCoordinator::quickLookState(const std::optional<DatabaseValue> &value, int row,
                                                                  const QString &columnName) const
{
    // A pending edit wins over the loaded value. With "a" loaded and "b" pending, the popover
    // opens on "b" and still knows "a" as the original.
    if (modificationTracker_)
        if (const auto change = modificationTracker_->getCellModification(row, columnName))
            return {change->newValue, change->originalValue};
    const QString text = rawValueForQuickLook(value);
    return {text, text};
}

void TableCoordinator::presentQuickLook(int row, int column)
{
    if (!tableView_ || column >= tableView_->model()->columnCount())
        return;
    const QString name = columns_.at(column).name;
    const qsizetype occurrence = columns_.at(column).occurrence;
    // The name alone would find the first column so called; the occurrence picks the one clicked.
    const auto cell = queryResult_->value(row, name, occurrence);
    if (!cell)
        return;
    const QueryColumnInfo *info = queryResult_->column(name, occurrence);
    const QString dataType = info ? info->dataType : QStringLiteral("unknown");
    const QuickLookState state = quickLookState(cell->value, row, name);
    // A cell scrolled out of sight has no place to anchor at.
    const QRect cellRect = tableView_->visualRect(index(row, column));
    if (!cellRect.isValid() || !tableView_->viewport()->rect().intersects(cellRect))
        return;
    const bool readOnly = !modificationTracker_ || isColumnReadOnly(name);
    // The popover opens after this call has returned, and its save comes later still, so both the
    // grid and its viewport may be gone by then. The guards turn null in that case.
    QPointer<TableCoordinator> guard(this);
    QPointer<QWidget> anchorView = tableView_->viewport();
    QTimer::singleShot(0, this, [=] {
        if (!guard || !anchorView)
            return;
        QuickLookPopoverController::shared().showQuickLook(
            state.currentValue, name, dataType, cellRect, anchorView,
            [guard, row, name, dataType, state](const QString &newValue) {
                if (guard)
                    guard->handleQuickLookSave(row, name, dataType, state.currentValue, state.originalValue, newValue);
            },
            readOnly);
    });
}

void TableCoordinator::handleQuickLookSave(int row, const QString &columnName, const QString &dataType,
                                           const QString &currentValue, const QString &originalValue,
                                           const QString &newValue)
{
    if (!modificationTracker_ || isColumnReadOnly(columnName))
        return;
    // This test comes first, so an unchanged save touches neither tracker nor row. With original
    // "a" and current "b": saving "b" ends here, "a" resets the cell, and "c" records an edit
    // whose original is still "a".
    if (UnicodeText::canonicallyEqual(newValue, currentValue))
        return;
    if (UnicodeText::canonicallyEqual(newValue, originalValue))
        modificationTracker_->resetCell(row, columnName);
    else
        modificationTracker_->updateCell(row, columnName, newValue, originalValue, dataType);
    reloadRows({row});
}

} // namespace vorn

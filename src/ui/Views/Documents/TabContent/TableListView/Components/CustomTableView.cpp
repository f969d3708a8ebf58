/*
 * Runs a grid that selects whole rows and tracks one active column beside them. Mouse and keyboard
 * input change Qt's selection model and storedClickedColumn, which together name the active cell
 * that paintEvent frames. Copy, paste, delete, quick look and foreign-key jumps leave as
 * notifications, undo and double clicks go to callbacks, and editing goes through the cell
 * provider. Qt knows nothing of the active column, so code that changes it must also ask for a
 * repaint.
 */
#include "Views/Documents/TabContent/TableListView/Components/CustomTableView.h"

#include "Views/Documents/TabContent/TableListView/Components/CustomTableRowView.h"

#include "Platform/NotificationCenter.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"
#include "Utilities/TableAppearanceSettings.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>

#include <algorithm>

namespace vorn {

namespace {

// Data rows are 28 points; the stripes below the last row continue at this height.
constexpr int gridRowHeight = 28;
// Width of the strip at the right end of a foreign-key cell in which a click follows the
// reference.
constexpr int foreignKeyZone = 24;

bool isArrow(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

} // namespace

CustomTableView::CustomTableView(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt's own triggers are off; editing starts through the cell provider, from
    // enterEditModeForCell or a click.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Tab is the grid's only while a row is selected (it edits the active cell); otherwise it
    // moves the focus on, as from any control, instead of walking the cells.
    setTabKeyNavigation(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(gridRowHeight);
    verticalHeader()->setMinimumSectionSize(gridRowHeight);
    // paintEvent fills the ground itself, so the automatic fill is not needed.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Rows draw their own light tint and framed cell; the style's selection fill stays off.
    QPalette colors = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        colors.setColor(group, QPalette::Highlight, Qt::transparent);
    setPalette(colors);
}

int CustomTableView::numberOfRows() const
{
    return model() ? model()->rowCount() : 0;
}

int CustomTableView::numberOfColumns() const
{
    return model() ? model()->columnCount() : 0;
}

// The current row wins while it is selected, otherwise the highest selected index is used. With
// rows 2, 5 and 7 selected, a current row of 5 gives 5, and a current row of 3 gives 7.
int CustomTableView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    const QList<int> rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.last();
}

QList<int> CustomTableView::selectedRowIndexes() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    // The selection model lists rows in the order of its ranges, not from top to bottom;
    // selectedRow relies on the highest one being last.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::optional<CustomTableView::CellLocation> CustomTableView::currentCellLocation() const
{
    const int row = selectedRow();
    if (row < 0)
        return std::nullopt;
    const int column = clickedColumn();
    // The row is reported even when no column is active or the stored one no longer exists. The
    // column is then -1, so callers must test it before using the cell.
    return CellLocation{row, column >= 0 && column < numberOfColumns() ? column : -1};
}

bool CustomTableView::isSelectableRow(int row) const
{
    // The flags of column 0 stand for the whole row.
    return model() && row >= 0 && row < numberOfRows()
           && (model()->flags(model()->index(row, 0)) & Qt::ItemIsSelectable);
}

void CustomTableView::selectRowAlone(int row)
{
    if (!isSelectableRow(row))
        return;
    // With no active column this falls back to column 0. The inner maximum keeps the upper bound
    // from going below the lower one, which std::clamp does not allow.
    const int column = std::clamp(effectiveColumn(), 0, std::max(0, numberOfColumns() - 1));
    // The current index moves first, without touching the selection, so that a listener woken by
    // the selection change below already gets the new row from selectedRow.
    selectionModel()->setCurrentIndex(model()->index(row, column), QItemSelectionModel::NoUpdate);
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CustomTableView::selectCell(int row, int column)
{
    if (row < 0 || row >= numberOfRows() || column < 0 || column >= numberOfColumns())
        return;
    // Stored before the row is selected, because selectRowAlone takes the column of the current
    // index from it.
    storedClickedColumn = column;
    selectRowAlone(row);
    scrollTo(model()->index(row, column));
    refreshActiveCellDisplay();
    setFocus(Qt::OtherFocusReason);
}

void CustomTableView::enterEditModeForCell(int row, int column)
{
    if (!cellProvider_ || row < 0 || row >= numberOfRows() || column < 0 || column >= numberOfColumns())
        return;
    // All checks come before the selection changes, so a cell that cannot be edited leaves the
    // grid as it was. The active column is not changed here; a caller that wants it to follow must
    // set it.
    if (!cellProvider_->isTextCell(row, column))
        return;
    EditableCell *cell = cellProvider_->editableCell(row, column);
    if (!cell)
        return;
    selectRowAlone(row);
    // Scrolling comes before editing, so the cell is in view when its editor opens.
    scrollTo(model()->index(row, column));
    cell->enterEditMode();
}

void CustomTableView::clearAllSelection()
{
    if (selectionModel())
        selectionModel()->clearSelection();
    // Unlike Escape, which keeps the active column, this forgets it too.
    storedClickedColumn = -1;
    refreshActiveCellDisplay();
}

// Selecting a row that is already selected alone reports no change, so the selection is cleared
// first to make listeners hear of it again. A multiple selection shrinks to one row: rows 2 and 5
// with 5 current become row 5.
void CustomTableView::refreshSelectedRowByReselection()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // Row and column are read before clearing: afterwards selectedRow would give -1, and a
    // listener may change the stored column while the selection changes.
    const int column = storedClickedColumn;
    selectionModel()->clearSelection();
    selectRowAlone(row);
    if (column >= 0)
        storedClickedColumn = column;
    refreshActiveCellDisplay();
}

void CustomTableView::updateActiveColumn(int column)
{
    if (numberOfColumns() < 1 || column >= numberOfColumns())
        return;
    storedClickedColumn = column;
    // Without a selected row the column is scrolled into view along row 0. An empty grid still
    // stores the column but does not scroll.
    const int row = std::max(selectedRow(), 0);
    if (row < numberOfRows())
        scrollTo(model()->index(row, column));
    refreshActiveCellDisplay();
}

void CustomTableView::refreshActiveCellDisplay()
{
    viewport()->update();
}

// Returns true when the key is used up, even if nothing moved. The selected row stays, so no
// selection change is reported, only a repaint.
bool CustomTableView::moveSelectionHorizontally(int offset)
{
    if (numberOfColumns() < 1 || numberOfRows() < 1)
        return false;
    // The first press selects row 0 and the leftmost displayed column, whichever direction was
    // asked for.
    if (selectedRow() < 0) {
        selectRowAlone(0);
        updateActiveColumn(horizontalHeader()->logicalIndex(0));
        scrollTo(model()->index(0, effectiveColumn()));
        return true;
    }
    // Steps are taken in display order and translated back. If logical column 1 is shown first and
    // 0 second, moving right from 1 goes from position 0 to 1 and so to logical column 0.
    const int visual = horizontalHeader()->visualIndex(effectiveColumn());
    const int target = std::clamp(visual + offset, 0, numberOfColumns() - 1);
    if (target == visual)
        return true;
    updateActiveColumn(horizontalHeader()->logicalIndex(target));
    return true;
}

void CustomTableView::post(QStringView name, QVariantMap userInfo)
{
    // The pointer is stored as a plain QObject pointer, the type a receiver must ask the variant
    // for. An entry of the same name passed by the caller is overwritten.
    userInfo.insert(QStringLiteral("tableView"), QVariant::fromValue(static_cast<QObject *>(this)));
    NotificationCenter::shared().post(name, this, userInfo);
}

// True means the key is used up. On false, event leaves Tab to the focus chain and keyPressEvent
// hands the key to QTableView.
bool CustomTableView::handleKeyboardNavigation(QKeyEvent *event)
{
    const int key = event->key();
    // Arrow keys can carry the keypad flag, on macOS for instance, and would otherwise count as
    // modified and be refused below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int row = selectedRow();
    if (mods == Qt::ControlModifier) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Without an active column the key falls through to the switch: with row 3 selected
            // and column -1, cell (3, 0) is opened for editing instead.
            if (const auto cell = currentCellLocation(); cell && cell->column >= 0) {
                post(NotificationNames::cellQuickLookRequested,
                     {{QStringLiteral("row"), cell->row}, {QStringLiteral("column"), cell->column}});
                return true;
            }
        } else if (key == Qt::Key_Up) {
            return false;
        }
    }
    if (isArrow(key)) {
        // Modified arrows are left to QTableView, so Shift+Down extends the selection.
        if (mods != Qt::NoModifier)
            return false;
        if (key == Qt::Key_Left || key == Qt::Key_Right)
            return moveSelectionHorizontally(key == Qt::Key_Left ? -1 : 1);
        if (row < 0) {
            if (numberOfRows() < 1)
                return true;
            // An active column is needed for the frame to show, as paintEvent skips it at -1.
            if (storedClickedColumn < 0)
                storedClickedColumn = 0;
            selectRowAlone(0);
            refreshActiveCellDisplay();
            scrollTo(model()->index(0, effectiveColumn()));
            return true;
        }
        // The ends stop the movement: in a grid of 10 rows, Down on row 9 gives min(10, 9), which
        // is 9 again.
        const int target = key == Qt::Key_Up ? std::max(row - 1, 0) : std::min(row + 1, numberOfRows() - 1);
        // The key is still used up at an edge or before a row that cannot be selected; such a row
        // is not jumped over.
        if (target == row || !isSelectableRow(target))
            return true;
        selectRowAlone(target);
        scrollTo(model()->index(target, std::min(effectiveColumn(), numberOfColumns() - 1)));
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // With no row selected, Tab is refused here so that it can move the focus on.
        if (row < 0)
            return false;
        enterEditModeForCell(row, effectiveColumn());
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        // Rows go out in ascending order, and the list is empty when nothing is selected.
        QVariantList rows;
        for (int r : selectedRowIndexes())
            rows << r;
        post(NotificationNames::didRequestDelete, {{QStringLiteral("rows"), rows}});
        return true;
    }
    case Qt::Key_Escape:
        // The active column survives, so the next Up or Down selects row 0 in the same column.
        selectionModel()->clearSelection();
        refreshActiveCellDisplay();
        return true;
    default:
        return false;
    }
}

bool CustomTableView::event(QEvent *event)
{
    // Accepting the override makes Qt deliver the key as an ordinary key press to this view
    // instead of triggering a shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        // The grid's own keys win over window shortcuts while the grid has the focus.
        const auto *key = static_cast<QKeyEvent *>(event);
        for (KeyCommand command : {KeyCommand::gridCopy, KeyCommand::gridPaste, KeyCommand::gridUndo, KeyCommand::gridQuickLook}) {
            if (Keymap::matches(key, command)) {
                event->accept();
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab has to be caught here because QWidget's event handling turns it into a focus change
        // before keyPressEvent would see it.
        auto *key = static_cast<QKeyEvent *>(event);
        // The grid has the first say on Tab; what it leaves goes on to the focus chain.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && handleKeyboardNavigation(key))
            return true;
    }
    return QTableView::event(event);
}

void CustomTableView::keyPressEvent(QKeyEvent *event)
{
    // Ctrl with a letter: the grid's key equivalents.
    if (Keymap::matches(event, KeyCommand::gridCopy)) {
        // Without a selected row nothing is posted, yet the key is still used up.
        if (selectedRow() >= 0)
            post(NotificationNames::didRequestCopy, {});
        return;
    }
    if (Keymap::matches(event, KeyCommand::gridPaste)) {
        post(NotificationNames::didRequestPaste, {});
        return;
    }
    if (Keymap::matches(event, KeyCommand::gridUndo)) {
        if (undoHandler && undoHandler())
            return;
        // With no handler, or nothing to undo, the ignored event travels on to the parent widget.
        event->ignore();
        return;
    }
    if (handleKeyboardNavigation(event))
        return;
    QTableView::keyPressEvent(event);
}

void CustomTableView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    // A selected row's tint spans the viewport, past the last column: the rows that gained or
    // lost it repaint whole, not only their cells.
    QRegion rows;
    const int width = viewport()->width();
    for (const QItemSelection *changed : {&selected, &deselected}) {
        for (const QItemSelectionRange &range : *changed) {
            // Rows 3 to 5 in an unscrolled grid span 84 to 168: the last row starts at 140 and
            // adds its own 28.
            const int top = rowViewportPosition(range.top());
            const int bottom = rowViewportPosition(range.bottom()) + rowHeight(range.bottom());
            rows += QRect(0, top, width, bottom - top);
        }
    }
    viewport()->update(rows);
}

void CustomTableView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    const int column = columnAt(pos.x());
    if (event->button() == Qt::RightButton) {
        // Recorded before the menu event arrives, so the menu can ask which cell was hit. Either
        // value is -1 outside the cells.
        rightClickedRow = row;
        rightClickedColumn = column;
        if (row >= 0) {
            const QList<int> rows = selectedRowIndexes();
            // A right click inside a multiple selection keeps it, so the menu can act on all those
            // rows; elsewhere the clicked row is selected alone.
            if (!(rows.size() > 1 && rows.contains(row))) {
                if (column >= 0)
                    storedClickedColumn = column;
                selectRowAlone(row);
                refreshActiveCellDisplay();
            }
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    if (row >= 0 && column >= 0 && cellProvider_) {
        if (const auto fk = cellProvider_->foreignKeyCell(row, column)) {
            const QRect cell = visualRect(model()->index(row, column));
            // In a cell from x 100 with a width of 150, right() is 249 and the zone starts at 226.
            // The press is not used up by it and goes on to select the row.
            if (pos.x() >= cell.right() + 1 - foreignKeyZone)
                handleForeignKeyClick(row, column);
        }
    }
    // Compared before anything changes. A click on the already selected row might report no
    // selection change, so it is reselected to tell listeners of the new column.
    const bool sameRow = row >= 0 && row == selectedRow();
    storedClickedColumn = column;
    if (sameRow)
        refreshSelectedRowByReselection();
    if (row >= 0 && !isSelectableRow(row)) {
        // Padding rows take no selection.
        setFocus(Qt::MouseFocusReason);
        refreshActiveCellDisplay();
        return;
    }
    QTableView::mousePressEvent(event);
    refreshActiveCellDisplay();
    // A line edit that holds the focus keeps it, so text being typed is not interrupted.
    if (!qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        setFocus(Qt::MouseFocusReason);
    // Comes last, once selection and focus have settled, so they do not disturb the control being
    // activated.
    if (row >= 0 && column >= 0 && cellProvider_ && isSelectableRow(row))
        cellProvider_->activateCellControl(row, column);
}

void CustomTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Padding rows and the space below the last row do not run the action; they get Qt's usual
    // handling.
    if (event->button() == Qt::LeftButton && isSelectableRow(rowAt(pos.y())) && doubleAction) {
        doubleAction();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void CustomTableView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened from the keyboard has no right click behind it, so the active cell takes its
    // place, or -1 for both when no row is selected.
    if (event->reason() != QContextMenuEvent::Mouse) {
        const auto cell = currentCellLocation();
        rightClickedRow = cell ? cell->row : -1;
        rightClickedColumn = cell ? cell->column : -1;
    }
    if (contextMenuHandler)
        contextMenuHandler(event->globalPos());
    event->accept();
}

void CustomTableView::handleForeignKeyClick(int row, int column)
{
    const auto fk = cellProvider_->foreignKeyCell(row, column);
    // The link is followed only when the constraint is a foreign key and names its table. The
    // value is dereferenced below, so this test must stay ahead of the post.
    if (!fk || !fk->constraintInfo.isForeignKey() || !fk->constraintInfo.referencedTable)
        return;
    NotificationCenter::shared().post(
        NotificationNames::foreignKeyNavigationRequested, this,
        {{QStringLiteral("constraintInfo"), QVariant::fromValue(fk->constraintInfo)},
         {QStringLiteral("currentValue"), fk->currentValue},
         {QStringLiteral("sourceTable"), fk->tableName},
         {QStringLiteral("sourceColumn"), fk->columnName},
         {QStringLiteral("referencedTable"), *fk->constraintInfo.referencedTable}});
}

void CustomTableView::paintEvent(QPaintEvent *event)
{
    const bool dark = Palette::shared().isDarkMode();
    const bool stripes = TableAppearanceSettings::alternatingRowColors();
    const QRect area = viewport()->rect();
    const int rows = numberOfRows();
    // rowAt gives -1 in an empty grid, which the maximum turns into 0.
    const int first = std::max(0, rowAt(area.top()));
    {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), Palette::color(NamedColor::controlBackground, dark));
        // Rows, then the stripes of virtual rows below the last one.
        const int lastTop = rows > 0 ? rowViewportPosition(rows - 1) : 0;
        const int bottom = rows > 0 ? lastTop + gridRowHeight : 0;
        for (int r = first; r < rows; ++r) {
            const int top = rowViewportPosition(r);
            if (top > area.bottom())
                break;
            const QRectF rowRect(0, top, area.width(), gridRowHeight);
            const bool selected = selectionModel() && selectionModel()->isRowSelected(r, QModelIndex());
            if (selected)
                CustomTableRowView::drawFullRowSelection(painter, rowRect, dark);
            else if (stripes && r % 2 == 1)
                CustomTableRowView::drawStripe(painter, rowRect, dark);
        }
        if (stripes) {
            // Numbering continues from the real rows to keep the pattern unbroken. With 5
            // unscrolled rows, virtual row 5 is striped from 140 to 168 and row 6 is plain.
            for (int r = rows, top = bottom; top <= area.bottom(); ++r, top += gridRowHeight)
                if (r % 2 == 1)
                    CustomTableRowView::drawStripe(painter, QRectF(0, top, area.width(), gridRowHeight), dark);
        }
    }
    // The first painter has ended with its block, so the base class can open its own. Cells land
    // on top of the tints; lines and the frame follow so that cells do not cover them.
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    if (stripes && numberOfColumns() > 0) {
        painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
        for (int visual = 0; visual < numberOfColumns(); ++visual) {
            const int logical = horizontalHeader()->logicalIndex(visual);
            // A hidden column has no width, so its line would fall on the edge of the column
            // before it.
            if (isColumnHidden(logical))
                continue;
            // Half a point back centres the line on the column's last pixel: a column at 100 that
            // is 80 wide gets its line at 179.5.
            const double x = columnViewportPosition(logical) + columnWidth(logical) - 0.5;
            painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom() + 1));
        }
    }
    if (const auto cell = currentCellLocation(); cell && cell->column >= 0) {
        const QRect rect = visualRect(model()->index(cell->row, cell->column));
        CustomTableRowView::drawCellSelection(painter, QRectF(rect), dark);
    }
}

void CustomTableView::placeCellControl(QWidget *control, int row, int column)
{
    // One control is tracked at a time, and the previous one is hidden, not deleted. The guarded
    // pointer turns null if its owner destroys it.
    if (cellControl_ && cellControl_ != control)
        cellControl_->hide();
    cellControl_ = control;
    cellControlLocation_ = {row, column};
    placeControl();
}

void CustomTableView::placeControl()
{
    if (!cellControl_ || !model())
        return;
    const auto [row, column] = cellControlLocation_;
    // A cell that no longer exists leaves the control where it was.
    if (row < 0 || row >= numberOfRows() || column < 0 || column >= numberOfColumns())
        return;
    // visualRect is in viewport coordinates, so the control must be a child of the viewport to
    // land on its cell.
    cellControl_->setGeometry(visualRect(model()->index(row, column)));
}

void CustomTableView::scrollContentsBy(int dx, int dy)
{
    // The base class scrolls first; the control is then placed from the new cell positions.
    QTableView::scrollContentsBy(dx, dy);
    placeControl();
}

void CustomTableView::updateGeometries()
{
    // Qt calls this when the layout changes, such as after a resize, so the control also follows
    // changed column widths.
    QTableView::updateGeometries();
    placeControl();
}

} // namespace vorn

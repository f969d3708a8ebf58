/*
 * Acts as the model of one data grid and as the provider of its cell editors. Query result, schema
 * and the tracker's pending changes are merged in cellState(), from which painting, editing and
 * the enum pop-up all take a cell's state. updateRows() brings in a new page, keeping the columns
 * where it can and rebuilding them through setupTable() where it can't. Edits go to the tracker,
 * while sorting, foreign-key jumps and dropping unsaved rows go to the host's callbacks. Column
 * widths and order live in process-wide tables and in the settings, so a rebuilt grid finds them
 * again.
 */
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include "Views/Documents/TabContent/TableListView/Components/EnumCellView.h"
#include "Views/Documents/TabContent/TableListView/Components/TableCellDelegate.h"
#include "Views/Documents/TabContent/TableListView/Components/TextCellView.h"

#include "Models/DatabaseTab.h"
#include "Models/TableModificationTracker.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Utilities/DebugLog.h"
#include "Utilities/NotificationNames.h"
#include "Utilities/TableAppearanceSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn {

// Forwards the tracker's undo callbacks to the coordinator while it lives; the tracker holds it
// weakly, as it holds its delegates.
class TableCoordinator::UndoBridge final : public TableModificationUndoDelegate, public RowUndoDelegate {
public:
    explicit UndoBridge(TableCoordinator *coordinator) : coordinator_(coordinator) {}

    void willUndoModification(qint64 rowIndex, const QString &columnName, const QString &, const QString &) override
    {
        debugLog("Will undo modification: Row ", rowIndex, ", Column: ", columnName);
    }
    void didUndoModification(qint64 rowIndex, const QString &columnName, const QString &) override
    {
        QPointer<TableCoordinator> coordinator = coordinator_;
        if (!coordinator)
            return;
        // The work waits for the event loop, by which time the tracker's undo call has returned.
        // The coordinator may be destroyed before that, so the lambda holds a guarded pointer and
        // the timer is bound to the object.
        QTimer::singleShot(0, coordinator, [coordinator, rowIndex, columnName] {
            if (coordinator)
                coordinator->didUndoModification(rowIndex, columnName);
        });
    }
    // Unlike the undo of a cell, this is passed on at once, within the tracker's call.
    void didUndoRowInsert(qint64 rowIndex) override
    {
        if (coordinator_)
            coordinator_->didUndoRowInsert(rowIndex);
    }
    void didUndoRowDelete(qint64 rowIndex, const std::optional<QVariantMap> &) override
    {
        debugLog("Did undo row delete at index ", rowIndex);
    }

private:
    QPointer<TableCoordinator> coordinator_;
};

namespace {

// As the upper bound in applyWidth() this leaves just the lower limit of 10 with any effect.
constexpr double noMaximumWidth = std::numeric_limits<double>::max();

QString sampleText(const DatabaseValue &value)
{
    return value.description();
}

} // namespace

TableCoordinator::TableCoordinator(Options options, QObject *parent)
    : QAbstractTableModel(parent),
      schema_(std::move(options.schema)),
      queryResult_(std::move(options.queryResult)),
      showPaddingRows_(options.showPaddingRows),
      isReadOnly_(options.isReadOnly),
      onSort_(std::move(options.onSort)),
      onDeleteNewRow_(std::move(options.onDeleteNewRow)),
      onRefresh_(std::move(options.onRefresh)),
      onForeignKeyNavigation_(std::move(options.onForeignKeyNavigation)),
      onRowSelected_(std::move(options.onRowSelected)),
      onUndoRowInsert_(std::move(options.onUndoRowInsert)),
      databaseType_(std::move(options.databaseType)),
      tableName_(std::move(options.tableName)),
      cacheNamespace_(std::move(options.cacheNamespace)),
      modificationTracker_(options.modificationTracker),
      highlightedFields_(std::move(options.highlightedFields)),
      highlightedRows_(std::move(options.highlightedRows))
{
    // The container starts without a parent and belongs to the coordinator until a host puts it
    // into its own widget tree; the destructor tells the two cases apart by the parent.
    containerView_ = new QWidget;
    tableView_ = new CustomTableView(containerView_);
    totalCount_ = queryResult_ ? queryResult_->totalCount : 0;
    displayedRowCount_ = totalCount_;
    if (modificationTracker_) {
        undoBridge_ = std::make_shared<UndoBridge>(this);
        // The tracker has one place for each delegate, so a coordinator made later on the same
        // tracker takes over these callbacks.
        modificationTracker_->undoDelegate = undoBridge_;
        modificationTracker_->rowUndoDelegate = undoBridge_;
    }
    TableAppearanceSettings::initialize();
    auto &center = NotificationCenter::shared();
    using namespace NotificationNames;
    // No sender is named, so requests meant for other grids arrive here too. The handlers for
    // delete, copy, quick look and foreign keys compare the table view before acting.
    center.addObserver(didRequestDelete, nullptr, this, [this](const auto &n) { handleDeleteKey(n); });
    center.addObserver(foreignKeyNavigationRequested, nullptr, this, [this](const auto &n) { handleForeignKeyNavigation(n); });
    center.addObserver(tableReloadData, nullptr, this, [this](const auto &n) { handleTableReloadData(n); });
    center.addObserver(cellQuickLookRequested, nullptr, this, [this](const auto &n) { handleQuickLookRequest(n); });
    center.addObserver(didRequestCopy, nullptr, this, [this](const auto &n) { handleCopyKey(n); });
    center.addObserver(sidebarAnimationWillStart, nullptr, this, [this](const auto &) { isSidebarAnimating_ = true; });
    center.addObserver(sidebarAnimationDidEnd, nullptr, this, [this](const auto &) { isSidebarAnimating_ = false; });
}

TableCoordinator::~TableCoordinator()
{
    if (tableView_) {
        // An edit open in this grid ends first, while the tracker and the row reload are still
        // connected, so that its typed text is kept. An edit in another grid goes on.
        if (TextCellView *cell = TextCellView::currentEditingCell(); cell && cell->parentWidget() == tableView_->viewport())
            TextCellView::exitCurrentEditMode();
        // The handlers capture this coordinator, and a table view inside a host's widget tree can
        // outlive it; they are emptied so that a later event does not call into a destroyed
        // object.
        tableView_->setCellProvider(nullptr);
        tableView_->undoHandler = {};
        tableView_->doubleAction = {};
        tableView_->contextMenuHandler = {};
        if (headerView_)
            headerView_->cellSource = {};
        tableView_->setModel(nullptr);
    }
    // With a parent the container is deleted by Qt along with that parent; deleting it here as
    // well would pull it out of the host's layout.
    if (containerView_ && !containerView_->parent())
        delete containerView_.data();
}

// MARK: - Set-up

QWidget *TableCoordinator::setupTableView()
{
    setupUI();
    setupTable();
    return containerView_;
}

void TableCoordinator::setupUI()
{
    auto *layout = new QVBoxLayout(containerView_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tableView_);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Palette::repaintOnAppearanceChange(tableView_->viewport());
}

// The result's columns win over the schema's, which serve just when there is no result or it has
// no columns. The occurrence keeps apart two result columns of one name, as a join can return
// them.
QList<TableCoordinator::GridColumn> TableCoordinator::columnList() const
{
    QList<GridColumn> list;
    if (queryResult_ && !queryResult_->columns.isEmpty()) {
        const QList<qsizetype> occurrences = queryResult_->occurrences();
        for (qsizetype i = 0; i < queryResult_->columns.size(); ++i) {
            const auto &column = queryResult_->columns.at(i);
            list << GridColumn{column.name, column.dataType, occurrences.at(i)};
        }
    } else if (schema_) {
        for (const auto &column : schema_->columns)
            list << GridColumn{column.columnName, column.dataType};
    }
    return list;
}

void TableCoordinator::setupTable()
{
    // rebuildTableStructure() calls this method again, and a second pass must not connect the
    // view's signals and handlers twice.
    if (!tableConfigured_) {
        tableConfigured_ = true;
        tableView_->setModel(this);
        tableView_->setItemDelegate(new TableCellDelegate(this, tableView_));
        tableView_->setCellProvider(this);
        tableView_->doubleAction = [this] { tableViewDoubleClick(); };
        tableView_->contextMenuHandler = [this](const QPoint &at) {
            if (!menu_)
                return;
            // The enabled states depend on the clicked cell and the selection, so they are worked
            // out just before the menu shows.
            menuNeedsUpdate();
            menu_->popup(at);
        };
        // setModel() gives the view a new selection model, so this connection has to come after
        // it.
        connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { publishSelection(); });
    }
    QList<GridColumn> list = columnList();
    // Without columns there is no header or menu yet. columns_ stays empty, which makes a later
    // updateRows() come back here through rebuildTableStructure().
    if (list.isEmpty())
        return;
    // The measured widths must be in the cache before the columns are made, since createColumn()
    // reads them from there.
    if (queryResult_)
        preCalculateOptimalColumnWidths(list, *queryResult_);
    // The order set during this run wins; the settings are asked when this run has none for the
    // table.
    QStringList order = persistedColumnOrder().value(autosaveKey());
    if (order.isEmpty())
        order = loadAutosave().value(QStringLiteral("order")).toStringList();
    if (!order.isEmpty()) {
        // Each stored name places the next column of that name; two columns of one name both
        // stay.
        QList<GridColumn> arranged;
        QList<bool> placed(list.size(), false);
        for (const QString &name : order) {
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (!placed.at(i) && list.at(i).name == name) {
                    arranged << list.at(i);
                    placed[i] = true;
                    break;
                }
            }
        }
        // Columns the stored order does not name follow at the end. With id, name, age in the
        // result and a stored order of name, id, the grid shows name, id, age.
        for (qsizetype i = 0; i < list.size(); ++i)
            if (!placed.at(i))
                arranged << list.at(i);
        list = arranged;
    }
    if (!headerView_) {
        headerView_ = new CustomTableHeaderView(tableView_);
        tableView_->setHorizontalHeader(headerView_);
        // A grid shown before its first page gets its header late: a late child stays hidden.
        headerView_->show();
        // Our size-to-fit answers a double click on a divider, not the view's content measure.
        disconnect(headerView_, &QHeaderView::sectionHandleDoubleClicked, tableView_, nullptr);
        connect(headerView_, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
            applyWidth(column, sizeToFitWidthOfColumn(column));
        });
        connect(headerView_, &QHeaderView::sectionClicked, this, [this](int column) {
            if (column >= 0 && column < columns_.size())
                sortTableData(columns_.at(column).name);
        });
        connect(headerView_, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
            // applyWidth() raises the flag around its own resizing, so what gets past this test is
            // a resize from elsewhere, such as a dragged divider.
            if (applyingLayout_ || column < 0 || column >= columns_.size())
                return;
            const QString &name = columns_.at(column).name;
            columnWidthCache_.insert(name, size);
            // A width the user has chosen is no longer a measured one; without this line a later
            // page could widen the column again.
            measuredColumns_.remove(name);
            persistedColumnWidths().insert(persistedKey(name), size);
            saveAutosave();
        });
        connect(headerView_, &QHeaderView::sectionMoved, this, [this] {
            if (applyingLayout_)
                return;
            QStringList names;
            // Names are collected in visual order, the form in which setupTable() reads them back.
            for (int visual = 0; visual < columns_.size(); ++visual)
                names << columns_.at(headerView_->logicalIndex(visual)).name;
            persistedColumnOrder().insert(autosaveKey(), names);
            saveAutosave();
        });
        headerView_->cellSource = [this](int column) { return headerCell(column); };
    }
    // The model is emptied in one reset, then each column is announced on its own. createColumn()
    // sets widths, which takes a header section that already exists.
    beginResetModel();
    columns_.clear();
    headerCells_.clear();
    displayedRowCount_ = totalCount_;
    endResetModel();
    for (const GridColumn &column : list)
        createColumn(column);
    // The handler stays in the view, so it checks that the coordinator is still there before using
    // it.
    tableView_->undoHandler = [guard = QPointer<TableCoordinator>(this)] { return guard ? guard->handleUndo() : false; };

    // A repeated set-up builds a fresh menu. Deleting the old one also removes its actions and
    // their connections.
    delete menu_.data();
    menu_ = new QMenu(tableView_);
    auto item = [this](QMenu *into, const QString &title, QKeySequence key, void (TableCoordinator::*action)()) {
        QAction *a = into->addAction(title);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // The key is there to be shown beside the title. With the widget context it fires just
            // while the menu itself has the focus, so it does not act as a shortcut of the window.
            a->setShortcutContext(Qt::WidgetShortcut);
            a->setShortcutVisibleInContextMenu(true);
        }
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    refreshMenuItem_ = item(menu_, QStringLiteral("Refresh"), Keymap::sequence(KeyCommand::refresh), &TableCoordinator::refreshCurrentTable);
    menu_->addSeparator();
    addRowMenuItem_ = item(menu_, QStringLiteral("Add Row"), Keymap::sequence(KeyCommand::newRecord), &TableCoordinator::addRow);
    editMenuItem_ = item(menu_, QStringLiteral("Edit"), QKeySequence(Qt::Key_Return), &TableCoordinator::editItem);
    quickLookMenuItem_ = item(menu_, QStringLiteral("Quick Look"), Keymap::sequence(KeyCommand::gridQuickLook), &TableCoordinator::quickLookItem);
    menu_->addSeparator();
    deleteMenuItem_ = item(menu_, QStringLiteral("Delete"), QKeySequence(Qt::Key_Backspace), &TableCoordinator::deleteItem);
    menu_->addSeparator();
    copyMenuItem_ = item(menu_, QStringLiteral("Copy"), Keymap::sequence(KeyCommand::gridCopy), &TableCoordinator::copyRowsAsPlainText);
    QMenu *copyAs = menu_->addMenu(QStringLiteral("Copy Rows As"));
    copyRowsAsMenuItem_ = copyAs->menuAction();
    item(copyAs, QStringLiteral("Plain Text"), {}, &TableCoordinator::copyRowsAsPlainText);
    item(copyAs, QStringLiteral("JSON"), {}, &TableCoordinator::copyRowsAsJSON);
    item(copyAs, QStringLiteral("HTML"), {}, &TableCoordinator::copyRowsAsHTML);
    item(copyAs, QStringLiteral("Markdown Table"), {}, &TableCoordinator::copyRowsAsMarkdown);
    copyAs->addSeparator();
    item(copyAs, QStringLiteral("CSV"), {}, &TableCoordinator::copyRowsAsCSV);
    item(copyAs, QStringLiteral("CSV with Header"), {}, &TableCoordinator::copyRowsAsCSVWithHeader);
    copyAs->addSeparator();
    item(copyAs, QStringLiteral("INSERT Statement"), {}, &TableCoordinator::copyRowsAsInsertStatement);
}

void TableCoordinator::createColumn(const GridColumn &column)
{
    // The new column goes last, so its index is the present count. columns_ and headerCells_ grow
    // together between the begin and end calls and must stay of equal length, as both are read by
    // the same index.
    const int index = int(columns_.size());
    beginInsertColumns(QModelIndex(), index, index);
    columns_ << column;
    CustomTableHeaderCell cell;
    const auto [tooltip, isForeignKey] =
        resolveHeaderInfo(column.name, column.dataType.isEmpty() ? std::nullopt : std::optional<QString>(column.dataType));
    cell.configure(column.dataType.isEmpty() ? std::nullopt : std::optional<QString>(column.dataType), tooltip, isForeignKey);
    cell.updateSortIndicator(sortColumn_ == column.name, sortAscending_);
    headerCells_ << cell;
    endInsertColumns();
    std::optional<double> width;
    // A width from this run's shared table comes first and the grid's cache second. A width in the
    // settings, read below, overrides both: with 120 in the cache and 200 saved, the column ends
    // at 200.
    if (const auto persisted = persistedColumnWidths().constFind(persistedKey(column.name)); persisted != persistedColumnWidths().constEnd()) {
        width = *persisted;
        measuredColumns_.remove(column.name);
    } else if (const auto cached = columnWidthCache_.constFind(column.name); cached != columnWidthCache_.constEnd())
        width = *cached;
    if (width) {
        applyWidth(index, *width);
        columnWidthCache_.insert(column.name, *width);
    }
    // The autosave of an earlier run restores its width over ours, as the platform's does.
    const QVariantMap widths = loadAutosave().value(QStringLiteral("widths")).toMap();
    // Zero or an unreadable entry converts to 0 and is ignored, which leaves the width chosen
    // above.
    if (const auto saved = widths.constFind(column.name); saved != widths.constEnd() && saved->toDouble() > 0) {
        applyWidth(index, saved->toDouble());
        columnWidthCache_.insert(column.name, saved->toDouble());
        measuredColumns_.remove(column.name);
    }
}

void TableCoordinator::applyWidth(int column, double width)
{
    if (!headerView_ || column < 0 || column >= columns_.size())
        return;
    // resizeSection() emits sectionResized before it returns. Without the flag the handler would
    // take this width for the user's choice and save it.
    applyingLayout_ = true;
    // Widths are rounded to whole pixels and kept at 10 or more: 120.6 becomes 121 and 3.4 becomes
    // 10.
    headerView_->resizeSection(column, int(std::lround(std::clamp(width, 10.0, noMaximumWidth))));
    applyingLayout_ = false;
}

void TableCoordinator::rebuildTableStructure()
{
    // The present widths are put in the cache before the sections go, so that columns coming back
    // under the same name keep them. A hidden section reports 0 and is left out.
    if (headerView_) {
        for (int i = 0; i < columns_.size(); ++i)
            if (headerView_->sectionSize(i) > 0)
                columnWidthCache_.insert(columns_.at(i).name, headerView_->sectionSize(i));
    }
    knownColumns_.clear();
    beginResetModel();
    columns_.clear();
    headerCells_.clear();
    displayedRowCount_ = totalCount_;
    endResetModel();
    setupTable();
}

// Gives the model index of the first column with that name, or -1. Where two columns share a name,
// the later one is not found this way.
int TableCoordinator::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).name == name)
            return i;
    return -1;
}

// MARK: - Pages

void TableCoordinator::endEditingHere()
{
    if (!tableView_)
        return;
    // The editing cell is shared by the whole process, so its parent is compared with this grid's
    // viewport; without that test, a new page here would end an edit in another grid.
    if (TextCellView *cell = TextCellView::currentEditingCell(); cell && cell->parentWidget() == tableView_->viewport())
        TextCellView::exitCurrentEditMode();
}

// Tells the view which rows come or go instead of resetting the model, so that selection and
// scroll position can survive. Going from 100 to 150 rows inserts 100 to 149; going from 100 to 40
// removes 40 to 99. The changed rows lie after the remaining data and before any padding rows.
void TableCoordinator::setDisplayedRowCount(qint64 count)
{
    if (count > displayedRowCount_) {
        beginInsertRows(QModelIndex(), int(displayedRowCount_), int(count - 1));
        displayedRowCount_ = count;
        endInsertRows();
    } else if (count < displayedRowCount_) {
        beginRemoveRows(QModelIndex(), int(count), int(displayedRowCount_ - 1));
        // The count changes between the begin and end calls, as Qt's model contract demands,
        // because rowCount() is computed from it.
        displayedRowCount_ = count;
        endRemoveRows();
    }
}

void TableCoordinator::updateRows(std::optional<QueryResult> result, std::optional<DatabaseSchemaResult> newSchema)
{
    // A new page replaces the cell being edited; its typed text is kept as Return keeps it.
    endEditingHere();
    const auto current = tableView_->getCurrentSelectedCell();
    // A column is its name and which of that name it is.
    using ColumnKey = std::pair<QString, qsizetype>;
    QSet<ColumnKey> presentNames;
    for (const auto &column : columns_)
        presentNames.insert({column.name, column.occurrence});
    queryResult_ = std::move(result);
    schema_ = std::move(newSchema);
    totalCount_ = queryResult_ ? queryResult_->totalCount : 0;
    const QList<GridColumn> list = columnList();
    QSet<ColumnKey> newNames;
    for (const auto &column : list)
        newNames.insert({column.name, column.occurrence});
    // The selection is dropped before the row count shrinks, while the selected row still exists
    // in the model.
    if (current && current->row >= totalCount_) {
        debugLog("Previously selected row ", current->row, " is out of bounds (new count: ", totalCount_, "). Clearing selection.");
        tableView_->clearAllSelection();
    }
    // Equal sets keep the columns as they stand, even if the new result lists them in another
    // order. Going from a, b to a, b, c appends c and leaves the others alone. Going from a, b to
    // a, c loses a column and so rebuilds the whole structure.
    if (!columns_.isEmpty() && newNames == presentNames) {
        setDisplayedRowCount(totalCount_);
        refreshColumnHeadersFromSchema();
        reloadAll();
    } else if (columns_.isEmpty()) {
        rebuildTableStructure();
    } else if (presentNames.size() < newNames.size() && newNames.contains(presentNames)) {
        setDisplayedRowCount(totalCount_);
        for (const auto &column : list)
            if (!presentNames.contains({column.name, column.occurrence}))
                createColumn(column);
        refreshColumnHeadersFromSchema();
        reloadAll();
    } else {
        rebuildTableStructure();
    }
    // Deferred so that the view has taken in the new rows before it scrolls to the last one and
    // opens an editor there.
    if (needsToSelectLastRow)
        QTimer::singleShot(0, this, [this] { scrollToBottomAndSelectFirstCell(); });
    if (queryResult_)
        recalculateColumnWidthsIfNeeded(*queryResult_);
    // A row still selected is now the new page's row: the tab's selection follows its values. A
    // selection the tab let go meanwhile (its row was deleted from the row-detail sidebar) ends
    // here too: the row now at that place is another one, not the one that was chosen.
    if (tableView_->selectedRow() >= 0) {
        // publishedRow_ records that the tab was given a selection. If it is set and the tab now
        // has none, the tab itself let go of it; if it is not set, the tab was simply not told yet
        // and the selection is published.
        if (currentTab && publishedRow_ && !currentTab->selectedRowIndex())
            tableView_->clearAllSelection();
        else
            publishSelection();
    }
}

void TableCoordinator::reloadRows(const QList<int> &rows)
{
    const int columns = columnCount();
    // Without columns there is no valid index to name in dataChanged.
    if (columns == 0)
        return;
    for (int row : rows)
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columns - 1));
}

void TableCoordinator::reloadAll()
{
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // The signals above are left out for a grid without rows or columns, so the repaint is
    // requested in its own right.
    if (tableView_)
        tableView_->viewport()->update();
}

void TableCoordinator::publishSelection()
{
    // The row number is taken now, but its values are read later from the event loop. A new page
    // may have arrived in between, which is why the range is checked inside the lambda against the
    // result held at that time.
    const int index = tableView_->selectedRow();
    QTimer::singleShot(0, this, [this, index] {
        if (index >= 0 && queryResult_ && index < queryResult_->rows.size()) {
            if (onRowSelected_) {
                const QueryRow row = queryResult_->rows.at(index);
                // The pointer refers to a local copy and is good just for the length of the call;
                // a receiver that needs the row later has to copy it.
                onRowSelected_(&row);
            }
            if (currentTab) {
                QStringList order;
                DatabaseTab::RawRowData raw;
                for (const auto &column : queryResult_->columns) {
                    order << column.name;
                    raw.insert(column.name, queryResult_->rawValue(index, column.name));
                }
                publishedRow_ = index;
                // The tab gets the row number, the column order and the raw values together, so
                // that its three parts describe the same row. The branch for no selection clears
                // the same three.
                currentTab->setSelectedRowIndex(index);
                currentTab->setSelectedColumnOrder(order);
                currentTab->setSelectedRawRowData(std::move(raw));
            }
        } else {
            if (onRowSelected_)
                onRowSelected_(nullptr);
            if (currentTab) {
                publishedRow_.reset();
                currentTab->setSelectedRowIndex(std::nullopt);
                currentTab->setSelectedColumnOrder(std::nullopt);
                currentTab->setSelectedRawRowData(std::nullopt);
            }
        }
    });
}

// MARK: - Model

int TableCoordinator::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Padding rows come after the data rows. They count as rows for the view, although cellState()
    // and flags() treat them as having neither content nor selection.
    return int(displayedRowCount_) + (showPaddingRows_ ? paddingRowCount : 0);
}

int TableCoordinator::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TableCoordinator::data(const QModelIndex &index, int role) const
{
    // Text is the one role served. Tints, placeholders and icons are drawn by the delegate, which
    // asks cellState() directly.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return cellState(index.row(), index.column()).text;
}

QVariant TableCoordinator::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_.at(section).name;
    return {};
}

Qt::ItemFlags TableCoordinator::flags(const QModelIndex &index) const
{
    // Without flags a padding row can be neither selected nor made current by the view.
    if (!index.isValid() || isPaddingRow(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// MARK: - Cells

std::optional<ConstraintInfo> TableCoordinator::foreignKeyConstraint(const QString &column) const
{
    if (!schema_)
        return std::nullopt;
    const DatabaseSchemaInfo *info = schema_->column(column);
    if (!info)
        return std::nullopt;
    // The first foreign key found on the column is the one shown and followed; further ones are
    // not looked at.
    for (const auto &constraint : info->constraints)
        if (constraint.isForeignKey())
            return constraint;
    return std::nullopt;
}

// Merges the stored value, the schema and the tracker's change into what a cell shows. A cell
// outside the columns or without data comes back with the kind it was created with, and callers
// decide by the kind whether there is anything to paint or edit.
TableCoordinator::CellState TableCoordinator::cellState(int row, int column) const
{
    CellState state;
    if (column < 0 || column >= columns_.size() || row < 0)
        return state;
    if (isPaddingRow(row)) {
        state.kind = CellState::Kind::padding;
        return state;
    }
    if (!queryResult_)
        return state;
    const QString &name = columns_.at(column).name;
    const qsizetype occurrence = columns_.at(column).occurrence;
    // The value is looked up by name and occurrence, not by position, since a stored column order
    // can make the model's columns differ from the result's.
    const auto cell = queryResult_->value(row, name, occurrence);
    if (!cell || !queryResult_->column(name, occurrence)) {
        debugLog("TableCoordinator: No data for row ", row, ", column ", name);
        return state;
    }
    const DatabaseSchemaInfo *schemaColumn = schema_ ? schema_->column(name) : nullptr;
    state.isReadOnly = isColumnReadOnly(name);
    // An enum column without listed values is treated as text, as there would be nothing to choose
    // from.
    const bool isEnum = schemaColumn && schemaColumn->enumValues && !schemaColumn->enumValues->isEmpty();
    state.kind = isEnum ? CellState::Kind::enumeration : CellState::Kind::text;
    bool inserted = false;
    std::optional<CellModification> change;
    if (modificationTracker_) {
        // The row's change carries both its kind and its cell changes, so one lookup answers
        // whether the row is new, pending deletion or edited in this column.
        if (const auto rowChange = modificationTracker_->getRowModification(row)) {
            state.isMarkedForDeletion = rowChange->type == RowModificationType::delete_;
            inserted = rowChange->type == RowModificationType::insert;
            change = rowChange->getModification(name);
        }
    }
    if (isEnum) {
        const QString value = change ? change->newValue
                                     : (cell->value ? cell->value->stringValue().value_or(QString()) : QString());
        const bool nullable = schemaColumn->isNullable.toUpper() == QLatin1String("YES");
        // An empty value reads "(NULL)" where the column allows it and stays blank where it does
        // not, in line with the items EnumCellView offers.
        state.text = value.isEmpty() ? (nullable ? EnumCellView::nullTitle() : QString()) : value;
        state.isModified = change && change->hasChanged();
        // An enum cell ends here, so its state carries neither the highlight nor the foreign-key
        // mark set further down.
        return state;
    }
    state.placeholder = QStringLiteral("(EMPTY)");
    if (change) {
        state.text = change->newValue;
        // In a row not yet saved, text cells count as modified even where nothing was typed, which
        // tints them as new.
        state.isModified = inserted || change->hasChanged();
    } else {
        // An engine may read NULL as no value or as the null value; the grid shows both alike.
        // Only a column the database fills, in a grid that edits, is "(Auto-generated)": a
        // read-only result grid (a query block's) generates nothing, its empty cells are NULLs.
        if (!cell->value || cell->value->isNull()) {
            const bool generated = state.isReadOnly && !isReadOnly_;
            state.placeholder = generated ? QStringLiteral("(Auto-generated)") : QStringLiteral("(NULL)");
        } else {
            switch (cell->value->kind()) {
            case DatabaseValue::Kind::String:
            case DatabaseValue::Kind::DecimalString:
            case DatabaseValue::Kind::ObjectID:
                state.text = cell->value->asText();
                break;
            default:
                state.text = cell->value->description();
            }
        }
        state.isModified = inserted;
    }
    // The highlight needs both the field and the row. With field "name" and row 3 given, the cell
    // at their crossing lights up and the other cells of row 3 do not.
    state.isHighlighted = highlightedFields_.contains(name) && highlightedRows_.contains(row);
    state.isForeignKey = foreignKeyConstraint(name).has_value();
    return state;
}

// Answers in a fixed order: a read-only grid locks every column, then the schema decides for a
// column it knows, then the fixed list applies to results without a schema. A column missing from
// a present schema is editable.
bool TableCoordinator::isColumnReadOnly(const QString &name) const
{
    if (isReadOnly_)
        return true;
    if (schema_) {
        if (const DatabaseSchemaInfo *column = schema_->column(name))
            return column->isReadOnly;
    }
    if (usesSchemaLessSystemColumns())
        return schemaLessReadOnlyColumns.contains(name);
    return false;
}

bool TableCoordinator::usesSchemaLessSystemColumns() const
{
    if (schema_ || !queryResult_)
        return false;
    // Both columns have to be in the result; one of them alone does not make the fixed list of
    // read-only names apply.
    return queryResult_->column(QStringLiteral("_id")) && queryResult_->column(QStringLiteral("_creationTime"));
}

int TableCoordinator::firstEditableColumnIndex() const
{
    if (!headerView_)
        return 0;
    // The search runs from left to right as shown on screen but returns a model index, which is
    // what selectCell() takes. If every column is read-only it falls back to 0.
    for (int visual = 0; visual < columns_.size(); ++visual) {
        const int logical = headerView_->logicalIndex(visual);
        if (logical >= 0 && !isColumnReadOnly(columns_.at(logical).name))
            return logical;
    }
    return 0;
}

void TableCoordinator::scrollToBottomAndSelectFirstCell()
{
    // The request is used up first, so that it does not linger and open an editor on some later
    // page when there are no rows now.
    needsToSelectLastRow = false;
    if (totalCount_ < 1)
        return;
    const int column = firstEditableColumnIndex();
    tableView_->scrollToBottom();
    if (columns_.isEmpty())
        return;
    // The row is counted from the data, not from the model's rows, which may include padding: with
    // 51 data rows it is row 50.
    const int row = int(totalCount_ - 1);
    // Selecting first gives the table the focus, which the editor then takes.
    tableView_->selectCell(row, column);
    tableView_->enterEditModeForCell(row, column);
}

bool TableCoordinator::isTextCell(int row, int column) const
{
    return cellState(row, column).kind == CellState::Kind::text;
}

// Makes the editor for a text cell and places it over the grid; other kinds get null. The editor
// removes itself when its edit ends, so the caller must not keep the pointer beyond that.
EditableCell *TableCoordinator::editableCell(int row, int column)
{
    const CellState state = cellState(row, column);
    if (state.kind != CellState::Kind::text)
        return nullptr;
    const QString &name = columns_.at(column).name;
    // Asking again for the cell under edit returns the editor already there, which keeps the typed
    // text. A new one would start again from the state in the tracker.
    if (TextCellView *editing = TextCellView::currentEditingCell();
        editing && editing->parentWidget() == tableView_->viewport() && editing->rowIndex() == row && editing->columnName() == name)
        return editing;
    auto *cell = new TextCellView(tableView_->viewport());
    // state.text already holds the pending text, so the original has to travel separately. With
    // "a" stored and "b" pending, the editor shows "b" and compares with "a".
    std::optional<QString> pendingOriginal;
    if (modificationTracker_)
        if (const auto change = modificationTracker_->getCellModification(row, name))
            pendingOriginal = change->originalValue;
    const QueryColumnInfo *info = queryResult_->column(name, columns_.at(column).occurrence);
    cell->configure({.rowIndex = row,
                     .column = column,
                     .columnName = name,
                     .dataType = info ? info->dataType : QString(),
                     .modificationTracker = modificationTracker_,
                     .constraintInfo = foreignKeyConstraint(name),
                     .tableName = tableName_,
                     .isReadOnly = state.isReadOnly,
                     .text = state.text,
                     .placeholder = state.text.isEmpty() ? state.placeholder : QString(),
                     .pendingOriginalValue = pendingOriginal,
                     .isModified = state.isModified,
                     .isMarkedForDeletion = state.isMarkedForDeletion});
    tableView_->placeCellControl(cell, row, column);
    // The delegate paints from the tracker, so the row is repainted once the editor is gone and
    // shows what the edit left there.
    connect(cell, &TextCellView::editingEnded, this, [this, row] { reloadRows({row}); });
    return cell;
}

std::optional<GridCellProvider::ForeignKeyCell> TableCoordinator::foreignKeyCell(int row, int column) const
{
    const CellState state = cellState(row, column);
    if (state.kind != CellState::Kind::text || !state.isForeignKey)
        return std::nullopt;
    const QString &name = columns_.at(column).name;
    // state.isForeignKey was set from the same lookup on the same schema, so the optional holds a
    // constraint here.
    return ForeignKeyCell{*foreignKeyConstraint(name), state.text, tableName_, name};
}

bool TableCoordinator::activateCellControl(int row, int column)
{
    const CellState state = cellState(row, column);
    // Past this test the schema column, its enum values and the result's cell are known to exist,
    // because cellState() gives the enumeration kind just when it has found them; the code below
    // uses them without asking again.
    if (state.kind != CellState::Kind::enumeration || state.isReadOnly)
        return false;
    const QString &name = columns_.at(column).name;
    const DatabaseSchemaInfo *schemaColumn = schema_->column(name);
    const auto cell = queryResult_->value(row, name, columns_.at(column).occurrence);
    const QueryColumnInfo *info = queryResult_->column(name, columns_.at(column).occurrence);
    auto *control = new EnumCellView(tableView_->viewport());
    // The stored value is passed even when a change is pending; EnumCellView asks the tracker
    // itself and prefers the change.
    control->configure({.value = cell->value ? cell->value->stringValue().value_or(QString()) : QString(),
                        .enumValues = *schemaColumn->enumValues,
                        .rowIndex = row,
                        .columnName = name,
                        .dataType = info ? info->dataType : QString(),
                        .modificationTracker = modificationTracker_,
                        .tableName = tableName_,
                        .isReadOnly = state.isReadOnly,
                        .isNullable = schemaColumn->isNullable.toUpper() == QLatin1String("YES"),
                        .isMarkedForDeletion = state.isMarkedForDeletion});
    tableView_->placeCellControl(control, row, column);
    control->show();
    connect(control, &EnumCellView::finished, this, [this, control, row] {
        control->hide();
        // finished() is emitted from inside the control's own hidePopup(), so the control has to
        // outlive the signal and is deleted later from the event loop.
        control->deleteLater();
        reloadRows({row});
    });
    // The list opens after the connection is made, so that its closing is not missed.
    control->popupButton()->showPopup();
    return true;
}

// MARK: - Headers and sorting

std::pair<std::optional<QString>, bool> TableCoordinator::resolveHeaderInfo(const QString &identifier,
                                                                          const std::optional<QString> &dataType) const
{
    const DatabaseSchemaInfo *column = schema_ ? schema_->column(identifier) : nullptr;
    if (!column)
        return {dataType, false};
    const std::optional<QString> typeTooltip = dataType && !dataType->isEmpty() ? dataType : std::nullopt;
    const auto constraint = foreignKeyConstraint(identifier);
    if (!constraint)
        return {typeTooltip, false};
    QString target;
    if (constraint->referencedTable) {
        if (constraint->referencedSchema && !constraint->referencedSchema->isEmpty())
            target = *constraint->referencedSchema + QLatin1Char('.') + *constraint->referencedTable;
        else
            target = *constraint->referencedTable;
        if (constraint->referencedColumns && !constraint->referencedColumns->isEmpty()
            && !constraint->referencedColumns->first().isEmpty())
            target += QLatin1Char('.') + constraint->referencedColumns->first();
    }
    // A constraint that names no table still marks the column as a foreign key, but the tooltip
    // falls back to the data type.
    if (target.isEmpty())
        return {typeTooltip, true};
    return {QStringLiteral("Foreign key relation: ") + identifier + QStringLiteral(" → ") + target, true};
}

// Updates the header cells in place when the columns stay but the schema or the page is new. The
// type comes from the result first and from the schema when the result does not know the column.
void TableCoordinator::refreshColumnHeadersFromSchema()
{
    for (int i = 0; i < columns_.size(); ++i) {
        const QString &name = columns_.at(i).name;
        std::optional<QString> dataType;
        if (const QueryColumnInfo *info = queryResult_ ? queryResult_->column(name, columns_.at(i).occurrence) : nullptr)
            dataType = info->dataType;
        else if (const DatabaseSchemaInfo *info = schema_ ? schema_->column(name) : nullptr)
            dataType = info->dataType;
        const auto [tooltip, isForeignKey] = resolveHeaderInfo(name, dataType);
        headerCells_[i].configure(dataType, tooltip, isForeignKey);
    }
    if (headerView_)
        headerView_->viewport()->update();
}

void TableCoordinator::updateTableHeaders()
{
    // Every header is updated, not just the clicked one, so that the indicator also leaves the
    // column sorted before.
    for (int i = 0; i < columns_.size(); ++i)
        headerCells_[i].updateSortIndicator(sortColumn_ == columns_.at(i).name, sortAscending_);
    if (headerView_)
        headerView_->viewport()->update();
}

// Shows a sort that is already in force without calling onSort_. The host can thus set the
// indicator without starting another query.
void TableCoordinator::showSort(std::optional<QString> column, bool ascending)
{
    if (sortColumn_ == column && sortAscending_ == ascending)
        return;
    sortColumn_ = std::move(column);
    sortAscending_ = ascending;
    updateTableHeaders();
}

void TableCoordinator::sortTableData(const QString &column)
{
    // The grid never reorders rows itself: without a host to re-query (a query result) a click
    // sorts nothing, and a chevron would say it did.
    if (!onSort_)
        return;
    // Repeated clicks on one header go through three states: ascending, descending, unsorted. A
    // click on another column starts again at ascending.
    if (sortColumn_ == column) {
        if (sortAscending_) {
            sortAscending_ = false;
        } else {
            sortColumn_.reset();
            sortAscending_ = true;
        }
    } else {
        sortColumn_ = column;
        sortAscending_ = true;
    }
    updateTableHeaders();
    if (onSort_)
        onSort_(sortColumn_.value_or(QString()), sortAscending_);
}

// The pointer leads into headerCells_ and holds until that list next changes, so it is meant for
// immediate use. An index outside the list gives null.
const CustomTableHeaderCell *TableCoordinator::headerCell(int column) const
{
    return column >= 0 && column < headerCells_.size() ? &headerCells_.at(column) : nullptr;
}

// MARK: - Widths

int TableCoordinator::determineSampleSize(qint64 totalRows)
{
    if (totalRows <= 50)
        return int(std::max<qint64>(totalRows, 0));
    if (totalRows <= 500)
        return 50;
    if (totalRows <= 5000)
        return 100;
    return 200;
}

// Picks both ends of the result and random rows between them. For 1,000 rows and a sample of 100
// these are rows 0 to 4, rows 995 to 999 and 90 draws from 5 to 994. A row drawn twice counts
// once, so the list may be shorter than the size asked for; it comes back sorted.
QList<qint64> TableCoordinator::generateSampleIndices(qint64 totalRows, int sampleSize)
{
    QList<qint64> indices;
    if (totalRows <= 0)
        return indices;
    if (sampleSize >= totalRows) {
        for (qint64 i = 0; i < totalRows; ++i)
            indices << i;
        return indices;
    }
    // A small sample gives a quarter of its size to each end, so 12 takes 3 from the start and 3
    // from the end, which leaves 6 draws for the middle.
    const qint64 edge = sampleSize < 20 ? sampleSize / 4 : 5;
    QSet<qint64> set;
    for (qint64 i = 0; i < std::min(edge, totalRows); ++i)
        set.insert(i);
    for (qint64 i = std::max<qint64>(totalRows - edge, 0); i < totalRows; ++i)
        set.insert(i);
    const qint64 draws = sampleSize - set.size();
    // Without rows between the two ends the range for the random draw would be empty, so the draw
    // is left out.
    if (edge < totalRows - edge) {
        for (qint64 i = 0; i < draws; ++i)
            set.insert(QRandomGenerator::global()->bounded(edge, totalRows - edge));
    }
    indices = QList<qint64>(set.begin(), set.end());
    std::sort(indices.begin(), indices.end());
    return indices;
}

QString TableCoordinator::formatValueForWidthCalculation(const std::optional<DatabaseValue> &value)
{
    if (!value || value->isNull())
        return QStringLiteral("(NULL)");
    // A long string counts with its first 50 characters and three dots, 53 in all, so that one
    // long text does not stretch the column across the screen.
    if (value->kind() == DatabaseValue::Kind::String && value->asText().size() > 50)
        return value->asText().left(50) + QStringLiteral("...");
    return sampleText(*value);
}

double TableCoordinator::measuredWidth(const QString &name, const QueryResult &result, const QList<qint64> &sample) const
{
    const QFontMetricsF header(TextStyles::systemFont(12, QFont::Medium));
    const QFontMetricsF cell(TextStyles::systemFont(12));
    const double headerWidth = header.horizontalAdvance(name);
    double cellWidth = 0;
    for (const qint64 row : sample) {
        const auto info = result.value(row, name);
        if (!info)
            continue;
        const QString text = formatValueForWidthCalculation(info->value);
        // Strings were shortened before this point, so such a length comes from another kind of
        // value. It counts as a flat 400 instead of having its whole text measured.
        if (text.size() >= 301)
            cellWidth = 400;
        else
            cellWidth = std::max(cellWidth, cell.horizontalAdvance(text) + 30);
    }
    // The column is as wide as the larger need. A widest text of 100 asks for 130 with its margin
    // and a name of 60 asks for 105, so the result is 130.
    return std::max(cellWidth, headerWidth + 45);
}

void TableCoordinator::preCalculateOptimalColumnWidths(const QList<GridColumn> &columns, const QueryResult &result)
{
    const QList<qint64> sample = generateSampleIndices(totalCount_, determineSampleSize(totalCount_));
    for (const GridColumn &column : columns) {
        // A column that already has a width, from the user or from an earlier measurement, is not
        // measured here.
        if (persistedColumnWidths().contains(persistedKey(column.name)) || columnWidthCache_.contains(column.name))
            continue;
        columnWidthCache_.insert(column.name, measuredWidth(column.name, result, sample));
        // Marks the width as measured, which lets recalculateColumnWidthsIfNeeded() widen it for
        // later pages. Widths taken from the user or the settings lose this mark.
        measuredColumns_.insert(column.name);
    }
}

void TableCoordinator::recalculateColumnWidthsIfNeeded(const QueryResult &result)
{
    QList<GridColumn> list = columnList();
    if (list.isEmpty())
        return;
    QSet<QString> current;
    for (const auto &column : list)
        current.insert(column.name);
    QList<GridColumn> toMeasure;
    // Columns are measured as new when neither the last page nor the width cache knows them. After
    // a rebuild the set of known columns is empty, but setupTable() has filled the cache, so they
    // are not measured twice.
    for (const auto &column : list)
        if (!knownColumns_.contains(column.name) && !columnWidthCache_.contains(column.name))
            toMeasure << column;
    if (!toMeasure.isEmpty()) {
        preCalculateOptimalColumnWidths(toMeasure, result);
        for (const auto &column : toMeasure) {
            const int index = columnIndex(column.name);
            if (index >= 0 && columnWidthCache_.contains(column.name))
                applyWidth(index, columnWidthCache_.value(column.name));
        }
    }
    // The other measured columns are measured again with this page, within the same sampling
    // bounds, so that a later page's longer values are not cut; they only ever widen, so paging
    // does not jitter.
    QSet<QString> justMeasured;
    for (const auto &column : toMeasure)
        justMeasured.insert(column.name);
    const QList<qint64> sample = generateSampleIndices(totalCount_, determineSampleSize(totalCount_));
    for (const auto &column : list) {
        if (justMeasured.contains(column.name) || !measuredColumns_.contains(column.name))
            continue;
        const int index = columnIndex(column.name);
        const double width = measuredWidth(column.name, result, sample);
        // With 120 in the cache, a page that needs 180 widens the column to 180, and a page that
        // needs 90 leaves it at 120.
        if (index >= 0 && width > columnWidthCache_.value(column.name)) {
            columnWidthCache_.insert(column.name, width);
            applyWidth(index, width);
        }
    }
    // Replaced, not extended: a column absent from this page is no longer known when it returns,
    // though its cached width still applies.
    knownColumns_ = current;
}

// Answers from the cache first, so a double click on a divider gives the width last measured or
// set. Without an entry the name's width plus 50 is used, with 100 as the least.
double TableCoordinator::sizeToFitWidthOfColumn(int column) const
{
    if (column < 0 || column >= columns_.size())
        return 100;
    const QString &name = columns_.at(column).name;
    if (const auto cached = columnWidthCache_.constFind(name); cached != columnWidthCache_.constEnd())
        return *cached;
    const QFontMetricsF header(TextStyles::systemFont(12, QFont::Medium));
    return std::max(header.horizontalAdvance(name) + 50, 100.0);
}

QString TableCoordinator::autosaveKey() const
{
    // The namespace keeps tables of one name apart. Without one, the table "users" gets the key
    // "global_users".
    return (cacheNamespace_.isEmpty() ? QStringLiteral("global") : cacheNamespace_) + QLatin1Char('_') + tableName_;
}

QString TableCoordinator::autosaveSettingsKey() const
{
    // Table names may hold the settings' group separators.
    return QStringLiteral("TableColumns/") + QString::fromLatin1(QUrl::toPercentEncoding(autosaveKey()));
}

// Shared by the coordinators of the process and kept until it ends, so a grid that is closed and
// opened again finds the widths set before.
QHash<QString, double> &TableCoordinator::persistedColumnWidths()
{
    static QHash<QString, double> widths;
    return widths;
}

QHash<QString, QStringList> &TableCoordinator::persistedColumnOrder()
{
    static QHash<QString, QStringList> order;
    return order;
}

void TableCoordinator::saveAutosave() const
{
    if (!headerView_)
        return;
    // Order and widths are written as one entry, both walked in visual order. The order may list a
    // name twice, while the widths have one entry for each name.
    QStringList order;
    QVariantMap widths;
    for (int visual = 0; visual < columns_.size(); ++visual) {
        const int logical = headerView_->logicalIndex(visual);
        order << columns_.at(logical).name;
        widths.insert(columns_.at(logical).name, headerView_->sectionSize(logical));
    }
    QSettings().setValue(autosaveSettingsKey(), QVariantMap{{QStringLiteral("order"), order}, {QStringLiteral("widths"), widths}});
}

QVariantMap TableCoordinator::loadAutosave() const
{
    return QSettings().value(autosaveSettingsKey()).toMap();
}

// MARK: - Edits and notifications

bool TableCoordinator::handleUndo()
{
    return modificationTracker_ ? modificationTracker_->undo() : false;
}

void TableCoordinator::didUndoModification(qint64 rowIndex, const QString &columnName)
{
    if (TextCellView *cell = TextCellView::currentEditingCell();
        cell && cell->parentWidget() == tableView_->viewport() && cell->rowIndex() == rowIndex && cell->columnName() == columnName) {
        const int column = columnIndex(columnName);
        // The open editor holds its own copy of the text, so it has to be given the value the undo
        // brought back. Taking it as the new original then clears the editor's modified state,
        // which setText() alone would leave as it was.
        cell->textField()->setText(cellState(int(rowIndex), column).text);
        cell->resetModificationState();
    }
    // The call comes deferred, so the page may have become shorter since the undo.
    if (rowIndex < rowCount())
        reloadRows({int(rowIndex)});
}

void TableCoordinator::didUndoRowInsert(qint64 rowIndex)
{
    debugLog("Did undo row insert at index ", rowIndex);
    if (onUndoRowInsert_)
        onUndoRowInsert_(rowIndex);
}

bool TableCoordinator::isOwnTableView(const QVariantMap &userInfo) const
{
    // The sender puts its table view into the notification; comparing it by address keeps a
    // request in one grid from acting on the others.
    return tableView_ && userInfo.value(QStringLiteral("tableView")).value<QObject *>() == tableView_.data();
}

void TableCoordinator::handleDeleteKey(const NotificationCenter::Notification &notification)
{
    const QVariant rowsValue = notification.userInfo.value(QStringLiteral("rows"));
    if (!rowsValue.isValid() || !isOwnTableView(notification.userInfo))
        return;
    QList<int> rows;
    for (const QVariant &row : rowsValue.toList())
        rows << row.toInt();
    // Highest first: dropping an unsaved row moves the rows after it up.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // std::unique drops only neighbours that are equal, so it relies on the sort just above. The
    // rows 3, 7, 3 become 7, 3.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        const auto change = modificationTracker_ ? modificationTracker_->getRowModification(row) : std::nullopt;
        // An unsaved row is handed to the host to be dropped. A stored row is marked in the
        // tracker instead and stays in the grid, painted as pending deletion.
        if (change && change->type == RowModificationType::insert) {
            if (onDeleteNewRow_)
                onDeleteNewRow_(change->rowIndex);
        } else if (modificationTracker_) {
            modificationTracker_->markAsDeleted(row);
        }
    }
    reloadRows(rows);
}

void TableCoordinator::handleCopyKey(const NotificationCenter::Notification &notification)
{
    if (isOwnTableView(notification.userInfo))
        copyRowsAsPlainText();
}

void TableCoordinator::handleForeignKeyNavigation(const NotificationCenter::Notification &notification)
{
    // Here the grid is recognised by the notification's sender, not by an entry in its data as for
    // the other requests.
    if (!tableView_ || notification.object != static_cast<const void *>(tableView_.data()))
        return;
    const QVariantMap &info = notification.userInfo;
    const QVariant constraint = info.value(QStringLiteral("constraintInfo"));
    const QVariant value = info.value(QStringLiteral("currentValue"));
    const QVariant table = info.value(QStringLiteral("referencedTable"));
    // The data arrives as loosely typed variants; a missing or differently typed entry ends the
    // request before any of it is used.
    if (!constraint.canConvert<ConstraintInfo>() || value.typeId() != QMetaType::QString || table.typeId() != QMetaType::QString) {
        debugLog("Invalid foreign key navigation notification data");
        return;
    }
    const auto constraintInfo = constraint.value<ConstraintInfo>();
    if (!constraintInfo.referencedColumns || constraintInfo.referencedColumns->isEmpty())
        return;
    // The values are copied into the lambda because the notification is gone when it runs. For a
    // key over several columns the first referenced column is the one followed.
    QTimer::singleShot(0, this, [this, table = table.toString(), column = constraintInfo.referencedColumns->first(), value = value.toString()] {
        debugLog("Handling foreign key navigation to table: ", table);
        if (onForeignKeyNavigation_)
            onForeignKeyNavigation_(table, column, value);
    });
}

void TableCoordinator::handleTableReloadData(const NotificationCenter::Notification &notification)
{
    const QString name = notification.userInfo.value(QStringLiteral("tableName")).toString();
    // A reload without a table name is meant for every grid; one with a name concerns just the
    // grids of that table.
    if (!name.isEmpty() && name != tableName_)
        return;
    if (isSidebarAnimating_)
        return;
    QTimer::singleShot(0, this, [this] { reloadAll(); });
}

void TableCoordinator::handleQuickLookRequest(const NotificationCenter::Notification &notification)
{
    if (!isOwnTableView(notification.userInfo))
        return;
    showQuickLook(notification.userInfo.value(QStringLiteral("row")).toInt(),
                  notification.userInfo.value(QStringLiteral("column")).toInt());
}

void TableCoordinator::showQuickLook(int row, int column)
{
    // The row is checked against the result's rows, so a padding row, which the model also counts,
    // opens no preview.
    if (!queryResult_ || row < 0 || row >= queryResult_->rows.size() || column < 0 || column >= columns_.size())
        return;
    Q_EMIT quickLookRequested(row, column);
    presentQuickLook(row, column);
}

void TableCoordinator::updateHighlighting(QSet<QString> fields, QSet<qsizetype> rows)
{
    if (fields == highlightedFields_ && rows == highlightedRows_)
        return;
    const bool fieldsChanged = fields != highlightedFields_;
    highlightedFields_ = std::move(fields);
    highlightedRows_ = std::move(rows);
    QTimer::singleShot(0, this, [this, fieldsChanged] {
        if (!highlightedRows_.isEmpty()) {
            QList<int> list;
            // The lambda reads the sets when it runs, so two updates in quick succession both
            // repaint with the latest one.
            for (const qsizetype row : std::as_const(highlightedRows_))
                list << int(row);
            reloadRows(list);
        } else if (fieldsChanged) {
            // The rows highlighted before are no longer known at this point, so the whole grid is
            // repainted to clear them.
            reloadAll();
        }
    });
}

void TableCoordinator::tableViewDoubleClick()
{
    if (const auto cell = tableView_->getCurrentSelectedCell())
        tableView_->enterEditModeForCell(cell->row, cell->column);
}

// MARK: - Menu

void TableCoordinator::menuNeedsUpdate()
{
    const auto clicked = tableView_->getRightClickedCell();
    const bool hasClickedCell = clicked.row >= 0 && clicked.column >= 0;
    const bool hasSelection = !tableView_->selectedRowIndexes().isEmpty();
    if (editMenuItem_)
        editMenuItem_->setEnabled(hasClickedCell && clicked.column < columns_.size()
                                  && !isColumnReadOnly(columns_.at(clicked.column).name));
    if (deleteMenuItem_)
        deleteMenuItem_->setEnabled(clicked.row >= 0 && totalCount_ >= 1 && !isReadOnly_);
    if (addRowMenuItem_)
        addRowMenuItem_->setEnabled(!isReadOnly_);
    if (refreshMenuItem_)
        refreshMenuItem_->setEnabled(true);
    if (quickLookMenuItem_)
        quickLookMenuItem_->setEnabled(hasClickedCell);
    if (copyMenuItem_)
        copyMenuItem_->setEnabled(hasSelection && totalCount_ > 0);
    if (copyRowsAsMenuItem_)
        copyRowsAsMenuItem_->setEnabled(hasSelection && totalCount_ > 0);
}

void TableCoordinator::refreshCurrentTable()
{
    QVariantMap info{{QStringLiteral("tableName"), tableName_}};
    if (currentTab)
        info.insert(QStringLiteral("tabID"), currentTab->id());
    NotificationCenter::shared().post(NotificationNames::tableRefresh, nullptr, info);
}

void TableCoordinator::addRow()
{
    QVariantMap info{{QStringLiteral("tableName"), tableName_}};
    // The tab's id travels along, as two tabs may show a table of the same name.
    if (currentTab)
        info.insert(QStringLiteral("tabID"), currentTab->id());
    NotificationCenter::shared().post(NotificationNames::addNewRecord, this, info);
}

void TableCoordinator::editItem()
{
    const auto cell = tableView_->getCurrentSelectedCell();
    if (!cell || cell->row < 0 || cell->column < 0)
        return;
    tableView_->enterEditModeForCell(cell->row, cell->column);
}

void TableCoordinator::quickLookItem()
{
    const auto cell = tableView_->getCurrentSelectedCell();
    if (!cell || cell->row < 0 || cell->column < 0)
        return;
    showQuickLook(cell->row, cell->column);
}

void TableCoordinator::deleteItem()
{
    const QList<int> rows = tableView_->selectedRowIndexes();
    if (rows.isEmpty())
        return;
    QVariantList list;
    for (int row : rows)
        list << row;
    // Takes the same way as a delete request from elsewhere: handleDeleteKey() of this coordinator
    // picks it up by the table view named here, and other grids ignore it.
    NotificationCenter::shared().post(
        NotificationNames::didRequestDelete, this,
        {{QStringLiteral("rows"), list}, {QStringLiteral("tableView"), QVariant::fromValue(static_cast<QObject *>(tableView_.data()))}});
}

// MARK: - Copies

void TableCoordinator::copyWith(const std::function<std::optional<QString>(const TableCopyFormats::Selection &)> &format)
{
    const QList<int> rows = tableView_->selectedRowIndexes();
    if (rows.isEmpty() || !queryResult_)
        return;
    const auto selection = TableCopyFormats::selection(*queryResult_, rows);
    if (selection.rows.isEmpty() || selection.columnNames.isEmpty())
        return;
    const auto text = format(selection);
    if (!text) {
        debugLog("Failed to serialize JSON: ", "a number has no JSON form");
        return;
    }
    QApplication::clipboard()->setText(*text);
}

void TableCoordinator::copyRowsAsPlainText()
{
    // copyWith() expects an optional, so formats that return plain text are wrapped. JSON returns
    // an optional of its own, since a value may have no JSON form.
    copyWith([](const auto &s) { return std::optional(TableCopyFormats::plainText(s)); });
}

void TableCoordinator::copyRowsAsJSON()
{
    copyWith([](const auto &s) { return TableCopyFormats::json(s); });
}

void TableCoordinator::copyRowsAsHTML()
{
    copyWith([](const auto &s) { return std::optional(TableCopyFormats::html(s)); });
}

void TableCoordinator::copyRowsAsMarkdown()
{
    copyWith([](const auto &s) { return std::optional(TableCopyFormats::markdown(s)); });
}

void TableCoordinator::copyRowsAsCSV()
{
    copyWith([](const auto &s) { return std::optional(TableCopyFormats::csv(s, false)); });
}

void TableCoordinator::copyRowsAsCSVWithHeader()
{
    copyWith([](const auto &s) { return std::optional(TableCopyFormats::csv(s, true)); });
}

void TableCoordinator::copyRowsAsInsertStatement()
{
    // The database type is asked for at each copy, not stored, and may be unknown; the literal
    // style for the INSERT statements is chosen from it.
    const auto literals = TableCopyFormats::literalsFor(databaseType_ ? databaseType_() : std::nullopt);
    // Capturing by reference works because copyWith() calls the format before it returns and does
    // not keep it.
    copyWith([&](const auto &s) { return std::optional(TableCopyFormats::insertStatements(s, tableName_, literals)); });
}

} // namespace vorn

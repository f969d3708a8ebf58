/*
 * Wraps one TableCoordinator, built on first demand from the values given at construction, and
 * passes later values on to it. makeView() and updateView() both go through makeCoordinator(), so
 * either may come first and both reach the same grid.
 */
#include "Views/Documents/TabContent/TableListView/TableListViewController.h"

namespace vorn {

TableListViewController::TableListViewController(Values values) : values_(std::move(values)) {}

TableCoordinator *TableListViewController::makeCoordinator()
{
    if (coordinator_)
        return coordinator_.get();
    // The values are copied out of values_, which keeps its own. The databaseType callback
    // captures the engine itself, so its answer stays the same for the grid's life.
    coordinator_ = std::make_unique<TableCoordinator>(TableCoordinator::Options{
        .schema = values_.schema,
        .queryResult = values_.queryResult,
        .tableName = values_.tableName,
        .onSort = values_.onSort,
        .modificationTracker = values_.modificationTracker,
        .onDeleteNewRow = values_.onDeleteNewRow,
        .onForeignKeyNavigation = values_.onForeignKeyNavigation,
        .highlightedFields = values_.highlightedFields,
        .highlightedRows = values_.highlightedRows,
        .cacheNamespace = values_.cacheNamespace.value_or(QString()),
        .onRowSelected = values_.onRowSelected,
        .onUndoRowInsert = values_.onUndoRowInsert,
        .showPaddingRows = values_.showPaddingRows,
        .isReadOnly = false,
        .databaseType = [type = values_.databaseType] { return type; }});
    return coordinator_.get();
}

QWidget *TableListViewController::makeView()
{
    return makeCoordinator()->setupTableView();
}

void TableListViewController::updateView(Values values)
{
    TableCoordinator *coordinator = makeCoordinator();
    // Raised here but not lowered: an update whose flag is false leaves the coordinator's own flag
    // as it was.
    if (values.needsToSelectLastRow)
        coordinator->needsToSelectLastRow = true;
    coordinator->currentTab = values.selectedTab;
    coordinator->updateRows(std::move(values.queryResult), std::move(values.schema));
    coordinator->updateHighlighting(std::move(values.highlightedFields), std::move(values.highlightedRows));
}

} // namespace vorn

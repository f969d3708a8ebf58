#pragma once

#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"

#include <memory>

namespace vorn {

// Embeds a grid in a screen that describes its content as values: the screen makes one with the
// grid's fixed settings, places its view, and hands it new values on each update. Only the tab,
// rows, schema, highlights and the last-row request reach a living grid; the table name,
// namespace, tracker, callbacks, padding and engine are fixed when the grid is made.
class TableListViewController {
public:
    struct Values {
        QPointer<DatabaseTab> selectedTab;
        std::optional<DatabaseSchemaResult> schema;
        std::optional<QueryResult> queryResult;
        QString tableName;
        std::optional<QString> cacheNamespace;
        std::function<void(const QString &, bool)> onSort;
        TableModificationTracker *modificationTracker = nullptr;
        bool needsToSelectLastRow = false;
        std::function<void(qint64)> onDeleteNewRow;
        std::function<void(const QString &, const QString &, const QString &)> onForeignKeyNavigation;
        QSet<QString> highlightedFields;
        QSet<qsizetype> highlightedRows;
        std::function<void(const QueryRow *)> onRowSelected;
        std::function<void(qint64)> onUndoRowInsert;
        bool showPaddingRows = false;
        std::optional<DatabaseType> databaseType;
    };

    explicit TableListViewController(Values values);

    // Once per embedded grid.
    TableCoordinator *makeCoordinator();
    QWidget *makeView();
    // On every re-evaluation of the declaring screen.
    void updateView(Values values);

    TableCoordinator *coordinator() const { return coordinator_.get(); }

private:
    Values values_;
    std::unique_ptr<TableCoordinator> coordinator_;
};

} // namespace vorn

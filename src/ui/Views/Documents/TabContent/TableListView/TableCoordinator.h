#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/QueryResult.h"
#include "Platform/NotificationCenter.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderCell.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableHeaderView.h"
#include "Views/Documents/TabContent/TableListView/Components/CustomTableView.h"
#include "Views/Documents/TabContent/TableListView/Components/GridCellProvider.h"
#include "Views/Documents/TabContent/TableListView/TableCopyFormats.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace vorn {

class DatabaseTab;
class TableModificationTracker;

// The spine of every result grid: the table's model, the owner of its view and the answer to
// its cell, header, menu and copy questions. It shows the page the host hands it and never
// reads a database; edits go to the tab's tracker. Main thread only.
class TableCoordinator final : public QAbstractTableModel, public GridCellProvider {
    Q_OBJECT
public:
    struct Options {
        std::optional<DatabaseSchemaResult> schema;
        std::optional<QueryResult> queryResult;
        QString tableName;
        std::function<void(const QString &column, bool ascending)> onSort;
        TableModificationTracker *modificationTracker = nullptr;
        std::function<void(qint64 row)> onDeleteNewRow;
        // Kept; the grid's "Refresh" travels as a notification.
        std::function<void()> onRefresh;
        std::function<void(const QString &table, const QString &column, const QString &value)> onForeignKeyNavigation;
        QSet<QString> highlightedFields;
        QSet<qsizetype> highlightedRows;
        QString cacheNamespace;
        // The cells of the newly selected row, or null when no data row is selected.
        std::function<void(const QueryRow *row)> onRowSelected;
        std::function<void(qint64 row)> onUndoRowInsert;
        bool showPaddingRows = false;
        bool isReadOnly = false;
        // The engine the rows come from, asked at each copy (a notebook block can change its
        // connection); none when not known. It decides how the INSERT copy writes literals.
        std::function<std::optional<DatabaseType>()> databaseType;
    };

    // What the cell painter shows for one cell.
    struct CellState {
        enum class Kind { none, padding, text, enumeration };
        Kind kind = Kind::none;
        QString text;
        QString placeholder;
        bool isModified = false;
        bool isMarkedForDeletion = false;
        bool isHighlighted = false;
        bool isForeignKey = false;
        bool isReadOnly = false;
    };

    struct GridColumn {
        QString name;
        QString dataType;
        // How many earlier columns of the result share the name: the cells shown are this
        // column's own, not the first one's of that name.
        qsizetype occurrence = 0;
    };

    static constexpr int paddingRowCount = 3;
    static inline const QSet<QString> schemaLessReadOnlyColumns{QStringLiteral("_id"), QStringLiteral("_creationTime")};

    explicit TableCoordinator(Options options, QObject *parent = nullptr);
    ~TableCoordinator() override;

    // The host's protocol: place the container, then hand over each page.
    QWidget *setupTableView();
    void setupUI();
    void setupTable();
    void rebuildTableStructure();
    void updateRows(std::optional<QueryResult> result, std::optional<DatabaseSchemaResult> newSchema);
    void updateHighlighting(QSet<QString> fields, QSet<qsizetype> rows);

    QWidget *containerView() const { return containerView_; }
    CustomTableView *tableView() const { return tableView_; }
    CustomTableHeaderView *headerView() const { return headerView_; }
    const std::optional<QueryResult> &queryResult() const { return queryResult_; }
    const std::optional<DatabaseSchemaResult> &schema() const { return schema_; }
    qint64 totalCount() const { return totalCount_; }
    const QString &tableName() const { return tableName_; }
    bool isReadOnly() const { return isReadOnly_; }
    const std::optional<QString> &sortColumn() const { return sortColumn_; }
    bool sortAscending() const { return sortAscending_; }
    const QList<GridColumn> &columns() const { return columns_; }
    int columnIndex(const QString &name) const;

    bool needsToSelectLastRow = false;
    QPointer<DatabaseTab> currentTab;

    // Cells and rules.
    CellState cellState(int row, int column) const;
    bool isPaddingRow(int row) const { return row >= totalCount_; }
    bool isColumnReadOnly(const QString &name) const;
    bool usesSchemaLessSystemColumns() const;
    int firstEditableColumnIndex() const;
    void scrollToBottomAndSelectFirstCell();

    // Headers and sorting.
    std::pair<std::optional<QString>, bool> resolveHeaderInfo(const QString &identifier, const std::optional<QString> &dataType) const;
    void refreshColumnHeadersFromSchema();
    void updateTableHeaders();
    // A header click: the next step of the sort cycle, handed to the host to re-query; nothing
    // where no host sorts.
    void sortTableData(const QString &column);
    // Shows the sort the rows were loaded with, without loading (none after a query of the bar).
    void showSort(std::optional<QString> column, bool ascending);
    const CustomTableHeaderCell *headerCell(int column) const;

    // Widths.
    static int determineSampleSize(qint64 totalRows);
    static QList<qint64> generateSampleIndices(qint64 totalRows, int sampleSize);
    static QString formatValueForWidthCalculation(const std::optional<DatabaseValue> &value);
    void preCalculateOptimalColumnWidths(const QList<GridColumn> &columns, const QueryResult &result);
    void recalculateColumnWidthsIfNeeded(const QueryResult &result);
    // The width the sampled cells of `name` in `result` and its title need.
    double measuredWidth(const QString &name, const QueryResult &result, const QList<qint64> &sample) const;
    double sizeToFitWidthOfColumn(int column) const;
    QString autosaveKey() const;
    QString persistedKey(const QString &identifier) const { return autosaveKey() + QLatin1Char('.') + identifier; }
    const QHash<QString, double> &columnWidthCache() const { return columnWidthCache_; }
    const QSet<QString> &knownColumns() const { return knownColumns_; }
    // What the user dragged during this run, shared by every grid.
    static QHash<QString, double> &persistedColumnWidths();
    static QHash<QString, QStringList> &persistedColumnOrder();
    // The user-defaults key of the grid's column autosave.
    QString autosaveSettingsKey() const;

    // Edits and commands.
    bool handleUndo();
    void tableViewDoubleClick();
    void menuNeedsUpdate();
    QMenu *menu() const { return menu_; }
    QAction *editMenuItem() const { return editMenuItem_; }
    QAction *deleteMenuItem() const { return deleteMenuItem_; }
    QAction *addRowMenuItem() const { return addRowMenuItem_; }
    QAction *refreshMenuItem() const { return refreshMenuItem_; }
    QAction *quickLookMenuItem() const { return quickLookMenuItem_; }
    QAction *copyMenuItem() const { return copyMenuItem_; }
    QAction *copyRowsAsMenuItem() const { return copyRowsAsMenuItem_; }
    void refreshCurrentTable();
    void addRow();
    void editItem();
    void quickLookItem();
    void deleteItem();
    void showQuickLook(int row, int column);

    // Quick Look of one cell: what it shows and what a save compares against.
    struct QuickLookState {
        QString currentValue;
        QString originalValue;
    };
    QuickLookState quickLookState(const std::optional<DatabaseValue> &value, int row, const QString &columnName) const;
    static QString rawValueForQuickLook(const std::optional<DatabaseValue> &value);
    // A save from the popover: nothing when unchanged, the pending edit dropped when back at the
    // original, else a pending edit; never for a column the grid keeps read-only.
    void handleQuickLookSave(int row, const QString &columnName, const QString &dataType, const QString &currentValue,
                             const QString &originalValue, const QString &newValue);

    // Copies; each leaves the clipboard alone when there is nothing to copy.
    void copyRowsAsPlainText();
    void copyRowsAsJSON();
    void copyRowsAsHTML();
    void copyRowsAsMarkdown();
    void copyRowsAsCSV();
    void copyRowsAsCSVWithHeader();
    void copyRowsAsInsertStatement();

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // GridCellProvider
    EditableCell *editableCell(int row, int column) override;
    bool isTextCell(int row, int column) const override;
    std::optional<ForeignKeyCell> foreignKeyCell(int row, int column) const override;
    bool activateCellControl(int row, int column) override;

Q_SIGNALS:
    // Quick Look of a cell was asked for (the key, the menu or a notification of this grid).
    void quickLookRequested(int row, int column);

private:
    class UndoBridge;
    friend class UndoBridge;

    QList<GridColumn> columnList() const;
    void createColumn(const GridColumn &column);
    void applyWidth(int column, double width);
    void applyColumnOrder(const QStringList &order);
    void reloadRows(const QList<int> &rows);
    void reloadAll();
    void setDisplayedRowCount(qint64 count);
    void endEditingHere();
    void publishSelection();
    void saveAutosave() const;
    QVariantMap loadAutosave() const;
    std::optional<ConstraintInfo> foreignKeyConstraint(const QString &column) const;
    std::optional<QList<int>> selectedRows() const;
    void copyWith(const std::function<std::optional<QString>(const TableCopyFormats::Selection &)> &format);

    void didUndoModification(qint64 rowIndex, const QString &columnName);
    void didUndoRowInsert(qint64 rowIndex);
    void handleDeleteKey(const NotificationCenter::Notification &notification);
    void handleCopyKey(const NotificationCenter::Notification &notification);
    void handleForeignKeyNavigation(const NotificationCenter::Notification &notification);
    void handleTableReloadData(const NotificationCenter::Notification &notification);
    void handleQuickLookRequest(const NotificationCenter::Notification &notification);
    void presentQuickLook(int row, int column);
    bool isOwnTableView(const QVariantMap &userInfo) const;

    std::optional<DatabaseSchemaResult> schema_;
    qint64 totalCount_ = 0;
    std::optional<QueryResult> queryResult_;
    bool showPaddingRows_ = false;
    bool isReadOnly_ = false;
    QPointer<QWidget> containerView_;
    QPointer<CustomTableView> tableView_;
    QPointer<CustomTableHeaderView> headerView_;
    QHash<QString, double> columnWidthCache_;
    QSet<QString> knownColumns_;
    // Columns whose width is still the measured one (no drag, no remembered width): each new page
    // widens them when its sample needs more room.
    QSet<QString> measuredColumns_;
    std::optional<QString> sortColumn_;
    bool sortAscending_ = true;
    std::function<void(const QString &, bool)> onSort_;
    std::function<void(qint64)> onDeleteNewRow_;
    std::function<void()> onRefresh_;
    std::function<void(const QString &, const QString &, const QString &)> onForeignKeyNavigation_;
    std::function<void(const QueryRow *)> onRowSelected_;
    std::function<void(qint64)> onUndoRowInsert_;
    std::function<std::optional<DatabaseType>()> databaseType_;
    QString tableName_;
    QString cacheNamespace_;
    QPointer<TableModificationTracker> modificationTracker_;
    std::shared_ptr<UndoBridge> undoBridge_;
    QPointer<QMenu> menu_;
    QPointer<QAction> editMenuItem_, deleteMenuItem_, addRowMenuItem_, refreshMenuItem_, quickLookMenuItem_,
        copyMenuItem_, copyRowsAsMenuItem_;
    QSet<QString> highlightedFields_;
    QSet<qsizetype> highlightedRows_;
    bool isSidebarAnimating_ = false;

    // The model's own view of the page: what rowCount() and columnCount() report.
    qint64 displayedRowCount_ = 0;
    QList<GridColumn> columns_;
    QList<CustomTableHeaderCell> headerCells_;
    bool tableConfigured_ = false;
    // The row index last handed to the current tab as its selection.
    std::optional<int> publishedRow_;
    // Set while the grid itself sizes or moves columns, so that only the user's changes persist.
    bool applyingLayout_ = false;
};

} // namespace vorn

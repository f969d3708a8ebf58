#pragma once

#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaResult.h"
#include "Models/DatabaseType.h"
#include "Platform/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace vorn {

class CustomTableView;
class SchemaGrid;
class SchemaModificationTracker;
class SplitView;
class StyledButton;

// The type names the column grid offers for an engine; any other text may be typed too.
QStringList columnTypeNames(DatabaseType engine);

// A table tab's schema editor: the table's name (renamed in place), a search over the columns,
// and a split at 0.6 between the column grid (name, type, nullable, default) and the index grid
// (name, columns, unique). Every edit goes to the tab's tracker; an edit that brings a column
// back to its loaded state withdraws its record. Nothing reaches the database before a commit.
class SchemaModeView final : public QWidget {
    Q_OBJECT
public:
    enum ColumnField { columnName, columnType, columnNullable, columnDefault };
    enum IndexField { indexName, indexColumns, indexUnique };

    // The engine is the window's connection's when not given.
    SchemaModeView(std::optional<DatabaseSchemaResult> schema, std::optional<QList<DatabaseIndexInfo>> indexes, QString tableName,
                   std::optional<QString> schemaName, SchemaModificationTracker *modificationTracker,
                   std::optional<DatabaseType> engine = std::nullopt, NotificationCenter *center = nullptr, QWidget *parent = nullptr);
    ~SchemaModeView() override;

    // The loaded state; the tracker's records are shown over it.
    void setSchema(std::optional<DatabaseSchemaResult> schema, std::optional<QList<DatabaseIndexInfo>> indexes);
    void setTableName(const QString &tableName);

    double splitRatio() const { return splitRatio_; }
    const QString &searchText() const { return searchText_; }
    void setSearchText(const QString &text);

    CustomTableView *columnTable() const;
    CustomTableView *indexTable() const;
    QLineEdit *renameField() const { return renameField_; }
    QLineEdit *searchField() const { return searchField_; }
    SplitView *splitView() const { return splitView_; }
    // What the column grid shows in a cell (a pending change's value over the loaded one).
    QString columnText(int row, ColumnField field) const;
    int columnRowCount() const;
    int columnRow(const QString &name) const;
    QString indexText(int row, IndexField field) const;
    int indexRowCount() const;

    // The edits the cells send, also reachable without a cell.
    void editColumn(int row, ColumnField field, const QString &value);
    void editIndex(int row, IndexField field, const QString &value);
    void commitRename(const QString &newName);

private:
    struct ColumnRow;
    void rebuildColumns();
    void rebuildIndexes();
    void startEditingNewColumn();
    // The pending rename's name, else the table's; the rename buttons go.
    void showTableName();

    std::optional<DatabaseSchemaResult> schema_;
    QList<DatabaseIndexInfo> indexes_;
    QString tableName_;
    std::optional<QString> schemaName_;
    QPointer<SchemaModificationTracker> tracker_;
    DatabaseType engine_;
    NotificationCenter *center_;
    NotificationCenter::Token reloadObserver_;
    double splitRatio_ = 0.6;
    QString searchText_;

    QLineEdit *renameField_ = nullptr;
    StyledButton *renameCancel_ = nullptr;
    StyledButton *renameSave_ = nullptr;
    QLineEdit *searchField_ = nullptr;
    SplitView *splitView_ = nullptr;
    SchemaGrid *columnGrid_ = nullptr;
    SchemaGrid *indexGrid_ = nullptr;
};

} // namespace vorn

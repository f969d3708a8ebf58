#pragma once

#include "Models/ColumnModification.h"
#include "Models/IndexModification.h"
#include "Models/SchemaModificationPlan.h"
#include "Models/TableRename.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace vorn {

// The structure edits of one table tab not yet applied: columns and indexes added, changed or
// dropped, and a rename of the table. A passive store: what it is handed is taken whole and the
// newest record of a column replaces its earlier ones. undo() withdraws the newest tracked
// record; it never restores one. Main thread only.
class SchemaModificationTracker final : public QObject {
    Q_OBJECT
public:
    SchemaModificationTracker() = default;

    const QList<ColumnModification> &columnModifications() const { return columnModifications_; }
    const QList<IndexModification> &indexModifications() const { return indexModifications_; }
    const std::optional<TableRename> &tableRename() const { return tableRename_; }
    void setTableRename(std::optional<TableRename> rename);

    bool hasModifications() const;
    qsizetype totalModificationCount() const;
    QList<ColumnModification> columnAdditions() const { return columnsOf(SchemaModificationType::addColumn); }
    QList<ColumnModification> columnUpdates() const { return columnsOf(SchemaModificationType::modifyColumn); }
    QList<ColumnModification> columnDeletions() const { return columnsOf(SchemaModificationType::dropColumn); }
    QList<IndexModification> indexAdditions() const { return indexesOf(SchemaModificationType::createIndex); }
    QList<IndexModification> indexUpdates() const { return indexesOf(SchemaModificationType::modifyIndex); }
    QList<IndexModification> indexDeletions() const { return indexesOf(SchemaModificationType::dropIndex); }
    qsizetype pendingDeletionCount() const { return columnDeletions().size(); }
    qsizetype pendingIndexDeletionCount() const { return indexDeletions().size(); }

    void trackColumnAddition(const DatabaseSchemaInfo &column);
    void updateColumnAddition(const QString &originalName, const DatabaseSchemaInfo &updatedColumn);
    void trackColumnModification(const DatabaseSchemaInfo &original, const DatabaseSchemaInfo &modified);
    void trackColumnDeletion(const DatabaseSchemaInfo &column);
    void removeColumnModification(const QString &name);
    std::optional<ColumnModification> getColumnModification(const QString &name) const;
    // The pending change of the loaded column of that name; a pending addition that carries the
    // same name is another column and is not returned.
    std::optional<ColumnModification> getColumnUpdate(const QString &name) const;
    bool isColumnMarkedForDeletion(const QString &name) const;
    bool isColumnNew(const QString &name) const;
    bool isColumnNewByOrdinal(std::optional<qint64> ordinal) const;
    std::optional<QString> getNewColumnName(std::optional<qint64> ordinal) const;

    void trackIndexAddition(const DatabaseIndexInfo &index);
    void updateIndexAddition(const QString &originalName, const DatabaseIndexInfo &updatedIndex);
    void trackIndexModification(const DatabaseIndexInfo &original, const DatabaseIndexInfo &modified);
    void trackIndexDeletion(const DatabaseIndexInfo &index);
    void removeIndexModification(const QString &name);
    std::optional<IndexModification> getIndexModification(const QString &name) const;
    // Likewise for the loaded index of that name.
    std::optional<IndexModification> getIndexUpdate(const QString &name) const;
    bool isIndexMarkedForDeletion(const QString &name) const;
    bool isIndexNew(const QString &name) const;

    void trackTableRename(const QString &from, const QString &to);
    void removeTableRename();
    bool undo();
    void clearAll();
    // Withdraws the records that a failed commit applied all the same (by id), and the rename
    // when it ran; the history keeps its entries, as removal by name does.
    void withdrawApplied(const SchemaModificationPlan &applied);
    QStringList validateModifications() const;
    // The six lists, and the pending rename.
    SchemaModificationPlan snapshot() const;

Q_SIGNALS:
    void columnModificationsChanged();
    void indexModificationsChanged();
    void tableRenameChanged();

private:
    QList<ColumnModification> columnsOf(SchemaModificationType type) const;
    QList<IndexModification> indexesOf(SchemaModificationType type) const;
    const ColumnModification *findColumn(const QString &name, std::optional<SchemaModificationType> type) const;
    const IndexModification *findIndex(const QString &name, std::optional<SchemaModificationType> type) const;

    QList<ColumnModification> columnModifications_;
    QList<IndexModification> indexModifications_;
    std::optional<TableRename> tableRename_;
    QList<std::variant<ColumnModification, IndexModification>> modificationHistory_;
};

} // namespace vorn

#pragma once

#include "Database/IndexType.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// One index of a table.
struct DatabaseIndexInfo {
    QString name;
    QString tableName;
    QString schemaName;
    // Key columns or key expressions, in index order.
    QStringList columns;
    IndexType indexType = IndexType::btree;
    bool isUnique = false;
    bool isPrimaryKey = false;
    // The full definition statement as the catalog gives it.
    std::optional<QString> definition;
    // The predicate of a partial index.
    std::optional<QString> condition;
    // Non-key columns carried in the index.
    std::optional<QStringList> includeColumns;
    std::optional<QString> comment;

    QString columnsDisplay() const;
    // None when includeColumns is missing or empty.
    std::optional<QString> includeColumnsDisplay() const;

    friend bool operator==(const DatabaseIndexInfo &, const DatabaseIndexInfo &) = default;
};

} // namespace vorn

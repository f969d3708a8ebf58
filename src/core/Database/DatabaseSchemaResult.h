#pragma once

#include "Database/DatabaseSchemaInfo.h"

#include <QList>
#include <QString>

namespace vorn {

// The columns of one table.
struct DatabaseSchemaResult {
    QString tableName;
    // "main" for SQLite files.
    QString schemaName;
    // In table order.
    QList<DatabaseSchemaInfo> columns;
    // The number of columns, as the drivers fill it.
    qint64 totalCount = 0;

    qsizetype columnCount() const noexcept { return columns.size(); }
    // The first column of exactly that name (case-sensitive), or null. Points into this result.
    const DatabaseSchemaInfo *column(const QString &named) const;

    friend bool operator==(const DatabaseSchemaResult &, const DatabaseSchemaResult &) = default;
};

} // namespace vorn

#pragma once

#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaResult.h"
#include "Drivers/PostgreSQL/PostgreSQLRowKey.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <libpq-fe.h>

#include <utility>

namespace vorn {

// The catalog statements that describe one table, and how their rows read. Every statement
// takes $1 the table name and $2 the schema name. Reading throws DatabaseError when a row
// lacks a value the statement promises.
class PostgreSQLSchemaReader {
public:
    // Where the statements of columns carry the table's name.
    static constexpr int tableNameColumn = 21;
    // Columns in table order with type, nullability, default, enum labels, and one row per
    // foreign key a column belongs to (key columns paired by position).
    static const QByteArray columnsStatement;
    static DatabaseSchemaResult readColumns(const PGresult *result, const QString &table, const QString &schema);
    // As columnsStatement for every table and view of `schema`, the rows of one table together;
    // tableRows gives each table's rows [first, end). The schema is written into the statement
    // as a literal, so that it has no parameters: prepared, it is planned once, where a
    // parameter would have it planned afresh on each of a session's first executions.
    static QByteArray schemaColumnsStatement(const QString &schema);
    static QHash<QString, std::pair<int, int>> tableRows(const PGresult *result);
    static DatabaseSchemaResult readColumns(const PGresult *result, int firstRow, int endRow, const QString &table,
                                            const QString &schema);

    // Key and included columns by their own names; key expressions as the server writes them,
    // also listed in `expressions`.
    static const QByteArray indexesStatement;
    static QList<DatabaseIndexInfo> readIndexes(const PGresult *result, const QString &table, const QString &schema);

    // The primary key, then the unique keys over plain columns (NOT NULL ones first, shorter
    // first): rows of is_primary and the key's columns in key order.
    static const QByteArray rowKeyStatement;
    static PostgreSQLRowKey readRowKey(const PGresult *result);

    // The primary key's columns, one row each, in column-number order (not the key's own order),
    // so pages are ordered by the lowest-numbered key column first; no rows without one.
    static const QByteArray primaryKeyOrderStatement;

    // One row: the column's type in format_type form and its bare name, or none.
    static const QByteArray columnTypeStatement;
};

} // namespace vorn

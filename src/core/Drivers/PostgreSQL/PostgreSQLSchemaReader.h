#pragma once

#include "Database/DatabaseIndexInfo.h"
#include "Database/DatabaseSchemaResult.h"
#include "Drivers/PostgreSQL/PostgreSQLRowKey.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libpq-fe.h>

namespace vorn {

// The catalog statements that describe one table, and how their rows read. Every statement
// takes $1 the table name and $2 the schema name. Reading throws DatabaseError when a row
// lacks a value the statement promises.
class PostgreSQLSchemaReader {
public:
    // Columns in table order with type, nullability, default, enum labels, and one row per
    // foreign key a column belongs to (key columns paired by position).
    static const QByteArray columnsStatement;
    static DatabaseSchemaResult readColumns(const PGresult *result, const QString &table, const QString &schema);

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

    // Text split at commas, empty pieces dropped, spaces and tabs trimmed.
    static QStringList splitList(const QString &text);
};

} // namespace vorn

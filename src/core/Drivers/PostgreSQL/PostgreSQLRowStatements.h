#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/DatabaseValue.h"
#include "Drivers/PostgreSQL/PostgreSQLRowKey.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vorn {

// The statements of a page read and of single-row writes. Every value is a bound parameter
// ($1, $2, ...) in the server's text form; names are quoted identifiers. Building throws
// DatabaseError for values that do not fit their column and for rows that cannot be addressed.
class PostgreSQLRowStatements {
public:
    struct Statement {
        QString sql;
        QList<std::optional<QByteArray>> parameters;
    };
    // One key column of a row's address and its value: encoded for the column's type, or, for
    // the server's own text of the value, sent as it stands for the server to read as the
    // column's type, which finds exactly the value it gave.
    struct KeyValue {
        QString column;
        DatabaseValue value;
        bool serverText = false;
    };
    // The columns and values that name one row.
    using RowAddress = QList<KeyValue>;

    // Every filter entry but "rawQuery": quoted column " = $n" (null: " IS NULL"), joined by
    // " AND "; parameters numbered from 1. Empty text without conditions.
    static Statement buildWhereClause(const DatabaseValue::Object &filter);
    // The sort column when `shape` (a result or a description) has a column of that exact name;
    // none otherwise: the header's column may have gone since (renamed or dropped, by another
    // session too), and the page is then read as if no sort were given.
    static std::optional<QString> sortColumnIn(const PGresult *shape, const std::optional<QString> &sortBy);
    // "ORDER BY "c" ASC|DESC" for a valid sort column, else by the primary key's columns
    // ascending, else empty.
    static QString buildOrderByClause(const std::optional<QString> &sortBy, std::optional<bool> ascending,
                                      const std::optional<QStringList> &primaryKey);
    // "ORDER BY" the primary key's columns ascending, each by the name `description` (a
    // statement's described result) gives the column the server traces to it (table and column
    // number, as row keys are found); empty when the table has no primary key, when the result
    // lacks one of its columns, or when another column shares that one's name (a query over the
    // result could not name it).
    static QString primaryKeyOrder(const PostgreSQLRowKey &key, const PGresult *description);
    static Statement selectPage(const QString &quotedTable, const DatabaseValue::Object &filter, const QString &orderBy,
                                qint64 limit, qint64 skip);
    // A page query's one statement, a plain read as the server's parser found it, with the page's
    // bounds: its bytes as they were read, inside. A non-empty `orderBy` (an ORDER BY clause)
    // orders the whole query's rows before they are bounded.
    static QByteArray boundedPageQuery(const QByteArray &statement, qint64 limit, qint64 skip,
                                       const QString &orderBy = {});

    // Every key column name `id` holds passes the column-name check (throws its
    // configurationError otherwise).
    static void checkKeyColumns(const DatabaseRecordID &id);
    // The key columns and values of the row `id` names: an `object` value gives several key
    // columns at once, each a text in the server's own form (as QueryResult::rowKey carries it)
    // or another value to encode; any other value names the one column `id.columnName` and is
    // encoded. The columns must be the table's primary key or one of its unique keys, with no
    // NULL value.
    static RowAddress rowAddress(const DatabaseRecordID &id, const PostgreSQLRowKey &key, const QString &table);

    // Columns in ascending name order.
    static Statement insert(const QString &quotedTable, const DatabaseValue::Object &document,
                            const DatabaseSchemaResult &schema);
    static Statement update(const QString &quotedTable, const DatabaseValue::Object &data, const RowAddress &address,
                            const DatabaseSchemaResult &schema);
    static Statement remove(const QString &quotedTable, const RowAddress &address, const DatabaseSchemaResult &schema);

    // "no row has "id" = 5" and the like, for a write that changed nothing.
    static QString describe(const RowAddress &address);
};

} // namespace vorn

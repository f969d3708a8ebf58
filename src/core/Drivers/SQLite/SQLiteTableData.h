#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryResult.h"
#include "Protocols/FindDocumentsRequest.h"
#include "Protocols/TableKey.h"

#include <QList>
#include <QString>

#include <optional>

namespace vorn {

class SQLiteConnection;

// Pages of a table and single-row writes, on an open connection. Every value travels as a
// bound parameter; failures throw DatabaseError.
class SQLiteTableData {
public:
    // The conditions of a filter dictionary (without "WHERE"), and their parameters in order.
    struct Conditions {
        QString text;
        QList<DatabaseValue> binds;
    };

    // A table page carries each row's exact key (QueryResult::rowKey) when the result holds the
    // table's key: the key columns, or the rowid read alongside without being shown. A page
    // query must be one statement that only reads; it is read as a subquery under the page's
    // limit and offset.
    static QueryResult findDocuments(SQLiteConnection &connection, const FindDocumentsRequest &request);
    // The primary key; else the unique key over NOT NULL plain columns with the fewest columns;
    // else the rowid (under one of its names that no column takes); else none.
    static TableKey tableKey(SQLiteConnection &connection, const QString &table);
    static void createDocument(SQLiteConnection &connection, const QString &table,
                               const DatabaseValue::Object &document);
    // Changes exactly one row: a key that matches no row or several rows changes nothing and
    // fails. An `object` id names the row by each of its members (a rowid name: the rowid).
    static void updateDocument(SQLiteConnection &connection, const QString &table, const DatabaseRecordID &id,
                               const DatabaseValue::Object &data);
    // Deletes exactly one row, with the same rule.
    static void deleteDocument(SQLiteConnection &connection, const QString &table, const DatabaseRecordID &id);

    // Every entry but "rawQuery": quoted key " = ?" (null: " IS NULL"), joined by " AND ".
    static Conditions buildWhereClause(const DatabaseValue::Object &filter);
    // "ORDER BY "col" ASC|DESC", or empty for an absent or empty column.
    static QString buildOrderByClause(const std::optional<QString> &sortBy, std::optional<bool> ascending);
    // The text of the "rawQuery" entry when it holds a non-blank statement.
    static std::optional<QString> rawQuery(const DatabaseValue::Object &filter);

private:
    // The WHERE condition naming the row `id` names, its parameters and its text for messages.
    struct KeyCondition {
        QString sql;
        QList<DatabaseValue> binds;
        QString description;
    };
    static KeyCondition keyCondition(SQLiteConnection &connection, const QString &quotedTable,
                                     const DatabaseRecordID &id);
    static void writeOneRow(SQLiteConnection &connection, const QString &sql, const QList<DatabaseValue> &binds,
                            const QString &key, const char *verb);
    static QString keyColumnSQL(SQLiteConnection &connection, const QString &quotedTable, const QString &column);
};

} // namespace vorn

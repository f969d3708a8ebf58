#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryResult.h"
#include "Protocols/FindDocumentsRequest.h"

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

    static QueryResult findDocuments(SQLiteConnection &connection, const FindDocumentsRequest &request);
    static void createDocument(SQLiteConnection &connection, const QString &table,
                               const DatabaseValue::Object &document);
    // Changes exactly one row: a key that matches no row or several rows changes nothing and
    // fails.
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
    static void writeOneRow(SQLiteConnection &connection, const QString &sql, const QList<DatabaseValue> &binds,
                            const DatabaseRecordID &id, const char *verb);
    static QString keyColumnSQL(SQLiteConnection &connection, const QString &quotedTable, const QString &column);
};

} // namespace vorn

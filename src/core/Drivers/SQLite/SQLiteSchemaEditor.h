#pragma once

#include "Database/DatabaseSchema.h"

#include <QString>

namespace vorn {

class SQLiteConnection;

// Table, column and index changes as single ALTER, CREATE and DROP statements. Failures throw
// DatabaseError.
class SQLiteSchemaEditor {
public:
    static void renameTable(SQLiteConnection &connection, const QString &from, const QString &to);
    static void dropTable(SQLiteConnection &connection, const QString &table);
    static void addColumn(SQLiteConnection &connection, const QString &table, const DatabaseSchemaInfo &column);
    // Renames the column. SQLite cannot change a column's type, nullability or default in
    // place: a change that asks for any of those fails (notImplemented) naming it, and nothing
    // runs.
    static void modifyColumn(SQLiteConnection &connection, const QString &table, const QString &columnName,
                             const DatabaseSchemaInfo &newColumn);
    static void dropColumn(SQLiteConnection &connection, const QString &table, const QString &columnName);
    // An index column that names no column of the table fails the statement.
    static void createIndex(SQLiteConnection &connection, const QString &table, const DatabaseIndexInfo &index);
    static void dropIndex(SQLiteConnection &connection, const QString &indexName);

    // The text after the type in ADD COLUMN: NOT NULL and DEFAULT as the description asks; a
    // default that is more than one expression throws DatabaseError.
    static QString columnSuffix(const DatabaseSchemaInfo &column);
};

} // namespace vorn

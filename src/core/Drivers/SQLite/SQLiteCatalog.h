#pragma once

#include "Database/DatabaseSchema.h"
#include "Protocols/DatabaseWrapper.h"

#include <QList>
#include <QString>

namespace vorn {

class SQLiteConnection;

// What the SQLite catalog (sqlite_master and the table PRAGMAs) says about the open file.
// Failures throw DatabaseError.
class SQLiteCatalog {
public:
    // Tables and views by name, without SQLite's own sqlite_* objects.
    static QList<CollectionHandle> listCollections(SQLiteConnection &connection);
    // Columns with defaults, primary key and foreign keys; a missing table has no columns.
    static DatabaseSchemaResult getSchema(SQLiteConnection &connection, const QString &table);
    static QList<DatabaseIndexInfo> getIndexes(SQLiteConnection &connection, const QString &table);
};

} // namespace vorn

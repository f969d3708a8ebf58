#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryResultStore.h"

struct sqlite3_stmt;

namespace vorn {

// The two conversions between DatabaseValue and SQLite's storage classes. A cell keeps its
// class: INTEGER reads as int, REAL as double, TEXT as string, BLOB as data, NULL as null, and
// each of those binds back with the same class, so a key read from a page matches its row
// whatever the column's affinity.
class SQLiteValueConverter {
public:
    // Binds `value` to the 1-based parameter: bool as INTEGER 0 or 1, int and int64 as INTEGER,
    // double as REAL, the text cases as TEXT, date as TEXT in ISO 8601 UTC with whole seconds,
    // data as BLOB, uuid as its upper-case text, array and object as their description, null
    // as NULL. Returns SQLite's result code.
    static int bind(sqlite3_stmt *statement, int parameter, const DatabaseValue &value);

    // The cell of the current row at the 0-based column.
    static DatabaseValue cell(sqlite3_stmt *statement, int column);
    // The same cell into the last row of `store`, its text and bytes copied once.
    static void cellInto(QueryResultStore &store, qsizetype position, sqlite3_stmt *statement, int column);

    // The ISO 8601 text a date binds as: 2024-05-01T13:45:00Z.
    static QString dateText(DatabaseDate date);
};

} // namespace vorn

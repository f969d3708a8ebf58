#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryResultStore.h"

#include <QByteArray>
#include <QString>

#include <mysql.h>

namespace vorn {

// One bind value of a prepared statement with the storage its MYSQL_BIND points into; keep it
// in place (no copy or move) once attached.
struct MySQLBindValue {
    enum_field_types type = MYSQL_TYPE_NULL;
    bool isUnsigned = false;
    long long integer = 0;
    double real = 0;
    signed char tiny = 0;
    MYSQL_TIME time{};
    QByteArray bytes;
    unsigned long length = 0;

    void attach(MYSQL_BIND &bind);
};

// Values between the MySQL client's cells and binds and the engine-neutral value model.
namespace MySQLValues {

// A string-typed column of the binary character set (BINARY, VARBINARY, the BLOB types) and a
// BIT column hold bytes, not text: their cells are `data`.
bool holdsBytes(const MYSQL_FIELD &field);
// What the column's cells with a value carry: "string" and "text", or "binary" and "bytes".
QueryResultStore::Labels labels(const MYSQL_FIELD &field);
// What a NULL cell carries.
QueryResultStore::Labels nullLabels();
// One cell of a text-protocol row into the last row of `store`: the server's text, the bytes of
// a binary column, or no value for SQL NULL.
void decodeInto(QueryResultStore &store, qsizetype column, const MYSQL_FIELD &field, const char *bytes,
                unsigned long length);
// The same, with holdsBytes of the cell's column already known.
inline void decodeInto(QueryResultStore &store, qsizetype column, bool bytesColumn, const char *bytes, unsigned long length)
{
    if (!bytes)
        store.setMissing(column);
    else if (bytesColumn)
        store.setData(column, bytes, qsizetype(length));
    else
        store.setText(column, bytes, qsizetype(length));
}
// The same cell as a value: null for SQL NULL.
DatabaseValue decode(const MYSQL_FIELD &field, const char *bytes, unsigned long length);
MySQLBindValue convertToMySQLBindable(const DatabaseValue &value);
// The protocol's name of a column type, without "MYSQL_TYPE_", lower case: "long", "blob".
QString typeName(enum_field_types type);

} // namespace MySQLValues

} // namespace vorn

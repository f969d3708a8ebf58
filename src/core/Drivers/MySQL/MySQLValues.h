#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryRowInfo.h"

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

// One cell of a text-protocol row. A string-typed column of the binary character set (BINARY,
// VARBINARY, the BLOB types) holds bytes, not text: its cell is `data`.
QueryRowInfo decode(const MYSQL_FIELD &field, const char *bytes, unsigned long length);
bool holdsBytes(const MYSQL_FIELD &field);
MySQLBindValue convertToMySQLBindable(const DatabaseValue &value);
// The protocol's name of a column type, without "MYSQL_TYPE_", lower case: "long", "blob".
QString typeName(enum_field_types type);

} // namespace MySQLValues

} // namespace vorn

#pragma once

#include "support/TestPaths.h"

#include <QString>

#include <sqlite3.h>

// The one place that names the folder of the chinook sample (MIT), kept in the repository so a
// clone alone passes its tests.
namespace vorn::test {

inline QString chinookFile(const QString &name)
{
    return sourcePath(QStringLiteral("/tests/data/chinook/")) + name;
}

// The first value of a query, read from a SQLite file by the sqlite3 library itself.
inline QString sqliteValue(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    QString value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

} // namespace vorn::test

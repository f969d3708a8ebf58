#include "Drivers/SQLite/SQLiteConnection.h"

#include "Drivers/SQLite/SQLiteError.h"

#include <QFile>

#include <sqlite3.h>

namespace vorn {

std::unique_ptr<SQLiteConnection> SQLiteConnection::open(const QString &path)
{
    sqlite3 *database = nullptr;
    // No SQLITE_OPEN_CREATE: a mistyped or moved path must not become a new empty database.
    // No mutex: the connection belongs to its driver's actor and is used on that thread alone,
    // and a lock around every column read costs a fifth of reading a page.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &database, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = database ? QString::fromUtf8(sqlite3_errmsg(database))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = database ? sqlite3_extended_errcode(database) : rc;
        sqlite3_close_v2(database);
        throw SQLiteError(code, message);
    }
    sqlite3_extended_result_codes(database, 1);
    std::unique_ptr<SQLiteConnection> connection(new SQLiteConnection(database));
    // Opening is lazy in SQLite; reading the schema cookie touches the header and the lock.
    connection->execute(QByteArrayLiteral("PRAGMA schema_version"));
    return connection;
}

SQLiteConnection::~SQLiteConnection()
{
    sqlite3_close_v2(database_);
}

void SQLiteConnection::fail(int resultCode) const
{
    const int offset = sqlite3_error_offset(database_);
    throw SQLiteError(sqlite3_extended_errcode(database_) ? sqlite3_extended_errcode(database_) : resultCode,
                      QString::fromUtf8(sqlite3_errmsg(database_)),
                      offset >= 0 ? std::optional<int>(offset) : std::nullopt);
}

SQLiteStatement SQLiteConnection::prepare(const QByteArray &sql)
{
    sqlite3_stmt *statement = nullptr;
    const int rc = sqlite3_prepare_v2(database_, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    if (!statement)
        throw SQLiteError(SQLITE_MISUSE, QStringLiteral("not an SQL statement"));
    return SQLiteStatement(database_, statement);
}

std::optional<SQLiteStatement> SQLiteConnection::prepareNext(const char *&cursor, const char *end)
{
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(database_, cursor, static_cast<int>(end - cursor), &statement, &tail);
    if (rc != SQLITE_OK)
        fail(rc);
    cursor = (tail && tail > cursor) ? tail : end;
    if (!statement)
        return std::nullopt;
    return SQLiteStatement(database_, statement);
}

void SQLiteConnection::execute(const QByteArray &sql, const QList<DatabaseValue> &binds)
{
    SQLiteStatement statement = prepare(sql);
    statement.bindAll(binds);
    statement.run();
}

qint64 SQLiteConnection::changes() const
{
    return sqlite3_changes64(database_);
}

bool SQLiteConnection::isReadOnly() const
{
    return sqlite3_db_readonly(database_, "main") == 1;
}

QString SQLiteConnection::libraryVersion()
{
    return QString::fromLatin1(sqlite3_libversion());
}

} // namespace vorn

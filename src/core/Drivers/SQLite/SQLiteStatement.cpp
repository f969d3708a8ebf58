/*
 * Wraps a prepared sqlite3 statement: bind values, step through rows, then read cells of the
 * current row. It owns the statement handle but only borrows the connection handle, which is
 * needed for error texts. Cell reads are meaningful only after step has returned true and until
 * the next step.
 */
#include "Drivers/SQLite/SQLiteStatement.h"

#include "Drivers/SQLite/SQLiteError.h"
#include "Drivers/SQLite/SQLiteValueConverter.h"

#include <sqlite3.h>

#include <utility>

namespace vorn {

namespace {
// Must be called before any other use of the connection, which would replace the stored error. The
// extended code is preferred because it is more precise; the caller's code serves when that one is
// 0.
[[noreturn]] void fail(sqlite3 *database, int resultCode)
{
    throw SQLiteError(sqlite3_extended_errcode(database) ? sqlite3_extended_errcode(database) : resultCode,
                      QString::fromUtf8(sqlite3_errmsg(database)));
}
} // namespace

SQLiteStatement::SQLiteStatement(sqlite3 *database, sqlite3_stmt *statement) noexcept
    : database_(database), statement_(statement)
{
}

SQLiteStatement::~SQLiteStatement()
{
    sqlite3_finalize(statement_);
}

// The source is left with a null statement, which sqlite3_finalize accepts as a no-op, so only one
// object finalizes the handle.
SQLiteStatement::SQLiteStatement(SQLiteStatement &&other) noexcept
    : database_(other.database_), statement_(std::exchange(other.statement_, nullptr))
{
}

SQLiteStatement &SQLiteStatement::operator=(SQLiteStatement &&other) noexcept
{
    if (this != &other) {
        // The statement held so far must be finalized before its pointer is overwritten, or it
        // would leak. The self-check above keeps an object from finalizing what it is about to
        // keep.
        sqlite3_finalize(statement_);
        database_ = other.database_;
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

void SQLiteStatement::bindAll(const QList<DatabaseValue> &values)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
        const int rc = SQLiteValueConverter::bind(statement_, static_cast<int>(i + 1), values[i]);
        if (rc != SQLITE_OK)
            fail(database_, rc);
    }
}

bool SQLiteStatement::step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(database_, rc);
}

void SQLiteStatement::run()
{
    while (step()) {
    }
}

int SQLiteStatement::columnCount() const
{
    return sqlite3_column_count(statement_);
}

QString SQLiteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(statement_, column));
}

int SQLiteStatement::columnIndex(QLatin1StringView name) const
{
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        if (name == QLatin1StringView(sqlite3_column_name(statement_, i)))
            return i;
    }
    return -1;
}

DatabaseValue SQLiteStatement::value(int column) const
{
    return SQLiteValueConverter::cell(statement_, column);
}

std::optional<QString> SQLiteStatement::text(int column) const
{
    if (column < 0 || sqlite3_column_type(statement_, column) == SQLITE_NULL)
        return std::nullopt;
    // The text is fetched before its byte count, because fetching it may convert the cell and
    // change its length. The explicit length keeps text after an embedded zero byte.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement_, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement_, column));
}

std::optional<qint64> SQLiteStatement::integer(int column) const
{
    if (column < 0 || sqlite3_column_type(statement_, column) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(statement_, column);
}

} // namespace vorn

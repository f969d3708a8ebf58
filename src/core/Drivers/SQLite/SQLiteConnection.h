#pragma once

#include "Database/DatabaseValue.h"
#include "Drivers/SQLite/SQLiteStatement.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;

namespace vorn {

// One open SQLite database handle; closed when destroyed. Used on one thread at a time (the
// driver's actor). Failures throw SQLiteError.
class SQLiteConnection {
public:
    // Opens an existing file read-write (read-only when the file is), never creating one, with
    // URI file names and extended result codes. ":memory:" opens a private in-memory database.
    // Reads the schema once, so a file that is not a database or that another writer has
    // locked fails here rather than on first use.
    static std::unique_ptr<SQLiteConnection> open(const QString &path);

    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection &) = delete;
    SQLiteConnection &operator=(const SQLiteConnection &) = delete;

    // The first statement of `sql`; the rest of the text is ignored. A text holding no
    // statement (blank, or comments only) fails as SQLite reports it.
    SQLiteStatement prepare(const QByteArray &sql);
    // The statement at `cursor` (pointing into a UTF-8 script ending at `end`), moving the
    // cursor past it; none when only blanks and comments were left before the next statement
    // or the end.
    std::optional<SQLiteStatement> prepareNext(const char *&cursor, const char *end);

    // Prepares, binds and runs one statement, ignoring any rows.
    void execute(const QByteArray &sql, const QList<DatabaseValue> &binds = {});
    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 changes() const;
    bool isReadOnly() const;

    sqlite3 *handle() const noexcept { return database_; }
    static QString libraryVersion();

private:
    explicit SQLiteConnection(sqlite3 *database) noexcept : database_(database) {}
    [[noreturn]] void fail(int resultCode) const;

    sqlite3 *database_;
};

} // namespace vorn

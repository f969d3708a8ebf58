/*
 * Wraps one sqlite3 connection: the constructor opens it, close() releases it, and handle()
 * reopens it when prepare() or execute() next needs it. prepare() keeps compiled statements in a
 * cache keyed by their SQL text and lends one out as a Statement, whose destructor readies it for
 * the next borrower. Callers bind, then step, and read columns while step() returns true. Failures
 * to open, prepare, bind, step or execute become StoreError with SQLite's message.
 */
#include "Platform/StoreDatabase.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vorn {

namespace detail {
void throwStoreTypeMismatch(const char *expected)
{
    throw StoreError(QStringLiteral("A stored value is not of the expected type (%1)").arg(QLatin1String(expected)));
}
} // namespace detail

StoreDatabase::StoreDatabase(const QString &path, bool create) : path_(path)
{
    open(create);
}

void StoreDatabase::open(bool create)
{
    const QString &path = path_;
    // The store holds hosts and user names: a new file is the user's alone. SQLite gives its
    // journal and WAL files the main file's permissions.
    if (create) {
        // Without O_EXCL an existing file is merely opened and keeps its content and mode. A
        // failure is not thrown here; sqlite3_open_v2 below decides whether the opening succeeds.
        const int made = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0)
            ::close(made);
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(path.toUtf8().constData(), &handle_, flags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It owns the message, so the
        // text is copied before the handle is closed; the handle is null only when it could not be
        // allocated.
        const QString message = handle_ ? QString::fromUtf8(sqlite3_errmsg(handle_)) : QString::fromUtf8(sqlite3_errstr(result));
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw StoreError(message);
    }
    ++openings_;
    mayWriteIndex_ = !indexRefusesWrites();
    sqlite3_extended_result_codes(handle_, 1);
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(handle_, 5000);
    // In WAL mode NORMAL cannot corrupt the file; it only skips the sync at each commit.
    sqlite3_exec(handle_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
}

StoreDatabase::~StoreDatabase()
{
    close();
}

void StoreDatabase::close()
{
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (sqlite3_stmt *statement : std::as_const(statements_))
        sqlite3_finalize(statement);
    statements_.clear();
    if (handle_ && indexRefusesWrites())
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(handle_);
    handle_ = nullptr;
    mayWriteIndex_ = false;
}

// A missing -shm file makes access() fail with ENOENT, which does not count as a refusal.
bool StoreDatabase::indexRefusesWrites() const
{
    // access() asks the file system, so an immutable flag or a read-only mount counts for root too.
    return ::access(QFile::encodeName(path_ + QStringLiteral("-shm")).constData(), W_OK) != 0 && errno != ENOENT;
}

sqlite3 *StoreDatabase::handle()
{
    // Reopening never creates: if the file has vanished since close(), this throws instead of
    // starting an empty store.
    if (!handle_)
        open(false);
    return handle_;
}

bool StoreDatabase::isReadOnly() const
{
    return handle_ && sqlite3_db_readonly(handle_, "main") == 1;
}

StoreDatabase::Statement StoreDatabase::prepare(const QString &sql)
{
    // Equal SQL text yields the same sqlite3_stmt, so two Statements for one text must not be
    // alive together. After close() the cache is empty, so the miss leads to handle(), which
    // reopens the file.
    sqlite3_stmt *statement = statements_.value(sql);
    if (!statement) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(handle(), text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
            != SQLITE_OK)
            throw StoreError(errorMessage());
        statements_.insert(sql, statement);
    }
    return Statement(statement, *this);
}

void StoreDatabase::execute(const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : errorMessage();
        sqlite3_free(error);
        throw StoreError(message);
    }
}

qint64 StoreDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle_);
}

QString StoreDatabase::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(handle_));
}

StoreDatabase::Statement::Statement(sqlite3_stmt *statement, StoreDatabase &database)
    : statement_(statement), database_(database)
{
}

StoreDatabase::Statement::~Statement()
{
    // Resetting ends the statement's hold on its read; bindings survive a reset, so they are
    // cleared separately or the next user would inherit them.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void StoreDatabase::Statement::bind(int index, const StoreValue &value)
{
    int result = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        result = sqlite3_bind_null(statement_, index);
    } else if (const auto *integer = std::get_if<qint64>(&value)) {
        result = sqlite3_bind_int64(statement_, index, *integer);
    } else if (const auto *real = std::get_if<double>(&value)) {
        result = sqlite3_bind_double(statement_, index, *real);
    } else {
        const QByteArray text = std::get<QString>(value).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as `text` is gone before step() runs.
        result = sqlite3_bind_text64(statement_, index, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (result != SQLITE_OK)
        throw StoreError(database_.errorMessage());
}

bool StoreDatabase::Statement::step()
{
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw StoreError(database_.errorMessage());
}

StoreValue StoreDatabase::Statement::column(int index, StoreColumnType type) const
{
    // The type is read before any value, since SQLite's conversions can make it undefined
    // afterwards. NULL comes back as absent whatever type was asked for.
    const int stored = sqlite3_column_type(statement_, index);
    if (stored == SQLITE_NULL)
        return {};
    switch (type) {
    case StoreColumnType::integer:
        if (stored != SQLITE_INTEGER)
            detail::throwStoreTypeMismatch("integer");
        return qint64(sqlite3_column_int64(statement_, index));
    case StoreColumnType::real:
        // A stored integer also passes as real: 3 reads as 3.0.
        if (stored != SQLITE_FLOAT && stored != SQLITE_INTEGER)
            detail::throwStoreTypeMismatch("real");
        return sqlite3_column_double(statement_, index);
    case StoreColumnType::text:
        if (stored != SQLITE_TEXT)
            detail::throwStoreTypeMismatch("text");
        return columnText(index);
    }
    return {};
}

qint64 StoreDatabase::Statement::columnInt64(int index) const
{
    // Unlike column(), this checks no type: SQLite converts, and NULL reads as 0.
    return sqlite3_column_int64(statement_, index);
}

QString StoreDatabase::Statement::columnText(int index) const
{
    // The text is fetched before its length, because fetching may convert it to UTF-8 and change
    // the byte count.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement_, index));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement_, index));
}

QString quotedIdentifier(const QString &name)
{
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace vorn

#include "Drivers/SQLite/SQLiteScriptRunner.h"

#include "Database/DatabaseError.h"
#include "Drivers/SQLite/SQLiteConnection.h"
#include "Drivers/SQLite/SQLiteError.h"
#include "Drivers/SQLite/SQLiteResultBuilder.h"

#include <sqlite3.h>

#include <cstring>

namespace vorn {

namespace {

int readOnlyAuthorizer(void *, int action, const char *first, const char *second, const char *, const char *)
{
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_DENY;
    case SQLITE_PRAGMA: {
        // A pragma with a value sets it, but for those whose argument names what they read;
        // these few act even without one.
        if (second) {
            for (const char *reading : {"table_info", "table_xinfo", "table_list", "index_info", "index_xinfo",
                                        "index_list", "foreign_key_list", "foreign_key_check", "integrity_check",
                                        "quick_check"})
                if (first && sqlite3_stricmp(first, reading) == 0)
                    return SQLITE_OK;
            return SQLITE_DENY;
        }
        for (const char *acting : {"optimize", "incremental_vacuum", "wal_checkpoint", "shrink_memory"})
            if (first && sqlite3_stricmp(first, acting) == 0)
                return SQLITE_DENY;
        return SQLITE_OK;
    }
    case SQLITE_FUNCTION:
        // fts3_tokenizer hands out and takes a pointer to C code: a text could unregister a
        // tokenizer, read an address or crash the process at the next full-text search.
        for (const char *acting : {"load_extension", "fts3_tokenizer"})
            if (second && sqlite3_stricmp(second, acting) == 0)
                return SQLITE_DENY;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

QList<QueryResult> run(SQLiteConnection &connection, const QString &script, bool readOnly)
{
    const QByteArray utf8 = script.toUtf8();
    const char *const start = utf8.constData();
    const char *cursor = start;
    const char *const end = cursor + utf8.size();
    QList<QueryResult> results;
    try {
        // Each statement is prepared only after the previous one ran, so it sees its changes.
        while (cursor < end) {
            const char *const begin = cursor;
            auto statement = connection.prepareNext(cursor, end);
            if (!statement)
                continue;
            if (readOnly && !sqlite3_stmt_readonly(statement->handle()))
                throw DatabaseError::operationFailed(SQLiteScriptRunner::readOnlyRefused, std::nullopt, std::nullopt,
                                                     std::nullopt, QString::fromUtf8(begin, cursor - begin).trimmed());
            results.append(SQLiteResultBuilder::read(*statement));
        }
    } catch (const SQLiteError &error) {
        const QString message = QStringLiteral("Failed to execute statement: ") + error.description();
        // The offset is into the failing statement, which starts at the cursor; the error card
        // points at it with a 1-based character position into the whole script, as servers do.
        if (const auto offset = error.byteOffset(); offset && *offset <= end - cursor) {
            qint64 characters = 0;
            for (const char *byte = start; byte < cursor + *offset; ++byte)
                characters += (static_cast<unsigned char>(*byte) & 0xC0) != 0x80;
            throw DatabaseError::operationFailed(message, std::nullopt, characters + 1, std::nullopt, script);
        }
        throw DatabaseError::operationFailed(message);
    }
    if (results.isEmpty())
        results.append(QueryResult{});
    return results;
}

} // namespace

SQLiteScriptRunner::ReadOnlyScope::ReadOnlyScope(SQLiteConnection &connection) : connection_(connection)
{
    {
        auto pragma = connection_.prepare("PRAGMA query_only");
        wasQueryOnly_ = pragma.step() && pragma.integer(0).value_or(0) != 0;
    }
    if (!wasQueryOnly_)
        connection_.execute("PRAGMA query_only = 1");
    sqlite3_set_authorizer(connection_.handle(), readOnlyAuthorizer, nullptr);
}

SQLiteScriptRunner::ReadOnlyScope::~ReadOnlyScope()
{
    sqlite3_set_authorizer(connection_.handle(), nullptr, nullptr);
    if (!wasQueryOnly_)
        sqlite3_exec(connection_.handle(), "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
}

QList<QueryResult> SQLiteScriptRunner::execute(SQLiteConnection &connection, const QString &script)
{
    return run(connection, script, false);
}

QList<QueryResult> SQLiteScriptRunner::executeReadOnly(SQLiteConnection &connection, const QString &script)
{
    // A transaction left open by an earlier text stays as it was: transaction control is refused.
    const ReadOnlyScope scope(connection);
    return run(connection, script, true);
}

} // namespace vorn

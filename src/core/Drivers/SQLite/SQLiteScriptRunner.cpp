#include "Drivers/SQLite/SQLiteScriptRunner.h"

#include "Database/DatabaseError.h"
#include "Drivers/SQLite/SQLiteConnection.h"
#include "Drivers/SQLite/SQLiteError.h"
#include "Drivers/SQLite/SQLiteResultBuilder.h"

namespace vorn {

QList<QueryResult> SQLiteScriptRunner::execute(SQLiteConnection &connection, const QString &script)
{
    const QByteArray utf8 = script.toUtf8();
    const char *const start = utf8.constData();
    const char *cursor = start;
    const char *const end = cursor + utf8.size();
    QList<QueryResult> results;
    try {
        // Each statement is prepared only after the previous one ran, so it sees its changes.
        while (cursor < end) {
            auto statement = connection.prepareNext(cursor, end);
            if (statement)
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

} // namespace vorn

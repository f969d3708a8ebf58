#include "Drivers/SQLite/SQLiteScriptRunner.h"

#include "Database/DatabaseError.h"
#include "Drivers/SQLite/SQLiteConnection.h"
#include "Drivers/SQLite/SQLiteError.h"
#include "Drivers/SQLite/SQLiteResultBuilder.h"

namespace vorn {

QList<QueryResult> SQLiteScriptRunner::execute(SQLiteConnection &connection, const QString &script)
{
    const QByteArray utf8 = script.toUtf8();
    const char *cursor = utf8.constData();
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
        throw DatabaseError::operationFailed(QStringLiteral("Failed to execute statement: ") + error.description());
    }
    if (results.isEmpty())
        results.append(QueryResult{});
    return results;
}

} // namespace vorn

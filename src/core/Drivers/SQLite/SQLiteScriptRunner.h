#pragma once

#include "Database/QueryResult.h"

#include <QList>
#include <QString>

namespace vorn {

class SQLiteConnection;

// Runs a script statement by statement, cutting it where SQLite's own parser ends each
// statement, so trigger bodies, comments and quoted text keep their semicolons. Pieces that
// hold only blanks or comments are skipped.
class SQLiteScriptRunner {
public:
    // One result per statement (every column typed "TEXT"); one empty result when the script
    // holds no statement. The first failing statement stops the run with DatabaseError
    // (operationFailed "Failed to execute statement: ..."); the statements before it stay
    // applied.
    static QList<QueryResult> execute(SQLiteConnection &connection, const QString &script);
};

} // namespace vorn

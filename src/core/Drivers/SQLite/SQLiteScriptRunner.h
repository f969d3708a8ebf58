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
    // As execute, but nothing the script says may change the database or the connection: the
    // connection is query-only meanwhile, an authorizer refuses ATTACH, DETACH, transaction
    // control and pragmas that set a value, and a statement SQLite does not call read-only is
    // refused before it runs. The connection is as it was afterwards.
    static QList<QueryResult> executeReadOnly(SQLiteConnection &connection, const QString &script);
    static inline const QString readOnlyRefused = QStringLiteral("Only statements that read data can run here");

    // While it lives, the connection is query-only and the authorizer of executeReadOnly refuses
    // what would act; afterwards the connection is as it was. For other paths that run a text
    // nobody here wrote (a page query).
    class ReadOnlyScope {
    public:
        explicit ReadOnlyScope(SQLiteConnection &connection);
        ~ReadOnlyScope();
        ReadOnlyScope(const ReadOnlyScope &) = delete;
        ReadOnlyScope &operator=(const ReadOnlyScope &) = delete;

    private:
        SQLiteConnection &connection_;
        bool wasQueryOnly_ = false;
    };
};

} // namespace vorn

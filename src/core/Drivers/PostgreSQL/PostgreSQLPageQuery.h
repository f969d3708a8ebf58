#pragma once

#include "Database/DatabaseError.h"

#include <QString>
#include <QStringList>

namespace vorn {

// What a page query may be on PostgreSQL: a text of plain reads, each statement starting (after
// comments and opening parentheses) with SELECT, WITH, VALUES or TABLE and naming none of
// INSERT, UPDATE, DELETE or MERGE outside quotes and comments. Page queries may come from the
// model's reply, so everything else (COPY, DO, CALL, SET, transaction control) is refused before
// anything is sent; the read-only transaction they run in is the second line of defence.
class PostgreSQLPageQuery {
public:
    static const QString mustRead;
    // Throws DatabaseError operationFailed `mustRead` naming the first statement that is not a
    // plain read.
    static void checkReads(const QStringList &statements);
    static bool isPlainRead(const QString &statement);
    // The statement's first bare word in upper case, past comments; empty when there is none.
    static QString firstWord(const QString &statement);

    // Whether the statement's outermost query orders its rows itself: an ORDER BY outside
    // quotes, comments, dollar quotes and every parenthesis but those around the whole
    // statement. One inside a subquery, a window or an aggregate orders only that part.
    static bool ordersItself(const QString &statement);

    // The names the statement calls as functions (a name followed by "(" outside quotes,
    // comments and dollar quotes; a qualified name by its last part), folded and clipped as the
    // server reads them, each once.
    static QStringList calledFunctions(const QString &statement);
    // Functions that act outside the query (other sessions, server files, other databases,
    // sequences, settings, locks), refused whatever the catalog says of them.
    static bool isRefusedFamily(const QString &name);
    // Volatile functions without effects outside the query.
    static bool isHarmlessVolatile(const QString &name);
    // DatabaseError operationFailed naming the function.
    static DatabaseError callRefused(const QString &name, const QString &statement);
    // Throws callRefused for the first refused family's call; else every called name, each
    // once, for the catalog to judge.
    static QStringList checkFamilies(const QStringList &statements);
};

} // namespace vorn

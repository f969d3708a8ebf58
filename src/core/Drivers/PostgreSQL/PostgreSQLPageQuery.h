#pragma once

#include "Database/DatabaseError.h"
#include "Drivers/PostgreSQL/PostgreSQLParser.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// What a read-only text may be on PostgreSQL, judged on the server's own parse tree
// (PostgreSQLParser). A page query may only be plain reads: a SELECT without INTO or a locking
// clause, VALUES, TABLE, a WITH of reads only. Such texts may come from the model's reply, so
// everything else is refused before anything is sent; the read-only transaction they run in is
// the second line of defence.
class PostgreSQLPageQuery {
public:
    static const QString mustRead;
    // Throws DatabaseError operationFailed `mustRead` naming the first statement that is not a
    // plain read.
    static void checkReads(const QList<PostgreSQLStatement> &statements);
    static bool isPlainRead(const PostgreSQLStatement &statement);
    // The word a read-only query refuses the statement by ("COPY", "DO", "CALL", ...), or none
    // for what its read-only transaction holds: reads, writes the transaction itself refuses,
    // SHOW, SET (undone by the rollback), and EXPLAIN or PREPARE of those. COPY may write a
    // server file or run a program there; a DO block or a procedure runs code no check sees.
    static std::optional<QString> refusedVerb(const PostgreSQLStatement &statement);
    // Throws operationFailed "VERB cannot run in a read-only query" for the first refused statement.
    static void checkReadOnly(const QList<PostgreSQLStatement> &statements);

    // Whether the statement's outermost query orders its rows itself: its top query has an
    // ORDER BY. One inside a subquery, a window or an aggregate orders only that part.
    static bool ordersItself(const PostgreSQLStatement &statement);

    // The names the statement calls as functions anywhere in its tree (target lists, FROM,
    // WHERE, CTEs, subqueries), a qualified name by its last part, each once, in text order.
    static QStringList calledFunctions(const PostgreSQLStatement &statement);
    // Functions that act outside the query (other sessions, server files, other databases,
    // sequences, settings, locks), refused whatever the catalog says of them.
    static bool isRefusedFamily(const QString &name);
    // The views that read the server's configuration files, refused as reading those files is.
    static bool isServerFileView(const QString &name);
    // pg_catalog's volatile functions without effects outside the query, by name (the caller
    // makes sure the function is pg_catalog's).
    static bool isHarmlessVolatile(const QString &name);
    // DatabaseError operationFailed naming the function.
    static DatabaseError callRefused(const QString &name, const QString &statement);
    // Throws callRefused for the first refused family's call (RefusedReadCall::read for a
    // server file view read); else every called name, each once, for the catalog to judge.
    static QStringList checkFamilies(const QList<PostgreSQLStatement> &statements);
};

} // namespace vorn

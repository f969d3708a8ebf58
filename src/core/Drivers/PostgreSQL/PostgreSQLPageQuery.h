#pragma once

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
};

} // namespace vorn

#pragma once

#include "Drivers/PostgreSQL/PostgreSQLParser.h"
#include "Protocols/QueryOrigin.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

#include <qcoro/qcorotask.h>

namespace vorn {

class PostgreSQLConnection;

// The one judge of read-only text on PostgreSQL (a read-only query, a page query): it reads the
// text once with the server's parser, refuses what may not run, and hands back exactly the bytes
// to send, statement by statement, and what the session must be before they go.
class PostgreSQLReadOnlyGuard {
public:
    enum class Reads {
        // What a read-only transaction holds (PostgreSQLPageQuery::checkReadOnly).
        readOnly,
        // Plain reads only, as a page query (PostgreSQLPageQuery::checkReads).
        plainReads,
    };

    // Throws the refusal: a statement that may not run, a call that acts outside the query, or
    // text the parser cannot read, unless a person typed it: then the statements it cannot read
    // go to the server as written, in their read-only transaction, and the others are judged.
    PostgreSQLReadOnlyGuard(const QString &text, QueryOrigin origin, Reads reads);

    // In text order, each with the bytes to send.
    const QList<PostgreSQLStatement> &statements() const { return statements_; }

    // On the session the statements will run on, before any of them: its default transaction is
    // read-only and the settings that decide how the server reads text are the parser's (a query
    // tab may have left others), in one round trip; then calls of volatile functions with
    // effects outside the query are refused, as the session's catalog knows the names.
    QCoro::Task<> prepareSession(PostgreSQLConnection &session, std::chrono::milliseconds timeout) const;

private:
    QList<PostgreSQLStatement> statements_;
    // Every name the text calls, for the catalog to judge.
    QStringList called_;
};

} // namespace vorn

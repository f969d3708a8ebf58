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
    // tab may have left others), and the names the text reaches are looked up as the session's
    // catalog and search path resolve them, in one round trip. Calls of volatile functions with
    // effects outside the query and foreign tables are refused. For text nobody typed, what the
    // server runs past the text is judged as the text is: the definitions of the views it reads,
    // the policies of the tables it reads, the bodies of the user functions it reaches (called,
    // by column notation, as an aggregate's, an operator's or a cast's function) and the checks
    // of the domains it casts to, level by level, one round trip a level; what cannot be read
    // is refused. Objects of pg_catalog, information_schema and installed extensions are judged
    // by their name and volatility alone.
    QCoro::Task<> prepareSession(PostgreSQLConnection &session, std::chrono::milliseconds timeout) const;

private:
    QList<PostgreSQLStatement> statements_;
    // Whether what the text reaches is followed past level one.
    bool follow_ = false;
};

} // namespace vorn

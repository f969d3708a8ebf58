#include "Drivers/PostgreSQL/PostgreSQLReadOnlyGuard.h"

#include "Drivers/PostgreSQL/PostgreSQLArrayLiteral.h"
#include "Drivers/PostgreSQL/PostgreSQLConnection.h"
#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"

namespace vorn {

PostgreSQLReadOnlyGuard::PostgreSQLReadOnlyGuard(const QString &text, QueryOrigin origin, Reads reads)
{
    const bool typed = origin == QueryOrigin::typed && reads == Reads::readOnly;
    PostgreSQLParser::Parsed parsed = typed ? PostgreSQLParser::parseEach(text) : PostgreSQLParser::parse(text);
    if (parsed.error && !typed)
        throw parsed.errorFor(text);
    QList<PostgreSQLStatement> read;
    read.reserve(parsed.statements.size());
    for (const PostgreSQLStatement &statement : std::as_const(parsed.statements)) {
        if (statement.read)
            read.append(statement);
    }
    if (reads == Reads::plainReads) {
        PostgreSQLPageQuery::checkReads(read);
    } else {
        // A read-only transaction still lets COPY ... TO write a server file or run a program
        // there; a DO block's or a procedure's code is out of sight of the check of calls.
        PostgreSQLPageQuery::checkReadOnly(read);
    }
    called_ = PostgreSQLPageQuery::checkFamilies(read);
    statements_ = std::move(parsed.statements);
}

QCoro::Task<> PostgreSQLReadOnlyGuard::prepareSession(PostgreSQLConnection &session,
                                                      std::chrono::milliseconds timeout) const
{
    // Should a statement end its transaction anyway, what follows on this session is still
    // read-only. The parser reads strings as standard_conforming_strings on, with a backslash
    // quote as safe_encoding allows, in UTF-8: a session that reads E'Á\' or 'a\'' otherwise
    // would run what the check never saw. DISCARD ALL after the text brings the session's own
    // values back.
    co_await session.executeText("SET SESSION default_transaction_read_only = on;"
                                 "SET SESSION standard_conforming_strings = on;"
                                 "SET SESSION backslash_quote = safe_encoding;"
                                 "SET SESSION client_encoding = 'UTF8'",
                                 timeout);
    if (called_.isEmpty())
        co_return;
    PostgreSQLArrayLiteral::Elements elements;
    elements.reserve(called_.size());
    for (const QString &name : called_)
        elements.append(name);
    // One look-up for every name, in any schema: the search path the text runs with may differ.
    const auto result = co_await session.execute(
        "SELECT DISTINCT proname::text FROM pg_catalog.pg_proc WHERE provolatile = 'v' AND proname = ANY($1::name[])",
        {PostgreSQLArrayLiteral::write(elements).toUtf8()}, timeout);
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const QString name = QString::fromUtf8(PQgetvalue(result.get(), row, 0));
        if (PostgreSQLPageQuery::isHarmlessVolatile(name))
            continue;
        for (const PostgreSQLStatement &statement : statements_) {
            if (PostgreSQLPageQuery::calledFunctions(statement).contains(name))
                throw PostgreSQLPageQuery::callRefused(name, statement.text);
        }
        throw PostgreSQLPageQuery::callRefused(name, QString());
    }
}

} // namespace vorn

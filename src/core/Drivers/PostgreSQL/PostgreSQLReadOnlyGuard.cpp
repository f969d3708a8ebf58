#include "Drivers/PostgreSQL/PostgreSQLReadOnlyGuard.h"

#include "Drivers/Helpers/RefusedReadCall.h"
#include "Drivers/PostgreSQL/PostgreSQLConnection.h"
#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"
#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <nlohmann/json.hpp>

namespace vorn {

namespace {

// The settings a read-only text runs with. Should a statement end its transaction anyway, what
// follows on this session is still read-only. The parser reads strings as
// standard_conforming_strings on, with a backslash quote as safe_encoding allows, in UTF-8: a
// session that reads E'Á\' or 'a\'' otherwise would run what the check never saw. DISCARD ALL
// after the text brings the session's own values back.
constexpr const char *sessionSettings = "SET SESSION default_transaction_read_only = on;"
                                        "SET SESSION standard_conforming_strings = on;"
                                        "SET SESSION backslash_quote = safe_encoding;"
                                        "SET SESSION client_encoding = 'UTF8'";

// The names wanted ("w") and the schemas each may be in ("seen").
QByteArray namesWanted(const QByteArray &input)
{
    return R"(WITH w AS (
  SELECT e->>0 AS k, e->>1 AS s, e->>2 AS n, (e->>3)::bool AS a, (e->>4)::int AS args FROM jsonb_array_elements()" +
           input + R"(::jsonb) AS e),
seen AS (
  SELECT ns.oid, w.k, w.n, w.args FROM pg_catalog.pg_namespace ns JOIN w ON w.k <> 'T'
    AND CASE WHEN w.s <> '' THEN ns.nspname = w.s ELSE w.a OR ns.nspname = ANY (pg_catalog.current_schemas(true)) END
    AND (w.k IN ('f', 'r') OR ns.nspname NOT IN ('pg_catalog', 'information_schema'))))";
}

// Whether the object `alias` of `catalog`, in the schema joined as "n", is pg_catalog's,
// information_schema's or an extension's.
QByteArray systemExpression(const char *alias, const char *catalog)
{
    return QByteArray("(n.nspname IN ('pg_catalog', 'information_schema') OR EXISTS (SELECT FROM pg_catalog.pg_depend d\n"
                      "    WHERE d.classid = 'pg_catalog.") +
           catalog + "'::regclass AND d.objid = " + alias + ".oid AND d.deptype = 'e'))";
}

// The same as "x.system", for a part that reads it more than once.
QByteArray systemObject(const char *alias, const char *catalog)
{
    return ",\n  LATERAL (SELECT " + systemExpression(alias, catalog) + " AS system) x";
}

// One level's look-up: every name wanted ([kind, schema or "", name, anywhere, arguments a
// call passes or -1]; kind "f" a function, "c" a column notation's function of one row, "r" a
// relation, "o" an operator, "t" a type, "T" a type by oid) resolved as the server resolves it: in the
// schema named, else in the session's search path (or, where the path the text runs with may
// differ, in every schema), every overload that takes as many arguments alike. Each row is an
// object the read may run:
//   kind "f": oid, schema, name, volatility, language ("sql-atomic" for a standard body,
//             "aggregate" for an aggregate),
//             whether it is pg_catalog's, information_schema's or an extension's, its
//             definition to read, whether it sets its own search path;
//   kind "r": oid, schema, name, relkind, -, whether it is the system's, a user view's
//             definition, -, the expressions of a table's policies where row security is on
//             (a JSON array, as a domain's checks);
//   kind "d": oid, schema, name, -, base type, whether it is the system's, -, -, its checks.
// An aggregate's support functions, an operator's function and every cast to a named type
// come as functions of the same level.
//
// Operators, types and column notation are looked for outside pg_catalog and information_schema
// only: the system's own are judged as before, by nothing (the functions they run compute).
// Only the parts a level's kinds need are sent: the server plans the statement anew each time,
// and planning every part costs several times a plain read.
QByteArray reachedQuery(const QSet<char> &kinds, const QByteArray &input)
{
    const bool types = kinds.contains('t') || kinds.contains('T');
    QList<QByteArray> functionRoads;
    if (kinds.contains('f'))
        functionRoads.append(R"(SELECT p.oid FROM pg_catalog.pg_proc p JOIN seen ON seen.k = 'f' AND p.pronamespace = seen.oid
    AND p.proname = seen.n
    AND (seen.args < 0 OR p.provariadic <> 0 OR seen.args BETWEEN p.pronargs - p.pronargdefaults AND p.pronargs))");
    if (kinds.contains('c'))
        functionRoads.append(R"(SELECT p.oid FROM pg_catalog.pg_proc p JOIN seen ON seen.k = 'c' AND p.pronamespace = seen.oid
    AND p.proname = seen.n JOIN pg_catalog.pg_type t ON p.pronargs = 1 AND t.oid = p.proargtypes[0] AND t.typrelid <> 0)");
    if (kinds.contains('o'))
        functionRoads.append(R"(SELECT o.oprcode::oid AS oid FROM pg_catalog.pg_operator o JOIN seen ON seen.k = 'o'
    AND o.oprnamespace = seen.oid AND o.oprname = seen.n)");
    if (types)
        functionRoads.append(R"(SELECT c.castfunc AS oid FROM pg_catalog.pg_cast c JOIN ty ON c.casttarget = ty.oid WHERE c.castfunc <> 0)");

    QByteArray sql = namesWanted(input);
    if (types)
        sql += R"(,
ty AS (
  SELECT t.oid FROM pg_catalog.pg_type t JOIN seen ON seen.k = 't' AND t.typnamespace = seen.oid AND t.typname = seen.n
  UNION SELECT w.n::oid FROM w WHERE w.k = 'T'))";
    if (!functionRoads.isEmpty())
        sql += ",\nfn AS (" + functionRoads.join("\n  UNION ") + R"(),
allfn AS (
  SELECT oid FROM fn
  UNION SELECT pg_catalog.unnest(ARRAY[a.aggtransfn, a.aggfinalfn, a.aggcombinefn, a.aggserialfn, a.aggdeserialfn,
                                       a.aggmtransfn, a.aggminvtransfn, a.aggmfinalfn])::oid
    FROM pg_catalog.pg_aggregate a JOIN fn ON a.aggfnoid = fn.oid))";
    QList<QByteArray> parts;
    if (!functionRoads.isEmpty())
        parts.append(R"(SELECT 'f', p.oid::text, n.nspname::text, p.proname::text, p.provolatile::text,
  CASE WHEN p.prokind = 'a' THEN 'aggregate' WHEN l.lanname = 'sql' AND p.prosqlbody IS NOT NULL THEN 'sql-atomic'
       ELSE l.lanname::text END, x.system::text,
  CASE WHEN x.system THEN NULL WHEN l.lanname = 'sql' AND p.prosqlbody IS NULL THEN p.prosrc
       WHEN l.lanname IN ('sql', 'plpgsql') AND p.prokind <> 'a' THEN pg_catalog.pg_get_functiondef(p.oid) END,
  EXISTS (SELECT FROM pg_catalog.unnest(p.proconfig) AS g WHERE g LIKE 'search\_path=%')::text, NULL
FROM pg_catalog.pg_proc p JOIN allfn ON p.oid = allfn.oid
  JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace JOIN pg_catalog.pg_language l ON l.oid = p.prolang)" + systemObject("p", "pg_proc"));
    if (kinds.contains('r'))
        parts.append(R"(SELECT 'r', c.oid::text, n.nspname::text, c.relname::text, c.relkind::text, NULL, x.system::text,
  CASE WHEN c.relkind = 'v' AND NOT x.system THEN pg_catalog.pg_get_viewdef(c.oid) END, NULL,
  CASE WHEN c.relrowsecurity AND NOT x.system THEN pg_catalog.to_jsonb(ARRAY(SELECT e FROM pg_catalog.pg_policy pol,
    LATERAL (VALUES (pg_catalog.pg_get_expr(pol.polqual, pol.polrelid)), (pg_catalog.pg_get_expr(pol.polwithcheck, pol.polrelid))) AS v(e)
    WHERE pol.polrelid = c.oid AND e IS NOT NULL))::text END
FROM pg_catalog.pg_class c JOIN seen ON seen.k = 'r' AND c.relnamespace = seen.oid AND c.relname = seen.n
  JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace)" + systemObject("c", "pg_class"));
    if (types)
        parts.append(R"(SELECT 'd', t.oid::text, n.nspname::text, t.typname::text, NULL, t.typbasetype::text, x.system::text, NULL, NULL,
  pg_catalog.to_jsonb(ARRAY(SELECT pg_catalog.pg_get_expr(co.conbin, 0) FROM pg_catalog.pg_constraint co
    WHERE co.contypid = t.oid AND co.contype = 'c'))::text
FROM pg_catalog.pg_type t JOIN ty ON t.oid = ty.oid JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace)" + systemObject("t", "pg_type") + R"(
WHERE t.typtype = 'd')");
    return sql + '\n' + parts.join("\nUNION ALL\n");
}

// The first level's look-up for the common read, whose plan is a fraction of the whole one's:
// the same names resolved the same way, each row as the whole look-up's but without what is
// only read to follow (definitions, policies); a relation's column 5 says whether row security
// is on, an operator, a type or a column notation's function found outside the system's schemas
// comes as a row of kind "x". Whether the whole look-up is needed is decided on these rows.
QByteArray firstLookUp(const QSet<char> &kinds, const QByteArray &input)
{
    const QByteArray sql = namesWanted(input);
    QList<QByteArray> parts;
    if (kinds.contains('f'))
        parts.append(R"(SELECT 'f', p.oid::text, n.nspname::text, p.proname::text, p.provolatile::text,
  CASE WHEN p.prokind = 'a' THEN 'aggregate' END, )" + systemExpression("p", "pg_proc") + R"(::text, NULL, NULL, NULL
FROM pg_catalog.pg_proc p JOIN seen ON seen.k = 'f' AND p.pronamespace = seen.oid AND p.proname = seen.n
    AND (seen.args < 0 OR p.provariadic <> 0 OR seen.args BETWEEN p.pronargs - p.pronargdefaults AND p.pronargs)
  JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace)");
    if (kinds.contains('r'))
        parts.append(R"(SELECT 'r', c.oid::text, n.nspname::text, c.relname::text, c.relkind::text, c.relrowsecurity::text,
  )" + systemExpression("c", "pg_class") + R"(::text, NULL, NULL, NULL
FROM pg_catalog.pg_class c JOIN seen ON seen.k = 'r' AND c.relnamespace = seen.oid AND c.relname = seen.n
  JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace)");
    if (kinds.contains('o'))
        parts.append(R"(SELECT 'x', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
FROM pg_catalog.pg_operator o JOIN seen ON seen.k = 'o' AND o.oprnamespace = seen.oid AND o.oprname = seen.n)");
    if (kinds.contains('t'))
        parts.append(R"(SELECT 'x', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
FROM pg_catalog.pg_type t JOIN seen ON seen.k = 't' AND t.typnamespace = seen.oid AND t.typname = seen.n)");
    if (kinds.contains('c'))
        parts.append(R"(SELECT 'x', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
FROM pg_catalog.pg_proc p JOIN seen ON seen.k = 'c' AND p.pronamespace = seen.oid AND p.proname = seen.n)");
    return sql + '\n' + parts.join("\nUNION ALL\n");
}

// The names one level of the walk looks up, each once.
class Wanted {
public:
    // `arguments`: how many a call passes, -1 for any.
    void add(char kind, const QStringList &parts, bool anywhere, int arguments = -1)
    {
        if (parts.isEmpty())
            return;
        const QString schema = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
        const QString key = QString(QLatin1Char(kind)) + schema + QChar(0) + parts.last() + QLatin1Char(anywhere ? '1' : '0') +
                            QString::number(arguments);
        if (asked_.contains(key))
            return;
        asked_.insert(key);
        kinds_.insert(kind);
        entries_.push_back({std::string(1, kind), schema.toStdString(), parts.last().toStdString(), anywhere, arguments});
    }
    void addStatement(const PostgreSQLStatement &statement, bool anywhere)
    {
        for (const PostgreSQLCall &call : statement.calls)
            add('f', call.name, anywhere, call.arguments);
        for (const QString &name : statement.columnFunctions)
            add('c', {name}, anywhere);
        for (const QStringList &name : statement.relations)
            add('r', name, anywhere);
        for (const QStringList &name : statement.operators)
            add('o', name, anywhere);
        for (const QStringList &name : statement.types)
            add('t', name, anywhere);
    }
    bool isEmpty() const { return entries_.empty(); }
    const QSet<char> &kinds() const { return kinds_; }
    // In ASCII alone, so that it reads the same in any client encoding.
    QByteArray json() const
    {
        return QByteArray::fromStdString(entries_.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
    }
    // The JSON as a string constant, read alike whatever the session's settings.
    QByteArray literal() const { return PostgreSQLIdentifier::literal(QString::fromLatin1(json())).toLatin1(); }
    void clear()
    {
        entries_ = nlohmann::json::array();
        asked_.clear();
        kinds_.clear();
    }

private:
    nlohmann::json entries_ = nlohmann::json::array();
    QSet<QString> asked_;
    QSet<char> kinds_;
};

// The walk through what a read reaches, level by level.
class Reach {
public:
    Reach(const QList<PostgreSQLStatement> &statements, bool follow) : statements_(statements), follow_(follow)
    {
        // A SET in the text may change the search path the rest runs with.
        bool anywhere = false;
        for (const PostgreSQLStatement &statement : statements)
            anywhere = anywhere || statement.kind == QLatin1String("VariableSetStmt");
        for (const PostgreSQLStatement &statement : statements) {
            if (statement.read)
                wanted_.addStatement(statement, anywhere);
        }
    }

    QCoro::Task<> run(PostgreSQLConnection &session, std::chrono::milliseconds timeout)
    {
        if (wanted_.isEmpty()) {
            co_await session.executeText(sessionSettings, timeout);
            co_return;
        }
        // The first level rides with the settings, asked the short way; the whole look-up of the
        // same names follows only where its answer shows something more to read.
        PostgreSQLResult rows = co_await session.executeText(
            QByteArray(sessionSettings) + ";" + firstLookUp(wanted_.kinds(), wanted_.literal()), timeout);
        if (leadsFurther(rows.get()))
            rows = co_await session.execute(reachedQuery(wanted_.kinds(), "$1"), {wanted_.json()}, timeout);
        for (;;) {
            wanted_.clear();
            judge(rows.get());
            if (wanted_.isEmpty() || !follow_)
                co_return;
            rows = co_await session.execute(reachedQuery(wanted_.kinds(), "$1"), {wanted_.json()}, timeout);
        }
    }

private:
    // Whether a row of the short look-up needs what only the whole one brings: an aggregate's
    // support functions, a user function's body, a user view's definition or a table's policies,
    // an operator's, a type's or a column notation's function.
    bool leadsFurther(PGresult *result) const
    {
        for (int row = 0; row < PQntuples(result); ++row) {
            const auto field = [&](int column) { return QLatin1String(PQgetvalue(result, row, column)); };
            const bool system = field(6) == QLatin1String("true");
            if (field(0) == QLatin1String("x"))
                return true;
            if (field(0) == QLatin1String("f") &&
                (field(5) == QLatin1String("aggregate") || (follow_ && !system)))
                return true;
            if (field(0) == QLatin1String("r") && follow_ && !system &&
                (field(4) == QLatin1String("v") || field(5) == QLatin1String("true")))
                return true;
        }
        return false;
    }

    QString statementCalling(const QString &name) const
    {
        for (const PostgreSQLStatement &statement : statements_) {
            if (statement.functions.contains(name))
                return statement.text;
        }
        return firstStatement();
    }
    QString firstStatement() const { return statements_.isEmpty() ? QString() : statements_.first().text; }

    void judge(PGresult *result)
    {
        for (int row = 0; row < PQntuples(result); ++row) {
            const auto field = [&](int column) { return QString::fromUtf8(PQgetvalue(result, row, column)); };
            const QString kind = field(0);
            if (seen_.contains(kind + field(1)))
                continue;
            seen_.insert(kind + field(1));
            const QString schema = field(2);
            const QString name = field(3);
            const bool system = field(6) == QLatin1String("true");
            const bool hasDefinition = !PQgetisnull(result, row, 7);
            const QString definition = field(7);
            const QString qualified = schema + QLatin1Char('.') + name;
            if (kind == QLatin1String("f")) {
                if (PostgreSQLPageQuery::isRefusedFamily(name))
                    throw PostgreSQLPageQuery::callRefused(name, statementCalling(name));
                const bool harmless = schema == QLatin1String("pg_catalog") && PostgreSQLPageQuery::isHarmlessVolatile(name);
                if (field(4) == QLatin1String("v") && !harmless)
                    throw PostgreSQLPageQuery::callRefused(name, statementCalling(name));
                if (system || !follow_)
                    continue;
                const QString language = field(5);
                // An aggregate runs its support functions, which come as rows of their own.
                if (language == QLatin1String("aggregate"))
                    continue;
                const bool ownPath = field(8) == QLatin1String("true");
                if (!hasDefinition)
                    throw RefusedReadCall::unreadable(qualified + QStringLiteral("()"), firstStatement());
                if (language == QLatin1String("plpgsql"))
                    readRoutine(definition, qualified, ownPath);
                else
                    readText(definition, qualified + QStringLiteral("()"), ownPath, language == QLatin1String("sql"));
            } else if (kind == QLatin1String("r")) {
                if (field(4) == QLatin1String("f"))
                    throw RefusedReadCall::read(qualified, firstStatement());
                if (system || !follow_)
                    continue;
                if (field(4) == QLatin1String("v")) {
                    if (!hasDefinition)
                        throw RefusedReadCall::unreadable(qualified, firstStatement());
                    readText(definition, qualified, false, true);
                }
                for (const QString &expression : arrayField(result, row, 9))
                    readText(QStringLiteral("SELECT ") + expression, qualified, false, true);
            } else if (kind == QLatin1String("d") && !system && follow_) {
                wanted_.add('T', {field(5)}, false);
                for (const QString &check : arrayField(result, row, 9))
                    readText(QStringLiteral("SELECT ") + check, qualified, false, true);
            }
        }
    }

    static QStringList arrayField(PGresult *result, int row, int column)
    {
        if (PQgetisnull(result, row, column))
            return {};
        QStringList values;
        const QJsonArray array = QJsonDocument::fromJson(QByteArray(PQgetvalue(result, row, column))).array();
        for (const QJsonValue &value : array)
            values.append(value.toString());
        return values;
    }

    // Judges SQL the server runs past the text as the text is judged, and asks for what it reaches.
    // A standard body comes as its whole CREATE FUNCTION, whose statements the tree holds.
    void readText(const QString &sql, const QString &through, bool anywhere, bool statements)
    {
        const PostgreSQLParser::Parsed parsed = PostgreSQLParser::parse(sql);
        if (parsed.error)
            throw RefusedReadCall::unreadable(through, firstStatement());
        judgeStatements(parsed.statements, statements, anywhere);
    }

    // Judges statements met past the text and asks for what they reach in turn.
    void judgeStatements(const QList<PostgreSQLStatement> &statements, bool verbs, bool anywhere)
    {
        if (verbs)
            PostgreSQLPageQuery::checkReadOnly(statements);
        PostgreSQLPageQuery::checkFamilies(statements);
        for (const PostgreSQLStatement &statement : statements)
            wanted_.addStatement(statement, anywhere);
    }

    // A PL/pgSQL body: each statement's and expression's SQL, an expression read as the SELECT
    // the language runs it as, an assignment by what it assigns.
    void readRoutine(const QString &definition, const QString &through, bool anywhere)
    {
        const std::optional<QStringList> queries = PostgreSQLParser::routineQueries(definition);
        if (!queries)
            throw RefusedReadCall::unreadable(through + QStringLiteral("()"), firstStatement());
        for (const QString &query : *queries) {
            PostgreSQLParser::Parsed parsed = PostgreSQLParser::parse(query);
            if (parsed.error)
                parsed = PostgreSQLParser::parse(QStringLiteral("SELECT ") + query);
            const qsizetype assigned = query.indexOf(QLatin1String(":="));
            if (parsed.error && assigned >= 0)
                parsed = PostgreSQLParser::parse(QStringLiteral("SELECT ") + query.mid(assigned + 2));
            if (parsed.error)
                throw RefusedReadCall::unreadable(through + QStringLiteral("()"), firstStatement());
            judgeStatements(parsed.statements, true, anywhere);
        }
    }

    const QList<PostgreSQLStatement> &statements_;
    const bool follow_;
    Wanted wanted_;
    // Each object once, against cycles (a view of a function of the view).
    QSet<QString> seen_;
};

} // namespace

PostgreSQLReadOnlyGuard::PostgreSQLReadOnlyGuard(const QString &text, QueryOrigin origin, Reads reads)
    : follow_(origin == QueryOrigin::untyped)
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
    PostgreSQLPageQuery::checkFamilies(read);
    statements_ = std::move(parsed.statements);
}

QCoro::Task<> PostgreSQLReadOnlyGuard::prepareSession(PostgreSQLConnection &session,
                                                      std::chrono::milliseconds timeout) const
{
    Reach reach(statements_, follow_);
    co_await reach.run(session, timeout);
}

} // namespace vorn

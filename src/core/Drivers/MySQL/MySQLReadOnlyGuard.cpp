/*
 * Refuses text that would change the session, that calls out of bounds or that cannot be read with
 * certainty, both in the text itself (judge) and in the views and routines it reaches. A caller
 * seeds the names with reach, then alternates question and answer until question returns an empty
 * string. Each answer judges the definitions it is handed and queues the names they mention for
 * the next question. The pending hashes hold what the next question asks, asked_ keeps a name from
 * being queued twice, and levels_ bounds the rounds.
 */
#include "Drivers/MySQL/MySQLReadOnlyGuard.h"

#include "Drivers/Helpers/RefusedReadCall.h"
#include "Drivers/MySQL/MySQLFilterBuilder.h"

#include <utility>

namespace vorn {

namespace {

// Their views and routines are the server's own, judged by name as calls are.
bool isSystemSchema(const QString &schema)
{
    static const QStringList names{QStringLiteral("mysql"), QStringLiteral("sys"), QStringLiteral("information_schema"),
                                   QStringLiteral("performance_schema")};
    return names.contains(schema, Qt::CaseInsensitive);
}

// A string literal of `text` that reads alike whatever the session's quoting and character set.
QByteArray literalOf(const QString &text)
{
    // Hex digits contain neither quotes nor backslashes, so no sql_mode can move the literal's
    // end: a'b becomes _utf8mb4 X'612762'.
    return "_utf8mb4 X'" + text.toUtf8().toHex() + "'";
}

// The first cell of a question's rows: hexed 'r' for a routine, 'v' for a view.
const QByteArray routineMark = QByteArrayLiteral("72");
const QByteArray viewMark = QByteArrayLiteral("76");

// Nesting deeper than this is no read anyone means; the server's own limits lie well below.
constexpr int deepestLevel = 64;

} // namespace

const MySQLReadOnlyGuard::Wording MySQLReadOnlyGuard::readOnlyQuery{
    QStringLiteral("A read-only query cannot be checked: "), QStringLiteral("A read-only query may not change the session: ")};
const MySQLReadOnlyGuard::Wording MySQLReadOnlyGuard::pageQuery{
    QStringLiteral("The page query cannot be checked: "), QStringLiteral("The page query may not change the session: ")};

MySQLReadOnlyGuard::MySQLReadOnlyGuard(MySQLServerKind server, Wording wording)
    : server_(server), wording_(std::move(wording))
{
}

void MySQLReadOnlyGuard::judge(const QString &text, std::optional<QString> statement) const
{
    refuse(mysqlReadFindings(text, server_), std::move(statement), QString());
}

void MySQLReadOnlyGuard::refuse(const MySQLReadFindings &findings, std::optional<QString> statement, const QString &object) const
{
    const QString through = object.isEmpty() ? QString() : QStringLiteral(" (through %1)").arg(object);
    // An unclear reading is reported first, because the other findings were drawn from a text
    // whose meaning is then not settled.
    if (findings.unclearReading)
        throw DatabaseError::operationFailed(wording_.cannotBeChecked + *findings.unclearReading + through, std::nullopt,
                                             std::nullopt, std::nullopt, statement);
    if (findings.sessionChange)
        throw DatabaseError::operationFailed(wording_.mayNotChangeSession + *findings.sessionChange + through, std::nullopt,
                                             std::nullopt, std::nullopt, statement);
    if (findings.outsideCall)
        throw RefusedReadCall::error(*findings.outsideCall, std::move(statement), object);
}

void MySQLReadOnlyGuard::reach(const QString &text)
{
    reachIn(text, QString());
}

void MySQLReadOnlyGuard::reachIn(const QString &text, const QString &schema)
{
    const MySQLReferences references = mysqlReferences(text, server_);
    const auto note = [&](QHash<QString, QStringList> &pending, char kind, const MySQLObjectName &name) {
        // An unqualified name belongs to the schema of the definition it was found in, not to the
        // session's.
        const QString in = name.schema.isEmpty() ? schema : name.schema;
        if (isSystemSchema(in) && !in.isEmpty())
            return;
        // Routine names are alike in any case; table names are as the file system has them.
        const QString key = QString(QLatin1Char(kind)) + u'|' + in + u'|' + (kind == 'r' ? name.name.toLower() : name.name);
        // Routines F and f of the current database share the key "r||f" and are asked once, while
        // views V and v have two keys. Keys are not removed again, which is what ends the walk
        // when routines call each other.
        if (asked_.contains(key))
            return;
        asked_.insert(key);
        pending[in].append(name.name);
    };
    for (const MySQLObjectName &name : references.routines)
        note(routines_, 'r', name);
    // This list is generous: mysqlReferences also puts column names, aliases and keywords in it.
    // Base tables and such words simply give no row in the catalog's VIEWS.
    for (const MySQLObjectName &name : references.relations)
        note(relations_, 'v', name);
}

QByteArray MySQLReadOnlyGuard::hexed(const QByteArray &expression)
{
    return "HEX(CONVERT(" + expression + " USING utf8mb4))";
}

QByteArray MySQLReadOnlyGuard::unhexed(const QByteArray &cell)
{
    return QByteArray::fromHex(cell);
}

bool MySQLReadOnlyGuard::isCatalogRow(const QByteArrayList &row)
{
    // The size is tested first, so the cells are touched only when all six exist.
    return row.size() == qsizetype(columns) && (row[0] == routineMark || row[0] == viewMark);
}

QByteArray MySQLReadOnlyGuard::question()
{
    // Tested before the counter, so the closing empty question costs no level.
    if (routines_.isEmpty() && relations_.isEmpty())
        return {};
    // The 64th question still passes and the 65th throws.
    if (++levels_ > deepestLevel)
        throw DatabaseError::operationFailed(wording_.cannotBeChecked
                                             + QStringLiteral("it reaches too deep through views and stored routines"));
    // One branch a schema: the server looks a schema's objects up by name only where the schema
    // is one value.
    QByteArrayList branches;
    const auto branch = [&](const QHash<QString, QStringList> &pending, const QByteArray &select, const QByteArray &table,
                            const QByteArray &schemaColumn, const QByteArray &nameColumn) {
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            QByteArrayList names;
            for (const QString &name : it.value())
                names.append(literalOf(name));
            // DATABASE() is NULL when the session has no current database, and a comparison with
            // NULL matches no row.
            const QByteArray schema = it.key().isEmpty() ? QByteArrayLiteral("DATABASE()") : literalOf(it.key());
            branches.append("SELECT " + select + " FROM information_schema." + table + " WHERE " + schemaColumn + " = "
                            + schema + " AND " + nameColumn + " IN (" + names.join(", ") + ")");
        }
    };
    // ROUTINE_TYPE is selected but not filtered on: a procedure and a function may share one name,
    // and then both come back and both are judged.
    branch(routines_,
           hexed("'r'") + ", " + hexed("ROUTINE_SCHEMA") + ", " + hexed("ROUTINE_NAME") + ", " + hexed("ROUTINE_TYPE") + ", "
               + hexed("ROUTINE_BODY") + ", " + hexed("ROUTINE_DEFINITION"),
           "ROUTINES", "ROUTINE_SCHEMA", "ROUTINE_NAME");
    // The constants 'VIEW' and 'SQL' fill the type and body cells, so both kinds of branch have
    // the six columns UNION needs and answer() can test a view as it tests an SQL routine.
    branch(relations_,
           hexed("'v'") + ", " + hexed("TABLE_SCHEMA") + ", " + hexed("TABLE_NAME") + ", " + hexed("'VIEW'") + ", "
               + hexed("'SQL'") + ", " + hexed("VIEW_DEFINITION"),
           "VIEWS", "TABLE_SCHEMA", "TABLE_NAME");
    // The names now live on only in asked_. The returned SELECT must therefore be run and its rows
    // passed to answer(), since a second call does not repeat it.
    routines_.clear();
    relations_.clear();
    return branches.join(" UNION ALL ");
}

void MySQLReadOnlyGuard::answer(const QList<QByteArrayList> &rows)
{
    for (const QByteArrayList &row : rows) {
        if (!isCatalogRow(row))
            continue;
        const QString schema = QString::fromUtf8(unhexed(row[1]));
        // A current database that is itself a system schema was noted under an empty name; its
        // real name is known only from the row.
        if (isSystemSchema(schema))
            continue;
        const QString type = QString::fromUtf8(unhexed(row[3]));
        const QString object = QStringLiteral("the %1 %2.%3")
                                   .arg(type == u"VIEW" ? QStringLiteral("view") : type.toLower(),
                                        MySQLFilterBuilder::quoteIdentifier(schema), MySQLFilterBuilder::quoteIdentifier(QString::fromUtf8(unhexed(row[2]))));
        // NULL or empty where the user may not see it; another language is beyond the splitter.
        const QByteArray definition = unhexed(row[5]);
        // Throws instead of passing the row over, because the calls inside an unread definition
        // would go unjudged.
        if (row[5].isEmpty() || definition.trimmed().isEmpty() || unhexed(row[4]) != "SQL")
            throw DatabaseError::operationFailed(wording_.cannotBeChecked + QStringLiteral("the definition of %1 cannot be read").arg(object));
        const QString text = QString::fromUtf8(definition);
        // Only a routine is judged as a body, where SET @v = 1 and INTO @v count as session
        // changes too.
        refuse(mysqlReadFindings(text, server_, type != u"VIEW"), std::nullopt, object);
        // Names resolve in the object's own schema: a view in `a` that reads t queues a.t,
        // whatever the session's database is.
        reachIn(text, schema);
    }
}

} // namespace vorn

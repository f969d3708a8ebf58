/*
 * Judges parsed statements by the facts PostgreSQLParser recorded for them and never looks at the
 * SQL text itself, which only travels into the errors. Two gates differ in strictness: checkReads
 * lets through plain reads alone, while checkReadOnly also accepts what a read-only transaction
 * contains, deciding through refusedVerb and isHeld. checkFamilies is a separate pass over the
 * called functions and the relations read; it throws on names refused outright and returns the
 * remaining function names for a later look at the catalog. The throwing checks stop at the first
 * offending statement, and the only state is constant name lists.
 */
#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"

#include "Database/DatabaseError.h"
#include "Drivers/Helpers/RefusedReadCall.h"

#include <optional>

namespace vorn {

namespace {

// "AlterTableStmt" -> "ALTER TABLE": the words of a statement's kind.
QString verbOfKind(const QString &kind)
{
    // The suffix goes first so that it does not become a word of its own: "CreateTableAsStmt"
    // gives "CREATE TABLE AS".
    const QString name = kind.endsWith(QLatin1String("Stmt")) ? kind.chopped(4) : kind;
    QString verb;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A space goes in only where a capital follows a character that is not one, so a run of
        // capitals stays one word.
        if (i > 0 && name[i].isUpper() && !name[i - 1].isUpper())
            verb += QLatin1Char(' ');
        verb += name[i].toUpper();
    }
    return verb;
}

// Turns the parser's name for a transaction command into SQL words: "TRANS_STMT_COMMIT_PREPARED"
// becomes "COMMIT PREPARED".
QString transactionVerb(QString kind)
{
    kind.remove(QLatin1String("TRANS_STMT_"));
    // The bare word would read like the PREPARE of a statement, which is a different command.
    if (kind == QLatin1String("PREPARE"))
        return QStringLiteral("PREPARE TRANSACTION");
    if (kind == QLatin1String("ROLLBACK_TO"))
        return QStringLiteral("ROLLBACK TO SAVEPOINT");
    return kind.replace(QLatin1Char('_'), QLatin1Char(' '));
}

// What a read-only transaction holds: reads, writes it refuses in the server's own words, SHOW,
// and SET, which its rollback undoes.
bool isHeld(const QString &kind)
{
    // Only the kind counts here, not the writes flag: SELECT INTO is held too, because the server
    // refuses it inside the transaction.
    static const QStringList held = {QStringLiteral("SelectStmt"),       QStringLiteral("InsertStmt"),
                                     QStringLiteral("UpdateStmt"),       QStringLiteral("DeleteStmt"),
                                     QStringLiteral("MergeStmt"),        QStringLiteral("VariableShowStmt"),
                                     QStringLiteral("VariableSetStmt")};
    return held.contains(kind);
}

} // namespace

const QString PostgreSQLPageQuery::mustRead = QStringLiteral("The page query must be a read: it may not change the database");

// The kind alone is not enough: WITH d AS (DELETE ... RETURNING *) SELECT * FROM d is a
// SelectStmt, but the nested DeleteStmt sets writes, as an INTO or a locking clause does.
bool PostgreSQLPageQuery::isPlainRead(const PostgreSQLStatement &statement)
{
    // SELECT, VALUES and TABLE are all a SelectStmt; a set operation is one over two of them.
    return statement.kind == QLatin1String("SelectStmt") && !statement.writes;
}

// An empty list passes, so a caller that needs a statement has to check for one itself.
void PostgreSQLPageQuery::checkReads(const QList<PostgreSQLStatement> &statements)
{
    for (const PostgreSQLStatement &statement : statements) {
        if (!isPlainRead(statement))
            throw DatabaseError::operationFailed(mustRead, std::nullopt, std::nullopt, std::nullopt, statement.text);
    }
}

// An empty result means allowed. For EXPLAIN or PREPARE the inner statement decides but the outer
// verb is reported: EXPLAIN of a DELETE passes, while EXPLAIN of a CREATE TABLE AS is refused as
// "EXPLAIN".
std::optional<QString> PostgreSQLPageQuery::refusedVerb(const PostgreSQLStatement &statement)
{
    if (isHeld(statement.kind))
        return std::nullopt;
    // EXPLAIN ANALYZE runs its statement; EXECUTE later runs the prepared one.
    if (statement.kind == QLatin1String("ExplainStmt") || statement.kind == QLatin1String("PrepareStmt"))
        return isHeld(statement.innerKind) ? std::nullopt : std::optional<QString>(verbOfKind(statement.kind));
    if (statement.kind == QLatin1String("TransactionStmt"))
        return transactionVerb(statement.transactionKind);
    return verbOfKind(statement.kind);
}

void PostgreSQLPageQuery::checkReadOnly(const QList<PostgreSQLStatement> &statements)
{
    for (const PostgreSQLStatement &statement : statements) {
        if (const std::optional<QString> verb = refusedVerb(statement))
            throw DatabaseError::operationFailed(*verb + QStringLiteral(" cannot run in a read-only query"), std::nullopt,
                                                 std::nullopt, std::nullopt, statement.text);
    }
}

bool PostgreSQLPageQuery::ordersItself(const PostgreSQLStatement &statement)
{
    // The kind is checked as well because the parser sets ordered for a sortClause directly under
    // the top node, whatever that node's kind.
    return statement.kind == QLatin1String("SelectStmt") && statement.ordered;
}

QStringList PostgreSQLPageQuery::calledFunctions(const PostgreSQLStatement &statement)
{
    // The parser has already sorted these by position and dropped repeats.
    return statement.functions;
}

// Expects the bare last part of a name, so a function of the same name in any schema is refused
// too.
bool PostgreSQLPageQuery::isRefusedFamily(const QString &name)
{
    static const QStringList exact = {
        QStringLiteral("pg_terminate_backend"), QStringLiteral("pg_cancel_backend"), QStringLiteral("pg_reload_conf"),
        QStringLiteral("pg_rotate_logfile"),    QStringLiteral("set_config"),        QStringLiteral("pg_notify"),
        QStringLiteral("nextval"),              QStringLiteral("setval"),            QStringLiteral("pg_switch_wal"),
        QStringLiteral("pg_logical_emit_message"), QStringLiteral("pg_promote")};
    // Matched at the start of the name only, which is why the try variants of the advisory locks
    // need an entry of their own.
    static const QStringList prefixes = {QStringLiteral("dblink"),       QStringLiteral("lo_"),
                                         QStringLiteral("pg_file_"),     QStringLiteral("pg_ls_"),
                                         QStringLiteral("pg_advisory_"), QStringLiteral("pg_try_advisory_")};
    const QString lower = name.toLower();
    if (exact.contains(lower))
        return true;
    for (const QString &prefix : prefixes) {
        if (lower.startsWith(prefix))
            return true;
    }
    // Both ends must match: pg_read_binary_file and pg_create_logical_replication_slot are
    // refused.
    return (lower.startsWith(QLatin1String("pg_read_")) && lower.endsWith(QLatin1String("file"))) ||
           (lower.startsWith(QLatin1String("pg_create_")) && lower.endsWith(QLatin1String("_slot")));
}

bool PostgreSQLPageQuery::isServerFileView(const QString &name)
{
    static const QStringList views = {QStringLiteral("pg_file_settings"), QStringLiteral("pg_hba_file_rules"),
                                      QStringLiteral("pg_ident_file_mappings")};
    // Given a relation's last part, this matches with or without a schema in front.
    return views.contains(name.toLower());
}

bool PostgreSQLPageQuery::isHarmlessVolatile(const QString &name)
{
    // Volatile only because their answer changes from call to call: chance, the clock, sizes.
    static const QStringList harmless = {
        QStringLiteral("random"),           QStringLiteral("clock_timestamp"),  QStringLiteral("timeofday"),
        QStringLiteral("gen_random_uuid"),  QStringLiteral("pg_sleep"),         QStringLiteral("pg_sleep_for"),
        QStringLiteral("pg_sleep_until"),   QStringLiteral("pg_relation_size"), QStringLiteral("pg_total_relation_size"),
        QStringLiteral("pg_table_size"),    QStringLiteral("pg_indexes_size"),  QStringLiteral("pg_database_size"),
        QStringLiteral("pg_tablespace_size")};
    // Case matters here: the server's parser folds unquoted names to lower case, so RANDOM()
    // arrives as random, while a quoted "Random" is another function and does not match.
    return harmless.contains(name);
}

DatabaseError PostgreSQLPageQuery::callRefused(const QString &name, const QString &statement)
{
    return RefusedReadCall::error(name, statement);
}

// Within a statement the functions are checked before the relations, so a refused call is reported
// ahead of a file view. Repeats are dropped across all statements, and names keep the case the
// parser gave them.
QStringList PostgreSQLPageQuery::checkFamilies(const QList<PostgreSQLStatement> &statements)
{
    QStringList names;
    for (const PostgreSQLStatement &statement : statements) {
        for (const QString &name : calledFunctions(statement)) {
            if (isRefusedFamily(name))
                throw callRefused(name, statement.text);
            if (!names.contains(name))
                names.append(name);
        }
        for (const QStringList &relation : statement.relations) {
            // last() needs a non-empty list; the parser adds a relation only when it has a name,
            // with the schema, if written, before it.
            if (isServerFileView(relation.last()))
                throw RefusedReadCall::read(relation.last(), statement.text);
        }
    }
    return names;
}

} // namespace vorn

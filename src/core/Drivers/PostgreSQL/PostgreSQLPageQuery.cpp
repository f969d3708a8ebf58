#include "Drivers/PostgreSQL/PostgreSQLPageQuery.h"

#include "Database/DatabaseError.h"
#include "Drivers/Helpers/RefusedReadCall.h"

#include <algorithm>
#include <optional>

namespace vorn {

namespace {

using nlohmann::json;

// Calls `visit(key, value)` for every member of every object in the tree, depth first.
template <typename Visit>
void walk(const json &node, const Visit &visit)
{
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            visit(it.key(), it.value());
            walk(it.value(), visit);
        }
    } else if (node.is_array()) {
        for (const json &item : node)
            walk(item, visit);
    }
}

bool isNonEmpty(const json &value)
{
    return !value.is_null() && !(value.is_array() && value.empty()) && !(value.is_object() && value.empty());
}

// "AlterTableStmt" -> "ALTER TABLE": the words of a statement's kind.
QString verbOfKind(const QString &kind)
{
    QString name = kind.endsWith(QLatin1String("Stmt")) ? kind.chopped(4) : kind;
    QString verb;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (i > 0 && name[i].isUpper() && !name[i - 1].isUpper())
            verb += QLatin1Char(' ');
        verb += name[i].toUpper();
    }
    return verb;
}

QString transactionVerb(const json &body)
{
    QString kind = QString::fromStdString(body.value("kind", std::string()));
    kind.remove(QLatin1String("TRANS_STMT_"));
    if (kind == QLatin1String("PREPARE"))
        return QStringLiteral("PREPARE TRANSACTION");
    if (kind == QLatin1String("ROLLBACK_TO"))
        return QStringLiteral("ROLLBACK TO SAVEPOINT");
    return kind.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

const QString PostgreSQLPageQuery::mustRead = QStringLiteral("The page query must be a read: it may not change the database");

bool PostgreSQLPageQuery::isPlainRead(const PostgreSQLStatement &statement)
{
    // SELECT, VALUES and TABLE are all a SelectStmt; a set operation is one over two of them.
    if (statement.kind() != QLatin1String("SelectStmt"))
        return false;
    bool read = true;
    walk(statement.body(), [&](const std::string &key, const json &value) {
        // A write in a WITH, SELECT INTO, FOR UPDATE and its kin anywhere.
        if (key == "InsertStmt" || key == "UpdateStmt" || key == "DeleteStmt" || key == "MergeStmt" ||
            ((key == "intoClause" || key == "lockingClause") && isNonEmpty(value)))
            read = false;
    });
    return read;
}

void PostgreSQLPageQuery::checkReads(const QList<PostgreSQLStatement> &statements)
{
    for (const PostgreSQLStatement &statement : statements) {
        if (!isPlainRead(statement))
            throw DatabaseError::operationFailed(mustRead, std::nullopt, std::nullopt, std::nullopt, statement.text);
    }
}

std::optional<QString> PostgreSQLPageQuery::refusedVerb(const PostgreSQLStatement &statement)
{
    // Writes reach the server, whose read-only transaction refuses them in its own words.
    static const QStringList held = {QStringLiteral("SelectStmt"),      QStringLiteral("InsertStmt"),
                                     QStringLiteral("UpdateStmt"),      QStringLiteral("DeleteStmt"),
                                     QStringLiteral("MergeStmt"),       QStringLiteral("VariableShowStmt"),
                                     QStringLiteral("VariableSetStmt")};
    const QString kind = statement.kind();
    if (held.contains(kind))
        return std::nullopt;
    if (kind == QLatin1String("ExplainStmt") || kind == QLatin1String("PrepareStmt")) {
        // EXPLAIN ANALYZE runs its statement; EXECUTE would run the prepared one.
        const std::optional<QString> inner = refusedVerb({statement.text, statement.body().value("query", json::object())});
        if (!inner)
            return std::nullopt;
        return verbOfKind(kind);
    }
    if (kind == QLatin1String("TransactionStmt"))
        return transactionVerb(statement.body());
    return verbOfKind(kind);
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
    return statement.kind() == QLatin1String("SelectStmt") && isNonEmpty(statement.body().value("sortClause", json()));
}

QStringList PostgreSQLPageQuery::calledFunctions(const PostgreSQLStatement &statement)
{
    // Members of a tree's objects come in key order: the calls are put back in text order.
    QList<std::pair<qint64, QString>> calls;
    walk(statement.node, [&](const std::string &key, const json &value) {
        if (key != "FuncCall" || !value.is_object())
            return;
        const json &parts = value.value("funcname", json::array());
        if (!parts.is_array() || parts.empty())
            return;
        // The parser has folded and clipped the name as the server resolves it.
        const std::string name = parts.back().value("String", json::object()).value("sval", std::string());
        if (!name.empty())
            calls.append({value.value("location", qint64(-1)), QString::fromStdString(name)});
    });
    std::stable_sort(calls.begin(), calls.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (const auto &call : std::as_const(calls)) {
        if (!names.contains(call.second))
            names.append(call.second);
    }
    return names;
}

bool PostgreSQLPageQuery::isRefusedFamily(const QString &name)
{
    static const QStringList exact = {
        QStringLiteral("pg_terminate_backend"), QStringLiteral("pg_cancel_backend"), QStringLiteral("pg_reload_conf"),
        QStringLiteral("pg_rotate_logfile"),    QStringLiteral("set_config"),        QStringLiteral("pg_notify"),
        QStringLiteral("nextval"),              QStringLiteral("setval"),            QStringLiteral("pg_switch_wal"),
        QStringLiteral("pg_logical_emit_message"), QStringLiteral("pg_promote")};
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
    return (lower.startsWith(QLatin1String("pg_read_")) && lower.endsWith(QLatin1String("file"))) ||
           (lower.startsWith(QLatin1String("pg_create_")) && lower.endsWith(QLatin1String("_slot")));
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
    return harmless.contains(name);
}

DatabaseError PostgreSQLPageQuery::callRefused(const QString &name, const QString &statement)
{
    return RefusedReadCall::error(name, statement);
}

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
    }
    return names;
}

} // namespace vorn

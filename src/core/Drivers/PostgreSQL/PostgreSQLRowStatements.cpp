/*
 * Writes the SQL and parameters for reading pages and for inserting, updating and deleting rows;
 * it sends nothing itself. Values from filters, documents and keys travel as numbered parameters,
 * where $n is the nth entry of the statement's parameter list, so text and list must grow
 * together. For an update or delete, rowAddress first turns a record id into the columns and
 * values of one key, and keyCondition turns that address into the WHERE terms. The table's schema
 * decides how written values are encoded and cast. For pages, the ORDER BY text is made separately
 * and passed in, either for a table or for a statement wrapped as a subquery.
 */
#include "Drivers/PostgreSQL/PostgreSQLRowStatements.h"

#include "Database/DatabaseError.h"
#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"
#include "Drivers/PostgreSQL/PostgreSQLValueEncoder.h"
#include "Protocols/TableKey.h"

#include <QStringList>

#include <algorithm>

namespace vorn {

namespace {

// A filter entry under this name is not treated as a column: buildWhereClause passes over it.
const QString rawQueryKey = QStringLiteral("rawQuery");

// The type a write binds a column's value as; user types carry their name for the cast.
struct ColumnType {
    // Stays 0, which is InvalidOid, for a column the schema does not list.
    Oid oid = 0;
    std::optional<QString> userTypeName;
    std::optional<QString> userTypeSchema;

    QString cast() const { return PostgreSQLValueEncoder::castFor(oid, userTypeName, userTypeSchema); }
};

ColumnType columnType(const DatabaseSchemaResult &schema, const QString &column)
{
    const DatabaseSchemaInfo *info = schema.column(column);
    if (!info)
        return {};
    const Oid oid = Oid(quint32(info->typeOid));
    ColumnType type{oid, std::nullopt, std::nullopt};
    // Types below this bound are known by their OID alone, so their names stay unset.
    if (oid >= PostgreSQLValueEncoder::firstUserTypeOid) {
        // Schema-qualified only with the type's own name: a domain's dataType is its base type.
        if (info->typeName && info->typeSchema) {
            type.userTypeName = info->typeName;
            type.userTypeSchema = info->typeSchema;
        } else {
            type.userTypeName = info->dataType;
        }
    }
    return type;
}

// Appends the key's conditions, parameters numbered on from `parameters`.
QString keyCondition(const PostgreSQLRowStatements::RowAddress &address, const DatabaseSchemaResult &schema,
                     QList<std::optional<QByteArray>> &parameters)
{
    // Numbers follow the length of the shared list: if an UPDATE has already put two values there,
    // the first key column becomes $3.
    QStringList terms;
    for (const auto &key : address) {
        QString term = PostgreSQLIdentifier::quote(key.column) + QStringLiteral(" = $");
        if (key.serverText) {
            // An untyped parameter compared with the column takes the column's own type.
            parameters.append(key.value.asText().toUtf8());
            terms.append(term + QString::number(parameters.size()));
            continue;
        }
        // Other values are encoded for the column's type, and the placeholder carries the matching
        // cast.
        const ColumnType type = columnType(schema, key.column);
        parameters.append(PostgreSQLValueEncoder::encode(key.value, key.column, type.oid));
        // No encoded value would be bound as NULL, and a comparison with NULL is never true, so
        // the statement would silently match no row.
        if (!parameters.last())
            throw DatabaseError::operationFailed(
                QStringLiteral("Cannot address a row by an empty value of key column %1").arg(key.column));
        terms.append(term + QString::number(parameters.size()) + type.cast());
    }
    return terms.join(QStringLiteral(" AND "));
}

} // namespace

// Gives the conditions without the WHERE keyword, and empty text when nothing is filtered, which
// selectPage tests for.
PostgreSQLRowStatements::Statement PostgreSQLRowStatements::buildWhereClause(const DatabaseValue::Object &filter)
{
    Statement where;
    QStringList terms;
    for (auto it = filter.constBegin(); it != filter.constEnd(); ++it) {
        if (it.key() == rawQueryKey)
            continue;
        const QString column = PostgreSQLIdentifier::quote(it.key());
        const DatabaseValue &value = it.value();
        // A comparison with = NULL is never true, so NULL needs IS NULL. It takes no parameter,
        // which is why numbers come from the list's size: a = 1, b NULL, c = 2 in that order uses
        // $1 for a and $2 for c.
        if (value.isNull()) {
            terms.append(column + QStringLiteral(" IS NULL"));
            continue;
        }
        QString text;
        // Parameters go as text without a cast, so the server gives each the type of the column it
        // is compared with.
        switch (value.kind()) {
        case DatabaseValue::Kind::Bool:
            text = value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case DatabaseValue::Kind::String:
        case DatabaseValue::Kind::DecimalString:
        case DatabaseValue::Kind::ObjectID:
            text = value.asText();
            break;
        default:
            text = value.description();
            break;
        }
        where.parameters.append(text.toUtf8());
        terms.append(column + QStringLiteral(" = $") + QString::number(where.parameters.size()));
    }
    where.sql = terms.join(QStringLiteral(" AND "));
    return where;
}

// A usable sort column wins, then the primary key. With neither the text is empty, and the server
// promises no row order between pages.
QString PostgreSQLRowStatements::buildOrderByClause(const std::optional<QString> &sortBy, std::optional<bool> ascending,
                                                    const std::optional<QStringList> &primaryKey)
{
    if (sortBy && !sortBy->isEmpty()) {
        try {
            const QString column = PostgreSQLIdentifier::validateAndSanitizeColumnName(*sortBy);
            return QStringLiteral("ORDER BY ") + column +
                   (ascending.value_or(true) ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        } catch (const DatabaseError &) {
            // An unusable sort column orders as if none were given.
        }
    }
    if (!primaryKey || primaryKey->isEmpty())
        return QString();
    QStringList terms;
    // The key order is ascending whatever `ascending` says, since that applies to the chosen sort
    // column.
    for (const QString &column : *primaryKey)
        terms.append(PostgreSQLIdentifier::quote(column) + QStringLiteral(" ASC"));
    return QStringLiteral("ORDER BY ") + terms.join(QStringLiteral(", "));
}

// Gives the sort column back only if the result has a column of exactly that name, compared byte
// for byte and so case-sensitively. Otherwise there is no value, and the caller can choose another
// order.
std::optional<QString> PostgreSQLRowStatements::sortColumnIn(const PGresult *shape, const std::optional<QString> &sortBy)
{
    if (!sortBy || sortBy->isEmpty())
        return std::nullopt;
    const QByteArray name = sortBy->toUtf8();
    for (int c = 0; c < PQnfields(shape); ++c) {
        if (name == PQfname(shape, c))
            return sortBy;
    }
    return std::nullopt;
}

// Orders a statement's rows by the table's primary key, but under the names the statement gives
// its columns: a key column selected as n is ordered by "n". Empty text means the key cannot be
// used.
QString PostgreSQLRowStatements::primaryKeyOrder(const PostgreSQLRowKey &key, const PGresult *description)
{
    // The first key is the primary key only when hasPrimaryKey is set; otherwise it would be a
    // unique key.
    if (!key.hasPrimaryKey || key.tableOid == InvalidOid || key.columnNumbers.isEmpty())
        return QString();
    const int fields = PQnfields(description);
    QStringList terms;
    for (const int number : key.columnNumbers.first()) {
        int found = -1;
        for (int c = 0; c < fields && found < 0; ++c) {
            if (PQftable(description, c) == key.tableOid && PQftablecol(description, c) == number)
                found = c;
        }
        // Without the whole key the order would leave ties, so a partial one is not offered.
        if (found < 0)
            return QString();
        const char *name = PQfname(description, found);
        // An ORDER BY name shared by two output columns is ambiguous and the server refuses it. A
        // join that returns two columns named id therefore gets no order here.
        for (int c = 0; c < fields; ++c) {
            if (c != found && qstrcmp(PQfname(description, c), name) == 0)
                return QString();
        }
        terms.append(PostgreSQLIdentifier::quote(QString::fromUtf8(name)) + QStringLiteral(" ASC"));
    }
    return QStringLiteral("ORDER BY ") + terms.join(QStringLiteral(", "));
}

// `quotedTable` and `orderBy` go into the text as they are, so both must already be finished SQL.
PostgreSQLRowStatements::Statement PostgreSQLRowStatements::selectPage(const QString &quotedTable,
                                                                       const DatabaseValue::Object &filter,
                                                                       const QString &orderBy, qint64 limit, qint64 skip)
{
    // Until the end `page.sql` holds just the conditions; the full text then replaces it, while
    // the parameters stay as the filter numbered them.
    Statement page = buildWhereClause(filter);
    QString sql = QStringLiteral("SELECT * FROM ") + quotedTable;
    if (!page.sql.isEmpty())
        sql += QStringLiteral(" WHERE ") + page.sql;
    if (!orderBy.isEmpty())
        sql += QLatin1Char(' ') + orderBy;
    // Written as plain numbers, not parameters, so the filter's numbering is undisturbed. A limit
    // of 100 and skip of 200 gives rows 201 to 300.
    sql += QStringLiteral(" LIMIT ") + QString::number(limit) + QStringLiteral(" OFFSET ") + QString::number(skip);
    page.sql = sql;
    return page;
}

QByteArray PostgreSQLRowStatements::boundedPageQuery(const QByteArray &statement, qint64 limit, qint64 skip,
                                                    const QString &orderBy)
{
    // The statement as the parser cut it, without its semicolon. The line breaks keep a closing
    // line comment of the text from swallowing the bounds.
    QByteArray bounded = "SELECT * FROM (\n" + statement + "\n) AS \"page\"";
    // Stands outside the subquery, so it can name only the columns the statement returns, as
    // primaryKeyOrder does.
    if (!orderBy.isEmpty())
        bounded += ' ' + orderBy.toUtf8();
    return bounded + " LIMIT " + QByteArray::number(limit) + " OFFSET " + QByteArray::number(skip);
}

// Called for the exception alone: an unusable column name throws, and the sanitized names are
// dropped.
void PostgreSQLRowStatements::checkKeyColumns(const DatabaseRecordID &id)
{
    if (id.value.kind() != DatabaseValue::Kind::Object) {
        PostgreSQLIdentifier::validateAndSanitizeColumnName(id.columnName);
        return;
    }
    QStringList columns = id.value.asObject().keys();
    // Sorted so that, with several unusable names, the one reported does not depend on the
    // container's order.
    std::sort(columns.begin(), columns.end());
    for (const QString &column : std::as_const(columns))
        PostgreSQLIdentifier::validateAndSanitizeColumnName(column);
}

// Finds a key the id covers in full. The address returned has at least one column and no NULL;
// anything else throws.
PostgreSQLRowStatements::RowAddress PostgreSQLRowStatements::rowAddress(const DatabaseRecordID &id,
                                                                        const PostgreSQLRowKey &key, const QString &table)
{
    if (key.isEmpty())
        throw DatabaseError::operationFailed(TableKey::noKeyMessage(table));
    RowAddress address;
    if (id.value.kind() == DatabaseValue::Kind::Object) {
        const DatabaseValue::Object &values = id.value.asObject();
        // The first key whose columns are all present wins, so the primary key goes before unique
        // ones, and other values are ignored. With keys (id) and (email), an object holding email
        // and name is addressed by email.
        for (const QStringList &columns : key.keys) {
            if (std::all_of(columns.begin(), columns.end(), [&](const QString &c) { return values.contains(c); })) {
                for (const QString &column : columns) {
                    const DatabaseValue value = values.value(column);
                    // A string is taken as the server's own text for the value, so keyCondition
                    // binds it without encoding or cast.
                    address.append({column, value, value.kind() == DatabaseValue::Kind::String});
                }
                break;
            }
        }
    } else {
        // A single value can only fit a key made of exactly that one column; one column of a wider
        // key could match several rows.
        for (const QStringList &columns : key.keys) {
            if (columns == QStringList{id.columnName}) {
                address.append({id.columnName, id.value});
                break;
            }
        }
    }
    if (address.isEmpty())
        throw DatabaseError::operationFailed(
            TableKey{key.hasPrimaryKey ? TableKey::Kind::primaryKey : TableKey::Kind::uniqueKey, key.keys.first()}
                .notAddressedMessage(table));
    // A NULL would make the key's condition match no row, so it is refused here, before any SQL is
    // built.
    for (const auto &entry : address) {
        if (entry.value.isNull())
            throw DatabaseError::operationFailed(
                QStringLiteral("Cannot address a row by a NULL value of key column %1").arg(entry.column));
    }
    return address;
}

PostgreSQLRowStatements::Statement PostgreSQLRowStatements::insert(const QString &quotedTable,
                                                                   const DatabaseValue::Object &document,
                                                                   const DatabaseSchemaResult &schema)
{
    // Sorted so the same set of columns gives the same statement text each time. A document with
    // name and id lists id as $1 and name as $2.
    QStringList names = document.keys();
    std::sort(names.begin(), names.end());
    Statement statement;
    QStringList columns;
    QStringList placeholders;
    int index = 0;
    for (const QString &name : std::as_const(names)) {
        // Counts from 1, as the server's parameters do, and keeps step with the one value appended
        // in each round.
        ++index;
        const ColumnType type = columnType(schema, name);
        columns.append(PostgreSQLIdentifier::quote(name));
        placeholders.append(QStringLiteral("$") + QString::number(index) + type.cast());
        statement.parameters.append(PostgreSQLValueEncoder::encode(document.value(name), name, type.oid));
    }
    statement.sql = QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" (") +
                    columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                    placeholders.join(QStringLiteral(", ")) + QLatin1Char(')');
    return statement;
}

PostgreSQLRowStatements::Statement PostgreSQLRowStatements::update(const QString &quotedTable,
                                                                   const DatabaseValue::Object &data,
                                                                   const RowAddress &address,
                                                                   const DatabaseSchemaResult &schema)
{
    Statement statement;
    QStringList assignments;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        const ColumnType type = columnType(schema, it.key());
        // Appended before the clause is built, because the list's new size is this value's
        // parameter number.
        statement.parameters.append(PostgreSQLValueEncoder::encode(it.value(), it.key(), type.oid));
        assignments.append(PostgreSQLValueEncoder::buildSetClause(it.key(), int(statement.parameters.size()), type.oid,
                                                                  type.userTypeName, type.userTypeSchema));
    }
    // Must follow the assignments so the numbering runs on: with two columns set, a one-column key
    // is compared with $3.
    const QString condition = keyCondition(address, schema, statement.parameters);
    statement.sql = QStringLiteral("    UPDATE ") + quotedTable + QStringLiteral("\n    SET ") +
                    assignments.join(QStringLiteral(", ")) + QStringLiteral("\n    WHERE ") + condition;
    return statement;
}

// The list starts empty here, so the key's parameters begin at $1. `address` should come from
// rowAddress, which does not return an empty one.
PostgreSQLRowStatements::Statement PostgreSQLRowStatements::remove(const QString &quotedTable, const RowAddress &address,
                                                                   const DatabaseSchemaResult &schema)
{
    Statement statement;
    const QString condition = keyCondition(address, schema, statement.parameters);
    statement.sql = QStringLiteral("    DELETE FROM ") + quotedTable + QStringLiteral("\n    WHERE ") + condition;
    return statement;
}

// Puts the values into the text itself, as their descriptions, rather than as parameters.
QString PostgreSQLRowStatements::describe(const RowAddress &address)
{
    QStringList terms;
    for (const auto &key : address)
        terms.append(PostgreSQLIdentifier::quote(key.column) + QStringLiteral(" = ") + key.value.description());
    return terms.join(QStringLiteral(" and "));
}

} // namespace vorn

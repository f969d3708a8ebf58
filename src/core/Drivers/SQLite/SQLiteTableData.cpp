#include "Drivers/SQLite/SQLiteTableData.h"

#include "Database/DatabaseError.h"
#include "Drivers/SQLite/SQLiteConnection.h"
#include "Drivers/SQLite/SQLiteError.h"
#include "Drivers/SQLite/SQLiteIdentifier.h"
#include "Drivers/SQLite/SQLiteResultBuilder.h"

#include <algorithm>

namespace vorn {

namespace {

const QString rawQueryKey = QStringLiteral("rawQuery");

// The rowid's own names, usable as a key when no real column takes the name.
bool isRowidName(const QString &name)
{
    return name.compare(u"rowid", Qt::CaseInsensitive) == 0 || name.compare(u"_rowid_", Qt::CaseInsensitive) == 0
        || name.compare(u"oid", Qt::CaseInsensitive) == 0;
}

QHash<QString, QString> declaredTypes(SQLiteConnection &connection, const QString &quotedTable)
{
    QHash<QString, QString> types;
    try {
        SQLiteStatement info = connection.prepare(("PRAGMA table_info(" + quotedTable + ")").toUtf8());
        const int name = info.columnIndex(QLatin1StringView("name"));
        const int type = info.columnIndex(QLatin1StringView("type"));
        while (info.step()) {
            auto columnName = info.text(name);
            auto columnType = info.text(type);
            if (columnName && columnType)
                types.insert(*columnName, *columnType);
        }
    } catch (const SQLiteError &) {
        // Without the catalog every column is typed "TEXT".
        types.clear();
    }
    return types;
}

} // namespace

std::optional<QString> SQLiteTableData::rawQuery(const DatabaseValue::Object &filter)
{
    const auto entry = filter.constFind(rawQueryKey);
    if (entry == filter.constEnd())
        return std::nullopt;
    auto text = entry->stringValue();
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

SQLiteTableData::Conditions SQLiteTableData::buildWhereClause(const DatabaseValue::Object &filter)
{
    Conditions conditions;
    for (auto it = filter.constBegin(); it != filter.constEnd(); ++it) {
        if (it.key() == rawQueryKey)
            continue;
        if (!conditions.text.isEmpty())
            conditions.text += QStringLiteral(" AND ");
        conditions.text += SQLiteIdentifier::quote(it.key());
        if (it->isNull()) {
            conditions.text += QStringLiteral(" IS NULL");
        } else {
            conditions.text += QStringLiteral(" = ?");
            conditions.binds.append(*it);
        }
    }
    return conditions;
}

QString SQLiteTableData::buildOrderByClause(const std::optional<QString> &sortBy, std::optional<bool> ascending)
{
    if (!sortBy || sortBy->isEmpty())
        return QString();
    const bool descending = ascending.has_value() && !*ascending;
    return QStringLiteral("ORDER BY ") + SQLiteIdentifier::quote(*sortBy)
        + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

QueryResult SQLiteTableData::findDocuments(SQLiteConnection &connection, const FindDocumentsRequest &request)
{
    const QString table = SQLiteIdentifier::validateAndSanitizeIdentifier(request.collection);
    QString sql;
    QList<DatabaseValue> binds;
    if (auto raw = rawQuery(request.filter)) {
        sql = *raw;
    } else {
        Conditions conditions = buildWhereClause(request.filter);
        sql = QStringLiteral("SELECT * FROM ") + table;
        if (!conditions.text.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.text;
        if (const QString order = buildOrderByClause(request.sortBy, request.ascending); !order.isEmpty())
            sql += u' ' + order;
        sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(request.limit).arg(request.skip);
        binds = std::move(conditions.binds);
    }
    try {
        SQLiteStatement statement = connection.prepare(sql.toUtf8());
        statement.bindAll(binds);
        return SQLiteResultBuilder::read(statement, [&] { return declaredTypes(connection, table); });
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(error.description());
    }
}

void SQLiteTableData::createDocument(SQLiteConnection &connection, const QString &table,
                                     const DatabaseValue::Object &document)
{
    const QString quotedTable = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    if (document.isEmpty())
        throw DatabaseError::operationFailed(QStringLiteral("Cannot insert an empty document."));
    QStringList columns = document.keys();
    std::sort(columns.begin(), columns.end());
    QStringList quoted;
    QStringList placeholders;
    QList<DatabaseValue> binds;
    for (const QString &column : std::as_const(columns)) {
        quoted.append(SQLiteIdentifier::quote(column));
        placeholders.append(QStringLiteral("?"));
        binds.append(document.value(column));
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quotedTable, quoted.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    try {
        connection.execute(sql.toUtf8(), binds);
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(QStringLiteral("Failed to create document: ") + error.description());
    }
}

QString SQLiteTableData::keyColumnSQL(SQLiteConnection &connection, const QString &quotedTable, const QString &column)
{
    const QString quoted = SQLiteIdentifier::validateAndSanitizeIdentifier(column);
    if (!isRowidName(column.trimmed()))
        return quoted;
    // "rowid" names the row itself unless the table has a real column of that name.
    return declaredTypes(connection, quotedTable).contains(column.trimmed()) ? quoted : QStringLiteral("rowid");
}

void SQLiteTableData::writeOneRow(SQLiteConnection &connection, const QString &sql, const QList<DatabaseValue> &binds,
                                  const DatabaseRecordID &id, const char *verb)
{
    // A savepoint keeps the write undoable until its row count is known, inside or outside a
    // transaction the user opened.
    connection.execute(QByteArrayLiteral("SAVEPOINT vorn_row_write"));
    const auto undo = [&] {
        connection.execute(QByteArrayLiteral("ROLLBACK TO vorn_row_write"));
        connection.execute(QByteArrayLiteral("RELEASE vorn_row_write"));
    };
    qint64 changed = 0;
    try {
        connection.execute(sql.toUtf8(), binds);
        changed = connection.changes();
    } catch (...) {
        undo();
        throw;
    }
    if (changed != 1) {
        undo();
        const QString key = SQLiteIdentifier::quote(id.columnName) + QStringLiteral(" = ") + id.value.description();
        throw DatabaseError::operationFailed(
            changed == 0 ? QStringLiteral("No row was %1: no row has %2").arg(QLatin1String(verb), key)
                         : QStringLiteral("No row was %1: %2 rows have %3; a row must be addressed by a unique key")
                               .arg(QLatin1String(verb))
                               .arg(changed)
                               .arg(key));
    }
    connection.execute(QByteArrayLiteral("RELEASE vorn_row_write"));
}

void SQLiteTableData::updateDocument(SQLiteConnection &connection, const QString &table, const DatabaseRecordID &id,
                                     const DatabaseValue::Object &data)
{
    const QString quotedTable = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    if (data.isEmpty())
        throw DatabaseError::operationFailed(QStringLiteral("No changes detected to update"));
    QStringList assignments;
    QList<DatabaseValue> binds;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        assignments.append(SQLiteIdentifier::quote(it.key()) + QStringLiteral(" = ?"));
        binds.append(*it);
    }
    try {
        const QString key = keyColumnSQL(connection, quotedTable, id.columnName);
        binds.append(id.value);
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                .arg(quotedTable, assignments.join(QStringLiteral(", ")), key);
        writeOneRow(connection, sql, binds, id, "updated");
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(error.description());
    } catch (const DatabaseError &error) {
        throw DatabaseError::operationFailed(error.message());
    }
}

void SQLiteTableData::deleteDocument(SQLiteConnection &connection, const QString &table, const DatabaseRecordID &id)
{
    const QString quotedTable = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    try {
        const QString key = keyColumnSQL(connection, quotedTable, id.columnName);
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quotedTable, key);
        writeOneRow(connection, sql, {id.value}, id, "deleted");
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(error.description());
    } catch (const DatabaseError &error) {
        throw DatabaseError::operationFailed(error.message());
    }
}

} // namespace vorn

/*
 * Reads pages of a table and inserts, updates or deletes single rows through SQL built from quoted
 * names and bound values. A page read first works out which key identifies a row, then runs either
 * a SELECT on the table or the caller's own query wrapped in a subselect, and passes the result
 * columns holding that key to the result builder. Updates and deletes turn such a key back into a
 * WHERE condition and are undone unless exactly one row changed. The public entry points check the
 * table name and report SQLiteError as DatabaseError.
 */
#include "Drivers/SQLite/SQLiteTableData.h"

#include "Database/DatabaseError.h"
#include "Drivers/Helpers/SQLFilterText.h"
#include "Drivers/SQLite/SQLiteConnection.h"
#include "Drivers/SQLite/SQLiteError.h"
#include "Drivers/SQLite/SQLiteIdentifier.h"
#include "Drivers/SQLite/SQLiteResultBuilder.h"
#include "Drivers/SQLite/SQLiteScriptRunner.h"

#include <sqlite3.h>

#include <algorithm>

namespace vorn {

namespace {

// A reserved entry of the filter that carries query text. buildWhereClause skips it, so it is
// never taken for a column name.
const QString rawQueryKey = QStringLiteral("rawQuery");

// The rowid's own names, usable as a key when no real column takes the name.
bool isRowidName(const QString &name)
{
    return name.compare(u"rowid", Qt::CaseInsensitive) == 0 || name.compare(u"_rowid_", Qt::CaseInsensitive) == 0
        || name.compare(u"oid", Qt::CaseInsensitive) == 0;
}

// Maps column names to their declared types. A failed read gives an empty map and no exception, so
// a page still loads when its types cannot be read.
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

// One row of table_info. The cid is what index_info refers to, which lets uniqueNotNullKey match
// index columns to table columns. primaryKeyPosition is 0 outside the primary key and counts from
// 1 inside it.
struct TableColumn {
    int cid = 0;
    QString name;
    bool notNull = false;
    int primaryKeyPosition = 0;
};

// Unlike declaredTypes, this lets an SQLiteError through: a key worked out from half a column list
// could address the wrong rows.
QList<TableColumn> tableColumns(SQLiteConnection &connection, const QString &quotedTable)
{
    QList<TableColumn> columns;
    SQLiteStatement info = connection.prepare(("PRAGMA table_info(" + quotedTable + ")").toUtf8());
    const int cid = info.columnIndex(QLatin1StringView("cid"));
    const int name = info.columnIndex(QLatin1StringView("name"));
    const int notNull = info.columnIndex(QLatin1StringView("notnull"));
    const int pk = info.columnIndex(QLatin1StringView("pk"));
    while (info.step()) {
        if (auto columnName = info.text(name))
            columns.append({int(info.integer(cid).value_or(0)), *columnName, info.integer(notNull).value_or(0) != 0,
                            int(info.integer(pk).value_or(0))});
    }
    return columns;
}

// The columns of the unique index with the fewest columns that are all plain NOT NULL columns,
// in the table's column order.
QStringList uniqueNotNullKey(SQLiteConnection &connection, const QString &quotedTable, const QList<TableColumn> &columns)
{
    // Stays empty when no index qualifies, which the caller reads as "no such key".
    QStringList best;
    SQLiteStatement list = connection.prepare(("PRAGMA index_list(" + quotedTable + ")").toUtf8());
    const int name = list.columnIndex(QLatin1StringView("name"));
    const int unique = list.columnIndex(QLatin1StringView("unique"));
    const int partial = list.columnIndex(QLatin1StringView("partial"));
    QStringList candidates;
    while (list.step()) {
        // A partial index is unique only among the rows it covers, so it cannot identify every row
        // of the table.
        if (list.integer(unique).value_or(0) == 1 && list.integer(partial).value_or(0) == 0)
            if (auto index = list.text(name))
                candidates.append(*index);
    }
    for (const QString &index : std::as_const(candidates)) {
        SQLiteStatement info = connection.prepare(("PRAGMA index_info(" + SQLiteIdentifier::quote(index) + ")").toUtf8());
        const int cid = info.columnIndex(QLatin1StringView("cid"));
        QList<TableColumn> keyColumns;
        bool usable = true;
        while (info.step()) {
            // The rowid (-1) and expressions (-2) are no table columns.
            const qint64 column = info.integer(cid).value_or(-2);
            const auto found = std::find_if(columns.begin(), columns.end(),
                                            [&](const TableColumn &c) { return c.cid == column; });
            // One unsuitable column rules out the whole index, and the flag cannot turn true
            // again. Nullable columns are unsuitable because a unique index accepts several rows
            // with NULL.
            usable = usable && found != columns.end() && found->notNull;
            if (found != columns.end())
                keyColumns.append(*found);
        }
        // Only a strictly shorter key replaces the best one, so the first of equal length stays.
        // With candidates of 3, 2 and 2 columns, the second is chosen.
        if (!usable || keyColumns.isEmpty() || (!best.isEmpty() && keyColumns.size() >= best.size()))
            continue;
        // index_info gives the columns in index order; sorting by cid puts them in table order.
        std::sort(keyColumns.begin(), keyColumns.end(), [](const TableColumn &a, const TableColumn &b) { return a.cid < b.cid; });
        best.clear();
        for (const TableColumn &column : std::as_const(keyColumns))
            best.append(column.name);
    }
    return best;
}

// The result column whose value comes straight from that column of the table, or -1.
int originColumn(const SQLiteStatement &statement, const QString &table, const QString &column)
{
    // SQLite reports no origin for an expression, so a computed column is never taken for a key
    // even if its alias matches. The "main" test keeps out a table of the same name in an attached
    // or temporary database.
    for (int i = 0; i < statement.columnCount(); ++i) {
        const char *database = sqlite3_column_database_name(statement.handle(), i);
        const char *origin = sqlite3_column_table_name(statement.handle(), i);
        const char *name = sqlite3_column_origin_name(statement.handle(), i);
        if (database && origin && name && qstrcmp(database, "main") == 0
            && QString::fromUtf8(origin).compare(table, Qt::CaseInsensitive) == 0
            && QString::fromUtf8(name).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Where a page's row keys are, when its statement reads every column of `key`.
std::optional<SQLiteResultBuilder::RowKeySource> keyColumnsOf(const SQLiteStatement &statement, const QString &table,
                                                              const TableKey &key)
{
    // A rowid key is handled by findDocuments, which selects the rowid itself, and a table without
    // a key has nothing to look for.
    if (key.kind != TableKey::Kind::primaryKey && key.kind != TableKey::Kind::uniqueKey)
        return std::nullopt;
    SQLiteResultBuilder::RowKeySource source{key.columns, {}, 0};
    // All or nothing: part of a composite key could match several rows. For key (a, b) and a
    // result of b, c, a, the source columns become 2 and 0, in the order of the key names.
    for (const QString &column : key.columns) {
        const int found = originColumn(statement, table, column);
        if (found < 0)
            return std::nullopt;
        source.columns.append(found);
    }
    return source;
}

// The single statement of a page query, without its closing semicolon; throws when the text
// holds none or more than one, or when the statement would write.
QByteArray readingStatement(SQLiteConnection &connection, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const char *cursor = utf8.constData();
    const char *const end = cursor + utf8.size();
    const auto single = [] { return DatabaseError::operationFailed(QStringLiteral("The page query must be a single statement")); };
    std::optional<SQLiteStatement> statement;
    const char *start = cursor;
    // Pieces holding only blanks or comments yield no statement, so start is moved along and ends
    // at the piece that does. For "; SELECT 1" the first piece is passed over and start lies
    // behind its semicolon.
    while (!statement && cursor < end) {
        start = cursor;
        statement = connection.prepareNext(cursor, end);
    }
    if (!statement)
        throw single();
    // Checked on the prepared statement, before anything has been stepped.
    if (!sqlite3_stmt_readonly(statement->handle()))
        throw DatabaseError::operationFailed(
            QStringLiteral("The page query must be a read: it may not change the database"));
    QByteArray piece(start, qsizetype(cursor - start));
    try {
        // The rest may hold blanks, comments or stray semicolons only. Text that cannot even be
        // prepared is also reported as a second statement.
        while (cursor < end) {
            if (connection.prepareNext(cursor, end))
                throw single();
        }
    } catch (const SQLiteError &) {
        throw single();
    }
    piece = piece.trimmed();
    // The text goes inside parentheses, where a closing semicolon would be a syntax error. It may
    // still end in a line comment, which is why the caller puts the closing parenthesis on a line
    // of its own.
    if (piece.endsWith(';'))
        piece.chop(1);
    return piece;
}

} // namespace

std::optional<QString> SQLiteTableData::rawQuery(const DatabaseValue::Object &filter)
{
    return rawPageQuery(filter);
}

// Joins one equality per filter entry with AND. Placeholders and binds are added in the same pass,
// so their order matches. An entry a = 1 and an entry b = NULL give "a" = ? AND "b" IS NULL with a
// single bind. A filter that is empty or holds only the raw query gives an empty text, and the
// caller then leaves out WHERE.
SQLiteTableData::Conditions SQLiteTableData::buildWhereClause(const DatabaseValue::Object &filter)
{
    Conditions conditions;
    for (auto it = filter.constBegin(); it != filter.constEnd(); ++it) {
        if (it.key() == rawQueryKey)
            continue;
        if (!conditions.text.isEmpty())
            conditions.text += QStringLiteral(" AND ");
        conditions.text += SQLiteIdentifier::quote(it.key());
        // In SQL a comparison with = NULL is never true, so a null takes IS NULL and no bind.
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
    // Only an explicit false sorts downwards; an absent direction means ascending.
    const bool descending = ascending.has_value() && !*ascending;
    return QStringLiteral("ORDER BY ") + SQLiteIdentifier::quote(*sortBy)
        + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
}

// Picks the key that addresses rows, in order of preference: the primary key, the shortest unique
// index over NOT NULL columns, then the rowid. The default TableKey is returned when none applies,
// as for a view. SQLite errors come out as DatabaseError, except that a failing rowid probe just
// means there is no rowid.
TableKey SQLiteTableData::tableKey(SQLiteConnection &connection, const QString &table)
{
    const QString quotedTable = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    try {
        const QList<TableColumn> columns = tableColumns(connection, quotedTable);
        QList<TableColumn> primary;
        // Names come out in table column order, not in the order of the key declaration.
        for (const TableColumn &column : columns)
            if (column.primaryKeyPosition > 0)
                primary.append(column);
        if (!primary.isEmpty()) {
            QStringList names;
            for (const TableColumn &column : std::as_const(primary))
                names.append(column.name);
            return {TableKey::Kind::primaryKey, names};
        }
        if (QStringList unique = uniqueNotNullKey(connection, quotedTable, columns); !unique.isEmpty())
            return {TableKey::Kind::uniqueKey, unique};
        // Only a table has a rowid; a view answers for one too, with nothing behind it.
        SQLiteStatement kind = connection.prepare(QByteArrayLiteral("SELECT type FROM sqlite_master WHERE name = ? COLLATE NOCASE"));
        // The raw name is bound as a value, so it must not be quoted here. NOCASE follows SQLite's
        // own matching of table names.
        kind.bindAll({DatabaseValue::ofString(table)});
        if (!kind.step() || kind.text(0) != QStringLiteral("table"))
            return {};
        // The three names mean the same rowid, but a real column hides the name it takes. In a
        // table with a column "rowid", "_rowid_" is tried next.
        for (const QString &name : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
            const bool taken = std::any_of(columns.begin(), columns.end(), [&](const TableColumn &c) {
                return c.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (taken)
                continue;
            try {
                // Views and tables without a rowid have none to read.
                connection.prepare(("SELECT " + name + " FROM " + quotedTable + " LIMIT 0").toUtf8());
                // Preparing is enough to learn whether the name resolves; no row is read.
                return {TableKey::Kind::rowid, {name}};
            } catch (const SQLiteError &) {
                // The other names stand for the same rowid, so they would fail as well.
                break;
            }
        }
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(error.description());
    }
    return {};
}

QueryResult SQLiteTableData::findDocuments(SQLiteConnection &connection, const FindDocumentsRequest &request)
{
    const QString table = SQLiteIdentifier::validateAndSanitizeIdentifier(request.collection);
    const QString &tableName = request.collection;
    // Worked out before the read-only scope starts, so its lookups run under the connection's
    // normal settings.
    const TableKey key = tableKey(connection, request.collection);
    QByteArray sql;
    QList<DatabaseValue> binds;
    // Set only when the SELECT built here puts the rowid in front; a raw page query leaves it
    // unset and relies on keyColumnsOf.
    std::optional<SQLiteResultBuilder::RowKeySource> rowid;
    // A page query may come from AI search, and SQLite counts a statement read-only even when it
    // reads a pragma that acts (pragma_optimize) or calls fts3_tokenizer: the text runs as every
    // read of a text from elsewhere does, from its check to its last row.
    std::optional<SQLiteScriptRunner::ReadOnlyScope> readOnly;
    try {
        if (auto raw = rawQuery(request.filter)) {
            // Must come before readingStatement, so that the authorizer already applies while the
            // text is being prepared. Being declared outside the try block, the scope also
            // outlives the statement that reads the rows.
            readOnly.emplace(connection);
            // The text's own LIMIT, if any, applies inside the page's; the header's sort orders
            // the filtered rows as it orders the table's.
            sql = "SELECT * FROM (\n" + readingStatement(connection, *raw) + "\n)";
            // Placed after the closing parenthesis, so it sorts the outer SELECT and leaves an
            // ORDER BY within the text alone.
            if (const QString order = buildOrderByClause(request.sortBy, request.ascending); !order.isEmpty())
                sql += ' ' + order.toUtf8();
        } else {
            Conditions conditions = buildWhereClause(request.filter);
            QString select = QStringLiteral("SELECT * FROM ") + table;
            if (key.kind == TableKey::Kind::rowid) {
                // SELECT * leaves the rowid out, so it is selected in front. A table with columns
                // a and b then gives rowid, a, b: the key is read from column 0, and the one
                // hidden column keeps it out of the page.
                select = QStringLiteral("SELECT ") + key.columns.first() + QStringLiteral(", * FROM ") + table;
                rowid = SQLiteResultBuilder::RowKeySource{key.columns, {0}, 1};
            }
            if (!conditions.text.isEmpty())
                select += QStringLiteral(" WHERE ") + conditions.text;
            if (const QString order = buildOrderByClause(request.sortBy, request.ascending); !order.isEmpty())
                select += u' ' + order;
            sql = select.toUtf8();
            binds = std::move(conditions.binds);
        }
        // Added to both forms of the query, and last, as SQL requires. With limit 50 and skip 100
        // it reads " LIMIT 50 OFFSET 100".
        sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(request.limit).arg(request.skip).toUtf8();
        SQLiteStatement statement = connection.prepare(sql);
        // The list is empty for a raw page query, which leaves its parameters, if any, unbound and
        // so NULL.
        statement.bindAll(binds);
        // A named local, because the builder gets a pointer into it and it has to last until read
        // returns.
        const auto keys = rowid ? rowid : keyColumnsOf(statement, tableName, key);
        // The type lookup may run while the read-only scope is active; this works because the
        // authorizer lets table_info through although it has an argument.
        return SQLiteResultBuilder::read(statement, [&] { return declaredTypes(connection, table); },
                                         keys ? &*keys : nullptr);
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(error.description());
    }
}

// Inserts one row naming only the columns in the document, so columns left out take their
// defaults. A null in the document is bound as NULL and does not fall back to the default.
void SQLiteTableData::createDocument(SQLiteConnection &connection, const QString &table,
                                     const DatabaseValue::Object &document)
{
    const QString quotedTable = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    if (document.isEmpty())
        throw DatabaseError::operationFailed(QStringLiteral("Cannot insert an empty document."));
    QStringList columns = document.keys();
    // Sorting gives the same statement text for the same set of columns. Names, placeholders and
    // binds are then filled in one loop, so position n means the same column in each.
    std::sort(columns.begin(), columns.end());
    QStringList quoted;
    QStringList placeholders;
    QList<DatabaseValue> binds;
    for (const QString &column : std::as_const(columns)) {
        quoted.append(SQLiteIdentifier::quote(column));
        placeholders.append(QStringLiteral("?"));
        binds.append(document.value(column));
    }
    // Filling the three places in one arg call matters: a column name containing "%2" is not taken
    // for a placeholder, as it could be with chained calls.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quotedTable, quoted.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    try {
        connection.execute(sql.toUtf8(), binds);
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(QStringLiteral("Failed to create document: ") + error.description());
    }
}

// Gives the SQL for one key column. An ordinary name comes back quoted without any lookup; only a
// rowid name costs a read of the table's columns, to see whether a real column has taken it.
QString SQLiteTableData::keyColumnSQL(SQLiteConnection &connection, const QString &quotedTable, const QString &column)
{
    const QString quoted = SQLiteIdentifier::validateAndSanitizeIdentifier(column);
    const QString &name = column;
    if (!isRowidName(name))
        return quoted;
    // A rowid name names the row itself unless the table has a real column of that name.
    return declaredTypes(connection, quotedTable).contains(name) ? quoted : name;
}

// Turns a record identifier into a WHERE condition, its binds and a readable description for error
// messages. A plain value is compared with the identifier's column, while an object holds one
// value per column of a composite key and ignores columnName.
SQLiteTableData::KeyCondition SQLiteTableData::keyCondition(SQLiteConnection &connection, const QString &quotedTable,
                                                            const DatabaseRecordID &id)
{
    KeyCondition condition;
    if (id.value.kind() != DatabaseValue::Kind::Object) {
        condition.sql = keyColumnSQL(connection, quotedTable, id.columnName) + QStringLiteral(" = ?");
        condition.binds.append(id.value);
        condition.description = SQLiteIdentifier::quote(id.columnName) + QStringLiteral(" = ") + id.value.description();
        return condition;
    }
    const DatabaseValue::Object &values = id.value.asObject();
    QStringList columns = values.keys();
    // Fixes the order of terms, binds and description. Values b = 2 and a = 1 give "a" = ? AND "b"
    // = ? with binds 1, 2.
    std::sort(columns.begin(), columns.end());
    // Without this check the condition would be empty and name no row at all.
    if (columns.isEmpty())
        throw DatabaseError::operationFailed(QStringLiteral("Identifier cannot be empty"));
    QStringList terms;
    QStringList described;
    for (const QString &column : std::as_const(columns)) {
        const DatabaseValue &value = values.value(column);
        if (value.isNull()) {
            terms.append(keyColumnSQL(connection, quotedTable, column) + QStringLiteral(" IS NULL"));
        } else {
            terms.append(keyColumnSQL(connection, quotedTable, column) + QStringLiteral(" = ?"));
            condition.binds.append(value);
        }
        described.append(SQLiteIdentifier::quote(column) + QStringLiteral(" = ") + value.description());
    }
    condition.sql = terms.join(QStringLiteral(" AND "));
    condition.description = described.join(QStringLiteral(" and "));
    return condition;
}

// Runs an UPDATE or DELETE and keeps it only if exactly one row changed. The key text and the verb
// serve the error message only. It throws with the write undone when the count is 0 or more than
// 1.
void SQLiteTableData::writeOneRow(SQLiteConnection &connection, const QString &sql, const QList<DatabaseValue> &binds,
                                  const QString &key, const char *verb)
{
    // A savepoint keeps the write undoable until its row count is known, inside or outside a
    // transaction the user opened.
    connection.execute(QByteArrayLiteral("SAVEPOINT vorn_row_write"));
    // ROLLBACK TO undoes the write but leaves the savepoint open, so RELEASE has to follow.
    // Otherwise a savepoint begun outside a transaction would keep one open.
    const auto undo = [&] {
        connection.execute(QByteArrayLiteral("ROLLBACK TO vorn_row_write"));
        connection.execute(QByteArrayLiteral("RELEASE vorn_row_write"));
    };
    qint64 changed = 0;
    try {
        connection.execute(sql.toUtf8(), binds);
        // Read directly after the write, because a later write on the connection would replace the
        // count.
        changed = connection.changes();
    } catch (...) {
        // Catches everything, so that no failure leaves the savepoint behind; the original
        // exception then goes on to the caller.
        undo();
        throw;
    }
    // A count of 0 means the row is gone or its key has changed since it was read. With 3 matching
    // rows, all three changes are rolled back and the message gives the number.
    if (changed != 1) {
        undo();
        throw DatabaseError::operationFailed(
            changed == 0 ? QStringLiteral("No row was %1: no row has %2").arg(QLatin1String(verb), key)
                         : QStringLiteral("No row was %1: %2 rows have %3; a row must be addressed by a unique key")
                               .arg(QLatin1String(verb))
                               .arg(changed)
                               .arg(key));
    }
    // Outside a transaction this commits the write; inside one, the write becomes part of it and
    // still depends on the user's COMMIT.
    connection.execute(QByteArrayLiteral("RELEASE vorn_row_write"));
}

void SQLiteTableData::updateDocument(SQLiteConnection &connection, const QString &table, const DatabaseRecordID &id,
                                     const DatabaseValue::Object &data)
{
    const QString quotedTable = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    // An empty SET list would be a syntax error, so this is refused before any SQL is built.
    if (data.isEmpty())
        throw DatabaseError::operationFailed(QStringLiteral("No changes detected to update"));
    QStringList assignments;
    QList<DatabaseValue> binds;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        assignments.append(SQLiteIdentifier::quote(it.key()) + QStringLiteral(" = ?"));
        binds.append(*it);
    }
    try {
        const KeyCondition key = keyCondition(connection, quotedTable, id);
        // The key's binds go last because WHERE follows SET in the statement. Setting name = 'x'
        // where id = 7 binds 'x' and then 7.
        binds.append(key.binds);
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(quotedTable, assignments.join(QStringLiteral(", ")), key.sql);
        // The WHERE condition is matched against the values before the update, so a key column may
        // itself be among the changes.
        writeOneRow(connection, sql, binds, key.description, "updated");
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(error.description());
    } catch (const DatabaseError &error) {
        // Errors from the key condition or the row count check are raised again with their message
        // only.
        throw DatabaseError::operationFailed(error.message());
    }
}

void SQLiteTableData::deleteDocument(SQLiteConnection &connection, const QString &table, const DatabaseRecordID &id)
{
    const QString quotedTable = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    try {
        // The condition cannot come out empty, since keyCondition throws for an identifier without
        // columns, so the DELETE is never without a filter.
        const KeyCondition key = keyCondition(connection, quotedTable, id);
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedTable, key.sql);
        writeOneRow(connection, sql, key.binds, key.description, "deleted");
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(error.description());
    } catch (const DatabaseError &error) {
        throw DatabaseError::operationFailed(error.message());
    }
}

} // namespace vorn

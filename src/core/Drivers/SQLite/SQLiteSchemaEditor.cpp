/*
 * Builds one ALTER, CREATE or DROP statement per change and runs it on the caller's connection.
 * Table names pass through the identifier check, and column and index names through quoting. Type
 * and default text goes in unquoted, so the scanner checks both before addColumn runs anything.
 * The statements go through run, which turns an SQLiteError into a DatabaseError. modifyColumn is
 * the one change that reads the table first, because it must refuse what a rename cannot do. No
 * transaction is opened here and nothing is kept between calls.
 */
#include "Drivers/SQLite/SQLiteSchemaEditor.h"

#include "Database/DatabaseError.h"
#include "Database/SQLExpressionScanner.h"
#include "Drivers/SQLite/SQLiteConnection.h"
#include "Drivers/SQLite/SQLiteError.h"
#include "Drivers/SQLite/SQLiteIdentifier.h"

#include <QStringList>

#include <sqlite3.h>

#include <optional>

namespace vorn {

namespace {

// Blank means spaces and tabs only; a default holding a line break is not blank.
bool isBlank(const QString &text)
{
    // An empty text never enters the loop and so counts as blank.
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

// Folds an absent default and a blank one into "no default", so that callers test one case. Any
// other text comes back untrimmed.
std::optional<QString> usableDefault(const std::optional<QString> &value)
{
    if (!value || isBlank(*value))
        return std::nullopt;
    return value;
}

// The full type text wins when there is one; the plain data type is only the fallback. addColumn
// and modifyColumn both go through here, so they agree on which type was asked for.
QString columnType(const DatabaseSchemaInfo &column)
{
    return column.formatType.isEmpty() ? column.dataType : column.formatType;
}

// Runs one statement; a failure becomes operationFailed with the message's head, the SQLite
// description and the tail, and carries the statement when asked.
void run(SQLiteConnection &connection, const QString &sql, const QString &head, bool withQuery,
         const QString &tail = QString())
{
    try {
        connection.execute(sql.toUtf8());
    } catch (const SQLiteError &error) {
        // The statement text is attached only when withQuery is set; the three empty arguments
        // before it stay unset either way.
        throw DatabaseError::operationFailed(head + error.description() + tail, std::nullopt, std::nullopt,
                                             std::nullopt, withQuery ? std::optional<QString>(sql) : std::nullopt);
    }
}

// SQLite reads a double-quoted name that matches no column as a string literal: CREATE INDEX
// would then index that text and leave an index every later ALTER of the table trips over. While
// this guard lives, the connection's DDL takes double quotes as names only, so a missing column
// fails the statement.
class NamesOnlyInDDL {
public:
    explicit NamesOnlyInDDL(SQLiteConnection &connection) : database_(connection.handle())
    {
        // A value of -1 changes nothing and only reports the current setting, which has to be
        // saved before the next call turns it off.
        sqlite3_db_config(database_, SQLITE_DBCONFIG_DQS_DDL, -1, &previous_);
        sqlite3_db_config(database_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
    // Puts back the saved setting, not a fixed one, so guards may nest and a connection that
    // already refused such strings keeps refusing them. It runs on an exception too.
    ~NamesOnlyInDDL() { sqlite3_db_config(database_, SQLITE_DBCONFIG_DQS_DDL, previous_, nullptr); }
    NamesOnlyInDDL(const NamesOnlyInDDL &) = delete;
    NamesOnlyInDDL &operator=(const NamesOnlyInDDL &) = delete;

private:
    sqlite3 *database_;
    int previous_ = 1;
};

struct CurrentColumn {
    QString type;
    bool notNull = false;
    std::optional<QString> defaultValue;
};

// Looks the column up by its exact name, case included. Returns none when no row of table_info
// matches, and lets an SQLiteError through for the caller to word. A column declared without a
// type gets an empty type, and one without a default keeps an absent defaultValue.
std::optional<CurrentColumn> currentColumn(SQLiteConnection &connection, const QString &quotedTable,
                                           const QString &name)
{
    SQLiteStatement info = connection.prepare(("PRAGMA table_info(" + quotedTable + ")").toUtf8());
    const int nameColumn = info.columnIndex(QLatin1StringView("name"));
    const int typeColumn = info.columnIndex(QLatin1StringView("type"));
    const int notNullColumn = info.columnIndex(QLatin1StringView("notnull"));
    const int defaultColumn = info.columnIndex(QLatin1StringView("dflt_value"));
    while (info.step()) {
        if (info.text(nameColumn) == name)
            return CurrentColumn{info.text(typeColumn).value_or(QString()), info.integer(notNullColumn).value_or(0) != 0,
                                 info.text(defaultColumn)};
    }
    return std::nullopt;
}

} // namespace

// Each non-empty result starts with a space, so it can follow the type directly. SQLite refuses to
// add a NOT NULL column without a non-NULL default, so an empty text stands in when none is given.
// For example, "NO" with default 0 gives " NOT NULL DEFAULT 0", "NO" with a blank default gives "
// NOT NULL DEFAULT ''", and a nullable column without a default gives nothing.
QString SQLiteSchemaEditor::columnSuffix(const DatabaseSchemaInfo &column)
{
    SQLExpressionScanner::requireSingleDefault(column.columnDefault, SQLDialect::sqlite);
    const auto defaultValue = usableDefault(column.columnDefault);
    if (column.isNullable == u"NO")
        return defaultValue ? QStringLiteral(" NOT NULL DEFAULT ") + *defaultValue : QStringLiteral(" NOT NULL DEFAULT ''");
    return defaultValue ? QStringLiteral(" DEFAULT ") + *defaultValue : QString();
}

void SQLiteSchemaEditor::renameTable(SQLiteConnection &connection, const QString &from, const QString &to)
{
    // The existing name and the new one go through different checks, so the two calls must not be
    // swapped.
    const QString oldName = SQLiteIdentifier::validateAndSanitizeIdentifier(from);
    const QString newName = SQLiteIdentifier::validateAndSanitizeNewIdentifier(to);
    run(connection, QStringLiteral("ALTER TABLE ") + oldName + QStringLiteral(" RENAME TO ") + newName,
        QStringLiteral("Failed to rename table: "), false);
}

void SQLiteSchemaEditor::dropTable(SQLiteConnection &connection, const QString &table)
{
    const QString quoted = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    run(connection, QStringLiteral("DROP TABLE ") + quoted, QStringLiteral("Failed to delete table: "), false);
}

void SQLiteSchemaEditor::addColumn(SQLiteConnection &connection, const QString &table, const DatabaseSchemaInfo &column)
{
    const QString quoted = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    // The type is spliced in as written, so it is checked before the statement is put together.
    // The default gets its own check inside columnSuffix.
    SQLExpressionScanner::requireSingleType(columnType(column), SQLDialect::sqlite);
    const QString sql = QStringLiteral("ALTER TABLE ") + quoted + QStringLiteral(" ADD COLUMN ")
        + SQLiteIdentifier::quote(column.columnName) + u' ' + columnType(column) + columnSuffix(column);
    run(connection, sql, QStringLiteral("Failed to add column '") + column.columnName + QStringLiteral("': "), true);
}

void SQLiteSchemaEditor::modifyColumn(SQLiteConnection &connection, const QString &table, const QString &columnName,
                                      const DatabaseSchemaInfo &newColumn)
{
    const QString quoted = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    const QString failure = QStringLiteral("Failed to modify column '") + columnName + QStringLiteral("': ");

    std::optional<CurrentColumn> current;
    try {
        // Only reads, so a failure here leaves the table untouched. It does not go through run,
        // hence the separate translation of SQLiteError.
        current = currentColumn(connection, quoted, columnName);
    } catch (const SQLiteError &error) {
        throw DatabaseError::operationFailed(failure + error.description());
    }
    if (!current)
        throw DatabaseError::operationFailed(failure + QStringLiteral("no such column"));

    // Collects every difference before refusing, so the error names them together, as in "type,
    // default".
    QStringList changes;
    // Case and outer blanks do not count, so "integer" matches a declared "INTEGER". Inner spacing
    // does: "DECIMAL(10,2)" and "DECIMAL(10, 2)" are a change of type.
    if (columnType(newColumn).trimmed().compare(current->type.trimmed(), Qt::CaseInsensitive) != 0)
        changes.append(QStringLiteral("type"));
    if ((newColumn.isNullable == u"NO") != current->notNull)
        changes.append(QStringLiteral("nullability"));
    // Both sides are folded the same way, so a blank wanted default equals a column that has none.
    // What remains is compared with case kept, since the case inside a quoted text matters.
    const auto wantedDefault = usableDefault(newColumn.columnDefault);
    const auto currentDefault = usableDefault(current->defaultValue);
    if (wantedDefault.value_or(QString()).trimmed() != currentDefault.value_or(QString()).trimmed())
        changes.append(QStringLiteral("default"));
    if (!changes.isEmpty())
        throw DatabaseError::notImplemented(
            QStringLiteral("SQLite cannot change the %1 of column '%2' in place; nothing was changed")
                .arg(changes.join(QStringLiteral(", ")), columnName));

    // Reached only when nothing but the name can differ. The same name then means success without
    // running a statement.
    if (newColumn.columnName == columnName)
        return;
    run(connection,
        QStringLiteral("ALTER TABLE ") + quoted + QStringLiteral(" RENAME COLUMN ") + SQLiteIdentifier::quote(columnName)
            + QStringLiteral(" TO ") + SQLiteIdentifier::quote(newColumn.columnName),
        failure, false);
}

void SQLiteSchemaEditor::dropColumn(SQLiteConnection &connection, const QString &table, const QString &columnName)
{
    const QString quoted = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    run(connection,
        QStringLiteral("ALTER TABLE ") + quoted + QStringLiteral(" DROP COLUMN ") + SQLiteIdentifier::quote(columnName),
        QStringLiteral("Failed to drop column '") + columnName + QStringLiteral("': "), true,
        QStringLiteral(". Note: DROP COLUMN requires SQLite 3.35+"));
}

void SQLiteSchemaEditor::createIndex(SQLiteConnection &connection, const QString &table, const DatabaseIndexInfo &index)
{
    const QString quoted = SQLiteIdentifier::validateAndSanitizeIdentifier(table);
    if (index.columns.isEmpty())
        throw DatabaseError::operationFailed(QStringLiteral("Cannot create index without columns"));
    // Keeps the order of the description, which decides what lookups the index can serve.
    QStringList columns;
    for (const QString &column : index.columns)
        columns.append(SQLiteIdentifier::quote(column));
    const QString sql = QStringLiteral("CREATE") + (index.isUnique ? QStringLiteral(" UNIQUE") : QString())
        + QStringLiteral(" INDEX ") + SQLiteIdentifier::quote(index.name) + QStringLiteral(" ON ") + quoted
        + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')';
    // Must be alive while the statement runs, so it is a named local and not a temporary, which
    // would restore the setting before run is called.
    const NamesOnlyInDDL namesOnly(connection);
    run(connection, sql, QStringLiteral("Failed to create index '") + index.name + QStringLiteral("': "), true);
}

// Takes no table, because SQLite index names are unique within a database.
void SQLiteSchemaEditor::dropIndex(SQLiteConnection &connection, const QString &indexName)
{
    run(connection, QStringLiteral("DROP INDEX ") + SQLiteIdentifier::quote(indexName),
        QStringLiteral("Failed to drop index '") + indexName + QStringLiteral("': "), true);
}

} // namespace vorn

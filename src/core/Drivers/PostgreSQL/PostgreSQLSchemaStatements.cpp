/*
 * Builds the text of PostgreSQL structure changes as strings or lists of strings; nothing here
 * sends them to a server. The methods join fixed keywords with names that PostgreSQLIdentifier has
 * checked or quoted and with SQL fragments that go in as given. Types and defaults pass
 * SQLExpressionScanner before they are joined in, so a refused one ends the call with an exception
 * and no partial text is returned. No state is kept between calls. The one order that matters to
 * callers is that of the list from modifyColumn, whose later statements count on the earlier ones
 * having run.
 */
#include "Drivers/PostgreSQL/PostgreSQLSchemaStatements.h"

#include "Database/SQLExpressionScanner.h"
#include "Drivers/PostgreSQL/PostgreSQLIdentifier.h"

namespace vorn {

namespace {

// Serves the INCLUDE list, whose entries are plain column names, so each one is quoted. An empty
// list gives an empty string, which is why createIndex tests for that first.
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(PostgreSQLIdentifier::quote(name));
    return quoted.join(QStringLiteral(", "));
}

// Null and text of only spaces and tabs both mean no default.
bool hasDefault(const std::optional<QString> &value)
{
    // Checked before the answer is given, so a caller that sees true can append the text directly
    // after DEFAULT.
    SQLExpressionScanner::requireSingleDefault(value, SQLDialect::postgresql);
    return value && !PostgreSQLSchemaStatements::trimmedSpacesAndTabs(*value).isEmpty();
}

// Type names compare without case and surrounding blanks ("VARCHAR(255)" is
// "character varying(255)" only by the server's reading, so that one counts as a change).
bool sameType(const QString &wanted, const PostgreSQLSchemaStatements::CurrentType &current)
{
    // Only the wanted text is trimmed; the catalog's two forms are taken as they are. " VARCHAR "
    // matches the bare name "varchar" even when the formatted type is "character varying(255)",
    // while "varchar(100)" matches neither.
    const QString type = wanted.trimmed();
    return type.compare(current.formatted, Qt::CaseInsensitive) == 0 ||
           type.compare(current.name, Qt::CaseInsensitive) == 0;
}

} // namespace

// Narrows the half-open range [start, end) from both sides. Line breaks stay, which
// QString::trimmed would remove.
QString PostgreSQLSchemaStatements::trimmedSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    // The bound is start, not 0: in a text of only blanks the first loop has already brought start
    // up to end, so this one does not run and the result is empty.
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString PostgreSQLSchemaStatements::renameTable(const std::optional<QString> &schema, const QString &from,
                                                const QString &to)
{
    // The new name is checked without a schema because RENAME TO takes a bare name; the table
    // stays in the schema it is in.
    return QStringLiteral("ALTER TABLE ") + PostgreSQLIdentifier::validateAndSanitizeIdentifier(from, schema) +
           QStringLiteral(" RENAME TO ") + PostgreSQLIdentifier::validateAndSanitizeNewIdentifier(to, std::nullopt);
}

QString PostgreSQLSchemaStatements::dropTable(const QString &name, const std::optional<QString> &schema)
{
    // Without CASCADE the server refuses the drop while other objects, such as views or foreign
    // keys of other tables, depend on the table.
    return QStringLiteral("DROP TABLE ") + PostgreSQLIdentifier::validateAndSanitizeIdentifier(name, schema);
}

// The names arrive as parameters and are compared as stored, so they are passed unquoted and in
// exact case. A relation that does not exist gives no row.
const char *const PostgreSQLSchemaStatements::relationKindStatement =
    "SELECT c.relkind FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace\n"
    "WHERE c.relname = $1 AND n.nspname = COALESCE($2, current_schema())";

// The server refuses DROP TABLE for a view, so the kind read by relationKindStatement has to
// choose the keyword. Other kinds fall through to DROP TABLE, and the server decides whether that
// fits.
QString PostgreSQLSchemaStatements::dropRelation(const QString &name, const std::optional<QString> &schema,
                                                 QChar relationKind)
{
    const QString target = PostgreSQLIdentifier::validateAndSanitizeIdentifier(name, schema);
    if (relationKind == QLatin1Char('v'))
        return QStringLiteral("DROP VIEW ") + target;
    if (relationKind == QLatin1Char('m'))
        return QStringLiteral("DROP MATERIALIZED VIEW ") + target;
    return QStringLiteral("DROP TABLE ") + target;
}

QString PostgreSQLSchemaStatements::addColumn(const QString &table, const QString &schema,
                                              const DatabaseSchemaInfo &column)
{
    // The type is read from formatType here, where modifyColumn reads dataType. Callers must fill
    // the field that belongs to the method they call.
    SQLExpressionScanner::requireSingleType(column.formatType, SQLDialect::postgresql);
    QString sql = QStringLiteral("ALTER TABLE ") + PostgreSQLIdentifier::validateAndSanitizeIdentifier(table, schema) +
                  QStringLiteral(" ADD COLUMN ") + PostgreSQLIdentifier::quote(column.columnName) + QLatin1Char(' ') +
                  column.formatType;
    // Only the exact text "NO" makes the column NOT NULL; other values leave it nullable. With
    // type integer, "NO" and default "0" the statement ends in "integer NOT NULL DEFAULT 0".
    if (column.isNullable == QLatin1String("NO"))
        sql += QStringLiteral(" NOT NULL");
    if (hasDefault(column.columnDefault))
        sql += QStringLiteral(" DEFAULT ") + *column.columnDefault;
    return sql;
}

// Gives two to four statements. Nullability and default are always written out, even when
// unchanged, since `current` describes only the type; setting them to what they already are does
// no harm.
QStringList PostgreSQLSchemaStatements::modifyColumn(const QString &table, const QString &schema,
                                                     const QString &columnName, const DatabaseSchemaInfo &newColumn,
                                                     const std::optional<CurrentType> &current)
{
    SQLExpressionScanner::requireSingleType(newColumn.dataType, SQLDialect::postgresql);
    const QString alter = QStringLiteral("ALTER TABLE ") +
                          PostgreSQLIdentifier::validateAndSanitizeIdentifier(table, schema) +
                          QStringLiteral(" ALTER COLUMN ");
    QStringList statements;
    QString name = columnName;
    if (newColumn.columnName != columnName) {
        statements.append(QStringLiteral("ALTER TABLE ") +
                          PostgreSQLIdentifier::validateAndSanitizeIdentifier(table, schema) +
                          QStringLiteral(" RENAME COLUMN ") + PostgreSQLIdentifier::quote(columnName) +
                          QStringLiteral(" TO ") + PostgreSQLIdentifier::quote(newColumn.columnName));
        // The statements that follow run after the rename, when the old name no longer exists.
        name = newColumn.columnName;
    }
    const QString column = PostgreSQLIdentifier::quote(name);
    // With no known current type the TYPE statement is always written. Otherwise "varchar" against
    // a current "character varying(255)" is skipped, because TYPE varchar would take the limit of
    // 255 off the column.
    if (!current || !sameType(newColumn.dataType, *current))
        statements.append(alter + column + QStringLiteral(" TYPE ") + newColumn.dataType);
    statements.append(alter + column +
                      (newColumn.isNullable == QLatin1String("NO") ? QStringLiteral(" SET NOT NULL")
                                                                    : QStringLiteral(" DROP NOT NULL")));
    // A null or blank default removes the one the column has, so callers must pass the existing
    // default to keep it.
    statements.append(alter + column +
                      (hasDefault(newColumn.columnDefault) ? QStringLiteral(" SET DEFAULT ") + *newColumn.columnDefault
                                                           : QStringLiteral(" DROP DEFAULT")));
    return statements;
}

QString PostgreSQLSchemaStatements::dropColumn(const QString &table, const QString &schema, const QString &columnName)
{
    return QStringLiteral("ALTER TABLE ") + PostgreSQLIdentifier::validateAndSanitizeIdentifier(table, schema) +
           QStringLiteral(" DROP COLUMN ") + PostgreSQLIdentifier::quote(columnName);
}

QString PostgreSQLSchemaStatements::createIndex(const QString &table, const QString &schema,
                                                const DatabaseIndexInfo &index)
{
    QString sql = QStringLiteral("CREATE");
    if (index.isUnique)
        sql += QStringLiteral(" UNIQUE");
    // The index name carries no schema because CREATE INDEX accepts none: the server puts the
    // index in its table's schema. dropIndex, in contrast, has to name that schema.
    sql += QStringLiteral(" INDEX ") + PostgreSQLIdentifier::quote(index.name) + QStringLiteral(" ON ") +
           PostgreSQLIdentifier::validateAndSanitizeIdentifier(table, schema);
    // The access method goes in unquoted, and the server folds unquoted names to lower case, so
    // the upper case changes nothing.
    sql += QStringLiteral(" USING ") + rawValue(index.indexType).toUpper();
    QStringList keys;
    // A key also listed in `expressions` goes in raw. Quoted, lower(email) would be read as the
    // name of a column called "lower(email)".
    for (const QString &key : index.columns)
        keys.append(index.expressions.contains(key) ? key : PostgreSQLIdentifier::quote(key));
    sql += QStringLiteral(" (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    // Empty parentheses after INCLUDE would be a syntax error, as would a WHERE with nothing after
    // it below.
    if (index.includeColumns && !index.includeColumns->isEmpty())
        sql += QStringLiteral(" INCLUDE (") + quotedList(*index.includeColumns) + QLatin1Char(')');
    if (index.condition && !index.condition->isEmpty())
        sql += QStringLiteral(" WHERE ") + *index.condition;
    return sql;
}

QString PostgreSQLSchemaStatements::dropIndex(const QString &indexName, const QString &schema)
{
    // IF EXISTS turns a missing index into a notice, so dropping it twice succeeds.
    return QStringLiteral("DROP INDEX IF EXISTS ") + PostgreSQLIdentifier::quote(schema) + QLatin1Char('.') +
           PostgreSQLIdentifier::quote(indexName);
}

QString PostgreSQLSchemaStatements::createDatabase(const QString &name, const CreateDatabaseOptions &options,
                                                   const std::optional<QString> &templateEncoding)
{
    // With a template in UTF8, asking for "utf8" adds only the ENCODING clause, while "LATIN1"
    // also adds template0 and the C locale. When the template's encoding is unknown, ENCODING
    // stands alone and the server decides.
    QString sql = QStringLiteral("CREATE DATABASE ") + PostgreSQLIdentifier::quote(name);
    if (options.encoding && !options.encoding->isEmpty()) {
        sql += QStringLiteral(" ENCODING ") + PostgreSQLIdentifier::literal(*options.encoding);
        // The default template's encoding and locale refuse any other encoding.
        if (templateEncoding && templateEncoding->compare(*options.encoding, Qt::CaseInsensitive) != 0)
            sql += QStringLiteral(" TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
    }
    return sql;
}

QString PostgreSQLSchemaStatements::createSchema(const QString &name)
{
    return QStringLiteral("CREATE SCHEMA ") + PostgreSQLIdentifier::quote(name);
}

} // namespace vorn

/*
 * Builds the text of MySQL's CREATE, ALTER, RENAME and DROP statements and runs none of them.
 * Names pass through quoteIdentifier, while types and defaults go in as written once
 * SQLExpressionScanner has accepted them. addColumn and modifyColumn share typeText and
 * defaultClause, and createIndex and replaceIndex share indexDefinition, so the same input reads
 * alike in both. modifyColumn needs the most care: MODIFY COLUMN replaces the whole definition, so
 * an attribute its text leaves out is lost.
 */
#include "Drivers/MySQL/MySQLSchemaStatements.h"

#include "Database/SQLExpressionScanner.h"
#include "Drivers/MySQL/MySQLFilterBuilder.h"

#include <QRegularExpression>
#include <QStringList>

namespace vorn::MySQLSchemaStatements {

namespace {

using MySQLFilterBuilder::quoteIdentifier;

// Refused unless one type, so that the text cannot carry another ALTER action.
QString typeText(const DatabaseSchemaInfo &column)
{
    const QString &type = column.formatType.isEmpty() ? column.dataType : column.formatType;
    SQLExpressionScanner::requireSingleType(type, SQLDialect::mysql);
    return type;
}

QString defaultClause(const DatabaseSchemaInfo &column)
{
    if (!column.columnDefault)
        return {};
    SQLExpressionScanner::requireSingleDefault(column.columnDefault, SQLDialect::mysql);
    QString blank = *column.columnDefault;
    // A default of nothing but spaces and tabs counts as none, because DEFAULT with nothing after
    // it is a syntax error. An empty string as default has to arrive with its quotes, as ''.
    // Blanks are removed from a copy, so the clause keeps the original spacing.
    blank.remove(u' ').remove(u'\t');
    if (blank.isEmpty())
        return {};
    return QStringLiteral(" DEFAULT ") + *column.columnDefault;
}

// A type whose values are text in a character set: CHAR, VARCHAR, the TEXT types, ENUM and SET.
bool takesCharacterSet(const QString &lowerType)
{
    // Matches a whole word at the start and in lower case only, so callers lower the text first:
    // varchar(20) and enum('a') match, tinyint does not.
    static const QRegularExpression text(QStringLiteral("^\\s*(char|character|varchar|tinytext|text|mediumtext|longtext|enum|set)\\b"));
    return text.match(lowerType).hasMatch();
}

// The type text chooses the character set or collation itself.
bool namesCharacterSet(const QString &lowerType)
{
    static const QRegularExpression chosen(
        QStringLiteral("\\b(character\\s+set|charset|collate|binary|ascii|unicode|byte)\\b"));
    // Outside the values of an ENUM or SET.
    QString outside = lowerType;
    // Without this, enum('binary','text') would seem to choose a character set. A doubled quote or
    // a backslash pair stays inside its value, so 'it''s' is removed as one.
    outside.remove(QRegularExpression(QStringLiteral("'([^'\\\\]|''|\\\\.)*'")));
    return chosen.match(outside).hasMatch();
}

// An index's statement text around its name and table: "UNIQUE INDEX ", " (`a`, `b`)", " USING HASH".
struct IndexDefinition {
    QString kind;
    QString columns;
    QString method;
};

IndexDefinition indexDefinition(const DatabaseIndexInfo &index)
{
    QStringList columns;
    for (const QString &column : index.columns)
        columns.append(quoteIdentifier(column));
    IndexDefinition definition{QStringLiteral("INDEX "), QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')', {}};
    const QString type = rawValue(index.indexType).toUpper();
    // These two take neither UNIQUE nor USING, hence the early return even when isUnique is set.
    // The kind becomes "FULLTEXT INDEX ".
    if (type == u"FULLTEXT" || type == u"SPATIAL") {
        definition.kind = type + u' ' + definition.kind;
        return definition;
    }
    if (index.isUnique)
        definition.kind = QStringLiteral("UNIQUE ") + definition.kind;
    // BTREE and OTHER write no USING clause and leave the method to the server.
    if (type != u"BTREE" && type != u"OTHER")
        definition.method = QStringLiteral(" USING ") + type;
    return definition;
}

} // namespace

QString createDatabase(const QString &name, const CreateDatabaseOptions &options)
{
    QString sql = QStringLiteral("CREATE DATABASE ") + quoteIdentifier(name);
    // An absent or empty option writes no clause, and the server's default applies.
    if (options.charset && !options.charset->isEmpty())
        sql += QStringLiteral(" CHARACTER SET ") + quoteIdentifier(*options.charset);
    if (options.collation && !options.collation->isEmpty())
        sql += QStringLiteral(" COLLATE ") + quoteIdentifier(*options.collation);
    return sql;
}

QString renameTable(const QString &from, const QString &to)
{
    return QStringLiteral("RENAME TABLE ") + quoteIdentifier(from) + QStringLiteral(" TO ") + quoteIdentifier(to);
}

QString dropTable(const QString &name)
{
    // Without IF EXISTS the server reports an error for a missing table.
    return QStringLiteral("DROP TABLE ") + quoteIdentifier(name);
}

QString addColumn(const QString &table, const DatabaseSchemaInfo &column)
{
    // Only the exact text "NO" adds NOT NULL. Column n of type int with "NO" and default 0 gives
    // ALTER TABLE `t` ADD COLUMN `n` int NOT NULL DEFAULT 0.
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) + QStringLiteral(" ADD COLUMN ")
           + quoteIdentifier(column.columnName) + u' ' + typeText(column)
           + (column.isNullable == u"NO" ? QStringLiteral(" NOT NULL") : QString()) + defaultClause(column);
}

QString renameColumn(const QString &table, const QString &from, const QString &to)
{
    // RENAME COLUMN keeps the column's definition, so nothing has to be restated as in
    // modifyColumn.
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) + QStringLiteral(" RENAME COLUMN ")
           + quoteIdentifier(from) + QStringLiteral(" TO ") + quoteIdentifier(to);
}

QString modifyColumn(const QString &table, const DatabaseSchemaInfo &column,
                     const std::optional<MySQLColumnAttributes> &current)
{
    const QString type = typeText(column);
    const QString lowerType = type.toLower();
    QString sql = QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) + QStringLiteral(" MODIFY COLUMN ")
                  + quoteIdentifier(column.columnName) + u' ' + type;
    // A redefinition falls back to the table's character set and collation: the column's own
    // are restated, also for a new length or another text type, unless the type text names
    // its own.
    if (current && takesCharacterSet(lowerType) && !namesCharacterSet(lowerType)) {
        // CHARACTER SET is part of the type in MySQL's grammar, so it must be written before NULL,
        // DEFAULT and the rest.
        if (current->characterSet)
            sql += QStringLiteral(" CHARACTER SET ") + quoteIdentifier(*current->characterSet);
        if (current->collation)
            sql += QStringLiteral(" COLLATE ") + quoteIdentifier(*current->collation);
    }
    // NULL is spelled out because a TIMESTAMP column without it can become NOT NULL, depending on
    // the server's settings.
    sql += column.isNullable == u"NO" ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL");
    sql += defaultClause(column);
    // Restated because the redefinition would drop it, but not when the type text already carries
    // it, which would name it twice.
    if (current && current->autoIncrement && !lowerType.contains(QLatin1String("auto_increment")))
        sql += QStringLiteral(" AUTO_INCREMENT");
    // A comment given with the column wins even when empty: no clause is written then, and the
    // redefinition clears the old comment. Only an absent one falls back to the current comment.
    const QString comment = column.comment.value_or(current ? current->comment : QString());
    if (!comment.isEmpty())
        sql += QStringLiteral(" COMMENT ") + MySQLFilterBuilder::literal(comment);
    return sql;
}

QString dropColumn(const QString &table, const QString &column)
{
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) + QStringLiteral(" DROP COLUMN ") + quoteIdentifier(column);
}

QString createIndex(const QString &table, const DatabaseIndexInfo &index)
{
    // A unique HASH index i on a and b gives CREATE UNIQUE INDEX `i` ON `t` (`a`, `b`) USING HASH.
    const IndexDefinition definition = indexDefinition(index);
    return QStringLiteral("CREATE ") + definition.kind + quoteIdentifier(index.name) + QStringLiteral(" ON ")
           + quoteIdentifier(table) + definition.columns + definition.method;
}

QString replaceIndex(const QString &table, const QString &indexName, const DatabaseIndexInfo &index)
{
    const IndexDefinition definition = indexDefinition(index);
    // Dropping and adding in one statement also lets the new index take the old one's name.
    return QStringLiteral("ALTER TABLE ") + quoteIdentifier(table) + QStringLiteral(" DROP INDEX ") + quoteIdentifier(indexName)
           + QStringLiteral(", ADD ") + definition.kind + quoteIdentifier(index.name) + definition.columns + definition.method;
}

// The index comes first and the table second, the reverse of createIndex; both are strings, so the
// compiler does not notice a swap.
QString dropIndex(const QString &index, const QString &table)
{
    return QStringLiteral("DROP INDEX ") + quoteIdentifier(index) + QStringLiteral(" ON ") + quoteIdentifier(table);
}

} // namespace vorn::MySQLSchemaStatements

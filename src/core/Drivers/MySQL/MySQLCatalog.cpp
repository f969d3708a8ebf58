/*
 * Reads the structure of MySQL databases from information_schema and words it for an AI assistant.
 * The statements are prepared text with ? placeholders, and the read functions turn their result
 * tables into table handles, columns, indexes and row keys. The two are tied by column labels: a
 * label changed in a statement has to change in its reader too. A schema result goes on to
 * schemaPrompt, whose text systemPrompt embeds, while commandPrompt works from the table list
 * alone. The functions keep no state and run no query themselves.
 */
#include "Drivers/MySQL/MySQLCatalog.h"

#include <QHash>

#include <algorithm>

namespace vorn::MySQLCatalog {

// Takes one value, the database name. readTables reads the result.
const QByteArray tablesStatement = "SELECT table_name FROM information_schema.tables WHERE table_schema = ?";

// Takes the database, then the table. The ORDER BY matters to readColumnInfo, which numbers
// columns by row.
const QByteArray columnInfoStatement =
    "SELECT ORDINAL_POSITION, COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS "
    "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION";

// Takes the database and table three times over, once for each subquery and once for the outer
// WHERE, so six values in that order. The left joins keep columns that belong to no key; their
// foreign key fields come back NULL and IS_PRIMARY as 0.
const QByteArray schemaStatement =
    "SELECT c.ORDINAL_POSITION, c.COLUMN_NAME, c.DATA_TYPE, c.COLUMN_TYPE, c.IS_NULLABLE, c.COLUMN_DEFAULT, "
    "c.COLUMN_COMMENT, "
    "pk.COLUMN_NAME IS NOT NULL AS IS_PRIMARY, "
    "fk.CONSTRAINT_NAME, fk.REFERENCED_TABLE_SCHEMA, fk.REFERENCED_TABLE_NAME, "
    "fk.REFERENCED_COLUMN_NAME, fk.UPDATE_RULE, fk.DELETE_RULE "
    "FROM information_schema.COLUMNS c "
    "LEFT JOIN (SELECT DISTINCT kcu.CONSTRAINT_NAME, kcu.COLUMN_NAME, kcu.REFERENCED_TABLE_SCHEMA, "
    "kcu.REFERENCED_TABLE_NAME, kcu.REFERENCED_COLUMN_NAME, rc.UPDATE_RULE, rc.DELETE_RULE "
    "FROM information_schema.KEY_COLUMN_USAGE kcu "
    "JOIN information_schema.REFERENTIAL_CONSTRAINTS rc ON kcu.CONSTRAINT_NAME = rc.CONSTRAINT_NAME "
    "AND kcu.CONSTRAINT_SCHEMA = rc.CONSTRAINT_SCHEMA "
    "WHERE kcu.TABLE_SCHEMA = ? AND kcu.TABLE_NAME = ? AND kcu.REFERENCED_TABLE_NAME IS NOT NULL) fk "
    "ON fk.COLUMN_NAME = c.COLUMN_NAME "
    // The primary key's columns, read once: a lookup per column would read the catalog per column.
    "LEFT JOIN (SELECT s.COLUMN_NAME FROM information_schema.STATISTICS s "
    "WHERE s.TABLE_SCHEMA = ? AND s.TABLE_NAME = ? AND s.INDEX_NAME = 'PRIMARY') pk "
    "ON pk.COLUMN_NAME = c.COLUMN_NAME "
    "WHERE c.TABLE_SCHEMA = ? AND c.TABLE_NAME = ? ORDER BY c.ORDINAL_POSITION";

// The columns of schemaStatement for every table of a database in one query, with TABLE_NAME in
// front. It takes the database name three times. Both joins also match on TABLE_NAME, since
// without it a column such as id would pick up the keys of other tables' id columns.
const QByteArray databaseSchemaStatement =
    "SELECT c.TABLE_NAME, c.ORDINAL_POSITION, c.COLUMN_NAME, c.DATA_TYPE, c.COLUMN_TYPE, c.IS_NULLABLE, "
    "c.COLUMN_DEFAULT, c.COLUMN_COMMENT, "
    "pk.COLUMN_NAME IS NOT NULL AS IS_PRIMARY, "
    "fk.CONSTRAINT_NAME, fk.REFERENCED_TABLE_SCHEMA, fk.REFERENCED_TABLE_NAME, "
    "fk.REFERENCED_COLUMN_NAME, fk.UPDATE_RULE, fk.DELETE_RULE "
    "FROM information_schema.COLUMNS c "
    "LEFT JOIN (SELECT DISTINCT kcu.TABLE_NAME, kcu.CONSTRAINT_NAME, kcu.COLUMN_NAME, kcu.REFERENCED_TABLE_SCHEMA, "
    "kcu.REFERENCED_TABLE_NAME, kcu.REFERENCED_COLUMN_NAME, rc.UPDATE_RULE, rc.DELETE_RULE "
    "FROM information_schema.KEY_COLUMN_USAGE kcu "
    "JOIN information_schema.REFERENTIAL_CONSTRAINTS rc ON kcu.CONSTRAINT_NAME = rc.CONSTRAINT_NAME "
    "AND kcu.CONSTRAINT_SCHEMA = rc.CONSTRAINT_SCHEMA "
    "WHERE kcu.TABLE_SCHEMA = ? AND kcu.REFERENCED_TABLE_NAME IS NOT NULL) fk "
    "ON fk.TABLE_NAME = c.TABLE_NAME AND fk.COLUMN_NAME = c.COLUMN_NAME "
    "LEFT JOIN (SELECT s.TABLE_NAME, s.COLUMN_NAME FROM information_schema.STATISTICS s "
    "WHERE s.TABLE_SCHEMA = ? AND s.INDEX_NAME = 'PRIMARY') pk "
    "ON pk.TABLE_NAME = c.TABLE_NAME AND pk.COLUMN_NAME = c.COLUMN_NAME "
    "WHERE c.TABLE_SCHEMA = ? ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION";

// Cuts a result covering many tables into one result per TABLE_NAME value, keeping the row order
// within each. As every part carries the full list of column names, a part of
// databaseSchemaStatement's result can be given to readSchema. A result without rows gives an
// empty hash, so a table that has no rows in it has no entry.
QHash<QString, MySQLTable> splitByTable(MySQLTable table)
{
    QHash<QString, MySQLTable> tables;
    // Looked up once for the whole result; a negative place means the column is absent, and all
    // rows then gather under the empty key.
    const int name = table.column("TABLE_NAME");
    for (qsizetype row = 0; row < table.rows.size(); ++row) {
        // The key has to be read before the row is moved out below.
        const QString key = name < 0 ? QString() : table.text(row, "TABLE_NAME").value_or(QString());
        MySQLTable &part = tables[key];
        // True when the key is first met, as operator[] has just made an empty part.
        if (part.names.isEmpty())
            part.names = table.names;
        // The table was taken by value, so its rows can be moved rather than copied.
        part.rows.append(std::move(table.rows[row]));
    }
    return tables;
}

// Takes the database, then the table, and gives one row per index. SEQ_IN_INDEX orders the names
// inside column_names, so readIndexes gets them in the index's own order when it splits the text
// at the commas.
const QByteArray indexesStatement =
    "SELECT s.INDEX_NAME, s.TABLE_NAME, s.TABLE_SCHEMA, s.NON_UNIQUE, s.INDEX_TYPE, "
    "GROUP_CONCAT(s.COLUMN_NAME ORDER BY s.SEQ_IN_INDEX SEPARATOR ', ') AS column_names, "
    "CASE WHEN s.INDEX_NAME = 'PRIMARY' THEN 1 ELSE 0 END AS is_primary "
    "FROM information_schema.STATISTICS s WHERE s.TABLE_SCHEMA = ? AND s.TABLE_NAME = ? "
    "GROUP BY s.INDEX_NAME, s.TABLE_NAME, s.TABLE_SCHEMA, s.NON_UNIQUE, s.INDEX_TYPE ORDER BY s.INDEX_NAME";

// Takes the database, then the table, and gives one row per column of each unique index. The join
// adds what STATISTICS is not asked for here: whether the column may be NULL and where it stands
// in the table, both of which readTableKey needs.
const QByteArray tableKeyStatement =
    "SELECT s.INDEX_NAME, s.COLUMN_NAME, c.IS_NULLABLE, c.ORDINAL_POSITION "
    "FROM information_schema.STATISTICS s JOIN information_schema.COLUMNS c "
    "ON c.TABLE_SCHEMA = s.TABLE_SCHEMA AND c.TABLE_NAME = s.TABLE_NAME AND c.COLUMN_NAME = s.COLUMN_NAME "
    "WHERE s.TABLE_SCHEMA = ? AND s.TABLE_NAME = ? AND s.NON_UNIQUE = 0 ORDER BY s.INDEX_NAME, s.SEQ_IN_INDEX";

// Takes the database, the table and the column, and describes that single column.
const QByteArray columnAttributesStatement =
    "SELECT COLUMN_TYPE, EXTRA, COLUMN_COMMENT, CHARACTER_SET_NAME, COLLATION_NAME FROM information_schema.COLUMNS "
    "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? AND COLUMN_NAME = ?";

// Makes a handle for each row that has a table name, in row order.
QList<CollectionHandle> readTables(const MySQLTable &table)
{
    QList<CollectionHandle> tables;
    for (qsizetype row = 0; row < table.rows.size(); ++row) {
        // The label is tried in upper case and then in lower case, as tablesStatement spells it,
        // because the server may return either.
        auto name = table.text(row, "TABLE_NAME");
        if (!name)
            name = table.text(row, "table_name");
        if (name)
            tables.append(std::make_shared<MySQLCollectionWrapper>(*name));
    }
    return tables;
}

// Gives one entry per row, with an empty text where the name or type is missing. The position is
// the row's zero-based index and not ORDINAL_POSITION: the first column gets 0 where the catalog
// says 1.
QList<QueryColumnInfo> readColumnInfo(const MySQLTable &table)
{
    QList<QueryColumnInfo> columns;
    for (qsizetype row = 0; row < table.rows.size(); ++row)
        columns.append({table.text(row, "COLUMN_NAME").value_or(QString()), table.text(row, "DATA_TYPE").value_or(QString()),
                        std::nullopt, row});
    return columns;
}

// Builds a table's schema from schemaStatement's rows, one entry per row in row order. The table
// and database names are taken from the arguments, so they are set even when there are no rows;
// the result then has no columns and a totalCount of 0.
DatabaseSchemaResult readSchema(const MySQLTable &table, const QString &tableName, const QString &database)
{
    DatabaseSchemaResult result;
    result.tableName = tableName;
    result.schemaName = database;
    for (qsizetype row = 0; row < table.rows.size(); ++row) {
        DatabaseSchemaInfo column;
        column.ordinalPosition = table.integer(row, "ORDINAL_POSITION");
        column.columnName = table.text(row, "COLUMN_NAME").value_or(QString());
        column.dataType = table.text(row, "DATA_TYPE").value_or(QString());
        column.formatType = table.text(row, "COLUMN_TYPE").value_or(QString());
        column.numericPrecision = 0;
        column.datetimePrecision = 0;
        column.numericScale = 0;
        column.dataLength = 0;
        // A column whose nullability is not reported counts as nullable.
        column.isNullable = table.text(row, "IS_NULLABLE").value_or(QStringLiteral("YES"));
        // Stays optional, so that a column without a default differs from one whose default is the
        // empty text; schemaPrompt writes DEFAULT only for the latter.
        column.columnDefault = table.text(row, "COLUMN_DEFAULT");
        column.comment = table.text(row, "COLUMN_COMMENT");
        // The primary key comes first, so that a key column reads as one (isPrimaryKey).
        if (table.integer(row, "IS_PRIMARY").value_or(0) == 1) {
            ConstraintInfo primaryKey;
            primaryKey.name = QStringLiteral("PRIMARY");
            primaryKey.type = ConstraintType::primaryKey;
            primaryKey.columns = {column.columnName};
            column.constraints.append(std::move(primaryKey));
        }
        // These come from the left join and are empty for a column outside any foreign key. The
        // constraint is recorded only when all four are there, so one that is recorded has a
        // complete target.
        const auto constraint = table.text(row, "CONSTRAINT_NAME");
        const auto referencedSchema = table.text(row, "REFERENCED_TABLE_SCHEMA");
        const auto referencedTable = table.text(row, "REFERENCED_TABLE_NAME");
        const auto referencedColumn = table.text(row, "REFERENCED_COLUMN_NAME");
        if (constraint && referencedSchema && referencedTable && referencedColumn) {
            column.foreignKey = *constraint;
            ConstraintInfo info;
            info.name = *constraint;
            info.type = ConstraintType::foreignKey;
            info.columns = {column.columnName};
            info.referencedSchema = referencedSchema;
            info.referencedTable = referencedTable;
            info.referencedColumns = QStringList{*referencedColumn};
            // Rules are kept in lower case, so CASCADE becomes "cascade", matching the spelling of
            // the fallback.
            info.onUpdate = table.text(row, "UPDATE_RULE").value_or(QStringLiteral("no action")).toLower();
            info.onDelete = table.text(row, "DELETE_RULE").value_or(QStringLiteral("no action")).toLower();
            column.constraints.append(info);
        }
        // DATA_TYPE says only "enum"; the permitted values stand in COLUMN_TYPE, which formatType
        // holds.
        if (column.dataType.toLower() == u"enum")
            column.enumValues = parseEnumValues(column.formatType);
        result.columns.append(std::move(column));
    }
    result.totalCount = result.columns.size();
    return result;
}

// Turns each row of indexesStatement into one index. Missing values fall back to the modest
// answer: a BTREE index that is neither unique nor primary.
QList<DatabaseIndexInfo> readIndexes(const MySQLTable &table)
{
    QList<DatabaseIndexInfo> indexes;
    for (qsizetype row = 0; row < table.rows.size(); ++row) {
        DatabaseIndexInfo index;
        index.name = table.text(row, "INDEX_NAME").value_or(QString());
        index.tableName = table.text(row, "TABLE_NAME").value_or(QString());
        index.schemaName = table.text(row, "TABLE_SCHEMA").value_or(QString());
        // The separator is a comma and a space, so "last, first" splits into "last" and " first";
        // the loops below strip the blanks left at the ends.
        for (const QString &piece : table.text(row, "column_names").value_or(QString()).split(u',', Qt::SkipEmptyParts)) {
            QString name = piece;
            while (!name.isEmpty() && (name.front() == u' ' || name.front() == u'\t'))
                name.remove(0, 1);
            while (!name.isEmpty() && (name.back() == u' ' || name.back() == u'\t'))
                name.chop(1);
            index.columns.append(name);
        }
        // Upper-cased so the comparisons below hold for any spelling. A type outside the four
        // named ones becomes IndexType::other.
        const QString type = table.text(row, "INDEX_TYPE").value_or(QStringLiteral("BTREE")).toUpper();
        index.indexType = type == u"BTREE"      ? IndexType::btree
                          : type == u"HASH"     ? IndexType::hash
                          : type == u"FULLTEXT" ? IndexType::fulltext
                          : type == u"SPATIAL"  ? IndexType::spatial
                                                : IndexType::other;
        // The catalog states the opposite, NON_UNIQUE, so 0 means unique; the fallback of 1 makes
        // a missing value count as not unique.
        index.isUnique = table.integer(row, "NON_UNIQUE").value_or(1) == 0;
        index.isPrimaryKey = table.integer(row, "is_primary").value_or(0) == 1;
        indexes.append(std::move(index));
    }
    return indexes;
}

// Picks the columns that identify a row: the primary key if there is one, otherwise the unique
// index with the fewest columns among those whose columns are all NOT NULL. Without either, the
// default TableKey is returned.
TableKey readTableKey(const MySQLTable &table)
{
    struct Column {
        QString name;
        qint64 position;
    };
    QHash<QString, QList<Column>> indexes;
    QHash<QString, bool> usable;
    // QHash has no fixed order, so the indexes are also listed as they are first met. This keeps
    // the choice between equally short ones the same from run to run.
    QStringList order;
    for (qsizetype row = 0; row < table.rows.size(); ++row) {
        const auto index = table.text(row, "INDEX_NAME");
        const auto column = table.text(row, "COLUMN_NAME");
        if (!index || !column)
            continue;
        if (!indexes.contains(*index)) {
            order.append(*index);
            usable[*index] = true;
        }
        indexes[*index].append({*column, table.integer(row, "ORDINAL_POSITION").value_or(0)});
        // A unique index accepts several rows with NULL in a nullable column, so one such column
        // rules out the whole index. A missing IS_NULLABLE compares unequal to NO and rules it out
        // as well.
        if (table.text(row, "IS_NULLABLE") != QStringLiteral("NO"))
            usable[*index] = false;
    }
    // The rows arrive in index order, but the key lists its columns as the table does. An index on
    // (b, a) in a table that declares a before b gives a, b.
    const auto inTableOrder = [](QList<Column> columns) {
        std::sort(columns.begin(), columns.end(), [](const Column &a, const Column &b) { return a.position < b.position; });
        QStringList names;
        for (const Column &column : columns)
            names.append(column.name);
        return names;
    };
    // Taken without consulting usable, since MySQL makes primary key columns NOT NULL.
    if (indexes.contains(QStringLiteral("PRIMARY")))
        return {TableKey::Kind::primaryKey, inTableOrder(indexes.value(QStringLiteral("PRIMARY")))};
    std::optional<QString> best;
    // The strict comparison keeps the earlier index on a tie. With email_key on one column,
    // name_key on two and phone_key on one, email_key is chosen and phone_key does not replace it.
    for (const QString &index : std::as_const(order))
        if (usable.value(index) && (!best || indexes.value(index).size() < indexes.value(*best).size()))
            best = index;
    if (best)
        return {TableKey::Kind::uniqueKey, inTableOrder(indexes.value(*best))};
    return {};
}

// Takes the values out of a column type such as enum('a','b'), in their declared order. Gives none
// for a type that is not an enum, which differs from an empty list.
std::optional<QStringList> parseEnumValues(const QString &columnType)
{
    if (!columnType.toLower().startsWith(QLatin1String("enum(")))
        return std::nullopt;
    // Six characters are just "enum()", which has no values to read.
    if (columnType.size() <= 6)
        return std::nullopt;
    // Drops the five characters of "enum(" and the closing bracket. For enum('a','b'), 13
    // characters long, this takes 7 from place 5, leaving 'a','b', and the loop then strips the
    // quotes. Only the prefix test uses lower case, so the values keep their own.
    const QString inner = columnType.mid(5, columnType.size() - 6);
    QStringList values;
    for (QString piece : inner.split(u',', Qt::SkipEmptyParts)) {
        const auto trimmable = [](QChar c) { return c == u'\'' || c == u'"' || c == u' '; };
        while (!piece.isEmpty() && trimmable(piece.front()))
            piece.remove(0, 1);
        while (!piece.isEmpty() && trimmable(piece.back()))
            piece.chop(1);
        values.append(piece);
    }
    return values;
}

// Words a schema for the assistant, one line per column, for example "id: int NOT NULL". The table
// argument is used only when there is no schema; otherwise the names come from the schema itself.
QString schemaPrompt(const std::optional<DatabaseSchemaResult> &schema, const QString &table)
{
    if (!schema)
        return QStringLiteral("No schema found for ") + table + u'\n';
    QStringList lines;
    for (const DatabaseSchemaInfo &column : schema->columns) {
        // Only the exact text YES reads as NULL, which is also what readSchema puts in when the
        // catalog gives nothing.
        QString line = column.columnName + QStringLiteral(": ") + column.dataType + u' '
                       + (column.isNullable == u"YES" ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
        if (column.columnDefault)
            line += QStringLiteral(" DEFAULT ") + *column.columnDefault;
        lines.append(line);
    }
    return QStringLiteral("Table: ") + schema->tableName + QStringLiteral("\nSchema: ") + schema->schemaName
           + QStringLiteral("\nColumns:\n") + lines.join(u'\n');
}

namespace {

// Converted to UTC first, so the same moment gives the same text whatever time zone `now` is in.
QString isoDate(const QDateTime &now)
{
    return now.toUTC().toString(Qt::ISODate);
}

// The part of the system prompt before the schema. Its last line introduces the schema text, so
// that line has to stay last.
const QStringList systemHead{
    QStringLiteral("You are a MySQL query assistant. Your primary task is to convert natural language user queries into valid MySQL SQL queries."),
    QString(),
    QStringLiteral("Core Responsibilities: "),
    QStringLiteral("- Convert the user query into a MySQL SQL query."),
    QStringLiteral("- Return ONLY the SQL query without explanation."),
    QStringLiteral("- Optimize the query for best performance."),
    QStringLiteral("- Support all MySQL operators and query features."),
    QString(),
    QStringLiteral("# Database Schema"),
    QStringLiteral("The current table schema is:"),
};

// The part after the schema. The closing "Current Date: " keeps its trailing space and must stay
// the last entry, because the date is appended straight to it.
const QStringList systemTail{
    QString(),
    QStringLiteral("# Output Format"),
    QStringLiteral("Return ONLY the MySQL SQL query."),
    QStringLiteral("Do not include any explanation, preamble, or commentary."),
    QStringLiteral("Format the query for readability with proper indentation."),
    QStringLiteral("One-line queries are acceptable for simple filters."),
    QString(),
    QStringLiteral("# Examples"),
    QString(),
    QStringLiteral("**Example 1:**"),
    QStringLiteral("**Input:** Find all users where age is greater than 30"),
    QStringLiteral("**Output:**"),
    QStringLiteral("SELECT * FROM users WHERE age > 30;"),
    QString(),
    QStringLiteral("**Example 2:**"),
    QStringLiteral("**Input:** Get records where status is active and created date is in the last week"),
    QStringLiteral("**Output:**"),
    QStringLiteral("SELECT * FROM records "),
    QStringLiteral("WHERE status = 'active' "),
    QStringLiteral("AND created_at > DATE_SUB(CURDATE(), INTERVAL 7 DAY);"),
    QString(),
    QStringLiteral("**Example 3:**"),
    QStringLiteral("**Input:** Show me customers from New York or California with at least 5 orders"),
    QStringLiteral("**Output:**"),
    QStringLiteral("SELECT * FROM customers "),
    QStringLiteral("WHERE (state = 'New York' OR state = 'California') "),
    QStringLiteral("AND order_count >= 5;"),
    QString(),
    QStringLiteral("**Example 4:**"),
    QStringLiteral("**Input:** Get user with id 12345"),
    QStringLiteral("**Output:**"),
    QStringLiteral("SELECT * FROM users WHERE id = 12345;"),
    QString(),
    QStringLiteral("**Example 5:**"),
    QStringLiteral("**Input:** Find products containing 'laptop' in name, ordered by price descending"),
    QStringLiteral("**Output:**"),
    QStringLiteral("SELECT * FROM products "),
    QStringLiteral("WHERE name LIKE '%laptop%' "),
    QStringLiteral("ORDER BY price DESC;"),
    QString(),
    QStringLiteral("# Notes"),
    QStringLiteral("- NEVER provide explanations or ask clarifying questions."),
    QStringLiteral("- NEVER describe what the query does."),
    QStringLiteral("- Use the provided schema to understand available columns and data types."),
    QStringLiteral("- When user input is ambiguous, refer to the schema for proper column names."),
    QStringLiteral("- Use appropriate MySQL operators (=, >, <, IN, LIKE, etc.) based on query requirements."),
    QStringLiteral("- Use LIKE for case-insensitive string matching (MySQL is case-insensitive by default)."),
    QStringLiteral("- Use proper MySQL date/time functions (CURDATE(), DATE_SUB(), INTERVAL, etc.)."),
    QStringLiteral("- Default to SELECT * unless specific columns are mentioned."),
    QStringLiteral("- Include proper semicolon termination."),
    QStringLiteral("- Return the SQL query as plain text only. Do NOT use code blocks, backticks, or any markdown formatting."),
    QStringLiteral("- Only generate SELECT queries. Do not create UPDATE, DELETE, INSERT, or any data-modifying queries."),
    QString(),
    QStringLiteral("Current Date: "),
};

// Opens the available_tables element that commandTail closes; the table list goes between them, so
// the two tags have to be changed together.
const QStringList commandHead{
    QStringLiteral("You are a MySQL query assistant for a desktop database client's CMD+K quick action. Your output is inserted directly into a SQL editor, so respond with only the SQL query as plain text. Your output must be valid, executable MySQL."),
    QString(),
    QStringLiteral("<available_tables>"),
};

// Starts with the closing tag for the table list and, like systemTail, ends with the label the
// date is appended to. Instruction 12 names the get_table_schema tool, as this prompt carries
// table names but no columns.
const QStringList commandTail{
    QStringLiteral("</available_tables>"),
    QString(),
    QStringLiteral("<instructions>"),
    QStringLiteral("1. For new queries, start with a single-line SQL comment describing what the query does, then the query itself."),
    QStringLiteral("2. For query modifications, return only the modified query. Preserve the original formatting style."),
    QStringLiteral("3. For query fixes, return only the corrected query."),
    QStringLiteral("4. Use table names from the available tables list. If a name seems misspelled, use the closest match."),
    QStringLiteral("5. Always wrap table and column identifiers in backticks (e.g., FROM `users`, `users`.`created_at`). This is required for reserved words and special characters in MySQL."),
    QStringLiteral("6. Default to SELECT * unless the user specifies columns."),
    QStringLiteral("7. Use LIKE for case-insensitive string matching."),
    QStringLiteral("8. Use MySQL date/time functions (CURDATE(), DATE_SUB(), INTERVAL, etc.)."),
    QStringLiteral("9. Capitalize SQL keywords (SELECT, FROM, WHERE, ORDER BY, etc.)."),
    QStringLiteral("10. Use single quotes for string literals and terminate with a semicolon."),
    QStringLiteral("11. Break multi-line queries at logical clauses for readability."),
    QStringLiteral("12. If you need column-level detail for a table, call the get_table_schema tool."),
    QStringLiteral("</instructions>"),
    QString(),
    QStringLiteral("<examples>"),
    QStringLiteral("<example>"),
    QStringLiteral("<input>Get all active users from the last month</input>"),
    QStringLiteral("<output>"),
    QStringLiteral("-- Retrieve all active users created in the last 30 days"),
    QStringLiteral("SELECT *"),
    QStringLiteral("FROM `users`"),
    QStringLiteral("WHERE `status` = 'active'"),
    QStringLiteral("  AND `created_at` >= DATE_SUB(CURDATE(), INTERVAL 30 DAY);"),
    QStringLiteral("</output>"),
    QStringLiteral("</example>"),
    QString(),
    QStringLiteral("<example>"),
    QStringLiteral("<input>Add ordering by name to this query: SELECT * FROM `products` WHERE `price` > 100;</input>"),
    QStringLiteral("<output>"),
    QStringLiteral("SELECT *"),
    QStringLiteral("FROM `products`"),
    QStringLiteral("WHERE `price` > 100"),
    QStringLiteral("ORDER BY `name` ASC;"),
    QStringLiteral("</output>"),
    QStringLiteral("</example>"),
    QString(),
    QStringLiteral("<example>"),
    QStringLiteral("<input>Fix this query: SELECT * FROM user WHERE age > 30 AND</input>"),
    QStringLiteral("<output>"),
    QStringLiteral("SELECT * FROM `users` WHERE `age` > 30;"),
    QStringLiteral("</output>"),
    QStringLiteral("</example>"),
    QStringLiteral("</examples>"),
    QString(),
    QStringLiteral("Current date: "),
};

} // namespace

// Joins the head, the schema text, the tail and the date. `schemaPrompt` is here the finished text
// and hides the function of that name, so the caller has to build it beforehand.
QString systemPrompt(const QString &schemaPrompt, const QDateTime &now)
{
    return systemHead.join(u'\n') + u'\n' + schemaPrompt + u'\n' + systemTail.join(u'\n') + isoDate(now);
}

// Lists the tables by name and type between the head and the tail. No list at all means the tables
// could not be read, and the prompt says so; an empty list leaves the element blank instead.
QString commandPrompt(const std::optional<QList<CollectionHandle>> &tables, const QDateTime &now)
{
    QString list = QStringLiteral("No tables available (connection error)");
    if (tables) {
        QStringList lines;
        for (const CollectionHandle &table : *tables)
            lines.append(QStringLiteral("- ") + table->name() + QStringLiteral(" (") + table->type() + u')');
        list = lines.join(u'\n');
    }
    return commandHead.join(u'\n') + u'\n' + list + u'\n' + commandTail.join(u'\n') + isoDate(now);
}

} // namespace vorn::MySQLCatalog

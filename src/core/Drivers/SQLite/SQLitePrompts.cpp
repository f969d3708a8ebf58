/*
 * Assembles two system prompts from fixed text and a few variable parts. Both follow one pattern:
 * a head that ends where the variable text belongs, that text, a tail that closes the section and
 * ends with a date label, and last the date itself. schemaPrompt() writes a table description that
 * fits the slot in systemPrompt(), while aiCommandPrompt() writes its own table list. Nothing is
 * stored between calls, and the time comes in as an argument, so equal arguments give equal text.
 */
#include "Drivers/SQLite/SQLitePrompts.h"

#include <QStringList>

namespace vorn {

namespace {

// Ends with a line break so that the schema text starts on a line of its own.
constexpr QStringView systemHead =
    u"You are a SQLite query assistant. Your primary task is to convert natural language user queries into valid SQLite SQL queries.\n"
    u"\n"
    u"Core Responsibilities: \n"
    u"- Convert the user query into a SQLite SQL query.\n"
    u"- Return ONLY the SQL query without explanation.\n"
    u"- Optimize the query for best performance.\n"
    u"- Support all SQLite operators and query features.\n"
    u"\n"
    u"# Database Schema\n"
    u"The current table schema is:\n"
    u"";

// The two leading line breaks end the last column line, which schemaPrompt() leaves open, and add
// one blank line before the next heading. The closing label has to stay last, because the date is
// appended directly after it. This prompt limits the answer to a bare SELECT without commentary.
constexpr QStringView systemTail =
    u"\n"
    u"\n"
    u"# Output Format\n"
    u"Return ONLY the SQLite SQL query.\n"
    u"Do not include any explanation, preamble, or commentary.\n"
    u"Format the query for readability with proper indentation.\n"
    u"One-line queries are acceptable for simple filters.\n"
    u"\n"
    u"# Examples\n"
    u"\n"
    u"**Example 1:**\n"
    u"**Input:** Find all users where age is greater than 30\n"
    u"**Output:**\n"
    u"SELECT * FROM users WHERE age > 30;\n"
    u"\n"
    u"**Example 2:**\n"
    u"**Input:** Get records where status is active and created date is in the last week\n"
    u"**Output:**\n"
    u"SELECT * FROM records \n"
    u"WHERE status = 'active' \n"
    u"AND created_at > datetime('now', '-7 days');\n"
    u"\n"
    u"**Example 3:**\n"
    u"**Input:** Show me customers from New York or California with at least 5 orders\n"
    u"**Output:**\n"
    u"SELECT * FROM customers \n"
    u"WHERE (state = 'New York' OR state = 'California') \n"
    u"AND order_count >= 5;\n"
    u"\n"
    u"**Example 4:**\n"
    u"**Input:** Get user with id 12345\n"
    u"**Output:**\n"
    u"SELECT * FROM users WHERE id = 12345;\n"
    u"\n"
    u"**Example 5:**\n"
    u"**Input:** Find products containing 'laptop' in name, ordered by price descending\n"
    u"**Output:**\n"
    u"SELECT * FROM products \n"
    u"WHERE name LIKE '%laptop%' \n"
    u"ORDER BY price DESC;\n"
    u"\n"
    u"# Notes\n"
    u"- NEVER provide explanations or ask clarifying questions.\n"
    u"- NEVER describe what the query does.\n"
    u"- Use the provided schema to understand available columns and data types.\n"
    u"- When user input is ambiguous, refer to the schema for proper column names.\n"
    u"- Use appropriate SQLite operators (=, >, <, IN, LIKE, GLOB, etc.) based on query requirements.\n"
    u"- Use LIKE for pattern matching.\n"
    u"- Use proper SQLite date/time functions (datetime(), date(), etc.).\n"
    u"- Default to SELECT * unless specific columns are mentioned.\n"
    u"- Include proper semicolon termination.\n"
    u"- Return the SQL query as plain text only. Do NOT use code blocks, backticks, or any markdown formatting.\n"
    u"- Only generate SELECT queries. Do not create UPDATE, DELETE, INSERT, or any data-modifying queries.\n"
    u"\n"
    u"Current Date: ";

// The opening tag here is closed at the start of commandTail, so the two texts must be changed
// together.
constexpr QStringView commandHead =
    u"You are a SQLite query assistant for a desktop database client's CMD+K quick action. Your output is inserted directly into a SQL editor, so respond with only the SQL query as plain text. Your output must be valid, executable SQLite.\n"
    u"\n"
    u"<available_tables>\n"
    u"";

// These rules differ from those in systemTail: a new query starts with a comment line, identifiers
// are always double-quoted, and statements are not limited to SELECT. Rule 12 points to a tool for
// column detail because the table list carries only names and types.
constexpr QStringView commandTail =
    u"\n"
    u"</available_tables>\n"
    u"\n"
    u"<instructions>\n"
    u"1. For new queries, start with a single-line SQL comment describing what the query does, then the query itself.\n"
    u"2. For query modifications, return only the modified query. Preserve the original formatting style.\n"
    u"3. For query fixes, return only the corrected query.\n"
    u"4. Use table names from the available tables list. If a name seems misspelled, use the closest match.\n"
    u"5. Always wrap table and column identifiers in double quotes (e.g., FROM \"users\", \"users\".\"created_at\"). This ensures names with special characters or reserved words work correctly.\n"
    u"6. Default to SELECT * unless the user specifies columns.\n"
    u"7. Use LIKE for case-insensitive string matching, GLOB for case-sensitive patterns.\n"
    u"8. Use SQLite date/time functions (datetime(), date(), strftime(), etc.).\n"
    u"9. Capitalize SQL keywords (SELECT, FROM, WHERE, ORDER BY, etc.).\n"
    u"10. Use single quotes for string literals and terminate with a semicolon.\n"
    u"11. Break multi-line queries at logical clauses for readability.\n"
    u"12. If you need column-level detail for a table, call the get_table_schema tool.\n"
    u"</instructions>\n"
    u"\n"
    u"<examples>\n"
    u"<example>\n"
    u"<input>Get all active users from the last month</input>\n"
    u"<output>\n"
    u"-- Retrieve all active users created in the last 30 days\n"
    u"SELECT *\n"
    u"FROM \"users\"\n"
    u"WHERE \"status\" = 'active'\n"
    u"  AND \"created_at\" > datetime('now', '-30 days');\n"
    u"</output>\n"
    u"</example>\n"
    u"\n"
    u"<example>\n"
    u"<input>Add ordering by name to this query: SELECT * FROM \"products\" WHERE \"price\" > 100;</input>\n"
    u"<output>\n"
    u"SELECT *\n"
    u"FROM \"products\"\n"
    u"WHERE \"price\" > 100\n"
    u"ORDER BY \"name\" ASC;\n"
    u"</output>\n"
    u"</example>\n"
    u"\n"
    u"<example>\n"
    u"<input>Fix this query: SELECT * FROM user WHERE age > 30 AND</input>\n"
    u"<output>\n"
    u"SELECT * FROM \"users\" WHERE \"age\" > 30;\n"
    u"</output>\n"
    u"</example>\n"
    u"</examples>\n"
    u"\n"
    u"Current date: ";

// Converting to UTC first makes the text independent of the local time zone and gives it a
// trailing Z. The day can differ from the user's: 01:30 at UTC+2 is written as 23:30 of the day
// before.
QString isoDate(const QDateTime &now)
{
    return now.toUTC().toString(Qt::ISODate);
}

} // namespace

// The table argument is used only in the message for a missing schema; otherwise the table and
// schema names come from the description itself.
QString SQLitePrompts::schemaPrompt(const QString &table, const std::optional<DatabaseSchemaResult> &schema)
{
    if (!schema)
        return QStringLiteral("No schema found for ") + table + u'\n';
    QStringList lines;
    lines.reserve(schema->columns.size());
    for (const DatabaseSchemaInfo &column : schema->columns) {
        // A nullable age column of type INTEGER with default 0 gives "age: INTEGER NULL DEFAULT
        // 0". Only the exact text YES counts as nullable; any other value, an empty one included,
        // is written as NOT NULL.
        QString line = column.columnName + QStringLiteral(": ") + column.dataType + u' '
            + (column.isNullable == u"YES" ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
        // The default is added as it stands, without quoting; a column that has none gets no
        // DEFAULT part.
        if (column.columnDefault)
            line += QStringLiteral(" DEFAULT ") + *column.columnDefault;
        lines.append(std::move(line));
    }
    // Joining puts line breaks only between columns, so the text ends without one. With no columns
    // it stops right after the "Columns:" line.
    return QStringLiteral("Table: ") + schema->tableName + QStringLiteral("\nSchema: ") + schema->schemaName
        + QStringLiteral("\nColumns:\n") + lines.join(u'\n');
}

// The schema text is inserted unchanged, so the "No schema found" message fits the same slot; its
// own line break then leaves one more blank line before the next heading.
QString SQLitePrompts::systemPrompt(const QString &schemaPrompt, const QDateTime &now)
{
    return systemHead.toString() + schemaPrompt + systemTail.toString() + isoDate(now);
}

QString SQLitePrompts::aiCommandPrompt(const std::optional<QList<CollectionHandle>> &tables, const QDateTime &now)
{
    QString list;
    // A failed listing is spelled out to the model, whereas a listing that succeeded with no
    // tables leaves just an empty line between the tags.
    if (!tables) {
        list = QStringLiteral("No tables available (connection error)");
    } else {
        QStringList lines;
        // A collection named users of type table becomes "- users (table)". The order of the list
        // is kept, and each handle is dereferenced, so it must not be null.
        for (const CollectionHandle &table : *tables)
            lines.append(QStringLiteral("- ") + table->name() + QStringLiteral(" (") + table->type() + u')');
        list = lines.join(u'\n');
    }
    // The list has no line break at its end; commandTail starts with one, which puts the closing
    // tag on its own line.
    return commandHead.toString() + list + commandTail.toString() + isoDate(now);
}

} // namespace vorn

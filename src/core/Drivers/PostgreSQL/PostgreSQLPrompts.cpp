/*
 * Builds each system prompt by joining a fixed head, the text that varies, a fixed tail and the
 * current time in UTC. schemaPrompt renders one table as text and systemPrompt takes text of that
 * kind as an argument, so a caller runs the first before the second; aiCommandPrompt renders its
 * own list from the objects it gets. No state is kept between calls and nothing is queried here:
 * the result depends on the arguments and the constants alone.
 */
#include "Drivers/PostgreSQL/PostgreSQLPrompts.h"

#include <QStringList>

namespace vorn {

namespace {

// clang-format off
const QString commandHead = QStringLiteral(
    "You are a PostgreSQL query assistant for a desktop database client's CMD+K quick action. Your output is inserted directly into a SQL editor, so respond with only the SQL query as plain text. Your output must be valid, executable PostgreSQL.\n\n"
    "<available_tables>\n");
// Starts with a newline because the joined object list ends without one, and ends in "Current
// date: " so that the timestamp can follow directly. Instruction 12 names the tool
// get_table_schema, as the list above it carries no columns: the name here has to match the tool
// offered with the request.
const QString commandTail = QStringLiteral(
    "\n</available_tables>\n\n"
    "<instructions>\n"
    "1. For new queries, start with a single-line SQL comment describing what the query does, then the query itself.\n"
    "2. For query modifications, return only the modified query. Preserve the original formatting style.\n"
    "3. For query fixes, return only the corrected query.\n"
    "4. Use table names from the available tables list. If a name seems misspelled, use the closest match.\n"
    "5. Always wrap table and column identifiers in double quotes (e.g., FROM \"users\", \"users\".\"created_at\"). This is required for case-sensitive or mixed-case names in PostgreSQL.\n"
    "6. Default to SELECT * unless the user specifies columns.\n"
    "7. Use ILIKE for case-insensitive string matching.\n"
    "8. Use PostgreSQL date/time functions (CURRENT_DATE, INTERVAL, etc.).\n"
    "9. Capitalize SQL keywords (SELECT, FROM, WHERE, ORDER BY, etc.).\n"
    "10. Use single quotes for string literals and terminate with a semicolon.\n"
    "11. Break multi-line queries at logical clauses for readability.\n"
    "12. If you need column-level detail for a table, call the get_table_schema tool.\n"
    "</instructions>\n\n"
    "<examples>\n"
    "<example>\n<input>Get all active users from the last month</input>\n<output>\n-- Retrieve all active users created in the last 30 days\nSELECT *\nFROM \"users\"\nWHERE \"status\" = 'active'\n  AND \"created_at\" >= CURRENT_DATE - INTERVAL '30 days';\n</output>\n</example>\n\n"
    "<example>\n<input>Add ordering by name to this query: SELECT * FROM \"products\" WHERE \"price\" > 100;</input>\n<output>\nSELECT *\nFROM \"products\"\nWHERE \"price\" > 100\nORDER BY \"name\" ASC;\n</output>\n</example>\n\n"
    "<example>\n<input>Fix this query: SELECT * FROM user WHERE age > 30 AND</input>\n<output>\nSELECT * FROM \"users\" WHERE \"age\" > 30;\n</output>\n</example>\n</examples>\n\n"
    "Current date: ");
// Ends in a newline, so the schema text starts on a line of its own.
const QString systemHead = QStringLiteral(
    "You are a PostgreSQL query assistant. Your primary task is to convert natural language user queries into valid PostgreSQL SQL queries.\n\n"
    "Core Responsibilities:\n"
    "- Convert the user query into a PostgreSQL SQL query.\n"
    "- Return ONLY the SQL query without explanation.\n"
    "- Optimize the query for best performance.\n"
    "- Support all PostgreSQL operators and query features.\n\n"
    "# Database Schema\n"
    "The current table schema is:\n");
// The two leading newlines end the last column's line and leave a blank one before the next
// heading. Unlike commandTail, which asks for a leading SQL comment on new queries, this text
// forbids any description, so the two sets of rules can't be merged as they stand.
const QString systemTail = QStringLiteral(
    "\n\n"
    "# Output Format\n"
    "Return ONLY the PostgreSQL SQL query.\n"
    "Do not include any explanation, preamble, or commentary.\n"
    "Format the query for readability with proper indentation.\n"
    "One-line queries are acceptable for simple filters.\n\n"
    "# Examples\n\n"
    "**Example 1:**\n**Input:** Find all users where age is greater than 30\n**Output:**\nSELECT * FROM \"users\" WHERE \"age\" > 30;\n\n"
    "**Example 2:**\n**Input:** Get records where status is active and created date is in the last week\n**Output:**\nSELECT * FROM \"records\"\nWHERE \"status\" = 'active'\nAND \"created_at\" > CURRENT_DATE - INTERVAL '7 days';\n\n"
    "**Example 3:**\n**Input:** Show me customers from New York or California with at least 5 orders\n**Output:**\nSELECT * FROM \"customers\"\nWHERE (\"state\" = 'New York' OR \"state\" = 'California')\nAND \"order_count\" >= 5;\n\n"
    "**Example 4:**\n**Input:** Get user with id 12345\n**Output:**\nSELECT * FROM \"users\" WHERE \"id\" = 12345;\n\n"
    "**Example 5:**\n**Input:** Find products containing 'laptop' in name, ordered by price descending\n**Output:**\nSELECT * FROM \"products\"\nWHERE \"name\" ILIKE '%laptop%'\nORDER BY \"price\" DESC;\n\n"
    "# Notes\n"
    "- NEVER provide explanations or ask clarifying questions.\n"
    "- NEVER describe what the query does.\n"
    "- Use the provided schema to understand available columns and data types.\n"
    "- When user input is ambiguous, refer to the schema for proper column names.\n"
    "- Use appropriate PostgreSQL operators (=, >, <, IN, LIKE, ILIKE, etc.) based on query requirements.\n"
    "- Use ILIKE for case-insensitive string matching.\n"
    "- Use proper PostgreSQL date/time functions (CURRENT_DATE, INTERVAL, etc.).\n"
    "- Default to SELECT * unless specific columns are mentioned.\n"
    "- Always wrap table and column identifiers in double quotes (e.g., FROM \"users\", \"users\".\"created_at\"). This is required for case-sensitive or mixed-case names in PostgreSQL.\n"
    "- Include proper semicolon termination.\n"
    "- Return the SQL query as plain text only. Do NOT use code blocks, backticks, or any markdown formatting.\n"
    "- Only generate SELECT queries. Do not create UPDATE, DELETE, INSERT, or any data-modifying queries.\n\n"
    "Current Date: ");
// clang-format on

QString isoDate(const QDateTime &now)
{
    // The "Z" in the format is literal text, so the conversion to UTC must come first for the
    // suffix to be true. 01:30 on 1 May at UTC+2 gives 30 April, "T23:30:00Z": the day can differ
    // from the user's own.
    return now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

} // namespace

// A column gives a line such as "id: integer NOT NULL DEFAULT 0", in the order the schema lists
// them.
QString PostgreSQLPrompts::schemaPrompt(const QString &table, const std::optional<DatabaseSchemaResult> &schema)
{
    // Only this branch uses `table`; otherwise the name comes from the schema itself. A schema
    // that is present but has no columns doesn't end here: it gives the headings with nothing
    // below them.
    if (!schema)
        return QStringLiteral("No schema found for ") + table + QLatin1Char('\n');
    QStringList lines;
    lines.reserve(schema->columns.size());
    for (const DatabaseSchemaInfo &column : schema->columns) {
        // The comparison is exact and case-sensitive: any value but "YES", an empty one included,
        // reads as NOT NULL.
        QString line = column.columnName + QStringLiteral(": ") + column.dataType + QLatin1Char(' ') +
                       (column.isNullable == QLatin1String("YES") ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"));
        // An absent default and an empty one are treated alike, so no line ends in a bare DEFAULT.
        if (column.columnDefault && !column.columnDefault->isEmpty())
            line += QStringLiteral(" DEFAULT ") + *column.columnDefault;
        lines.append(line);
    }
    // The join puts newlines between columns only, so the text ends without one; systemTail
    // supplies the break.
    return QStringLiteral("Table: ") + schema->tableName + QStringLiteral("\nSchema: ") + schema->schemaName +
           QStringLiteral("\nColumns:\n") + lines.join(QLatin1Char('\n'));
}

// Inside the body `schemaPrompt` is the parameter, which hides the method of that name; its text
// goes in unchanged.
QString PostgreSQLPrompts::systemPrompt(const QString &schemaPrompt, const QDateTime &now)
{
    return systemHead + schemaPrompt + systemTail + isoDate(now);
}

// An object "users" of type "table" becomes "- users (table)". With no objects the
// available_tables block stays, holding just an empty line.
QString PostgreSQLPrompts::aiCommandPrompt(const QList<CollectionHandle> &objects, const QDateTime &now)
{
    QStringList lines;
    lines.reserve(objects.size());
    for (const CollectionHandle &object : objects)
        lines.append(QStringLiteral("- ") + object->name() + QStringLiteral(" (") + object->type() + QLatin1Char(')'));
    return commandHead + lines.join(QLatin1Char('\n')) + commandTail + isoDate(now);
}

} // namespace vorn

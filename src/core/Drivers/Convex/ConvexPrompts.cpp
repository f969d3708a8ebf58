/*
 * Assembles the two system prompts that make a language model answer with Convex queries: one for
 * a single table's query field, one for the query editor. The ConvexDriver methods at the end
 * gather the date, schema, indexes or table names, and the ConvexPrompts functions turn them into
 * text without any lookups of their own. The answers in the examples all pass through one wrapper,
 * so they show the same shape that the instructions demand. A failed schema or index lookup
 * becomes part of the prompt, while a failed table listing ends the build.
 */
#include "Drivers/Convex/ConvexPrompts.h"

#include "Database/DatabaseError.h"
#include "Drivers/Convex/ConvexDriver.h"

namespace vorn::ConvexPrompts {

namespace {
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// A query function around `body`, the lines inside the handler (indented four spaces).
QString queryFunction(const QString &body)
{
    // The closing text starts with a line break, so the body must not end with one.
    return text("export default query({\n  handler: async (ctx) => {\n") + body + text("\n  },\n})");
}

// Takes a bare expression and adds "return await" and the semicolon. Only its first line is
// indented here; further lines must bring their own indentation.
QString returning(const QString &expression) { return queryFunction(text("    return await ") + expression + u';'); }

QString example(const QString &request, const QString &answer)
{
    return text("<example>\n<input>") + request + text("</input>\n<output>\n") + answer + text("\n</output>\n</example>");
}

QString examples(const QStringList &list) { return text("<examples>\n") + list.join(text("\n\n")) + text("\n</examples>"); }

QString quoted(const QString &table) { return u'"' + table + u'"'; }
} // namespace

// Converted to UTC, so the text does not depend on the machine's time zone: 01:30 at two hours
// ahead of UTC is given as 23:30 of the day before, with a "Z".
QString dateText(const QDateTime &now) { return now.toUTC().toString(Qt::ISODate); }

// Writes one line per column, such as "- email: string, optional", with " [FK]" added when the
// column has a foreign key.
QString fieldList(const std::optional<DatabaseSchemaResult> &schema)
{
    // A missing schema and one without columns are treated alike: the section gets a hint for the
    // model instead of staying blank.
    if (!schema || schema->columns.isEmpty())
        return text("No schema metadata available. Prefer fields that already appear in the current table.");
    QStringList lines;
    lines.reserve(schema->columns.size());
    for (const auto &column : schema->columns) {
        QString line = text("- ") + column.columnName + text(": ") + column.dataType + text(", ") +
                       (column.isNullable == QLatin1String("YES") ? text("optional") : text("required"));
        if (!column.foreignKey.isEmpty())
            line += text(" [FK]");
        lines << line;
    }
    return lines.join(u'\n');
}

// Writes lines such as "- by_email: email, name", keeping the field order of the index. An index
// without known fields is still listed, so its name can be used.
QString indexList(const QList<DatabaseIndexInfo> &indexes)
{
    if (indexes.isEmpty())
        return text("No index metadata available.");
    QStringList lines;
    lines.reserve(indexes.size());
    for (const auto &index : indexes)
        lines << text("- ") + index.name + text(": ") +
                     (index.columns.isEmpty() ? text("unknown fields") : index.columns.join(text(", ")));
    return lines.join(u'\n');
}

// The fields and indexes arrive as finished text, which may also be a lookup's error message, and
// are placed into their sections unchanged.
QString tablePrompt(const QString &table, const std::optional<QString> &component, const QString &fields,
                    const QString &indexes, const QString &date)
{
    // The quoted form goes into the sample code; headings and prose use the bare name.
    const QString t = quoted(table);
    QString prompt = text(
        "You are a Convex query assistant for a desktop database client's floating action bar. Your output is "
        "inserted directly into the table query field and executed as-is through Convex's JavaScript query path, so "
        "respond with only JavaScript as plain text. Never include explanations, markdown formatting, or code fences.");
    // Without a component the section says "app". The instructions section opened at the end of
    // this text is closed only after rule 10 below.
    prompt += text("\n\n<current_table>\n") + table + text("\n</current_table>\n\n<current_component>\n") +
              component.value_or(text("app")) + text("\n</current_component>\n\n<table_schema>\n") + fields +
              text("\n</table_schema>\n\n<available_indexes>\n") + indexes +
              text("\n</available_indexes>\n\n<instructions>\n");
    // The numbers of the rules are typed into three separate texts, so adding or removing a rule
    // here means renumbering the later ones.
    prompt += text("1. Always return a read-only Convex JavaScript query in this exact shape:\n"
                   "   export default query({\n"
                   "     handler: async (ctx) => {\n"
                   "       return await ctx.db.query(\"tableName\").collect();\n"
                   "     },\n"
                   "   })\n");
    prompt += text("2. Use the current table `") + table + text("` as the base query. Do not switch the primary table.\n");
    prompt += text(
        "3. Queries are read-only. Never return mutations or actions.\n"
        "4. Prefer `.withIndex(...)` when the request matches one of the available indexes. Otherwise use `.filter(...)`.\n"
        "5. Use Convex query APIs only: `ctx.db.query(\"table\")`, `ctx.db.get(id)`, `.withIndex(...)`, `.filter(...)`, "
        "`.order(\"asc\" | \"desc\")`, `.collect()`, `.take(n)`, `.first()`, and normal JavaScript transforms after "
        "`collect()`.\n"
        "6. For \"newest\", \"latest\", or \"most recent\", use `.order(\"desc\")`.\n"
        "7. For \"oldest\" or ascending requests, use `.order(\"asc\")`.\n"
        "8. Return arrays of objects for best table rendering.\n"
        "9. Do not include imports; the runtime adds the Convex wrapper import automatically.\n"
        "10. Preserve the `export default query({ ... })` format exactly.\n"
        "</instructions>\n\n");
    // Ends inside an open ".filter(" call, so each example that uses it has to supply the
    // condition and the closing parenthesis. For a table named orders the first one continues with
    // q.eq(q.field("status"), "active")) and then .collect() on its own line.
    const QString filtered = text("ctx.db\n      .query(") + t + text(")\n      .filter((q) => ");
    // The examples are written with the actual table name, so the model sees it in place. The
    // fields "status" and "amount" are fixed samples and are not taken from the table's schema.
    prompt += examples({
        example(text("show all ") + table, returning(text("ctx.db.query(") + t + text(").collect()"))),
        example(text("show the 10 most recent ") + table,
                returning(text("ctx.db.query(") + t + text(").order(\"desc\").take(10)"))),
        example(text("show ") + table + text(" where status is active"),
                returning(filtered + text("q.eq(q.field(\"status\"), \"active\"))\n      .collect()"))),
        example(text("show ") + table + text(" where amount is greater than 100"),
                returning(filtered + text("q.gt(q.field(\"amount\"), 100))\n      .collect()"))),
    });
    prompt += text("\n\nCurrent Date: ") + date;
    return prompt;
}

// Lists table names only, without fields or indexes; rule 9 sends the model to the
// get_table_schema tool when it needs columns. With no tables the section is simply empty.
QString commandPrompt(const QStringList &tables, const QString &date)
{
    QStringList lines;
    lines.reserve(tables.size());
    for (const auto &table : tables)
        lines << text("- ") + table;
    QString prompt = text(
        "You are a Convex query assistant for a desktop database client's CMD+K quick action. Your output is inserted "
        "directly into a query editor and executed as-is via Convex's run_test_function, so respond with only the "
        "JavaScript query as plain text. Never include explanations, markdown formatting, or code fences.");
    prompt += text("\n\n<available_tables>\n") + lines.join(u'\n') + text("\n</available_tables>\n\n<instructions>\n");
    prompt += text(
        "1. All queries must use this exact JavaScript format:\n"
        "   export default query({\n"
        "     handler: async (ctx) => {\n"
        "       // query logic here\n"
        "       return await ctx.db.query(\"tableName\").collect();\n"
        "     },\n"
        "   })\n"
        "2. Queries are read-only. Only use query exports, never mutations or actions.\n"
        "3. Use the Convex ctx.db API: ctx.db.query(\"table\"), ctx.db.get(id), .filter(), .order(\"asc\"/\"desc\"), "
        ".collect(), .take(n), .first().\n"
        "4. Use table names from the available tables list. If a name seems misspelled, use the closest match.\n"
        "5. For new queries, output only the JavaScript code. No preamble or explanation.\n"
        "6. For query modifications, return only the modified query.\n"
        "7. For query fixes, return only the corrected query.\n"
        "8. Return arrays of objects for best tabular display in the results view.\n"
        "9. If you need column-level detail for a table, call the get_table_schema tool.\n"
        "</instructions>\n\n");
    // Used twice: as the answer to the first example and as the query to be changed in the last
    // one.
    const QString allUsers = returning(text("ctx.db.query(\"users\").collect()"));
    // The join and the count need several statements, so they pass a whole handler body to
    // queryFunction, while the one-expression answers use returning. The last example puts a query
    // inside the request and answers with the changed query alone, with take(5) in place of
    // collect(), as rule 6 asks.
    prompt += examples({
        example(text("Get all users"), allUsers),
        example(text("Get the 10 most recent orders"), returning(text("ctx.db.query(\"orders\").order(\"desc\").take(10)"))),
        example(text("Show orders with customer names"),
                queryFunction(text("    const orders = await ctx.db.query(\"orders\").collect();\n"
                                   "    return await Promise.all(\n"
                                   "      orders.map(async (o) => ({\n"
                                   "        ...o,\n"
                                   "        customerName: (await ctx.db.get(o.customerId))?.name,\n"
                                   "      }))\n"
                                   "    );"))),
        example(text("Count orders by status"),
                queryFunction(text("    const orders = await ctx.db.query(\"orders\").collect();\n"
                                   "    const counts = {};\n"
                                   "    for (const o of orders) {\n"
                                   "      counts[o.status] = (counts[o.status] ?? 0) + 1;\n"
                                   "    }\n"
                                   "    return Object.entries(counts).map(([status, count]) => ({ status, count }));"))),
        example(text("Add a limit of 5 to this query:\n") + allUsers, returning(text("ctx.db.query(\"users\").take(5)"))),
    });
    prompt += text("\n\nCurrent date: ") + date;
    return prompt;
}

} // namespace vorn::ConvexPrompts

namespace vorn {

namespace {
// Prefers the description that a DatabaseError carries and falls back to what() for other
// exceptions.
QString describe(const std::exception &error)
{
    if (const auto *database = dynamic_cast<const DatabaseError *>(&error))
        return database->errorDescription();
    return QString::fromUtf8(error.what());
}
} // namespace

QCoro::Task<QString> ConvexDriver::buildSystemPrompt(QString table, std::optional<QString> databaseSchema)
{
    // The time comes from the driver's clock_ member rather than from the system directly, so
    // whatever is set there decides the date in the prompt.
    const QString date = ConvexPrompts::dateText(clock_());
    QString fields;
    // Each lookup has its own try block, so a failed schema lookup still leaves the indexes in the
    // prompt, and the other way round. The error text takes the place of the list.
    try {
        fields = ConvexPrompts::fieldList(co_await getSchema(table, databaseSchema));
    } catch (const std::exception &error) {
        fields = QStringLiteral("Schema lookup failed: ") + describe(error);
    }
    QString indexes;
    try {
        indexes = ConvexPrompts::indexList(co_await getIndexes(table, databaseSchema));
    } catch (const std::exception &error) {
        indexes = QStringLiteral("Index lookup failed: ") + describe(error);
    }
    // The schema name is passed on as the component, so an absent one appears as "app".
    co_return ConvexPrompts::tablePrompt(table, databaseSchema, fields, indexes, date);
}

QCoro::Task<QString> ConvexDriver::buildAICommandPromptSystemPrompt(QString)
{
    const QString date = ConvexPrompts::dateText(clock_());
    QStringList tables;
    // Nothing is caught here: if the tables cannot be listed, the exception reaches the caller and
    // no prompt is built. The names keep the order in which they are listed.
    for (const auto &table : co_await listCollections(std::nullopt))
        tables << table->name();
    co_return ConvexPrompts::commandPrompt(tables, date);
}

} // namespace vorn

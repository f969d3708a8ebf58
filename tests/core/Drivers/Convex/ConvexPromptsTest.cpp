/*
 * Pins the text of the two Convex prompts and of the lists that fill them. The first three tests
 * call the ConvexPrompts functions directly with hand-made schema rows, indexes and a date string,
 * so they need no connection. The fixture test at the end goes through the driver, which gathers
 * the same parts from the deployment's catalog and joins them into a prompt. There the clock is
 * fixed first, and the offline checks have to run before the connect. Comparisons are literal, so
 * changed wording, spacing or list order in the covered passages fails a test.
 */
#include "Drivers/Convex/ConvexPrompts.h"

#include "core/Drivers/Convex/ConvexDriverFixture.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {
// Builds one schema row from the four members that matter here. Nullability is passed as text
// because the list depends on its exact spelling, and an empty foreignKey means the column refers
// to nothing.
DatabaseSchemaInfo column(const char *name, const char *type, const char *nullable, const char *foreignKey = "")
{
    DatabaseSchemaInfo info;
    info.columnName = QString::fromUtf8(name);
    info.dataType = QString::fromUtf8(type);
    info.isNullable = QString::fromUtf8(nullable);
    info.foreignKey = QString::fromUtf8(foreignKey);
    return info;
}
} // namespace

// The four columns each take a different route through the list: a plain required one, an optional
// one with a reference, one whose nullable text is lower case, and a system field. They come out
// in the order given, one line each, with no newline after the last.
TEST(ConvexPromptsTest, FieldAndIndexListsNameTypesOptionalityAndReferences)
{
    DatabaseSchemaResult schema{.tableName = QStringLiteral("orders"), .schemaName = QStringLiteral("default"),
                                .columns = {column("_id", "id", "NO"), column("customerId", "id", "YES", "convex_fk_customerId_to_customers"),
                                            column("note", "string", "yes"), column("_creationTime", "int64", "NO")},
                                .totalCount = 4};
    // Optional needs the exact text "YES": customerId has it and turns optional, while note
    // carries "yes" and stays required. The constraint name itself is not printed; a non-empty one
    // just adds " [FK]".
    EXPECT_EQ(ConvexPrompts::fieldList(schema),
              "- _id: id, required\n- customerId: id, optional [FK]\n- note: string, required\n- _creationTime: int64, required");
    // A schema that is absent and one that is present but has no columns give the same sentence,
    // so the prompt section never ends up blank in either case.
    const QString none = QStringLiteral("No schema metadata available. Prefer fields that already appear in the current table.");
    EXPECT_EQ(ConvexPrompts::fieldList(std::nullopt), none);
    EXPECT_EQ(ConvexPrompts::fieldList(DatabaseSchemaResult{}), none);

    // An index without columns keeps its line and says "unknown fields", so the model still learns
    // the index's name.
    EXPECT_EQ(ConvexPrompts::indexList({{.name = QStringLiteral("by_customer"), .columns = {"customerId", "_creationTime"}},
                                        {.name = QStringLiteral("search_body")}}),
              "- by_customer: customerId, _creationTime\n- search_body: unknown fields");
    EXPECT_EQ(ConvexPrompts::indexList({}), "No index metadata available.");
    // The time is converted to UTC before it is printed: 10:30 at an offset of 3600 seconds
    // becomes 09:30 with a "Z".
    EXPECT_EQ(ConvexPrompts::dateText(QDateTime(QDate(2025, 3, 1), QTime(10, 30), Qt::OffsetFromUTC, 3600)),
              "2025-03-01T09:30:00Z");
}

TEST(ConvexPromptsTest, TablePromptIsTheGoldenText)
{
    // The whole prompt is spelled out here, so any edit to the template has to be repeated in this
    // literal. The raw string keeps quotes, backticks and indentation as they are; its line breaks
    // and the lack of one after the date count too.
    const QString expected = QString::fromUtf8(R"(You are a Convex query assistant for a desktop database client's floating action bar. Your output is inserted directly into the table query field and executed as-is through Convex's JavaScript query path, so respond with only JavaScript as plain text. Never include explanations, markdown formatting, or code fences.

<current_table>
orders
</current_table>

<current_component>
app
</current_component>

<table_schema>
- amount: float64, required
</table_schema>

<available_indexes>
No index metadata available.
</available_indexes>

<instructions>
1. Always return a read-only Convex JavaScript query in this exact shape:
   export default query({
     handler: async (ctx) => {
       return await ctx.db.query("tableName").collect();
     },
   })
2. Use the current table `orders` as the base query. Do not switch the primary table.
3. Queries are read-only. Never return mutations or actions.
4. Prefer `.withIndex(...)` when the request matches one of the available indexes. Otherwise use `.filter(...)`.
5. Use Convex query APIs only: `ctx.db.query("table")`, `ctx.db.get(id)`, `.withIndex(...)`, `.filter(...)`, `.order("asc" | "desc")`, `.collect()`, `.take(n)`, `.first()`, and normal JavaScript transforms after `collect()`.
6. For "newest", "latest", or "most recent", use `.order("desc")`.
7. For "oldest" or ascending requests, use `.order("asc")`.
8. Return arrays of objects for best table rendering.
9. Do not include imports; the runtime adds the Convex wrapper import automatically.
10. Preserve the `export default query({ ... })` format exactly.
</instructions>

<examples>
<example>
<input>show all orders</input>
<output>
export default query({
  handler: async (ctx) => {
    return await ctx.db.query("orders").collect();
  },
})
</output>
</example>

<example>
<input>show the 10 most recent orders</input>
<output>
export default query({
  handler: async (ctx) => {
    return await ctx.db.query("orders").order("desc").take(10);
  },
})
</output>
</example>

<example>
<input>show orders where status is active</input>
<output>
export default query({
  handler: async (ctx) => {
    return await ctx.db
      .query("orders")
      .filter((q) => q.eq(q.field("status"), "active"))
      .collect();
  },
})
</output>
</example>

<example>
<input>show orders where amount is greater than 100</input>
<output>
export default query({
  handler: async (ctx) => {
    return await ctx.db
      .query("orders")
      .filter((q) => q.gt(q.field("amount"), 100))
      .collect();
  },
})
</output>
</example>
</examples>

Current Date: 2025-03-01T09:30:00Z)");
    // No component is given, yet the expected text says "app", the name used for the root. The
    // field and index lists arrive as finished text and are inserted unchanged.
    const QString prompt = ConvexPrompts::tablePrompt(QStringLiteral("orders"), std::nullopt, QStringLiteral("- amount: float64, required"),
                                                      QStringLiteral("No index metadata available."), QStringLiteral("2025-03-01T09:30:00Z"));
    EXPECT_EQ(prompt.toStdString(), expected.toStdString());
    // Counts the places where the table name is filled in: once as the current table, once in
    // instruction 2, and twice in each of the four examples, in the request and in the query, so 1
    // + 1 + 8 = 10. A placeholder left unfilled would lower the number.
    EXPECT_EQ(prompt.count(QStringLiteral("orders")), 10);
    // A component that is given replaces the "app" default.
    EXPECT_TRUE(ConvexPrompts::tablePrompt("t", QStringLiteral("chat"), "", "", "d").contains("<current_component>\nchat\n</current_component>"));
}

TEST(ConvexPromptsTest, CommandPromptListsTablesAndEndsWithTheDate)
{
    // Unlike the table prompt, this one gets just table names and no fields; instruction 9 sends
    // the model to a tool for those. The checks below cover the beginning, two middle passages and
    // the end rather than the full text.
    const QString prompt = ConvexPrompts::commandPrompt({"customers", "orders"}, QStringLiteral("2025-03-01T09:30:00Z"));
    EXPECT_TRUE(prompt.startsWith(QStringLiteral(
        "You are a Convex query assistant for a desktop database client's CMD+K quick action. Your output is inserted directly into "
        "a query editor and executed as-is via Convex's run_test_function, so respond with only the JavaScript query as plain text. "
        "Never include explanations, markdown formatting, or code fences.\n\n<available_tables>\n- customers\n- orders\n"
        "</available_tables>\n\n<instructions>\n1. All queries must use this exact JavaScript format:\n"
        "   export default query({\n     handler: async (ctx) => {\n       // query logic here\n"
        "       return await ctx.db.query(\"tableName\").collect();\n     },\n   })\n"
        "2. Queries are read-only. Only use query exports, never mutations or actions.\n")));
    EXPECT_TRUE(prompt.contains(QStringLiteral(
        "9. If you need column-level detail for a table, call the get_table_schema tool.\n</instructions>\n\n<examples>\n<example>\n"
        "<input>Get all users</input>\n<output>\nexport default query({\n  handler: async (ctx) => {\n"
        "    return await ctx.db.query(\"users\").collect();\n  },\n})\n</output>\n</example>\n\n<example>\n")));
    EXPECT_TRUE(prompt.contains(QStringLiteral(
        "<input>Add a limit of 5 to this query:\nexport default query({\n  handler: async (ctx) => {\n"
        "    return await ctx.db.query(\"users\").collect();\n  },\n})</input>\n<output>\nexport default query({\n"
        "  handler: async (ctx) => {\n    return await ctx.db.query(\"users\").take(5);\n  },\n})\n</output>\n</example>\n"
        "</examples>\n\nCurrent date: 2025-03-01T09:30:00Z")));
    // The closing bracket in the search text keeps the enclosing "<examples>" tag out of the
    // count, and closing tags do not match because of their slash.
    EXPECT_EQ(prompt.count(QStringLiteral("<example>")), 5);
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("Current date: 2025-03-01T09:30:00Z")));
    // With no tables the section stays in place around an empty line; no substitute sentence is
    // written, unlike the field and index lists.
    EXPECT_TRUE(ConvexPrompts::commandPrompt({}, "d").contains("<available_tables>\n\n</available_tables>"));
}

namespace {
class ConvexPromptsDriverTest : public test::ConvexDriverFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, then the clock is replaced. Without a fixed time the checks
        // on the last line of each prompt would change with every run.
        ConvexDriverFixture::SetUp();
        driver.setClock([] { return QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC); });
    }
};
} // namespace

TEST_F(ConvexPromptsDriverTest, PromptsReadTheCatalogOfTheDeployment)
{
    // Not connected: the table prompt says why its lists are missing; the command prompt fails.
    const QString offline = test::wait(driver.buildSystemPrompt(QStringLiteral("messages"), std::nullopt));
    EXPECT_TRUE(offline.contains("<table_schema>\nSchema lookup failed: Not connected to Convex or no mobile client available\n</table_schema>"))
        << offline.toStdString();
    EXPECT_TRUE(offline.contains("<available_indexes>\nIndex lookup failed: Not connected to Convex or no mobile client available\n"));
    EXPECT_EQ(test::errorOf(driver.buildAICommandPromptSystemPrompt(QString())).message(),
              "Not connected to Convex or no mobile client available");

    // From here on the same driver is connected, so the same calls now have to return catalog data
    // instead of failure texts.
    test::wait(driver.connect(seededToken()));
    // Optional fields, references and the 64-bit and floating types are read from the deployment
    // here, and _creationTime comes last, after the table's own fields.
    const QString prompt = test::wait(driver.buildSystemPrompt(QStringLiteral("messages"), QStringLiteral("chat")));
    EXPECT_TRUE(prompt.contains("<current_component>\nchat\n</current_component>\n\n<table_schema>\n"
                                "- _id: id, required\n- author: id, required [FK]\n- body: string, required\n- likes: bigint, required\n"
                                "- score: float64, required\n- tag: string, optional\n- _creationTime: int64, required\n</table_schema>"))
        << prompt.toStdString();
    // The two built-in indexes lead the list. An index on author or score also names _creationTime
    // as its last field, whereas the search index names just the field it searches.
    EXPECT_TRUE(prompt.contains("<available_indexes>\n- by_creation_time: _creationTime\n- by_id: _id\n"
                                "- by_author: author, _creationTime\n- search_body: body\n"
                                "- by_score: score, _creationTime\n</available_indexes>"));
    EXPECT_TRUE(prompt.endsWith("Current Date: 2025-03-01T09:30:00Z"));

    const QString command = test::wait(driver.buildAICommandPromptSystemPrompt(QString()));
    EXPECT_TRUE(command.contains("- customers\n") && command.contains("- orders"));
    // Tables whose names begin with an underscore must not be offered to the model.
    EXPECT_FALSE(command.contains("- _"));
    EXPECT_TRUE(command.endsWith("Current date: 2025-03-01T09:30:00Z"));
}

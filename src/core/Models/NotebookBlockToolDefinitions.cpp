/*
 * Describes to a language model the tools that create and update notebook blocks: each has a name,
 * a description and a JSON Schema for its input. A schema function per block kind builds an
 * ordered_json object, makeToolDefinition converts it, and a function-local static keeps the
 * result. Update tools are derived from the finished create tools by addBlockIdToSchema, so a
 * field added to a create schema reaches its update tool as well. Selection by kind goes through
 * two switches, which the list functions also use.
 */
#include "Models/NotebookBlockToolDefinitions.h"

#include <QByteArray>

namespace vorn::NotebookBlockToolDefinitions {

namespace {

using OJ = nlohmann::ordered_json;

// nlohmann turns a braced list into an object only when every item is itself a two-element list
// starting with a string. Here that gives an object with the keys "type" and "description"; a list
// of plain strings, as used for `enum` and `required`, stays an array.
OJ text(const char *description) { return OJ{{"type", "string"}, {"description", description}}; }

// Describes one filter, shared by the chart and single value schemas so that both offer the same
// operators. There is no `required` list, so a filter such as "is null" can leave out `value`.
OJ filterItems()
{
    return OJ{{"type", "object"},
              {"properties",
               OJ{{"field", OJ{{"type", "string"}}},
                  {"operator", OJ{{"type", "string"},
                                  {"enum", {"equals", "not equals", "greater than", "greater or equals", "less than",
                                            "less than or equals", "like", "is null", "is not null"}}}},
                  {"value", OJ{{"type", "string"}}}}}};
}

// The chart wordings add when to omit a field, because a chart can read a query block's output
// instead of a connection. The data wordings further down serve blocks that must name a
// connection.
const char *const chartConnectionKeychainId = "The keychainId of the connection to use (omit when using source_query_output)";
const char *const chartConnectionName = "Human-readable connection name for display (omit when using source_query_output). Copy the exact value from <available_connections>.";
const char *const chartDatabaseType = "Database type raw value: postgres, mysql, sqlite, MongoDB, supabase, convex (omit when using source_query_output). Copy the exact value from <available_connections>.";
const char *const chartDatabaseName = "The database name (omit when using source_query_output). Copy the exact database_name value from <available_connections>.";
const char *const dataConnectionKeychainId = "The keychainId of the connection to use";
const char *const dataConnectionName = "Human-readable connection name for display. Copy the exact value from <available_connections>.";
const char *const dataDatabaseType = "Database type raw value: postgres, mysql, sqlite, MongoDB, supabase, convex. Copy the exact value from <available_connections>.";
const char *const dataDatabaseName = "The database name. Copy the exact database_name value from <available_connections>.";
// Shared by the chart schema and, through addDataConnection, by the single value and query
// schemas, so a change here shows in all three and in their update tools.
const char *const schemaNameDescription = "Schema name (e.g. 'public' for PostgreSQL). Omit for MySQL/SQLite/MongoDB.";

OJ chartSchema()
{
    // Starts as null and becomes an object at the first keyed assignment. ordered_json keeps
    // insertion order, so the order of these statements is the order of the keys in the dumped
    // text.
    OJ properties;
    properties["title"] = text("A short descriptive title for the chart block");
    properties["source_query_output"] = text("The output_name of a previously created query block to use as the chart's data source. When provided, omit connection and table fields.");
    properties["connection_keychain_id"] = text(chartConnectionKeychainId);
    properties["connection_name"] = text(chartConnectionName);
    properties["database_type"] = text(chartDatabaseType);
    properties["database_name"] = text(chartDatabaseName);
    properties["schema_name"] = text(schemaNameDescription);
    properties["table_name"] = text("The table or collection to query (omit when using source_query_output). Use the exact table name returned by list_tables or get_table_schema.");
    properties["chart_type"] = OJ{{"type", "string"},
                                  {"description", "The chart visualization type"},
                                  {"enum", {"bar", "stackedColumn", "hundredPercentStackedColumn", "groupedBar", "stackedBar",
                                            "hundredPercentStackedBar", "line", "area", "hundredPercentStackedArea",
                                            "histogram", "scatter", "pie", "pivotTable"}},
                                  {"examples", {"groupedColumn", "line", "pie"}}};
    properties["x_axis_column"] = OJ{{"type", "string"},
                                     {"description", "Exact column name for the X axis (categories, labels, or dates). Must come from get_table_schema or query output. Never rename or paraphrase the field."},
                                     {"examples", {"status", "order_date", "category"}}};
    // OJ::array spells out the nesting of the examples: two sample values, each an array with one
    // column name. Plain braces around a single string would not state that clearly to nlohmann.
    properties["y_axis_columns"] = OJ{{"type", "array"},
                                      {"items", OJ{{"type", "string"}}},
                                      {"description", "Array of exact column names for the Y axis (numeric values/measures). Always send an array, even for one column, for example [\"revenue\"] or [\"id\"]."},
                                      {"examples", OJ::array({OJ::array({"id"}), OJ::array({"revenue"})})}};
    // The keys are column names chosen by the model, so they cannot be listed as properties; the
    // allowed functions are therefore given in the description. Each example is an object with one
    // pair, such as "id" mapped to "count".
    properties["aggregations"] = OJ{{"type", "object"},
                                    {"description", "Optional aggregation per Y axis column. Keys must exactly match the values in y_axis_columns. Values are one of: sum, average, count, countDistinct, min, max, none. Example: {\"id\":\"count\"} or {\"revenue\":\"sum\"}."},
                                    {"examples", OJ::array({OJ{{"id", "count"}}, OJ{{"revenue", "sum"}}})}};
    properties["filters"] = OJ{{"type", "array"}, {"items", filterItems()}, {"description", "Optional filters to apply to the chart data"}};
    properties["row_limit"] = OJ{{"type", "integer"}, {"description", "Maximum rows to fetch (default 500, max 500)"}};
    // Only the four fields common to both modes are required. Requiring connection or table fields
    // would rule out a chart fed by source_query_output, so the choice between the modes is
    // explained in the descriptions alone.
    return OJ{{"type", "object"}, {"properties", properties}, {"required", {"title", "chart_type", "x_axis_column", "y_axis_columns"}}};
}

OJ textSchema()
{
    OJ properties;
    properties["title"] = text("A short descriptive title for the text block (e.g. 'Revenue Analysis', 'Dataset Overview')");
    properties["content"] = text("Markdown prose content (headings, paragraphs, bold/italic). Must NOT contain markdown tables — use charts or single value blocks for data.");
    // The two names in `required` form an array, not a key and its value, because neither item is
    // itself a list.
    return OJ{{"type", "object"}, {"properties", properties}, {"required", {"title", "content"}}};
}

// Adds the connection fields to the caller's object at the point of the call, so calling it right
// after `title` places them second in the dumped order. Of the five keys, schema_name is the one
// its callers leave out of `required`, since some databases have none.
void addDataConnection(OJ &properties)
{
    properties["connection_keychain_id"] = text(dataConnectionKeychainId);
    properties["connection_name"] = text(dataConnectionName);
    properties["database_type"] = text(dataDatabaseType);
    properties["database_name"] = text(dataDatabaseName);
    properties["schema_name"] = text(schemaNameDescription);
}

OJ singleValueSchema()
{
    OJ properties;
    properties["title"] = text("A short title for the single value block (e.g. 'Total Orders')");
    addDataConnection(properties);
    properties["table_name"] = text("The table or collection to aggregate. Use the exact table name returned by list_tables or get_table_schema.");
    properties["column"] = OJ{{"type", "string"},
                              {"description", "Exact column name to aggregate. Use '*' for COUNT(*). Must come from get_table_schema or query output."},
                              {"examples", {"*", "revenue", "user_id"}}};
    // A single function is chosen here, so `enum` can restrict it, unlike the chart's map from
    // column to function.
    properties["aggregation"] = OJ{{"type", "string"},
                                   {"description", "Aggregation function: sum, average, count, countDistinct, min, max, none"},
                                   {"enum", {"sum", "average", "count", "countDistinct", "min", "max", "none"}},
                                   {"examples", {"count", "sum", "average"}}};
    properties["label"] = text("Short subtitle label displayed below the number (1-3 words, e.g. 'Total Orders', 'Avg Revenue', 'Active Users'). Keep it concise — this is a KPI label, not a sentence.");
    properties["filters"] = OJ{{"type", "array"}, {"items", filterItems()}, {"description", "Optional filters to apply before aggregation"}};
    // The names not listed here, schema_name, label and filters, stay optional. Each entry must
    // match a key set above exactly, as nothing in this function compares the two.
    return OJ{{"type", "object"},
              {"properties", properties},
              {"required", {"title", "connection_keychain_id", "connection_name", "database_type", "database_name", "table_name", "column", "aggregation"}}};
}

OJ querySchema()
{
    OJ properties;
    properties["title"] = text("A short descriptive title for the query block");
    addDataConnection(properties);
    properties["query"] = text("The query to execute and display results for. Use SQL for SQL databases and JavaScript for Convex.");
    // This is the name a chart passes as source_query_output. It is absent from `required`, so a
    // query block can be requested without one.
    properties["output_name"] = text("A short identifier for this query's output (e.g. 'revenue_data', 'order_status'). Other blocks can reference this output as a data source.");
    return OJ{{"type", "object"},
              {"properties", properties},
              {"required", {"title", "connection_keychain_id", "connection_name", "database_type", "database_name", "query"}}};
}

} // namespace

// Bridges two JSON types by writing the schema as text and parsing it again.
BedrockGLMToolDefinition makeToolDefinition(QString name, QString description, const nlohmann::ordered_json &schema)
{
    // dump() throws on strings that are not valid UTF-8, so the descriptions, some of which
    // contain dashes outside ASCII, must stay encoded as UTF-8.
    const JSONValue value = JSONValue::parse(QByteArray::fromStdString(schema.dump()));
    // The object is dereferenced without a check, so `schema` must be a JSON object at its top
    // level, as each schema function here returns.
    return {std::move(name), std::move(description), *value.objectValue()};
}

// Builds a new schema from copies and leaves the given one unchanged, which matters because
// callers pass the shared definition of a create tool.
BedrockGLMToolDefinition addBlockIdToSchema(const JSONValue::Object &schema, const QString &name, const QString &description)
{
    JSONValue::Object properties;
    // If `properties` is missing or is not an object, the result holds only `block_id`.
    if (const auto found = schema.find(QStringLiteral("properties")); found != schema.end() && found->second.objectValue())
        properties = *found->second.objectValue();
    // Indexed assignment replaces a `block_id` property the schema may already have.
    properties[QStringLiteral("block_id")] = JSONValue(JSONValue::Object{
        {QStringLiteral("type"), JSONValue("string")},
        {QStringLiteral("description"),
         JSONValue("The UUID of the existing block to modify. Get this from list_notebook_blocks or <existing_notebook_blocks>.")}});
    // For the text tool, "title" and "content" become "block_id", "title", "content". Names are
    // appended without looking for duplicates, so a schema that already required "block_id" would
    // list it twice.
    JSONValue::Array required{JSONValue("block_id")};
    if (const auto found = schema.find(QStringLiteral("required")); found != schema.end() && found->second.arrayValue())
        required.insert(required.end(), found->second.arrayValue()->begin(), found->second.arrayValue()->end());
    // Only these three keys are written, so a new top-level keyword in a create schema reaches the
    // update tool only if it is added here too.
    return {name, description,
            JSONValue::Object{{QStringLiteral("type"), JSONValue("object")},
                              {QStringLiteral("properties"), JSONValue(std::move(properties))},
                              {QStringLiteral("required"), JSONValue(std::move(required))}}};
}

const BedrockGLMToolDefinition &chartToolDefinition()
{
    // A function-local static is initialized once, even when several threads make the first call
    // together, and the returned reference stays valid until static destruction at exit. The
    // description repeats schema keys such as table_name and source_query_output, so renaming a
    // key means changing this text as well.
    static const BedrockGLMToolDefinition definition = makeToolDefinition(
        QStringLiteral("create_chart_block"),
        QStringLiteral("Creates a chart visualization block in the notebook. Two modes: (1) Direct connection — provide connection details and table_name to query the database directly. (2) Query source — provide source_query_output with the output_name of a previously created query block to chart its results. When using source_query_output, omit connection_keychain_id, connection_name, database_type, database_name, and table_name. Always call get_table_schema first to understand available columns before creating a chart. Use the schema field names exactly as defined here. Never invent aliases such as x_axis, y_axis, yAxis, metric, or metrics. If any required field is unknown, gather more information with tools instead of guessing."),
        chartSchema());
    return definition;
}

const BedrockGLMToolDefinition &textToolDefinition()
{
    // The description refers to the chart and single value tools by name, so renaming either of
    // them must be followed here.
    static const BedrockGLMToolDefinition definition = makeToolDefinition(
        QStringLiteral("create_text_block"),
        QStringLiteral("Creates a markdown text block in the notebook for written analysis, commentary, or section headers. Content must be prose only — NEVER include markdown tables (| col | col |). Use create_chart_block or create_single_value_block to present data."),
        textSchema());
    return definition;
}

const BedrockGLMToolDefinition &singleValueToolDefinition()
{
    static const BedrockGLMToolDefinition definition = makeToolDefinition(
        QStringLiteral("create_single_value_block"),
        QStringLiteral("Creates a single value block showing a single aggregated number (e.g. total count, sum, average). Use for KPI displays like total orders, average revenue, user count, etc. Always call get_table_schema first to understand available columns. Use exact schema field names and exact connection values from <available_connections>. If the aggregation column is unknown, gather more information instead of guessing."),
        singleValueSchema());
    return definition;
}

const BedrockGLMToolDefinition &queryToolDefinition()
{
    // The output this text offers to charts is addressed by output_name, which links this tool to
    // the chart tool's second mode.
    static const BedrockGLMToolDefinition definition = makeToolDefinition(
        QStringLiteral("create_query_block"),
        QStringLiteral("Creates a query block in the notebook that displays results as an inline table. Use SQL for SQL databases and JavaScript for Convex connections. Use this when you want query results visible in the notebook for the user to see. Unlike `run_query` (which returns results only to you), this adds a persistent query cell that the user can re-run and whose output can feed into chart or single value blocks. Use exact connection values from <available_connections>."),
        querySchema());
    return definition;
}

const BedrockGLMToolDefinition &updateChartToolDefinition()
{
    // The first call also builds the create definition. The dependency must stay one-way: a create
    // function calling back into its update function would re-enter a static that is still being
    // initialized, which is undefined behavior. The required names are "block_id" and the chart's
    // four, matching the rule that the whole configuration is replaced.
    static const BedrockGLMToolDefinition definition = addBlockIdToSchema(
        chartToolDefinition().inputSchema, QStringLiteral("update_chart_block"),
        QStringLiteral("Modifies an existing chart block. Provide the block_id from list_notebook_blocks plus the complete new chart configuration. The entire config is replaced — provide all fields, not just the ones you want to change. Always call get_table_schema first to understand available columns before updating a chart. Use exact schema keys such as x_axis_column, y_axis_columns, and aggregations. Never send x_axis or y_axis."));
    return definition;
}

const BedrockGLMToolDefinition &updateTextToolDefinition()
{
    static const BedrockGLMToolDefinition definition = addBlockIdToSchema(
        textToolDefinition().inputSchema, QStringLiteral("update_text_block"),
        QStringLiteral("Replaces the content of an existing text block. Provide the block_id plus the new markdown content."));
    return definition;
}

const BedrockGLMToolDefinition &updateSingleValueToolDefinition()
{
    static const BedrockGLMToolDefinition definition = addBlockIdToSchema(
        singleValueToolDefinition().inputSchema, QStringLiteral("update_single_value_block"),
        QStringLiteral("Modifies an existing single value block. Provide the block_id plus the complete new configuration. The entire config is replaced."));
    return definition;
}

const BedrockGLMToolDefinition &updateQueryToolDefinition()
{
    // Requires seven names: "block_id" and the six of the create tool. The optional schema_name
    // and output_name are carried over as properties only.
    static const BedrockGLMToolDefinition definition = addBlockIdToSchema(
        queryToolDefinition().inputSchema, QStringLiteral("update_query_block"),
        QStringLiteral("Modifies an existing query block's query text, connection, or output name. Provide the block_id plus the complete new configuration. The entire config is replaced."));
    return definition;
}

const BedrockGLMToolDefinition &toolDefinition(NotebookBlockKind kind)
{
    switch (kind) {
    case NotebookBlockKind::chart: return chartToolDefinition();
    case NotebookBlockKind::text: return textToolDefinition();
    case NotebookBlockKind::singleValue: return singleValueToolDefinition();
    // Leaves the switch for the final return, so that every path returns a reference. A value
    // outside the enum also ends up with the query tool.
    case NotebookBlockKind::query: break;
    }
    return queryToolDefinition();
}

// Mirrors toolDefinition; a new kind needs a case in both, or it is given the query tools.
const BedrockGLMToolDefinition &updateToolDefinition(NotebookBlockKind kind)
{
    switch (kind) {
    case NotebookBlockKind::chart: return updateChartToolDefinition();
    case NotebookBlockKind::text: return updateTextToolDefinition();
    case NotebookBlockKind::singleValue: return updateSingleValueToolDefinition();
    case NotebookBlockKind::query: break;
    }
    return updateQueryToolDefinition();
}

QList<BedrockGLMToolDefinition> allToolDefinitions()
{
    QList<BedrockGLMToolDefinition> list;
    // Walks the shared array of kinds, so a kind absent from it gets no tool in the list. A kind
    // in the array but without its own case would add the query tool a second time.
    for (NotebookBlockKind kind : allNotebookBlockKinds)
        list << toolDefinition(kind);
    return list;
}

// Uses the same array as allToolDefinitions, so the entries at one index in both lists belong to
// the same block kind.
QList<BedrockGLMToolDefinition> allUpdateToolDefinitions()
{
    QList<BedrockGLMToolDefinition> list;
    for (NotebookBlockKind kind : allNotebookBlockKinds)
        list << updateToolDefinition(kind);
    return list;
}

} // namespace vorn::NotebookBlockToolDefinitions

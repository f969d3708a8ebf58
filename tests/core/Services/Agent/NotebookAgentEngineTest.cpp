/*
 * Tests the notebook agent's engine without a database server: the tools it offers, the system
 * prompt it builds, the choice of generation settings, the result tables it writes and the answers
 * of its block tools. Block tools don't change a notebook themselves here; a well-formed call
 * leaves a pending creation, notebook info update or dashboard arrangement in the engine, which
 * the tests read back. That pending state outlives a call, so tests that look at it clear it
 * first. The final test compares the Convex guide's figures with what the Convex driver's own
 * parser returns.
 */
#include "Services/Agent/NotebookAgentEngine.h"

#include "AgentTestSupport.h"
#include "Drivers/Convex/ConvexRawQuery.h"
#include "Models/NotebookBlockToolDefinitions.h"
#include "Services/Bedrock/BedrockGLMService.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Keeps the order of the list, so comparing the result checks the order of the tools as well as
// their names.
QStringList toolNames(const QList<BedrockGLMToolDefinition> &tools)
{
    QStringList names;
    for (const auto &tool : tools)
        names << tool.name;
    return names;
}

// Builds a result from plain lists. A row must not have more cells than there are columns, since
// each cell takes its key from the column at the same index.
QueryResult table(const QStringList &columns, const QList<QList<std::optional<DatabaseValue>>> &rows)
{
    QueryResult result;
    for (const QString &name : columns)
        result.columns << QueryColumnInfo{.name = name};
    for (const auto &cells : rows) {
        QueryRow row;
        // An absent cell gets no entry in the row at all, which the formatter shows as NULL.
        for (qsizetype index = 0; index < cells.size(); ++index)
            if (cells[index])
                row.insert(columns[index], QueryRowInfo{.value = cells[index]});
        result.rows.append(row);
    }
    return result;
}

// GoogleTest makes a new fixture for each test, so pending requests can't leak from one test into
// another, though they do pile up between calls within one.
class NotebookAgentEngineTest : public ::testing::Test {
protected:
    QString run(const QString &name, const char *arguments, const AgentConnections &connections = {}, const AgentBlocks &blocks = {})
    {
        // The arguments pass through the same JSON decoding as a model's, so a number where a
        // string belongs reaches the tool as a number.
        return wait(engine.executeToolCall({QStringLiteral("call_1"), name, toolArguments(arguments)}, connections, blocks));
    }

    NotebookAgentEngine engine;
};

} // namespace

TEST(NotebookBlockToolDefinitionsTest, UpdateSchemasAreTheCreateSchemasWithBlockIdRequiredFirst)
{
    const auto creates = NotebookBlockToolDefinitions::allToolDefinitions();
    const auto updates = NotebookBlockToolDefinitions::allUpdateToolDefinitions();
    EXPECT_EQ(toolNames(creates), (QStringList{"create_chart_block", "create_text_block", "create_single_value_block", "create_query_block"}));
    EXPECT_EQ(toolNames(updates), (QStringList{"update_chart_block", "update_text_block", "update_single_value_block", "update_query_block"}));
    // Create and update tools are paired by position, which the two name lists above have just
    // confirmed.
    for (qsizetype index = 0; index < creates.size(); ++index) {
        JSONValue::Object properties = *creates[index].inputSchema.at(QStringLiteral("properties")).objectValue();
        JSONValue::Array required = *creates[index].inputSchema.at(QStringLiteral("required")).arrayValue();
        const JSONValue::Object &updated = *updates[index].inputSchema.at(QStringLiteral("properties")).objectValue();
        // Exactly one property more than the create schema; together with the comparison below,
        // that one has to be block_id.
        EXPECT_EQ(updated.size(), properties.size() + 1) << updates[index].name.toStdString();
        // The block_id entry is borrowed from the update schema itself, so its wording is left
        // open while every other property must be identical.
        properties[QStringLiteral("block_id")] = updated.at(QStringLiteral("block_id"));
        EXPECT_EQ(JSONValue(updated), JSONValue(properties)) << updates[index].name.toStdString();
        // The order inside "required" counts: block_id goes before the create tool's own entries.
        required.insert(required.begin(), JSONValue("block_id"));
        EXPECT_EQ(JSONValue(*updates[index].inputSchema.at(QStringLiteral("required")).arrayValue()), JSONValue(required));
        // Guards against extra keys at the top level of the schema, which the comparisons above
        // wouldn't notice.
        EXPECT_EQ(updates[index].inputSchema.size(), 3u);
    }
    // The chart type enum is the raw values; its examples keep the case name the executor maps.
    const JSONValue &chartType = creates[0].inputSchema.at(QStringLiteral("properties")).objectValue()->at(QStringLiteral("chart_type"));
    EXPECT_EQ(chartType.objectValue()->at(QStringLiteral("enum")).arrayValue()->front(), JSONValue("bar"));
}

TEST_F(NotebookAgentEngineTest, OffersFifteenToolsInOrderAndTheGuideWithConvex)
{
    // The order is part of the expectation, and the check on index 5 further down relies on it to
    // mean list_notebook_blocks.
    const QStringList fifteen{"list_tables",        "list_databases",     "get_table_schema",          "run_query",
                              "set_notebook_info",  "list_notebook_blocks", "arrange_dashboard",       "create_chart_block",
                              "create_text_block",  "create_single_value_block", "create_query_block", "update_chart_block",
                              "update_text_block",  "update_single_value_block", "update_query_block"};
    EXPECT_EQ(toolNames(engine.buildTools({})), fifteen);
    // The Convex connection sits between two others, so finding it mustn't depend on its being
    // first or last.
    const AgentConnections mixed{savedConnection(DatabaseType::postgres, "postgresql://h/db", "pg"),
                                 savedConnection(DatabaseType::convex, "https://x.convex.cloud", "cx"),
                                 savedConnection(DatabaseType::sqlite, "/tmp/x.sqlite", "lite")};
    // The guide tool is added after the fifteen, whose order stays the same.
    EXPECT_EQ(toolNames(engine.buildTools(mixed)), fifteen + QStringList{"get_convex_query_guide"});
    const auto tools = engine.buildTools({});
    // A tool without parameters still has a "properties" object, an empty one, but no "required"
    // key.
    EXPECT_EQ(*tools[5].inputSchema.at(QStringLiteral("properties")).objectValue(), JSONValue::Object{});
    EXPECT_FALSE(tools[5].inputSchema.contains(QStringLiteral("required")));

    // The guide answers whatever the connections; names are matched exactly.
    EXPECT_EQ(run("get_convex_query_guide", "{}"), NotebookAgentEngine::convexQueryGuide());
    EXPECT_TRUE(NotebookAgentEngine::convexQueryGuide().startsWith(QStringLiteral("# Convex Query JSON Specification")));
    // One capital letter is enough to make a name unknown, and the answer repeats the name as it
    // was sent.
    EXPECT_EQ(run("List_tables", "{}"), QStringLiteral("Unknown tool: List_tables"));
}

TEST_F(NotebookAgentEngineTest, SystemPromptHoldsTheFixedSectionsInOrderAndTheNotebooksState)
{
    // With no connections, blocks or summary, this is the smallest prompt, against which the
    // fuller one below is read.
    const QString bare = engine.buildSystemPrompt({}, {}, std::nullopt);
    EXPECT_TRUE(bare.startsWith(QStringLiteral("You are Vorn AI — the built-in data analyst for Vorn, a database notebook for Linux.")));
    const QStringList sections{"tools", "tool_call_contract", "planning_phase", "query_block_guidance", "chart_tool_protocol",
                               "chart_tool_examples", "database_exploration_guidance", "modification_guidance", "dashboard_guidance",
                               "chart_types", "aggregation_functions", "use_parallel_tool_calls", "existing_content_awareness",
                               "intent_classification", "conversation_memory", "workflow_targeted", "workflow_notebook", "examples",
                               "thinking_guidance", "writing_style", "rules", "available_connections", "existing_notebook_blocks"};
    // Each search starts at the closing tag of the section before, so a section that is present
    // but out of order fails like a missing one.
    qsizetype at = 0;
    for (const QString &section : sections) {
        // The line breaks around the tag demand a line of its own, so a tag name mentioned within
        // a sentence isn't taken for the section.
        const qsizetype open = bare.indexOf(QStringLiteral("\n<") + section + QStringLiteral(">\n"), at);
        const qsizetype close = bare.indexOf(QStringLiteral("\n</") + section + QStringLiteral(">\n"), open);
        // indexOf gives -1 for a missing tag, and the opening paragraph comes before the first
        // section, so a valid position is above 0.
        ASSERT_GT(open, 0) << section.toStdString();
        ASSERT_GT(close, open) << section.toStdString();
        at = close;
    }
    EXPECT_TRUE(bare.contains(QStringLiteral("  - bar: Grouped column\n  - stackedColumn: Stacked column\n")));
    EXPECT_TRUE(bare.contains(QStringLiteral("  - none: No aggregation\n\nChoose aggregation based on what the chart answers:")));
    // The empty line after the rules is where a summary would go: without one, three line breaks
    // stand before the connections, and with one the summary block takes that place.
    EXPECT_TRUE(bare.contains(QStringLiteral("</rules>\n\n\n<available_connections>\nNo connections selected. Ask the user to select a connection "
                                             "using the picker below the chat input.\n</available_connections>\n\n<existing_notebook_blocks>\n"
                                             "No blocks in this notebook yet.\n</existing_notebook_blocks>\n")));
    // Without a Convex connection the prompt ends with the blocks; the Convex guidance isn't added
    // even as an empty section.
    EXPECT_TRUE(bare.endsWith(QStringLiteral("</existing_notebook_blocks>\n")));
    // The text searched for is the end of both the opening and the closing tag, so one check
    // covers both.
    EXPECT_FALSE(bare.contains(QStringLiteral("conversation_summary>\n")));
    EXPECT_EQ(bare.count(QStringLiteral("Vorn AI")), 3); // the opening paragraph twice, the greeting example once
    // An empty summary counts as none. A single space does not, as the full prompt below shows.
    EXPECT_EQ(engine.buildSystemPrompt({}, {}, QString()), bare);

    auto text = looseBlock(NotebookBlockKind::text, QStringLiteral("Notes"));
    // One character over the preview limit: 61 is cut to 60 and gets "...", while the block with
    // exactly 60 is shown whole and without dots.
    text->setTextContent(QString(61, QLatin1Char('x')));
    auto exact = looseBlock(NotebookBlockKind::text, QStringLiteral("Exact"));
    exact->setTextContent(QString(60, QLatin1Char('y')));
    auto chart = looseBlock(NotebookBlockKind::chart, QStringLiteral("Sales"));
    ChartBlockConfig config;
    config.tableName = QStringLiteral("orders");
    // The field entry exists but names no column, so the prompt has to say "x: none" just as it
    // does for y, which has no entry at all.
    config.fields.insert(QStringLiteral("xAxis"), {});
    chart->saveChartConfig(config);
    auto metric = looseBlock(NotebookBlockKind::singleValue, QStringLiteral("Count"));
    // An empty default database is printed as empty, while the PostgreSQL connection below, which
    // has none set, is printed as "default".
    auto convex = savedConnection(DatabaseType::convex, "https://x.convex.cloud", "cx", QStringLiteral(""));
    auto pg = savedConnection(DatabaseType::postgres, "postgresql://h/db", "pg");
    const QString full = engine.buildSystemPrompt({pg, convex}, {text, exact, chart, metric}, QStringLiteral(" "));
    EXPECT_TRUE(full.contains(QStringLiteral("</rules>\n\n<conversation_summary>\n \n</conversation_summary>\n<available_connections>\n")));
    EXPECT_TRUE(full.contains(QStringLiteral("- pg: connection_keychain_id: ") + pg->keychainId()
                              + QStringLiteral(", connection_name: pg, database_type: postgres, database_name: default\n- cx: connection_keychain_id: ")
                              + convex->keychainId() + QStringLiteral(", connection_name: cx, database_type: convex, database_name: \n")));
    // Block ids are written in upper case without braces, the form upperId gives.
    EXPECT_TRUE(full.contains(QStringLiteral("  - id: ") + upperId(text->id()) + QStringLiteral(" | type: text | title: \"Notes\" | content: ")
                              + QString(60, QLatin1Char('x')) + QStringLiteral("...\n")));
    EXPECT_TRUE(full.contains(QStringLiteral("| title: \"Exact\" | content: ") + QString(60, QLatin1Char('y')) + QStringLiteral("\n")));
    EXPECT_TRUE(full.contains(QStringLiteral("| type: chart | title: \"Sales\" | chart_type: bar, table: orders, x: none, y: none\n")));
    // In the prompt a single value block goes by the type name "metric". Without a saved
    // configuration it reads "unconfigured" in place of its settings.
    EXPECT_TRUE(full.contains(QStringLiteral("| type: metric | title: \"Count\" | unconfigured\n</existing_notebook_blocks>\n\n<convex_query_guidance>\n")));
    // The Convex guidance is the last thing in the prompt and has no line break after it, unlike
    // the blocks section when that comes last.
    EXPECT_TRUE(full.endsWith(QStringLiteral("the `join` feature of raw queries can follow.\n</convex_query_guidance>")));
}

TEST(NotebookAgentEngineGenerationTest, GreetingsWithoutToolActivityAnswerWithoutThinking)
{
    using Role = BedrockGLMChatMessage::Role;
    const auto user = [](std::optional<QString> text) { return BedrockGLMChatMessage{.role = Role::user, .content = std::move(text)}; };
    // The settings for small talk: no thinking and a slightly higher temperature than for work.
    const AgentGenerationConfig greeting{BedrockThinkingMode::disabled, 0.3};
    const AgentGenerationConfig working{BedrockThinkingMode::enabled, 0.2};
    const BedrockGLMChatMessage toolMessage{.role = Role::tool, .content = QStringLiteral("r"), .toolCallId = QStringLiteral("t")};
    const BedrockGLMChatMessage callingAssistant{.role = Role::assistant, .toolCalls = QList<BedrockGLMToolCall>{{"t", "list_tables", "{}"}}};
    // The whole message has to match once it is trimmed and its case ignored: "  Thanks\n" counts,
    // but "hi!" and "hello there" don't. A tool result or an assistant message with tool calls
    // means work is under way, whether it stands before or after the user's message. With no
    // messages, or a message without content, the working settings apply.
    const struct {
        QList<BedrockGLMChatMessage> messages;
        AgentGenerationConfig expected;
    } cases[] = {
        {{user(QStringLiteral("  Thanks\n"))}, greeting},
        {{user(QStringLiteral("thank you"))}, greeting},
        {{user(QStringLiteral("hi!"))}, working},
        {{user(QStringLiteral("hello there"))}, working},
        {{user(QStringLiteral("ok")), callingAssistant}, working},
        {{toolMessage, user(QStringLiteral("ok"))}, working},
        {{}, working},
        {{user(std::nullopt)}, working},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NotebookAgentEngine::generationConfig(c.messages), c.expected);
}

TEST(NotebookAgentEngineFormattingTest, QueryResultsAreATableOfAtMostFiftyRowsAndHundredCharacterCells)
{
    // Three kinds of emptiness get three answers: no result at all, a result without columns, and
    // columns without rows, which still prints the header and a count of 0.
    EXPECT_EQ(NotebookAgentEngine::formatQueryResults({}), QStringLiteral("Query executed successfully. No results returned."));
    EXPECT_EQ(NotebookAgentEngine::formatQueryResults({QueryResult{}}), QStringLiteral("Query executed successfully. No columns returned."));
    EXPECT_EQ(NotebookAgentEngine::formatQueryResults({table({"id"}, {})}), QStringLiteral("id\n--\n0 row(s) returned.\n"));

    // A family emoji is one character for the reader: widths count graphemes, not code units.
    const QString family = QStringLiteral("👨‍👩‍👧");
    // The first column is 4 wide because of "name". The emoji counts as 1, so 3 spaces of padding
    // and the one before the bar make the 4 spaces expected here; counted in code units it would
    // get no padding. The second column is 4 wide because of "NULL", and its last cells keep their
    // trailing spaces.
    EXPECT_EQ(NotebookAgentEngine::formatQueryResults({table({"name", "n"}, {{DatabaseValue::ofString(family), std::nullopt}, {DatabaseValue::ofString("abc"), DatabaseValue::ofInt(7)}})}),
              QStringLiteral("name | n   \n---- | ----\n") + family + QStringLiteral("    | NULL\nabc  | 7   \n2 row(s) returned.\n"));

    const QString hundred(100, QLatin1Char('c'));
    const QString longHeader(120, QLatin1Char('h'));
    // The second cell has 100 letters and one emoji, 101 characters to a reader, so it is cut to
    // 97 and "...", which is 100 again. The header is treated differently: its 120 letters are cut
    // to 100 without any dots.
    const QString cut = NotebookAgentEngine::formatQueryResults({table({longHeader}, {{DatabaseValue::ofString(hundred)}, {DatabaseValue::ofString(hundred + family)}})});
    EXPECT_EQ(cut, QString(100, QLatin1Char('h')) + QStringLiteral("\n") + QString(100, QLatin1Char('-')) + QStringLiteral("\n") + hundred
                       + QStringLiteral("\n") + QString(97, QLatin1Char('c')) + QStringLiteral("...\n2 row(s) returned.\n"));

    // The two sides of the row limit: 50 rows are all shown, and with 51 the last one is left out.
    for (qsizetype count : {50, 51}) {
        QList<QList<std::optional<DatabaseValue>>> rows;
        for (qsizetype row = 0; row < count; ++row)
            rows << QList<std::optional<DatabaseValue>>{DatabaseValue::ofInt(row)};
        const QStringList lines = NotebookAgentEngine::formatQueryResults({table({"n"}, rows)}).split(QLatin1Char('\n'));
        // Header and rule make 2 lines, then come 50 rows, the closing note and the empty piece
        // that split leaves after the final line break: 54 in both cases. The checks below index
        // into the list, so a wrong size must end the test here.
        ASSERT_EQ(lines.size(), 2 + 50 + 2) << count;
        // Row 0 is at index 2, so index 51 holds row 49, the last one shown.
        EXPECT_EQ(lines[51], QStringLiteral("49"));
        // When rows are left out, the note with the total takes the place of the usual count line;
        // it isn't added to it.
        EXPECT_EQ(lines[52], count == 50 ? QStringLiteral("50 row(s) returned.") : QStringLiteral("... (51 total rows, showing first 50)"));
    }
}

TEST_F(NotebookAgentEngineTest, BlockToolsAnswerAndQueueOnlyWellFormedRequestsOnChosenConnections)
{
    // The one connection passed to the calls, which makes it the only one their arguments may
    // name.
    auto pg = savedConnection(DatabaseType::postgres, "postgresql://h/db", "Shop", QStringLiteral("shop"));
    auto chart = looseBlock(NotebookBlockKind::chart, QStringLiteral("Chart"));
    auto text = looseBlock(NotebookBlockKind::text, QStringLiteral("Notes"));
    auto query = looseBlock(NotebookBlockKind::query, QStringLiteral("Q"));
    const AgentBlocks blocks{chart, text, query};
    const QByteArray id = pg->keychainId().toUtf8();
    // Supplies the four connection arguments correctly except for the engine name, which the
    // caller picks, so a wrong database_type can be tested with everything else right.
    const auto connectionArgs = [&](const char *type) {
        return QByteArray("\"connection_keychain_id\": \"") + id + "\", \"connection_name\": \"Shop\", \"database_type\": \"" + type
               + "\", \"database_name\": \"shop\"";
    };
    // A fresh UUID that belongs to no block and no connection, so it serves both lookups. It is in
    // lower case: the error about a block repeats it in upper case, the one about a connection as
    // it was sent.
    const QByteArray unknownId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
    // Arguments of the wrong type are handled as missing: content 5 is refused, while a
    // description of 3 is merely left out because it is optional. An aggregation the tool doesn't
    // know, "median", becomes a count. Missing parameters are reported before the block is looked
    // up, as the update_single_value_block case with an unknown id shows. In arrange_dashboard an
    // entry without block_id is skipped, so two entries give "1 blocks", and the dashboard view is
    // switched on unless the call says false.
    const struct {
        const char *tool;
        QByteArray arguments;
        QString answer;
        // Whether the call must leave something pending. A refused call has to leave nothing, or
        // the notebook would get a change the model was told had failed.
        bool queues;
    } cases[] = {
        {"create_text_block", "{\"content\": \"# Hi\"}", "Text block '' created.", true},
        {"create_text_block", "{\"content\": 5, \"title\": \"T\"}", "Error: content is required for create_text_block", false},
        {"update_text_block", "{\"block_id\": \"abc\"}", "Error: block_id is required and must be a valid UUID", false},
        {"update_text_block", "{\"block_id\": \"" + text->id().toString(QUuid::WithoutBraces).toLower().toUtf8() + "\", \"content\": \"new\"}",
         "Text block updated.", true},
        // An update answers only for a block that is there and of its kind.
        {"update_text_block", "{\"block_id\": \"" + unknownId + "\", \"content\": \"new\"}",
         "Error: No block with block_id '" + QString::fromUtf8(unknownId).toUpper()
             + "' exists in this notebook. Call list_notebook_blocks for the current block_id values.",
         false},
        {"update_text_block", "{\"block_id\": \"" + upperId(chart->id()).toUtf8() + "\", \"content\": \"new\"}",
         "Error: Block '" + upperId(chart->id()) + "' is a chart block, not a text block. Use the update tool of its own kind.", false},
        {"create_query_block", "{" + connectionArgs("postgres") + ", \"title\": \"Top\", \"query\": \"select 1\", \"output_name\": \"top\"}",
         "Query block 'Top' created. (output_name: 'top' — use this as source_query_output in create_chart_block to chart this data)", true},
        {"create_query_block", "{" + connectionArgs("postgres") + ", \"query\": \"select 1\"}", "Error: Missing required parameters for create_query_block", false},
        // Only the chosen connections, under their own engine.
        {"create_query_block", "{\"connection_keychain_id\": \"" + unknownId + "\", \"connection_name\": \"X\", \"database_type\": \"postgres\", "
                               "\"database_name\": \"x\", \"title\": \"Top\", \"query\": \"select 1\"}",
         "Error: Unknown connection_keychain_id '" + QString::fromUtf8(unknownId) + "'. Use one of the values from <available_connections>.", false},
        {"create_query_block", "{" + connectionArgs("mysql") + ", \"title\": \"Top\", \"query\": \"select 1\"}",
         "Error: database_type 'mysql' does not match connection 'Shop', whose database_type is 'postgres'. Copy the exact value from <available_connections>.",
         false},
        {"update_query_block", "{\"block_id\": \"" + upperId(query->id()).toUtf8() + "\", " + connectionArgs("postgres") + ", \"title\": \"Q2\", \"query\": \"select 2\"}",
         "Query block 'Q2' updated.", true},
        {"update_query_block", "{\"block_id\": \"" + upperId(text->id()).toUtf8() + "\", " + connectionArgs("postgres") + ", \"title\": \"Q2\", \"query\": \"select 2\"}",
         "Error: Block '" + upperId(text->id()) + "' is a text block, not a query block. Use the update tool of its own kind.", false},
        {"create_single_value_block", "{" + connectionArgs("postgres") + ", \"title\": \"N\", \"table_name\": \"orders\", \"column\": \"id\", \"aggregation\": \"median\"}",
         "Single value block 'N' created: Count of id from orders", true},
        {"create_single_value_block", "{" + connectionArgs("postgres") + ", \"title\": \"N\"}", "Error: Missing required parameters for create_single_value_block.", false},
        {"update_single_value_block", "{\"block_id\": \"" + unknownId + "\", \"title\": \"N\"}", "Error: Missing required parameters for update_single_value_block", false},
        {"set_notebook_info", "{\"title\": \"Sales\", \"description\": 3}", "Notebook info updated: title='Sales'", true},
        {"set_notebook_info", "{}", "Error: title is required for set_notebook_info", false},
        {"arrange_dashboard", "{\"blocks\": []}", "Error: blocks array is required for arrange_dashboard", false},
        {"arrange_dashboard", "{\"blocks\": [{\"block_id\": \"x\", \"width_fraction\": 1}, {\"height\": 280.5}]}",
         "Dashboard arranged with 1 blocks. Switched to dashboard view.", true},
        {"arrange_dashboard", "{\"blocks\": [{\"block_id\": \"x\"}], \"switch_to_dashboard\": false}", "Dashboard arranged with 1 blocks.", true},
    };
    for (const auto &c : cases) {
        // Without clearing, the request of an earlier case would still be pending and every later
        // refusal would look as if it had queued something.
        engine.clearPendingCreations();
        EXPECT_EQ(run(QString::fromUtf8(c.tool), c.arguments.constData(), {pg}, blocks), c.answer) << c.tool << " " << c.arguments.constData();
        // Which of the three places is filled depends on the tool, so any of them counts.
        const bool queued = !engine.pendingBlockCreations().isEmpty() || engine.pendingNotebookInfoUpdate() || engine.pendingDashboardArrangement();
        EXPECT_EQ(queued, c.queues) << c.tool << " " << c.arguments.constData();
    }

    engine.clearPendingCreations();
    // The argument text is a temporary, but it lives until the end of this whole statement, and
    // run waits for the answer before it returns, so the pointer stays valid long enough.
    run("create_single_value_block",
        ("{" + connectionArgs("postgres") + ", \"title\": \"N\", \"table_name\": \"orders\", \"column\": \"*\", \"aggregation\": \"countDistinct\", "
                                            "\"filters\": [{\"field\": \"status\", \"operator\": \"=\", \"value\": \"a\"}, {\"field\": \"status\", \"operator\": \"is null\"}]}")
            .constData(),
        {pg}, blocks);
    // Stops the test if nothing was queued, because the next line reads the first entry.
    ASSERT_EQ(engine.pendingBlockCreations().size(), 1);
    const SingleValueBlockConfig single = *engine.pendingBlockCreations().first().singleValueConfig;
    EXPECT_EQ(single.aggregation, AggregationFunction::countDistinct);
    // Of the two filters one remains: "=" isn't an operator name the tool takes, so that filter is
    // dropped while the call still succeeds.
    ASSERT_EQ(single.filters.size(), 1);
    EXPECT_EQ(single.filters[0].filterOperator, ChartFilterOperator::isNull);
    // "is null" needs no value; the absent one becomes an empty string and doesn't disqualify the
    // filter.
    EXPECT_EQ(single.filters[0].value, QString());

    engine.clearPendingCreations();
    // No blocks are passed, and "a" is neither a UUID nor a known block, yet the layout is taken:
    // this tool doesn't check the ids it is given.
    run("arrange_dashboard", "{\"blocks\": [{\"block_id\": \"a\", \"width_fraction\": 0.5, \"height\": 280, \"inline\": true, \"hidden\": \"no\"}]}");
    const DashboardBlockLayout layout = engine.pendingDashboardArrangement()->layouts.first();
    // The whole number 280 arrives as 280.0. The text "no" isn't a boolean, so hidden stays unset
    // and isn't read as false.
    EXPECT_EQ(layout, (DashboardBlockLayout{"a", 0.5, 280.0, true, std::nullopt}));

    const QString listing = run("list_notebook_blocks", "{}", {}, blocks);
    // Takes the first two lines: the heading with the count and the first block, numbered from 1.
    EXPECT_EQ(listing.section(QLatin1Char('\n'), 0, 1),
              QStringLiteral("Notebook blocks (3):\n  1. id: ") + upperId(chart->id()) + QStringLiteral(" | type: chart | title: \"Chart\" | unconfigured"));
    // The same sentence the system prompt uses for a notebook without blocks.
    EXPECT_EQ(run("list_notebook_blocks", "{}"), QStringLiteral("No blocks in this notebook yet."));
}

TEST(ConvexQueryGuideTest, StatesTheConvexDriversOwnLimitsAndNames)
{
    const QString guide = NotebookAgentEngine::convexQueryGuide();
    // Parses a query the way the driver does, so the limits below come from the driver and not
    // from numbers copied into the test.
    const auto parsed = [](const char *text) { return ConvexRawQuery::parseJSONQuery(nlohmann::json::parse(text), std::nullopt); };
    // The two queries differ in the "aggregate" part alone, which decides the page limit that
    // applies when the query names none.
    const qint64 raw = parsed("{\"table\": \"orders\", \"clauses\": []}").pageLimit;
    const qint64 aggregated = parsed("{\"table\": \"orders\", \"clauses\": [], \"aggregate\": {\"groupBy\": [], \"measures\": []}}").pageLimit;
    // The guide is text for the model, and a changed limit in the driver would leave it telling
    // the model something false; this is where such a difference shows.
    EXPECT_TRUE(guide.contains(QStringLiteral("raw documents are returned (up to %1).").arg(raw)));
    EXPECT_TRUE(guide.contains(QStringLiteral("Documents are fetched first (up to %1), then aggregated client-side.").arg(aggregated)));
    EXPECT_TRUE(guide.contains(QStringLiteral("Up to %1 documents are fetched for aggregation.").arg(aggregated)));
    // Names the guide quotes literally, to be kept in step with what the driver uses.
    for (const char *name : {"_system/frontend/paginatedTableDocuments", "run_test_function", "convex:/_system/repl/wrappers.js"})
        EXPECT_TRUE(guide.contains(QString::fromUtf8(name))) << name;
    // The source passed in uses query without importing it; the driver puts the import in front,
    // from the same module path the guide has just been checked for.
    const QString wrapped = ConvexRawQuery::javaScriptSource(QStringLiteral("export default query({ handler: async () => 1 });"));
    EXPECT_TRUE(wrapped.startsWith(QStringLiteral("import { query } from \"convex:/_system/repl/wrappers.js\";")));
    // A second call gives the same text, so the guide doesn't depend on when or how often it is
    // asked for.
    EXPECT_EQ(NotebookAgentEngine::convexQueryGuide(), guide);
}

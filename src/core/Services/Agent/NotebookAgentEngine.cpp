/*
 * Runs the model's side of a notebook conversation: it prepares a round, sends it and routes the
 * tool calls that come back. performRound derives the tool list, the system prompt and the
 * generation settings from its arguments, awaits the streamed answer and splits it into text and
 * tool calls. The caller then hands each call to executeToolCall, which picks an executor by tool
 * name and returns text for the model. Between rounds the engine keeps the queued notebook
 * changes, emptied by clearPendingCreations, and the Convex deployment names that the prompt
 * reads.
 */
#include "Services/Agent/NotebookAgentEngine.h"

#include "Models/AggregationFunction.h"
#include "Models/ChartType.h"
#include "Models/Connection.h"
#include "Models/NotebookBlock.h"
#include "Models/NotebookBlockToolDefinitions.h"
#include "Services/Bedrock/BedrockGLMService.h"
#include "Utilities/GraphemeText.h"

#include <QFile>

namespace vorn {

namespace {

using OJ = nlohmann::ordered_json;

// Reads a file compiled into the application. A missing one is a broken build rather than a
// runtime condition, so qFatal ends the process and callers need no error path.
QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing agent resource %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

// The files end in a line feed; the pieces are cut exactly as the prompt joins them.
QString withoutFinalLineFeed(QString text)
{
    // The loop removes every trailing line feed, not just one: "a\n\n" becomes "a". The callers
    // below then add exactly the line feeds they need, whatever the file ends with.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

const QString &leadingText()
{
    // One line feed goes back on because buildSystemPrompt appends the first chart type directly
    // after this text. The static is filled on first use, so the resource is read once per
    // process.
    static const QString text = withoutFinalLineFeed(resourceText(QStringLiteral(":/agent/agent-prompt-leading.txt"))) + QLatin1Char('\n');
    return text;
}

const QString &trailingText()
{
    // The aggregation list before this text is joined without a final line feed, so the two at the
    // front end its last line and leave one blank line.
    static const QString text = QStringLiteral("\n\n") + withoutFinalLineFeed(resourceText(QStringLiteral(":/agent/agent-prompt-trailing.txt")));
    return text;
}

const QString &convexHintText()
{
    // The prompt already ends in a line feed when the hint is added, so this one produces a blank
    // line between them.
    static const QString text = QStringLiteral("\n") + withoutFinalLineFeed(resourceText(QStringLiteral(":/agent/agent-convex-hint.txt")));
    return text;
}

// Schema of a plain string parameter. ordered_json keeps keys in insertion order, so "type" stays
// ahead of "description" and the parameters reach the model in the order written below.
OJ text(const char *description) { return OJ{{"type", "string"}, {"description", description}}; }

// Shared by list_tables, get_table_schema and run_query, so that the model reads the same rule for
// the parameter in all three.
const char *const databaseNameDescription = "Database name to connect to. If omitted, uses the connection's default database. Use list_databases to discover available databases.";
const char *const schemaDescription = "Schema name (optional, e.g. 'public' for PostgreSQL)";

// Definitions of the tools that are not about creating or updating a block; those come from
// NotebookBlockToolDefinitions in buildTools. Each name must match a comparison in
// executeToolCall, otherwise the call is answered as an unknown tool. The same holds for parameter
// names, which the executors look up as keys in the decoded arguments.
QList<BedrockGLMToolDefinition> makeOwnTools()
{
    using NotebookBlockToolDefinitions::makeToolDefinition;
    QList<BedrockGLMToolDefinition> tools;
    tools << makeToolDefinition(
        QStringLiteral("list_tables"),
        QStringLiteral("Lists all tables and collections in a database connection. Call this first to discover available data."),
        OJ{{"type", "object"},
           {"properties", OJ{{"connection_keychain_id", text("The keychainId of the connection to query")},
                             {"schema_name", text("Schema name to list tables from (optional, e.g. 'public' for PostgreSQL)")},
                             {"database_name", text(databaseNameDescription)}}},
           {"required", {"connection_keychain_id"}}});
    tools << makeToolDefinition(
        QStringLiteral("list_databases"),
        QStringLiteral("Lists all databases available on a connection. Use this when the user references a table that may be in a different database."),
        OJ{{"type", "object"},
           {"properties", OJ{{"connection_keychain_id", text("The keychainId of the connection to query")}}},
           {"required", {"connection_keychain_id"}}});
    // The braces after "required" hold two plain strings. nlohmann builds an object only when
    // every element is itself a pair with a string first, so this becomes the array
    // ["connection_keychain_id", "table_name"].
    tools << makeToolDefinition(
        QStringLiteral("get_table_schema"),
        QStringLiteral("Gets detailed column information for a table: names, data types, primary keys, foreign keys, and constraints."),
        OJ{{"type", "object"},
           {"properties", OJ{{"connection_keychain_id", text("The keychainId of the connection")},
                             {"table_name", text("The table name to get schema for")},
                             {"schema_name", text(schemaDescription)},
                             {"database_name", text(databaseNameDescription)}}},
           {"required", {"connection_keychain_id", "table_name"}}});
    tools << makeToolDefinition(
        QStringLiteral("run_query"),
        QStringLiteral("Execute a read-only query to explore data. Use SQL for SQL databases and JavaScript for Convex. Results are returned to you for analysis but are NOT added to the notebook."),
        OJ{{"type", "object"},
           {"properties", OJ{{"connection_keychain_id", text("The keychainId of the connection to query")},
                             {"query", text("A read-only query. Use SQL for SQL databases. Use JavaScript for Convex. Results are returned to you but NOT added to the notebook.")},
                             {"schema_name", text(schemaDescription)},
                             {"database_name", text(databaseNameDescription)}}},
           {"required", {"connection_keychain_id", "query"}}});
    tools << makeToolDefinition(
        QStringLiteral("set_notebook_info"),
        QStringLiteral("Sets the notebook title and description. Call this early in the workflow to give the notebook a meaningful name based on the data being analyzed."),
        OJ{{"type", "object"},
           {"properties", OJ{{"title", text("A concise, descriptive title for the notebook (e.g. 'Sales Performance Report', 'User Growth Analysis')")},
                             {"description", text("A 1-2 sentence description summarizing what this notebook analyzes")}}},
           {"required", {"title"}}});
    // A tool without parameters still carries an object schema, with its empty "properties"
    // spelled out by OJ::object().
    tools << makeToolDefinition(
        QStringLiteral("list_notebook_blocks"),
        QStringLiteral("Returns all existing blocks in the notebook with their IDs, types, titles, and configuration summaries. Call this to get block_id values needed for update_* tools."),
        OJ{{"type", "object"}, {"properties", OJ::object()}});
    // Schema of one entry in the "blocks" array of arrange_dashboard. Only block_id is required,
    // so an entry may leave out its size and placement and the executor has to cope with their
    // absence.
    OJ item{{"type", "object"},
            {"properties",
             OJ{{"block_id", text("The UUID of the block to position")},
                {"width_fraction", OJ{{"type", "number"}, {"description", "Width as a fraction of available space (0.0 to 1.0). E.g. 0.5 = half width, 0.25 = quarter width, 1.0 = full width"}}},
                {"height", OJ{{"type", "number"}, {"description", "Content height in points. Defaults: chart=280, query=380, single_value=120, text=140"}}},
                {"inline", OJ{{"type", "boolean"}, {"description", "If true, this block sits next to the previous block in the same row. If false, starts a new row. The first block should always be false."}}},
                {"hidden", OJ{{"type", "boolean"}, {"description", "If true, the block is hidden from the dashboard view"}}}}},
            {"required", {"block_id"}}};
    tools << makeToolDefinition(
        QStringLiteral("arrange_dashboard"),
        QStringLiteral("Arranges notebook blocks into a dashboard grid layout. Each block can be sized and positioned in rows. Blocks with inline=true sit next to the previous block in the same row. Blocks with inline=false start a new row. The order of the blocks array determines their dashboard sort order. Call this after creating all blocks to produce a polished dashboard layout."),
        OJ{{"type", "object"},
           {"properties", OJ{{"blocks", OJ{{"type", "array"}, {"description", "Array of block layout configurations, in the order they should appear in the dashboard."}, {"items", item}}},
                             {"switch_to_dashboard", OJ{{"type", "boolean"}, {"description", "If true, switches the notebook view to dashboard mode after arranging. Defaults to true."}}}}},
           {"required", {"blocks"}}});
    return tools;
}

// Decides both whether buildTools offers the Convex guide tool and whether convexHint adds its
// text, so the prompt and the tool list stay in step. No connections gives false. The pointers are
// dereferenced unchecked and must not be null.
bool hasConvex(const AgentConnections &connections)
{
    for (const auto &connection : connections)
        if (connection->databaseType() == DatabaseType::convex)
            return true;
    return false;
}

// Shortens by graphemes, not by UTF-16 units, so an emoji or a letter with combining marks is
// never split. With a count of 60, a text of 60 graphemes is returned unchanged, while one of 61
// becomes its first 60 plus three dots, so the result can be longer than the count.
QString cut(const QString &text, qsizetype count)
{
    if (UnicodeText::graphemeCount(text) > count)
        return graphemePrefix(text, count) + QStringLiteral("...");
    return text;
}

} // namespace

NotebookAgentEngine::NotebookAgentEngine() : NotebookAgentEngine(Options{}) {}

// The service is held as a plain pointer and not owned: one passed in through the options must
// outlive the engine. The tool definitions are built once here, and buildTools copies them for
// each round.
NotebookAgentEngine::NotebookAgentEngine(Options options)
    : service_(options.service ? options.service : &BedrockGLMService::shared()),
      driverSession_(std::make_unique<AgentDriverSession>(std::move(options.driverFactory))), ownTools_(makeOwnTools()),
      convexQueryGuideTool_(NotebookBlockToolDefinitions::makeToolDefinition(
          QStringLiteral("get_convex_query_guide"),
          QStringLiteral("Returns the Convex query guide. Call this before constructing any raw query for a Convex connection. The guide includes the JavaScript query template plus additional raw query details."),
          OJ{{"type", "object"}, {"properties", OJ::object()}}))
{
}

NotebookAgentEngine::~NotebookAgentEngine() = default;

// Empties the three queues of requested notebook changes, so the caller must have read them
// before. convexDeployments_ is left alone: it describes the connections, not a round, and later
// prompts still need it.
void NotebookAgentEngine::clearPendingCreations()
{
    pendingBlockCreations_.clear();
    pendingNotebookInfoUpdate_.reset();
    pendingDashboardArrangement_.reset();
}

// The resource is read at the first call and kept for the life of the process. executeToolCall
// returns the text unchanged as the answer of get_convex_query_guide.
QString NotebookAgentEngine::convexQueryGuide()
{
    static const QString guide = resourceText(QStringLiteral(":/agent/convex-query-guide.md"));
    return guide;
}

QList<BedrockGLMToolDefinition> NotebookAgentEngine::buildTools(const AgentConnections &connections) const
{
    // Works on a copy, so the Convex tool added below does not stay in ownTools_ for a later round
    // without such a connection.
    QList<BedrockGLMToolDefinition> tools = ownTools_;
    tools << NotebookBlockToolDefinitions::allToolDefinitions() << NotebookBlockToolDefinitions::allUpdateToolDefinitions();
    if (hasConvex(connections))
        tools << convexQueryGuideTool_;
    return tools;
}

QString NotebookAgentEngine::convexHint(const AgentConnections &connections)
{
    return hasConvex(connections) ? convexHintText() : QString();
}

// Joins the prompt from fixed and variable parts: leading text, chart types, aggregation
// functions, trailing text, the optional summary, connections, existing blocks and, last, the
// Convex hint. The text before the summary is the same for every call; everything after it depends
// on the arguments and on convexDeployments_.
QString NotebookAgentEngine::buildSystemPrompt(const AgentConnections &connections, const AgentBlocks &blocks,
                                               const std::optional<QString> &conversationSummary) const
{
    QString prompt = leadingText();
    QStringList chartLines;
    for (ChartType type : allChartTypes)
        chartLines << QStringLiteral("  - ") + rawValue(type) + QStringLiteral(": ") + displayName(type);
    prompt += chartLines.join(QLatin1Char('\n'));
    // Only the closing tag of the chart list and the opening tag of the aggregation list are
    // written here. Their counterparts have to stand in the leading and trailing resources, so
    // edit those files together with this line.
    prompt += QStringLiteral("\n</chart_types>\n\n<aggregation_functions>\n");
    QStringList aggregationLines;
    for (AggregationFunction function : allAggregationFunctions)
        aggregationLines << QStringLiteral("  - ") + rawValue(function) + QStringLiteral(": ") + displayName(function);
    prompt += aggregationLines.join(QLatin1Char('\n'));
    prompt += trailingText();
    prompt += QStringLiteral("\n\n");
    // An empty summary counts as none, which keeps an empty tag pair out of the prompt. The
    // closing tag needs no line feed, since the connections part begins with one.
    if (conversationSummary && !conversationSummary->isEmpty())
        prompt += QStringLiteral("<conversation_summary>\n") + *conversationSummary + QStringLiteral("\n</conversation_summary>");

    QString connectionsText;
    if (connections.empty()) {
        connectionsText = QStringLiteral("No connections selected. Ask the user to select a connection using the picker below the chat input.");
    } else {
        QStringList lines;
        for (const auto &connection : connections) {
            QString databaseName;
            // Deployment names are here only once prefetchConvexDeployments has run for the
            // connection. Without an entry, or with the empty list of a failed listing, a Convex
            // connection is described like any other: by its default database, or by the word
            // "default" when it has none.
            const auto deployments = convexDeployments_.constFind(connection->keychainId());
            if (connection->databaseType() == DatabaseType::convex && deployments != convexDeployments_.constEnd() && !deployments->isEmpty())
                databaseName = deployments->first();
            else
                databaseName = connection->defaultDatabase().value_or(QStringLiteral("default"));
            // The keychain id in this line is the value the model has to send back as
            // connection_keychain_id in its tool calls.
            lines << QStringLiteral("- ") + connection->name() + QStringLiteral(": connection_keychain_id: ") + connection->keychainId()
                         + QStringLiteral(", connection_name: ") + connection->name() + QStringLiteral(", database_type: ")
                         + rawValue(connection->databaseType()) + QStringLiteral(", database_name: ") + databaseName;
        }
        connectionsText = lines.join(QLatin1Char('\n'));
    }

    QString blocksText;
    if (blocks.empty()) {
        blocksText = QStringLiteral("No blocks in this notebook yet.");
    } else {
        QStringList lines;
        for (const auto &block : blocks) {
            QString summary;
            // Each kind of block gets a one-line summary, and a block without a readable
            // configuration is called "unconfigured". There is no default branch, so a new kind
            // needs its own case or its summary stays empty.
            switch (block->blockType()) {
            case NotebookBlockKind::chart:
                if (const auto config = block->chartConfig()) {
                    // x names just the first xAxis field, while y joins all yAxis fields. With
                    // xAxis [month] and yAxis [sales, cost] the line ends in "x: month, y: sales,
                    // cost".
                    const QStringList x = config->fields.value(QStringLiteral("xAxis"));
                    summary = QStringLiteral("chart_type: ") + rawValue(config->chartType) + QStringLiteral(", table: ") + config->tableName
                              + QStringLiteral(", x: ") + (x.isEmpty() ? QStringLiteral("none") : x.first()) + QStringLiteral(", y: ")
                              + (config->fields.contains(QStringLiteral("yAxis")) ? config->fields.value(QStringLiteral("yAxis")).join(QStringLiteral(", "))
                                                                                 : QStringLiteral("none"));
                } else {
                    summary = QStringLiteral("unconfigured");
                }
                break;
            case NotebookBlockKind::text:
                // Text and query blocks can be long, so only their first 60 graphemes go into the
                // prompt.
                summary = QStringLiteral("content: ") + cut(block->textContent(), 60);
                break;
            case NotebookBlockKind::singleValue:
                if (const auto config = block->singleValueConfig())
                    summary = QStringLiteral("column: ") + config->column.value_or(QStringLiteral("none")) + QStringLiteral(", aggregation: ")
                              + rawValue(config->aggregation) + QStringLiteral(", table: ") + config->tableName;
                else
                    summary = QStringLiteral("unconfigured");
                break;
            case NotebookBlockKind::query:
                if (const auto config = block->queryBlockConfig())
                    summary = QStringLiteral("query: ") + cut(config->queryText, 60);
                else
                    summary = QStringLiteral("unconfigured");
                break;
            }
            // The id is written without braces, in the 36-character form that
            // AgentToolArguments::uuid accepts, so the model can copy it into block_id as it
            // stands. The title is put between quotes without escaping.
            lines << QStringLiteral("  - id: ") + block->id().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(" | type: ")
                         + rawValue(block->blockType()) + QStringLiteral(" | title: \"") + block->title() + QStringLiteral("\" | ") + summary;
        }
        blocksText = lines.join(QLatin1Char('\n'));
    }
    prompt += QStringLiteral("\n<available_connections>\n") + connectionsText + QStringLiteral("\n</available_connections>\n\n<existing_notebook_blocks>\n")
              + blocksText + QStringLiteral("\n</existing_notebook_blocks>\n");
    // Adds nothing when none of the connections is Convex.
    prompt += convexHint(connections);
    return prompt;
}

// Chooses the settings from the whole message list: a bare greeting in a conversation without tool
// use gets an answer without thinking and at temperature 0.3, anything else gets thinking and 0.2.
AgentGenerationConfig NotebookAgentEngine::generationConfig(const QList<BedrockGLMChatMessage> &messages)
{
    QString lastUserText;
    bool toolActivity = false;
    for (const BedrockGLMChatMessage &message : messages) {
        // Each user message overwrites the one before, so the last one decides. Missing content
        // counts as empty text, which is not in the greeting list and so leads to thinking.
        if (message.role == BedrockGLMChatMessage::Role::user)
            lastUserText = message.content.value_or(QString()).trimmed().toLower();
        // One tool result or tool request anywhere in the history is enough. An "ok" after tool
        // work may tell the model to carry on with it, so it is not treated as small talk.
        if (message.role == BedrockGLMChatMessage::Role::tool || (message.toolCalls && !message.toolCalls->isEmpty()))
            toolActivity = true;
    }
    static const QStringList greetings{QStringLiteral("hi"),     QStringLiteral("hello"),     QStringLiteral("hey"), QStringLiteral("thanks"),
                                       QStringLiteral("thank you"), QStringLiteral("ok"), QStringLiteral("okay")};
    // The trimmed, lower-cased text has to equal an entry: " Thanks " matches, "hi there" and
    // "hi!" do not.
    if (!toolActivity && greetings.contains(lastUserText))
        return {BedrockThinkingMode::disabled, 0.3};
    return {BedrockThinkingMode::enabled, 0.2};
}

// The arguments are taken by value because this is a coroutine: they live in its frame while the
// answer streams in, whatever the caller does with its own copies.
QCoro::Task<AgentRoundResult> NotebookAgentEngine::performRound(QList<BedrockGLMChatMessage> messages, AgentConnections connections,
                                                                AgentBlocks blocks, std::optional<QString> conversationSummary,
                                                                Delta onToken, Delta onThinking, CancellationToken cancellation)
{
    const QList<BedrockGLMToolDefinition> tools = buildTools(connections);
    const QString prompt = buildSystemPrompt(connections, blocks, conversationSummary);
    const AgentGenerationConfig settings = generationConfig(messages);
    // The callbacks are moved away here and must not be used below. When the service fails, the
    // exception leaves through this co_await and no result is built, so text already passed to
    // onToken is all the caller has of that round.
    BedrockGLMChatResult answer = co_await service_->chatCompletionStream(messages, prompt, tools, 32000, QStringLiteral("zai.glm-5"),
                                                                          settings.temperature, settings.thinkingMode, std::move(onToken),
                                                                          std::move(onThinking), cancellation);
    AgentRoundResult result;
    // Sorts the blocks in the order they arrived: text is appended, and tool requests become calls
    // with any argument error carried along for executeToolCall. Blocks of other types are passed
    // over here and remain in responseContent.
    for (const ResponseContentBlock &block : answer.content) {
        if (const auto *text = block.text())
            result.text += text->text;
        else if (const auto *toolUse = block.toolUse())
            result.toolCalls << AgentToolCall{toolUse->id, toolUse->name, toolUse->input, toolUse->inputError};
    }
    // Must follow the loop, which still reads answer.content; the move empties it.
    result.responseContent = std::move(answer.content);
    result.assistantMessage = std::move(answer.assistantMessage);
    co_return result;
}

// Routes one call to its executor by exact, case-sensitive tool name. Executors that are
// coroutines are awaited, the others return their text directly. The create and update tools for a
// kind of block share one executor, and the last argument tells them apart: false creates, true
// updates.
QCoro::Task<QString> NotebookAgentEngine::executeToolCall(AgentToolCall call, AgentConnections connections, AgentBlocks blocks)
{
    // Comes before the dispatch because the input of a refused call is not usable. The model gets
    // the reason as text and can send the call again with corrected arguments.
    if (call.inputError)
        co_return QStringLiteral("Error: The arguments could not be read: ") + *call.inputError;
    // A reference is enough even across the awaits below, since `call` is a by-value parameter
    // kept in the coroutine frame.
    const QString &name = call.name;
    if (name == u"list_tables")
        co_return co_await executeListTables(call.input, connections);
    if (name == u"list_databases")
        co_return co_await executeListDatabases(call.input, connections);
    if (name == u"get_table_schema")
        co_return co_await executeGetTableSchema(call.input, connections);
    if (name == u"run_query")
        co_return co_await executeRunQuery(call.input, connections);
    if (name == u"create_chart_block")
        co_return co_await executeChartBlock(call.input, connections, blocks, false);
    if (name == u"create_single_value_block")
        co_return executeSingleValueBlock(call.input, connections, blocks, false);
    if (name == u"create_text_block")
        co_return executeTextBlock(call.input, blocks, false);
    if (name == u"create_query_block")
        co_return executeQueryBlock(call.input, connections, blocks, false);
    if (name == u"set_notebook_info")
        co_return executeSetNotebookInfo(call.input);
    if (name == u"list_notebook_blocks")
        co_return executeListNotebookBlocks(blocks);
    if (name == u"update_chart_block")
        co_return co_await executeChartBlock(call.input, connections, blocks, true);
    if (name == u"update_single_value_block")
        co_return executeSingleValueBlock(call.input, connections, blocks, true);
    if (name == u"update_text_block")
        co_return executeTextBlock(call.input, blocks, true);
    if (name == u"update_query_block")
        co_return executeQueryBlock(call.input, connections, blocks, true);
    if (name == u"arrange_dashboard")
        co_return executeArrangeDashboard(call.input);
    if (name == u"get_convex_query_guide")
        co_return convexQueryGuide();
    co_return QStringLiteral("Unknown tool: ") + name;
}

} // namespace vorn

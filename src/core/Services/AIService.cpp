/*
 * Builds prompts for a language model and runs two flows against it. generateSQL sends a first
 * request that offers a schema lookup tool, answers the model's lookups from the database, then
 * streams a second reply into a channel that the caller reads. analyzeError lists the database's
 * collections, wraps the failed query with its error text, and awaits a single corrected query.
 * Both draw on the same model settings and shared client, but they report failures differently:
 * the first through the channel, the second by throwing to its awaiter.
 */
#include "Services/AIService.h"

#include "Concurrency/TaskHandle.h"
#include "Database/DatabaseSchemaResult.h"
#include "Database/DecodingError.h"
#include "Services/Bedrock/BedrockGLMService.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"

#include <QStringList>

namespace vorn {

namespace {

const QString model = QStringLiteral("zai.glm-4.7");
// Low, which keeps replies close to the model's likeliest text.
constexpr double temperature = 0.2;
// The bound on one reply, used by both requests of generateSQL and by the fix request.
constexpr int maxTokens = 4096;
// The name the model is offered is also the one collectToolResults accepts, so both must come from
// this constant. The argument error in handleSchemaToolCall spells the name out again.
const QString schemaToolName = QStringLiteral("get_table_schema");

// The parts of the fix prompt that differ by engine, in the order errorAnalysisSystemPrompt writes
// them. listTag must be the tag that fixRules mentions, or the model is sent to a list that is not
// in the prompt.
struct FixPrompt {
    QString opening;
    QStringList outputRules;
    QStringList fixRules;
    QString listTag;
    QString examples;
};

// Shows the output without a code fence, so the samples agree with the rule against fences.
QString example(const QString &query, const QString &error, const QString &output)
{
    return QStringLiteral("<example>\n<query>") + query + QStringLiteral("</query>\n<error>") + error
           + QStringLiteral("</error>\n<output>") + output + QStringLiteral("</output>\n</example>");
}

// Chooses the wording by engine name, ignoring case. Convex and MongoDB have their own texts and
// any other name gets the SQL text with the name inserted as given: "MongoDB" is lowered to
// "mongodb" and takes the second branch, while "PostgreSQL" matches neither and yields "You fix
// broken PostgreSQL SQL queries".
FixPrompt fixPrompt(const QString &databaseType)
{
    const QString fence = QStringLiteral("```");
    // The reason behind the output rules: a fence or a sentence of prose in the reply would land
    // in the editor and be executed with the query.
    const QString replaces = QStringLiteral("Your response replaces the user's query text in the editor and is executed immediately.");
    const QString lowered = databaseType.toLower();
    if (lowered == QLatin1String("convex")) {
        // The initialiser is positional: opening, output rules, fix rules, list tag, examples.
        // Both rule lists are lists of strings, so exchanging them would compile and mislabel the
        // rules.
        return {QStringLiteral("You fix broken Convex queries for the Vorn query editor. ") + replaces,
                {QStringLiteral("Respond with ONLY the corrected Convex JavaScript query."),
                 QStringLiteral("DO NOT wrap the output in markdown code fences (no ") + fence + QStringLiteral(", no ") + fence
                     + QStringLiteral("js, no ") + fence + QStringLiteral("javascript)."),
                 QStringLiteral("DO NOT include prose before or after the code."),
                 QStringLiteral("If you must explain something, use JavaScript comments (`// ...` or `/* ... */`) inside the query."),
                 QStringLiteral("The first and last characters of your response must be part of the query itself.")},
                {QStringLiteral("Make the minimal change needed to resolve the error. Preserve the user's variable names, formatting, and comments."),
                 QStringLiteral("Keep the `export default query({ ... })` wrapper. Return a read-only query \u2014 no mutations, no actions."),
                 QStringLiteral("Match table names against <available_tables> to catch typos or casing mismatches."),
                 QStringLiteral("Return exactly one valid Convex JavaScript query.")},
                QStringLiteral("available_tables"),
                example(QStringLiteral("export default query({\n  handler: async (ctx) => {\n    return await ctx.db.query(\"users\").take(10)\n  }\n})"),
                        QStringLiteral("Unexpected token ')'"),
                        QStringLiteral("export default query({\n  handler: async (ctx) => {\n    return await ctx.db.query(\"users\").take(10);\n  },\n})"))
                    + QStringLiteral("\n\n")
                    + example(QStringLiteral("export default query({\n  handler: async (ctx) => {\n    return await ctx.db.query(\"orders\").order(desc).take(5);\n  }\n})"),
                              QStringLiteral("desc is not defined"),
                              QStringLiteral("export default query({\n  handler: async (ctx) => {\n    return await ctx.db.query(\"orders\").order(\"desc\").take(5);\n  },\n})"))};
    }
    // The same structure, but speaking of collections and expressions, with a tag to match. The
    // first example repairs a name as well as the syntax: user becomes users, which is what the
    // matching rule asks for.
    if (lowered == QLatin1String("mongodb")) {
        return {QStringLiteral("You fix broken MongoDB queries for the Vorn query editor. ") + replaces,
                {QStringLiteral("Respond with ONLY the corrected MongoDB expression."),
                 QStringLiteral("DO NOT wrap the output in markdown code fences (no ") + fence + QStringLiteral(", no ") + fence
                     + QStringLiteral("js, no ") + fence + QStringLiteral("javascript)."),
                 QStringLiteral("DO NOT include prose before or after the code."),
                 QStringLiteral("If you must explain something, use JavaScript comments (`// ...` or `/* ... */`) inside the expression."),
                 QStringLiteral("The first and last characters of your response must be part of the expression itself.")},
                {QStringLiteral("Make the minimal change needed to resolve the error. Preserve the user's formatting and comments."),
                 QStringLiteral("Return a read-only expression such as `db.collection.find(...)`, `db.collection.aggregate(...)`, or a chained read operation."),
                 QStringLiteral("Match collection names against <available_collections> to catch typos or casing mismatches."),
                 QStringLiteral("Return exactly one valid MongoDB expression.")},
                QStringLiteral("available_collections"),
                example(QStringLiteral("db.user.find({age: {$gt: 30} AND"), QStringLiteral("Unexpected identifier 'AND'"),
                        QStringLiteral("db.users.find({ age: { $gt: 30 } })"))
                    + QStringLiteral("\n\n")
                    + example(QStringLiteral("db.orders.find({ status: \"active\" }).sort(createdAt: -1)"),
                              QStringLiteral("Unexpected token ':'"),
                              QStringLiteral("db.orders.find({ status: \"active\" }).sort({ createdAt: -1 })"))};
    }
    // The fallback for SQL engines. The original spelling of databaseType is used here, not the
    // lowered one, because the model reads it.
    return {QStringLiteral("You fix broken ") + databaseType + QStringLiteral(" SQL queries for the Vorn SQL editor. ") + replaces,
            {QStringLiteral("Respond with ONLY the corrected SQL statement."),
             QStringLiteral("DO NOT wrap the output in markdown code fences (no ") + fence + QStringLiteral(", no ") + fence
                 + QStringLiteral("sql)."),
             QStringLiteral("DO NOT include prose before or after the SQL."),
             QStringLiteral("If you must explain something, use SQL comments (`-- ...` or `/* ... */`) inside the query."),
             QStringLiteral("The first and last characters of your response must be part of the SQL itself.")},
            {QStringLiteral("Make the minimal change needed to resolve the error. Preserve the user's comments, whitespace, casing, and aliases."),
             QStringLiteral("Match table names against <available_tables> to catch typos or casing mismatches."),
             QStringLiteral("Return exactly one syntactically valid ") + databaseType + QStringLiteral(" statement.")},
            QStringLiteral("available_tables"),
            example(QStringLiteral("SELECT id, emial FROM users WHERE id = 1;"), QStringLiteral("column \"emial\" does not exist"),
                    QStringLiteral("SELECT id, email FROM users WHERE id = 1;"))
                + QStringLiteral("\n\n")
                + example(QStringLiteral("SELECT * FROM ordres WHERE status = 'paid';"),
                          QStringLiteral("relation \"ordres\" does not exist"),
                          QStringLiteral("SELECT * FROM orders WHERE status = 'paid';"))};
}

// Turns a schema into plain text for the model, one line per column. A numeric column "price" with
// precision 10, scale 2, nullability "NO" and default 0 becomes "- price: numeric(10,2) NOT NULL
// DEFAULT 0".
QString describeSchema(const DatabaseSchemaResult &schema)
{
    QString text = QStringLiteral("Table: ") + schema.tableName + QLatin1Char('\n');
    if (!schema.schemaName.isEmpty())
        text += QStringLiteral("Schema: ") + schema.schemaName + QLatin1Char('\n');
    text += QStringLiteral("Columns (%1):\n\n").arg(schema.columnCount());
    for (const DatabaseSchemaInfo &column : schema.columns) {
        text += QStringLiteral("- ") + column.columnName + QStringLiteral(": ") + column.dataType;
        // A catalog without precisions (MySQL's) gives 0 for every column: no type has a
        // precision of none, and "int(0,0)" would tell the model a wrong type.
        if (column.numericPrecision && *column.numericPrecision > 0) {
            text += QStringLiteral("(%1").arg(*column.numericPrecision);
            // The scale is written just inside the precision's parentheses; without a usable
            // precision it is left out as well.
            if (column.numericScale)
                text += QStringLiteral(",%1").arg(*column.numericScale);
            text += QLatin1Char(')');
        }
        // Nullability is text, compared exactly. Any value other than "NO" adds nothing, so the
        // column reads as nullable.
        if (column.isNullable == QLatin1String("NO"))
            text += QStringLiteral(" NOT NULL");
        if (column.columnDefault)
            text += QStringLiteral(" DEFAULT ") + *column.columnDefault;
        if (column.isPrimaryKey())
            text += QStringLiteral(" [PRIMARY KEY]");
        // A column that belongs to several foreign keys gets one mark for each.
        for (const ConstraintInfo &foreignKey : column.foreignKeyConstraints()) {
            // Without a target table there is nothing to point the model to, so the constraint is
            // passed over.
            if (!foreignKey.referencedTable)
                continue;
            text += QStringLiteral(" [FK -> ") + *foreignKey.referencedTable;
            // With columns the mark reads " [FK -> users(id)]", without them " [FK -> users]".
            if (foreignKey.referencedColumns && !foreignKey.referencedColumns->isEmpty())
                text += QLatin1Char('(') + foreignKey.referencedColumns->join(QStringLiteral(", ")) + QLatin1Char(')');
            text += QLatin1Char(']');
        }
        if (!column.uniqueConstraints().isEmpty())
            text += QStringLiteral(" [UNIQUE]");
        if (column.comment)
            text += QStringLiteral(" -- ") + *column.comment;
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

// Describes the lookup tool to the model. The definition is built on the first call and shared
// afterwards. Its property names and its single required member have to agree with what
// handleSchemaToolCall reads from the input.
const BedrockGLMToolDefinition &AIService::schemaTool()
{
    static const BedrockGLMToolDefinition tool{
        schemaToolName,
        QStringLiteral("Get the complete schema information for a specific table including column names, data types, "
                       "constraints, and relationships"),
        {{"type", "object"},
         {"properties",
          JSONValue::Object{
              {"table_name",
               JSONValue::Object{{"type", "string"}, {"description", "The name of the table to get schema information for"}}},
              {"schema_name",
               JSONValue::Object{{"type", "string"},
                                 {"description", "The schema/database name (optional, will use current schema if not provided)"}}}}},
         {"required", JSONValue::Array{"table_name"}}}};
    return tool;
}

// Assembles the system prompt: opening, bulleted output rules, numbered fix rules, the list of
// tables or collections between its tags, and the examples last.
QString AIService::errorAnalysisSystemPrompt(const QString &databaseType, const QString &availableTables)
{
    const FixPrompt prompt = fixPrompt(databaseType);
    QString text = prompt.opening + QStringLiteral("\n\nOutput rules:\n");
    for (const QString &rule : prompt.outputRules)
        text += QStringLiteral("- ") + rule + QLatin1Char('\n');
    text += QStringLiteral("\nFix rules:\n");
    // Counts from 1 for the reader. The number is filled in before the rule is appended, so a
    // percent sign in a rule is not taken for a placeholder.
    for (qsizetype i = 0; i < prompt.fixRules.size(); ++i)
        text += QStringLiteral("%1. ").arg(i + 1) + prompt.fixRules[i] + QLatin1Char('\n');
    // The opening and closing tags come from the same field, so they stay a pair. An empty list
    // leaves an empty line between them.
    text += QStringLiteral("\n<") + prompt.listTag + QStringLiteral(">\n") + availableTables + QStringLiteral("\n</")
            + prompt.listTag + QStringLiteral(">\n\n") + prompt.examples;
    return text;
}

// Answers one lookup with text for the model. Bad arguments, a failed query and a missing table
// all become an error sentence instead of an exception, so the conversation can go on and the
// model can react. The service is held by value, which keeps it alive across the wait.
QCoro::Task<QString> AIService::handleSchemaToolCall(JSONValue::Object input, std::shared_ptr<DatabaseService> databaseService)
{
    const auto tableMember = input.find(QStringLiteral("table_name"));
    // A missing member and one that is not a string both end as null, and so share one error
    // answer.
    const QString *table = tableMember == input.end() ? nullptr : tableMember->second.stringValue();
    if (!table)
        co_return QStringLiteral("Error: Invalid arguments for get_table_schema");
    const QString tableName = *table;
    std::optional<QString> schemaName;
    const auto schemaMember = input.find(QStringLiteral("schema_name"));
    // The schema is optional: a value of another type counts as not given and does not reject the
    // call.
    if (schemaMember != input.end() && schemaMember->second.stringValue())
        schemaName = *schemaMember->second.stringValue();

    std::optional<DatabaseSchemaResult> schema;
    try {
        schema = co_await databaseService->getSchema(tableName, schemaName, false);
    } catch (...) {
        // Includes the error's description, so the model learns why the lookup failed and not
        // merely that it did.
        co_return QStringLiteral("Error retrieving schema for table '") + tableName + QStringLiteral("': ")
            + localizedDescription(std::current_exception());
    }
    // The query succeeded but brought no schema, which is a different case from the exception
    // above and gets its own wording.
    if (!schema)
        co_return QStringLiteral("Error: Could not retrieve schema for table '") + tableName + QLatin1Char('\'');
    co_return describeSchema(*schema);
}

// Runs the model's schema lookups one after another, each awaited before the next starts, and
// returns the answers in the order of the calls.
QCoro::Task<QList<BedrockGLMChatMessage>> AIService::collectToolResults(QList<BedrockGLMToolCall> toolCalls,
                                                                        std::shared_ptr<DatabaseService> databaseService)
{
    QList<BedrockGLMChatMessage> messages;
    for (const BedrockGLMToolCall &call : toolCalls) {
        if (call.name != schemaToolName)
            continue;
        JSONValue::Object input;
        try {
            const JSONValue arguments = JSONValue::parse(call.arguments.toUtf8());
            // JSON that parses but is no object leaves the input empty too. Arguments of ["users"]
            // therefore get the same invalid-arguments answer as text that does not parse.
            if (const JSONValue::Object *object = arguments.objectValue())
                input = *object;
        } catch (const DecodingError &) {
            // Unreadable arguments are an empty input, which the tool answers with its error text.
        }
        QString answer = co_await handleSchemaToolCall(std::move(input), databaseService);
        // The call's id ties the answer to its request, which matters when the model asks for
        // several tables at once.
        messages.append({.role = BedrockGLMChatMessage::Role::tool,
                         .content = std::move(answer),
                         .toolCallId = call.id,
                         .name = call.name});
    }
    co_return messages;
}

// Returns a channel at once and fills it from a detached task. The reader gets either one whole
// answer, when the model needs no schema, or a series of pieces to join in order. The channel ends
// by cancellation, by normal completion or with the exception that stopped the work.
AsyncChannel<QString> AIService::generateSQL(QString prompt, std::optional<QString> selectedText,
                                             std::shared_ptr<DatabaseService> databaseService, CancellationToken cancellation)
{
    AsyncChannel<QString> channel;
    // Registered before the work starts, so a cancelled reader is released at once instead of
    // after the pending request. This is why the cancellation checks below return without closing
    // the channel themselves.
    cancellation.onCancel([channel] { channel.close(); });
    // Everything is captured by value because generateSQL returns while the work is still going
    // on. Captures live in the lambda object, not in the coroutine's frame, so that object has to
    // last until the task ends.
    detach([channel, prompt = std::move(prompt), selectedText = std::move(selectedText),
            databaseService = std::move(databaseService), cancellation]() -> QCoro::Task<> {
        try {
            // Built from the prompt alone; the selected text joins the user message further down.
            const QString systemPrompt = co_await databaseService->buildAICommandPromptSystemPrompt(prompt);
            if (cancellation.isCancelled())
                co_return;
            QString request = prompt;
            // A selection of nothing but whitespace counts as none, and the bare prompt is sent.
            // Trimming serves the test alone: a real selection goes out with its whitespace
            // intact.
            if (selectedText && !selectedText->trimmed().isEmpty())
                request = QStringLiteral("User prompt: ") + prompt + QStringLiteral("\n\n<selected_text>\n") + *selectedText
                          + QStringLiteral("\n</selected_text>\n\nConsider the selected text when generating the query. If "
                                           "the prompt refers to modifying, fixing, or working with existing code, use the "
                                           "selected text as the base and preserve its current query format unless the user "
                                           "explicitly asks to change it.");
            QList<BedrockGLMChatMessage> messages{{.role = BedrockGLMChatMessage::Role::user, .content = request}};
            BedrockGLMService &client = BedrockGLMService::shared();
            // Not streamed: the whole message is needed to tell a final answer from a request for
            // schemas, and to run the calls it holds.
            const BedrockGLMChatResult first = co_await client.chatCompletion(
                messages, systemPrompt, {schemaTool()}, maxTokens, model, temperature, BedrockThinkingMode::enabled,
                cancellation);
            if (cancellation.isCancelled())
                co_return;
            // An absent list and an empty one mean the same: the model has already given its
            // answer.
            const QList<BedrockGLMToolCall> toolCalls = first.assistantMessage.toolCalls.value_or(QList<BedrockGLMToolCall>());
            if (toolCalls.isEmpty()) {
                // With no content nothing is sent, and the reader sees a channel that closes
                // without an item.
                if (first.assistantMessage.content && !first.assistantMessage.content->isEmpty())
                    channel.send(*first.assistantMessage.content);
                channel.close();
                co_return;
            }
            // The message that asks for the tools has to stand before their results, since each
            // result refers back to a call in it by id.
            messages.append(first.assistantMessage);
            messages.append(co_await collectToolResults(toolCalls, databaseService));
            if (cancellation.isCancelled())
                co_return;
            // The tool list is empty this time, so there is at most one round of lookups and the
            // reply is the answer itself. Each delta is passed on as it arrives.
            co_await client.chatCompletionStream(messages, systemPrompt, {}, maxTokens, model, temperature,
                                                 BedrockThinkingMode::enabled,
                                                 [channel](const QString &delta) { channel.send(delta); }, {},
                                                 cancellation);
            channel.close();
        } catch (...) {
            // The task is detached, so no caller awaits it; the channel is the way an error
            // reaches the reader. Pieces already sent may come before it.
            channel.close(std::current_exception());
        }
    });
    return channel;
}

// Asks the model to correct a failed query and returns the replacement text. Nothing is caught
// here, so a failure to list the collections ends the call before the model is asked.
QCoro::Task<QString> AIService::analyzeError(QString query, std::exception_ptr error, QString databaseType,
                                             std::shared_ptr<DatabaseService> databaseService)
{
    const QList<CollectionHandle> collections = co_await databaseService->listCollections(std::nullopt);
    QStringList available;
    // Gives one line per item, such as "- users (table)". The type is included so that the model
    // can tell a table from a view.
    for (const CollectionHandle &collection : collections)
        available.append(QStringLiteral("- ") + collection->name() + QStringLiteral(" (") + collection->type() + QLatin1Char(')'));
    // The instructions and known names go into the system prompt, while the query and its error
    // travel in the user message.
    const QString systemPrompt = errorAnalysisSystemPrompt(databaseType, available.join(QLatin1Char('\n')));
    const QString userPrompt = QStringLiteral("<query>\n") + query + QStringLiteral("\n</query>\n\n<error>\n")
                               + localizedDescription(error) + QStringLiteral("\n</error>");
    co_return co_await performErrorFixRequest(systemPrompt, userPrompt);
}

// Sends a single request without tools or thinking and waits for the whole reply, because a
// partial query could not replace the user's text. No cancellation token is passed, so the caller
// has no way to stop it through this method.
QCoro::Task<QString> AIService::performErrorFixRequest(QString systemPrompt, QString userPrompt)
{
    const BedrockGLMChatResult result = co_await BedrockGLMService::shared().chatCompletion(
        {{.role = BedrockGLMChatMessage::Role::user, .content = std::move(userPrompt)}}, std::move(systemPrompt), {},
        maxTokens, model, temperature, BedrockThinkingMode::disabled);
    // A reply without content becomes an empty string, not an error, so a caller should test for
    // it before replacing the query. Trimming turns "\nSELECT 1;\n" into "SELECT 1;".
    co_return result.assistantMessage.content.value_or(QString()).trimmed();
}

} // namespace vorn

/*
 * Checks the text the AI operations return and the requests they send to the model. AIServiceTest
 * scripts replies into the AWS double, runs an operation over a connected database service, and
 * then reads the recorded requests back. Replies must be scripted before the operation starts, and
 * the chat requests of one test use them up in order. AIServiceSchemaTextTest puts a scripted
 * schema in place of the real catalog, so the column text can be checked for shapes chosen by
 * hand. The prompt test calls a plain function and needs no server or connection.
 */
#include "Services/AIService.h"

#include "Models/Connection.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Services/Bedrock/AWSDouble.h"
#include "core/Services/DatabaseServiceTestSupport.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vorn;
using Json = test::Json;
namespace pg = vorn::test::postgres;

namespace {

// The operations against a database service on the real PostgreSQL driver over chinook, with
// the process's shared AI client pointed at the double.
class AIServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
        VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
        // Kept as a member so that the settings built on the double last for the whole test, not
        // just for SetUp.
        settings = std::make_unique<test::BedrockSettings>(aws);
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(pg::chinookDatabase()),
                                                       QStringLiteral("chinook"), ConnectionColor::blue,
                                                       ConnectionEnvironment::local, std::nullopt);
        // The connection must be active before an operation runs; with none, the operations end
        // with "No active database connection".
        test::wait(service->setActiveConnection(connection));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp stopped early, so there may be no connection
        // to close.
        if (service->activeConnection())
            test::wait(service->disconnect());
    }

    // Reads the stream to its end: the chunks, or the error's description after them.
    static QStringList drain(AsyncChannel<QString> stream, QString *failure = nullptr)
    {
        // Declared outside the try so that chunks read before an error are still returned along
        // with it.
        QStringList chunks;
        try {
            // The loop ends on nullopt, not on an empty string. An empty chunk would be appended,
            // so an empty list means that nothing at all was yielded.
            while (auto chunk = test::wait(stream.next()))
                chunks.append(*chunk);
        } catch (...) {
            // With no pointer given, an error is unexpected and fails the test. The pointed-to
            // string is written only on an error, so after a normal end it keeps whatever an
            // earlier call left there.
            if (failure)
                *failure = localizedDescription(std::current_exception());
            else
                ADD_FAILURE() << localizedDescription(std::current_exception()).toStdString();
        }
        return chunks;
    }
    // The double records a request's body as a string inside the request's JSON, so it needs a
    // second parse.
    static Json body(const Json &request) { return Json::parse(request["body"].get<std::string>()); }

    // Members are destroyed in reverse order, so the service and then the settings go before the
    // double. Keep the double first.
    test::AWSDouble aws;
    std::unique_ptr<test::BedrockSettings> settings;
    std::shared_ptr<DatabaseService> service = std::make_shared<DatabaseService>();
};

// Waits for the answer and converts it to std::string, so that it compares with plain literals and
// prints readably when a check fails.
std::string answer(QCoro::Task<QString> task)
{
    return test::wait(std::move(task)).toStdString();
}

// As the PostgreSQL driver describes the table: udt names, information_schema's precision for
// integers, the primary key marked, and a default and a comment on every column (empty
// where the catalog has none), each of which the answer writes as it stands.
const QString invoiceLineSchema = QStringLiteral(
    "Table: invoice_line\n"
    "Schema: public\n"
    "Columns (5):\n"
    "\n"
    "- invoice_line_id: int4(32,0) NOT NULL DEFAULT  [PRIMARY KEY] -- \n"
    "- invoice_id: int4(32,0) NOT NULL DEFAULT  [FK -> invoice(invoice_id)] -- \n"
    "- track_id: int4(32,0) NOT NULL DEFAULT  [FK -> track(track_id)] -- \n"
    "- unit_price: numeric(10,2) NOT NULL DEFAULT  -- \n"
    "- quantity: int4(32,0) NOT NULL DEFAULT  -- \n");

// Bad arguments, a missing table and a missing connection all come back as text, not as
// exceptions. The answer is sent to the model as a tool message, so it has to be a string in each
// case.
TEST_F(AIServiceTest, SchemaToolAnswersWithTheTableOrAnErrorText)
{
    EXPECT_EQ(answer(AIService::handleSchemaToolCall({{"table_name", "invoice_line"}}, service)), invoiceLineSchema.toStdString());
    // Naming the schema gives the same text as leaving it out, so a call without schema_name
    // resolves to public here.
    EXPECT_EQ(answer(AIService::handleSchemaToolCall({{"table_name", "invoice_line"}, {"schema_name", "public"}}, service)),
              invoiceLineSchema.toStdString());
    // No arguments, a table_name that is a number, and a wrong key are all refused with the same
    // text.
    for (const JSONValue::Object &bad : {JSONValue::Object{}, JSONValue::Object{{"table_name", 5}},
                                         JSONValue::Object{{"table", "invoice"}}})
        EXPECT_EQ(answer(AIService::handleSchemaToolCall(bad, service)),
                  "Error: Invalid arguments for get_table_schema");
    // The driver describes a missing table as one without columns.
    EXPECT_EQ(answer(AIService::handleSchemaToolCall({{"table_name", "no_such_table"}}, service)),
              "Table: no_such_table\nSchema: public\nColumns (0):\n\n");
    // This fresh service was never connected. The error it raises is folded into the answer,
    // behind a prefix that names the table.
    EXPECT_EQ(answer(AIService::handleSchemaToolCall({{"table_name", "invoice"}}, std::make_shared<DatabaseService>())),
              "Error retrieving schema for table 'invoice': No active database connection");
}

// One request makes two model calls when the first reply asks for tools: a plain call that offers
// the schema tool, then a streamed one that carries the tool answers.
TEST_F(AIServiceTest, GenerateSQLAnswersTheSchemaToolAndStreamsTheSecondCall)
{
    // The text's pieces come apart in time, as a model sends them (pieces read together arrive as one).
    Json streamedAnswer = test::AWSDouble::events({"data: {\"choices\": [{\"delta\": {\"reasoning_content\": \"hm\"}}]}\n",
                                                   "data: {\"choices\": [{\"delta\": {\"content\": \"SELECT c.first_name, SUM(i.total)\"}}]}\n",
                                                   "data: {\"choices\": [{\"delta\": {\"content\": \" FROM customer c\"}}]}\n",
                                                   "data: {\"choices\": [{\"delta\": {\"content\": \" LIMIT 5;\"}}]}\n\ndata: [DONE]\n"});
    // Chunks 2 and 3 hold the second and third pieces of text. Chunk 1 needs no delay, because the
    // reasoning in chunk 0 yields nothing that could merge with it.
    streamedAnswer["chunks"][2]["delayMs"] = 30;
    streamedAnswer["chunks"][3]["delayMs"] = 30;
    // The first reply asks for three things: a valid schema lookup, a tool that was never offered,
    // and a schema lookup whose arguments are not JSON. Each takes a different path when the
    // second request is built.
    aws.script("chat", Json::array({
        test::AWSDouble::json(Json::parse(R"({"choices": [{"message": {"content": "Let me look.", "reasoning_content": "r",
            "tool_calls": [
              {"id": "call_1", "type": "function", "function": {"name": "get_table_schema", "arguments": "{\"table_name\": \"invoice_line\"}"}},
              {"id": "call_2", "type": "function", "function": {"name": "run_query", "arguments": "{}"}},
              {"id": "call_3", "type": "function", "function": {"name": "get_table_schema", "arguments": "invoice"}}]}}]})")),
        streamedAnswer}));
    const QStringList chunks = drain(AIService::generateSQL(QStringLiteral("top 5 customers by total spent"), QStringLiteral(" \n"), service));
    // Only the text of the second reply reaches the caller. The reasoning "hm" and the first
    // reply's "Let me look." are both left out.
    EXPECT_EQ(chunks, (QStringList{"SELECT c.first_name, SUM(i.total)", " FROM customer c", " LIMIT 5;"}));

    // Credentials once at most (the process's manager may hold them already), every request signed.
    EXPECT_LE(aws.requests("GetId").size(), 1u);
    EXPECT_LE(aws.requests("sts").size(), 1u);
    const Json chats = aws.requests("chat");
    // An assertion rather than an expectation, because both entries are indexed below.
    ASSERT_EQ(chats.size(), 2u);
    for (const Json &chat : chats)
        EXPECT_EQ(chat["signature"], "valid");

    const Json first = body(chats[0]);
    // The first call asks for a complete reply, so its tool calls arrive as one JSON message.
    EXPECT_EQ(first["stream"], false);
    EXPECT_EQ(first["model"], "zai.glm-4.7");
    EXPECT_EQ(first["thinking"]["type"], "enabled");
    EXPECT_EQ(first["tools"][0]["function"]["name"], "get_table_schema");
    // Only table_name is required, which matches the schema tool answering without a schema_name.
    EXPECT_EQ(first["tools"][0]["function"]["parameters"]["required"], Json::array({"table_name"}));
    ASSERT_EQ(first["messages"].size(), 2u);
    EXPECT_EQ(first["messages"][0]["role"], "system");
    // A blank selection leaves the bare request.
    EXPECT_EQ(first["messages"][1], Json::parse(R"({"role": "user", "content": "top 5 customers by total spent"})"));

    const Json second = body(chats[1]);
    EXPECT_EQ(second["stream"], true);
    // The second call offers no tools, so the operation ends after one round of them.
    EXPECT_FALSE(second.contains("tools"));
    // The second request repeats the first one's system message unchanged and adds to the
    // conversation after it.
    EXPECT_EQ(second["messages"][0], first["messages"][0]);
    const Json &messages = second["messages"];
    // Five messages: system, user, the assistant's reply and two tool answers. There were three
    // tool calls, but run_query gets no answer of its own.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[2]["role"], "assistant");
    EXPECT_EQ(messages[2]["content"], "Let me look.");
    EXPECT_EQ(messages[2]["reasoning_content"], "r");
    // The assistant's message goes back whole, with all three calls, including the one that is
    // left unanswered.
    EXPECT_EQ(messages[2]["tool_calls"].size(), 3u);
    // Arguments that could not be parsed are returned to the model as it wrote them.
    EXPECT_EQ(messages[2]["tool_calls"][2]["function"]["arguments"], "invoice");
    // Compares the whole object, so an extra or missing key fails too. The tool_call_id ties the
    // answer to the call it belongs to.
    EXPECT_EQ(messages[3], (Json{{"role", "tool"}, {"content", invoiceLineSchema.toStdString()},
                                 {"tool_call_id", "call_1"}, {"name", "get_table_schema"}}));
    // The second tool answer belongs to call_3, which shows that call_2 was passed over and the
    // order of the others kept.
    EXPECT_EQ(messages[4]["tool_call_id"], "call_3");
    EXPECT_EQ(messages[4]["content"], "Error: Invalid arguments for get_table_schema");
}

// Each of the three scripted replies serves one generateSQL call: a full answer, an empty one and
// a server error. None asks for a tool, so each operation stops after a single request.
TEST_F(AIServiceTest, GenerateSQLWithoutToolCallsYieldsTheWholeAnswerOnce)
{
    aws.script("chat", Json::array({test::AWSDouble::json(Json::parse(R"({"choices": [{"message": {"content": "```sql\nSELECT 1;\n```"}}]})")),
                                    test::AWSDouble::json(Json::parse(R"({"choices": [{"message": {"content": ""}}]})")),
                                    {{"status", 500}, {"body", "overloaded"}}}));
    const QString selection = QStringLiteral("\nSELECT * FROM album\n");
    // The text is passed on as the model wrote it, code fences included. Only analyzeError is
    // shown trimming its answer.
    EXPECT_EQ(drain(AIService::generateSQL(QStringLiteral("add a limit"), selection, service)),
              QStringList{"```sql\nSELECT 1;\n```"});
    // The selection keeps its own line breaks. The tags add one on each side, so "\nSELECT * FROM
    // album\n" ends up with a blank line above and below it.
    EXPECT_EQ(body(aws.requests("chat")[0])["messages"][1]["content"],
              "User prompt: add a limit\n\n<selected_text>\n\nSELECT * FROM album\n\n</selected_text>\n\nConsider the selected "
              "text when generating the query. If the prompt refers to modifying, fixing, or working with existing code, use "
              "the selected text as the base and preserve its current query format unless the user explicitly asks to change it.");
    // An empty answer yields no chunk, rather than one empty chunk, and is not an error.
    EXPECT_TRUE(drain(AIService::generateSQL(QStringLiteral("q"), std::nullopt, service)).isEmpty());

    QString failure;
    EXPECT_TRUE(drain(AIService::generateSQL(QStringLiteral("q"), std::nullopt, service), &failure).isEmpty());
    // The message carries both the status and the reply's body.
    EXPECT_EQ(failure, QStringLiteral("Bedrock GLM request failed with HTTP 500: overloaded"));
    // Three operations made three requests, so the HTTP 500 was not tried again.
    EXPECT_EQ(aws.requests("chat").size(), 3u);

    // Without a connection the stream ends with the service's error, before any model call.
    drain(AIService::generateSQL(QStringLiteral("q"), std::nullopt, std::make_shared<DatabaseService>()), &failure);
    // The string still held the HTTP 500 text, so a match here means that this stream ended with
    // an error of its own.
    EXPECT_EQ(failure, QStringLiteral("No active database connection"));
    // The count is unchanged from above, so the missing connection was noticed before a request
    // went out.
    EXPECT_EQ(aws.requests("chat").size(), 3u);
}

// Takes a real driver error through the whole operation: the failed query and its error go in, and
// one model call returns the replacement text.
TEST_F(AIServiceTest, AnalyzeErrorReturnsTheTrimmedFix)
{
    std::exception_ptr failure;
    try {
        // FORM is misspelt on purpose, so that the server itself rejects the query and supplies
        // the exception.
        test::wait(service->executeRawQuery(QStringLiteral("SELECT * FORM invoice")));
    } catch (...) {
        failure = std::current_exception();
    }
    // Without a captured exception there is nothing to analyze, so the test stops here.
    ASSERT_TRUE(failure);
    // The reply has blanks and line breaks at both ends, which the result below must not have.
    aws.script("chat", Json::array({test::AWSDouble::json(Json::parse(R"({"choices": [{"message": {"content": "\n  SELECT * FROM invoice\n\n"}}]})"))}));
    EXPECT_EQ(test::wait(AIService::analyzeError(QStringLiteral("SELECT * FORM invoice"), failure, QStringLiteral("postgres"), service)),
              QStringLiteral("SELECT * FROM invoice"));

    const Json chats = aws.requests("chat");
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0]["signature"], "valid");
    const Json request = body(chats[0]);
    // Unlike generateSQL, this operation turns thinking off and offers no tools. The model gets
    // the table names in the system prompt instead.
    EXPECT_EQ(request["thinking"]["type"], "disabled");
    EXPECT_FALSE(request.contains("tools"));
    const std::string system = request["messages"][0]["content"];
    EXPECT_TRUE(system.starts_with("You fix broken postgres SQL queries for the Vorn SQL editor."));
    // Looks only for the start of the list, so the tables that follow can change without breaking
    // this. The text is streamed on failure to show what was sent.
    EXPECT_NE(system.find("<available_tables>\n- album (table)\n- artist (table)\n"), std::string::npos) << system;
    // The expected error text is built from the same exception, so the check does not depend on
    // the server's wording.
    EXPECT_EQ(request["messages"][1]["content"], ("<query>\nSELECT * FORM invoice\n</query>\n\n<error>\n"
                                                  + localizedDescription(failure) + "\n</error>").toStdString());

    // A failed listing ends the operation before any model call.
    EXPECT_THROW(test::wait(AIService::analyzeError(QStringLiteral("x"), failure, QStringLiteral("postgres"),
                                                    std::make_shared<DatabaseService>())),
                 DatabaseError);
    EXPECT_EQ(aws.requests("chat").size(), 1u);
}

// Compares each prompt in full, so a change to its wording, spacing or examples has to be made
// here as well. The database type picks one of three texts: SQL, MongoDB or Convex.
TEST(AIServicePromptTest, FixPromptsAreExact)
{
    // A type other than MongoDB or Convex gets the SQL text, with the name written in as it was
    // passed: here in the opening line and in fix rule 3.
    EXPECT_EQ(AIService::errorAnalysisSystemPrompt(QStringLiteral("supabase"), QStringLiteral("- users (table)\n- orders (view)")),
              QStringLiteral(
                  "You fix broken supabase SQL queries for the Vorn SQL editor. Your response replaces the user's query text in the editor and is executed immediately.\n"
                  "\n"
                  "Output rules:\n"
                  "- Respond with ONLY the corrected SQL statement.\n"
                  "- DO NOT wrap the output in markdown code fences (no ```, no ```sql).\n"
                  "- DO NOT include prose before or after the SQL.\n"
                  "- If you must explain something, use SQL comments (`-- ...` or `/* ... */`) inside the query.\n"
                  "- The first and last characters of your response must be part of the SQL itself.\n"
                  "\n"
                  "Fix rules:\n"
                  "1. Make the minimal change needed to resolve the error. Preserve the user's comments, whitespace, casing, and aliases.\n"
                  "2. Match table names against <available_tables> to catch typos or casing mismatches.\n"
                  "3. Return exactly one syntactically valid supabase statement.\n"
                  "\n"
                  "<available_tables>\n"
                  "- users (table)\n"
                  "- orders (view)\n"
                  "</available_tables>\n"
                  "\n"
                  "<example>\n"
                  "<query>SELECT id, emial FROM users WHERE id = 1;</query>\n"
                  "<error>column \"emial\" does not exist</error>\n"
                  "<output>SELECT id, email FROM users WHERE id = 1;</output>\n"
                  "</example>\n"
                  "\n"
                  "<example>\n"
                  "<query>SELECT * FROM ordres WHERE status = 'paid';</query>\n"
                  "<error>relation \"ordres\" does not exist</error>\n"
                  "<output>SELECT * FROM orders WHERE status = 'paid';</output>\n"
                  "</example>"));

    // Both calls below are given an empty list, which leaves a blank line between the
    // available_collections tags; the tags themselves stay.
    const QString mongo = QStringLiteral(
        "You fix broken MongoDB queries for the Vorn query editor. Your response replaces the user's query text in the editor and is executed immediately.\n"
        "\n"
        "Output rules:\n"
        "- Respond with ONLY the corrected MongoDB expression.\n"
        "- DO NOT wrap the output in markdown code fences (no ```, no ```js, no ```javascript).\n"
        "- DO NOT include prose before or after the code.\n"
        "- If you must explain something, use JavaScript comments (`// ...` or `/* ... */`) inside the expression.\n"
        "- The first and last characters of your response must be part of the expression itself.\n"
        "\n"
        "Fix rules:\n"
        "1. Make the minimal change needed to resolve the error. Preserve the user's formatting and comments.\n"
        "2. Return a read-only expression such as `db.collection.find(...)`, `db.collection.aggregate(...)`, or a chained read operation.\n"
        "3. Match collection names against <available_collections> to catch typos or casing mismatches.\n"
        "4. Return exactly one valid MongoDB expression.\n"
        "\n"
        "<available_collections>\n"
        "\n"
        "</available_collections>\n"
        "\n"
        "<example>\n"
        "<query>db.user.find({age: {$gt: 30} AND</query>\n"
        "<error>Unexpected identifier 'AND'</error>\n"
        "<output>db.users.find({ age: { $gt: 30 } })</output>\n"
        "</example>\n"
        "\n"
        "<example>\n"
        "<query>db.orders.find({ status: \"active\" }).sort(createdAt: -1)</query>\n"
        "<error>Unexpected token ':'</error>\n"
        "<output>db.orders.find({ status: \"active\" }).sort({ createdAt: -1 })</output>\n"
        "</example>");
    // The type is matched without regard to case. MONGODB gives the same text, so the name in the
    // prompt is fixed and not copied from the argument.
    EXPECT_EQ(AIService::errorAnalysisSystemPrompt(QStringLiteral("MongoDB"), QString()), mongo);
    EXPECT_EQ(AIService::errorAnalysisSystemPrompt(QStringLiteral("MONGODB"), QString()), mongo);

    // Convex has rules and examples of its own but shares the available_tables tag with the SQL
    // prompt.
    EXPECT_EQ(AIService::errorAnalysisSystemPrompt(QStringLiteral("Convex"), QStringLiteral("- tasks (table)")),
              QStringLiteral(
                  "You fix broken Convex queries for the Vorn query editor. Your response replaces the user's query text in the editor and is executed immediately.\n"
                  "\n"
                  "Output rules:\n"
                  "- Respond with ONLY the corrected Convex JavaScript query.\n"
                  "- DO NOT wrap the output in markdown code fences (no ```, no ```js, no ```javascript).\n"
                  "- DO NOT include prose before or after the code.\n"
                  "- If you must explain something, use JavaScript comments (`// ...` or `/* ... */`) inside the query.\n"
                  "- The first and last characters of your response must be part of the query itself.\n"
                  "\n"
                  "Fix rules:\n"
                  "1. Make the minimal change needed to resolve the error. Preserve the user's variable names, formatting, and comments.\n"
                  "2. Keep the `export default query({ ... })` wrapper. Return a read-only query \u2014 no mutations, no actions.\n"
                  "3. Match table names against <available_tables> to catch typos or casing mismatches.\n"
                  "4. Return exactly one valid Convex JavaScript query.\n"
                  "\n"
                  "<available_tables>\n"
                  "- tasks (table)\n"
                  "</available_tables>\n"
                  "\n"
                  "<example>\n"
                  "<query>export default query({\n"
                  "  handler: async (ctx) => {\n"
                  "    return await ctx.db.query(\"users\").take(10)\n"
                  "  }\n"
                  "})</query>\n"
                  "<error>Unexpected token ')'</error>\n"
                  "<output>export default query({\n"
                  "  handler: async (ctx) => {\n"
                  "    return await ctx.db.query(\"users\").take(10);\n"
                  "  },\n"
                  "})</output>\n"
                  "</example>\n"
                  "\n"
                  "<example>\n"
                  "<query>export default query({\n"
                  "  handler: async (ctx) => {\n"
                  "    return await ctx.db.query(\"orders\").order(desc).take(5);\n"
                  "  }\n"
                  "})</query>\n"
                  "<error>desc is not defined</error>\n"
                  "<output>export default query({\n"
                  "  handler: async (ctx) => {\n"
                  "    return await ctx.db.query(\"orders\").order(\"desc\").take(5);\n"
                  "  },\n"
                  "})</output>\n"
                  "</example>"));
}

} // namespace

namespace {

// The base fixture supplies the service and a script; a schema placed in the script is what the
// service then reports for a table.
class AIServiceSchemaTextTest : public test::DatabaseServiceFixture {};

// Each column below differs in what it has set, so that one answer shows when each addition is
// written and when it is left out. The order is type, NOT NULL, default, constraints, comment.
TEST_F(AIServiceSchemaTextTest, DescribesEachColumnWithItsAdditionsInOrder)
{
    // Leaving out the table or the columns keeps them nullopt, which gives foreign keys with less
    // and less detail.
    const auto constraint = [](ConstraintType type, std::optional<QString> table = std::nullopt,
                               std::optional<QStringList> columns = std::nullopt) {
        ConstraintInfo info;
        info.type = type;
        info.referencedTable = std::move(table);
        info.referencedColumns = std::move(columns);
        return info;
    };
    // Nullability is the text YES or NO. NO adds NOT NULL to the answer, and YES adds nothing.
    const auto column = [](QString name, QString type, QString nullable = QStringLiteral("YES")) {
        DatabaseSchemaInfo info;
        info.columnName = std::move(name);
        info.dataType = std::move(type);
        info.isNullable = std::move(nullable);
        return info;
    };
    // The schema name is empty, so the answer has no "Schema:" line, unlike the chinook one.
    DatabaseSchemaResult schema{.tableName = QStringLiteral("orders"), .schemaName = QString(), .columns = {}, .totalCount = 0};
    DatabaseSchemaInfo id = column(QStringLiteral("id"), QStringLiteral("bigint"), QStringLiteral("NO"));
    id.columnDefault = QStringLiteral("nextval('orders_id_seq')");
    id.constraints = {constraint(ConstraintType::primaryKey)};
    DatabaseSchemaInfo price = column(QStringLiteral("price"), QStringLiteral("numeric"), QStringLiteral("NO"));
    // Precision 10 with scale 2 is written as numeric(10,2).
    price.numericPrecision = 10;
    price.numericScale = 2;
    DatabaseSchemaInfo customer = column(QStringLiteral("customer_id"), QStringLiteral("integer"));
    // A precision with no scale is written alone, as integer(32).
    customer.numericPrecision = 32;
    // The four constraints give three additions. With columns the key reads "customers(id,
    // region)", without them just "accounts", and a key with no table is dropped. UNIQUE comes
    // last, as in the list.
    customer.constraints = {constraint(ConstraintType::foreignKey, QStringLiteral("customers"), QStringList{"id", "region"}),
                            constraint(ConstraintType::foreignKey, QStringLiteral("accounts")),
                            constraint(ConstraintType::foreignKey),
                            constraint(ConstraintType::unique)};
    DatabaseSchemaInfo note = column(QStringLiteral("note"), QStringLiteral("text"));
    // A default that is set but empty still writes DEFAULT with nothing after it, hence the two
    // spaces before the comment's dashes. A default that was never set writes nothing.
    note.columnDefault = QString();
    note.comment = QStringLiteral("free text");
    DatabaseSchemaInfo name = column(QStringLiteral("name"), QStringLiteral("varchar"));
    // Zero counts as no precision, so the answer reads varchar and not varchar(0,0).
    name.numericPrecision = 0; // as MySQL's catalog gives every column
    name.numericScale = 0;
    schema.columns = {id, price, customer, note, name};
    script->schema = schema;
    test::wait(service->setActiveConnection(uriConnection(DatabaseType::postgres, QStringLiteral("postgresql://db.example/shop"))));

    EXPECT_EQ(answer(AIService::handleSchemaToolCall({{"table_name", "orders"}}, service)),
              "Table: orders\n"
              "Columns (5):\n"
              "\n"
              "- id: bigint NOT NULL DEFAULT nextval('orders_id_seq') [PRIMARY KEY]\n"
              "- price: numeric(10,2) NOT NULL\n"
              "- customer_id: integer(32) [FK -> customers(id, region)] [FK -> accounts] [UNIQUE]\n"
              "- note: text DEFAULT  -- free text\n"
              "- name: varchar\n");

    // With no schema in the script the service has nothing to report, which gives a different
    // error text from that for bad arguments.
    script->schema.reset();
    // A schema_name that is not a string does not make the arguments invalid, as a bad table_name
    // does; the call still goes on to the lookup.
    EXPECT_EQ(answer(AIService::handleSchemaToolCall({{"table_name", "orders"}, {"schema_name", 3}}, service)),
              "Error: Could not retrieve schema for table 'orders'");
}

} // namespace

namespace {

// A cancelled request is aborted in flight: the stream ends at once, normally, and nothing of
// the late answer arrives.
TEST_F(AIServiceTest, GenerateSQLStopsWhenCancelled)
{
    // The only chunk is held back for 3000 ms, which leaves time to cancel while the request is
    // still waiting for its answer.
    aws.script("chat", Json::array({Json{{"status", 200},
                                         {"contentType", "application/json"},
                                         {"chunks", Json::array({Json{{"data", R"({"choices": [{"message": {"content": "SELECT 1"}}]})"},
                                                                      {"delayMs", 3000}}})}}}));
    CancellationToken cancellation;
    AsyncChannel<QString> stream = AIService::generateSQL(QStringLiteral("one"), std::nullopt, service, cancellation);
    // The lambda holds a copy of the token, and cancelling the copy reaches the stream. The timer
    // fires while the wait below runs the event loop.
    QTimer::singleShot(200, [cancellation] { cancellation.cancel(); });
    QElapsedTimer clock;
    clock.start();
    // An error would be thrown from the wait, so nullopt shows a normal end with no chunk before
    // it.
    EXPECT_EQ(test::wait(stream.next()), std::nullopt);
    // The limit lies between the cancel at 200 ms and the answer at 3000 ms, so passing it means
    // that the cancel ended the stream.
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_TRUE(stream.isClosed());
}

} // namespace

/*
 * Each test queues scripted model replies on the AWS double, sends a message through the agent,
 * and pumps the event loop until the turn ends or is stopped. It then compares three views of the
 * result: the chat's messages in memory and in the store, the notebook's blocks, and the request
 * bodies the double recorded. One turn may take several requests, since every round of tool calls
 * is answered with a further request until a reply comes without calls. Scripted replies are
 * consumed in order, so a script has to match the rounds, and any summary request, that the turn
 * will make.
 */
#include "Views/Notebook/Agent/AgentChatController.h"

#include "Models/AgentChat.h"
#include "Models/AgentMessage.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/Agent/AgentReplyMarkup.h"
#include "Services/Bedrock/BedrockGLMService.h"
#include "Services/Bedrock/CognitoCredentialManager.h"
#include "Services/Bedrock/JSONValue.h"
#include "Services/SilentAnalyticsService.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Services/Bedrock/AWSDouble.h"
#include "support/TestSupport.h"
#include "ui/Views/Notebook/Agent/AgentChatScript.h"
#include "ui/Views/Notebook/Query/QueryBlockPostgreSQLFixture.h"
#include "ui/Views/Notebook/RecordingBlockViewModels.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
using Json = nlohmann::json;
namespace pg = vorn::test::postgres;
using namespace vorn::test::agent;

namespace {

// A notebook in a real store, its window's data controller, and the agent over the AI
// service's double and the chinook sample in PostgreSQL.
class AgentChatControllerTest : public ::testing::Test {
protected:
    // Builds from the store upwards, and the order matters: the data controller needs a saved
    // notebook, the service needs the credentials, and makeAgent uses the data controller, the
    // service and the connection.
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
        VORN_REQUIRE_SERVER("VORN_TEST_PG_HOST");
        database = pg::chinookDatabase();
        ASSERT_TRUE(folder.isValid());
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        writer = std::make_unique<ModelContext>(*container);
        // Saved before the data controller exists, because that one receives only the id and the
        // container and has to find the notebook in the store.
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Untitled"), QString(), NotebookStatus::exploratory);
        writer->insert(notebook);
        writer->save();
        notebookId = notebook->id();
        data = std::make_unique<NotebookDataController>(notebookId, *container,
                                                        NotebookDataControllerDependencies{.viewModels = factory, .analytics = analytics});
        data->load();
        // The endpoints are callables that each hold their own copy of the double's address, so
        // they don't refer back to the fixture.
        credentials = std::make_shared<CognitoCredentialManager>(CognitoCredentialManager::Options{
            .cognitoEndpoint = [url = aws.cognitoURL()] { return url; }, .stsEndpoint = [url = aws.stsURL()] { return url; }});
        service = std::make_unique<BedrockGLMService>(
            BedrockGLMService::Options{.credentialManager = credentials, .chatCompletionsURL = [url = aws.chatURL()] { return url; }});
        // Not inserted into the store here. The agent receives it through setSelectedConnections;
        // the test that runs query blocks inserts it itself.
        chinook = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(database), QStringLiteral("Chinook"), ConnectionColor::blue,
                                               ConnectionEnvironment::local, database);
        agent = makeAgent();
    }

    // Makes a further agent on the same notebook, also used to look at the store as a newly opened
    // window would. The agent gets plain pointers to the data controller and the service, so it
    // must be destroyed before either is replaced.
    std::unique_ptr<AgentChatController> makeAgent()
    {
        auto controller = std::make_unique<AgentChatController>(notebookId, *container, data.get(),
                                                                AgentChatController::Options{.service = service.get()});
        controller->setSelectedConnections({chinook});
        return controller;
    }
    // Waits for the flag and the task handle together, as the flag alone drops as soon as a turn
    // is stopped while its task may still be running. Gives up after 30 seconds and returns false,
    // so callers assert on it.
    bool finishTurn() { return pumpUntil([&] { return !agent->isStreaming() && !agent->streamingTask().isValid(); }, std::chrono::seconds(30)); }
    // Accumulates over the whole test, in order of arrival; a test with several turns has to count
    // from where it stood before.
    Json chatRequests() const { return aws.requests("chat"); }
    // The double records a request's body as text, so it takes a second parse to look inside it.
    static Json body(const Json &request) { return Json::parse(request["body"].get<std::string>()); }
    // The reply as stored, read back through a context of its own.
    QStringList storedContents(const QUuid &chatId) const
    {
        // A separate context on the container shows what was saved, not the objects the agent
        // holds in memory.
        ModelContext reader(*container);
        QStringList contents;
        for (const auto &message : reader.fetch<AgentMessage>({.predicate = Predicate::equal(QStringLiteral("chatId"), chatId),
                                                               .sortBy = {SortDescriptor::forward(QStringLiteral("createdAt"))}}))
            contents << message->content();
        return contents;
    }
    // Stores a chat with messages m1, m2 and so on, odd numbers from the user and even ones from
    // the assistant, so a message's text tells both its place and its role.
    std::shared_ptr<AgentChat> storeChat(int messageCount)
    {
        auto chat = std::make_shared<AgentChat>(notebookId, QStringLiteral("Old"));
        writer->insert(chat);
        for (int index = 1; index <= messageCount; ++index) {
            auto message = std::make_shared<AgentMessage>(chat->id(), index % 2 ? AgentMessageRole::user : AgentMessageRole::assistant,
                                                          QStringLiteral("m%1").arg(index));
            // One second apart and all in the past: with 18 messages, m1 is 999 seconds old and
            // m18 is 982. Sorting by time therefore gives the numbered order, and whatever the
            // test sends comes last.
            message->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-1000 + index));
            writer->insert(message);
        }
        // Older than its own messages and than the chat load() opens, so this one doesn't become
        // the newest chat.
        chat->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-2000));
        writer->save();
        return chat;
    }

    QString database;
    // Declared before the container so that the directory outlives the store file's user.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> writer;
    QUuid notebookId;
    // Has to stand before the factory, whose initialiser takes it.
    std::shared_ptr<BlockViewModelRecorder> recorder = std::make_shared<BlockViewModelRecorder>();
    std::shared_ptr<RecordingBlockViewModelFactory> factory = std::make_shared<RecordingBlockViewModelFactory>(recorder);
    std::shared_ptr<SilentAnalyticsService> analytics = std::make_shared<SilentAnalyticsService>();
    std::unique_ptr<NotebookDataController> data;
    AWSDouble aws;
    std::shared_ptr<CognitoCredentialManager> credentials;
    std::unique_ptr<BedrockGLMService> service;
    std::shared_ptr<Connection> chinook;
    // Declared last and so destroyed first, while the data controller and the service it points to
    // are still alive.
    std::unique_ptr<AgentChatController> agent;
};

} // namespace

// One turn of three requests: the first reply calls two reading tools, the second creates the
// chart, and the third has no calls and so ends the turn.
TEST_F(AgentChatControllerTest, AThreeRoundTurnExploresBuildsAChartAndStoresTheWholeReply)
{
    // The scripted model names the connection by this id in its tool arguments, as a real one
    // would after reading it from the prompt or a tool.
    const std::string id = chinook->keychainId().toStdString();
    aws.script("chat", Json::array({
        round({{{"reasoning_content", "Look at the tables"}}, {{"content", "Let me look."}},
               toolCall(0, "call_a", "list_tables", {{"connection_keychain_id", id}}),
               toolCall(1, "call_b", "get_table_schema", {{"connection_keychain_id", id}, {"table_name", "invoice"}, {"schema_name", "public"}})}),
        round({toolCall(0, "call_c", "create_chart_block",
                        {{"title", "Invoices by country"}, {"chart_type", "bar"}, {"x_axis_column", "billing_country"},
                         {"y_axis_columns", {"invoice_id"}}, {"aggregations", {{"invoice_id", "count"}}},
                         {"connection_keychain_id", id}, {"connection_name", "Chinook"}, {"database_type", "postgres"},
                         {"database_name", database.toStdString()}, {"schema_name", "public"}, {"table_name", "invoice"}})}),
        round({{{"content", "Added a chart of invoices by country."}}}),
    }));
    agent->load();
    ASSERT_TRUE(agent->currentChat());
    QSignalSpy parts(agent.get(), &AgentChatController::streamingPartsChanged);
    agent->send(QStringLiteral("Chart invoices by country"));
    // Checked before any events are pumped: send() itself marks both the agent and the notebook as
    // streaming.
    EXPECT_TRUE(agent->isStreaming());
    EXPECT_TRUE(data->isAgentStreaming());
    ASSERT_TRUE(finishTurn());

    EXPECT_EQ(agent->error(), std::nullopt);
    EXPECT_FALSE(data->isAgentStreaming());
    EXPECT_TRUE(agent->streamingParts().isEmpty());
    // The parts have to be published while the reply grows, not once at the end, hence a lower
    // bound and not an exact count.
    EXPECT_GT(parts.count(), 4);
    // All three rounds end up in one message. Thinking and text are kept as they came, while a
    // tool call leaves only its name and a readable label; the results go to the model and not
    // into the reply.
    const QString expected = QStringLiteral("<thinking duration=\"1\">\nLook at the tables\n</thinking>\nLet me look.\n"
                                            "<tool_call name=\"list_tables\">Listing all tables</tool_call>\n"
                                            "<tool_call name=\"get_table_schema\">Reading invoice schema</tool_call>\n"
                                            "<tool_call name=\"create_chart_block\">Invoices by country</tool_call>\n"
                                            "Added a chart of invoices by country.");
    ASSERT_EQ(agent->messages().size(), 2);
    EXPECT_EQ(agent->messages().last()->content(), expected);
    EXPECT_EQ(storedContents(agent->currentChat()->id()), (QStringList{"Chart invoices by country", expected}));

    ASSERT_EQ(data->blocks().size(), 1u);
    const auto block = data->blocks().front();
    EXPECT_EQ(block->blockType(), NotebookBlockKind::chart);
    EXPECT_EQ(block->title(), QStringLiteral("Invoices by country"));
    // A block the agent makes starts out hidden in the dashboard. It is arrange_dashboard that
    // reveals blocks, and this script doesn't call it.
    EXPECT_TRUE(block->isHiddenInDashboard());
    const auto config = block->chartConfig();
    ASSERT_TRUE(config);
    // The tool's x_axis_column and y_axis_columns arrive as lists under the chart's own field
    // names, and the aggregation is then looked up by field and column.
    EXPECT_EQ(config->fields, (QMap<QString, QStringList>{{"xAxis", {"billing_country"}}, {"yAxis", {"invoice_id"}}}));
    EXPECT_EQ(config->aggregation("yAxis", "invoice_id"), AggregationFunction::count);
    EXPECT_EQ(config->tableName, QStringLiteral("invoice"));

    const Json requests = chatRequests();
    ASSERT_EQ(requests.size(), 3u);
    // The second request carries the results of the first round: one tool message for each call,
    // in call order and matched by the call's id.
    const Json second = body(requests[1]);
    EXPECT_EQ(second["max_tokens"], 32000);
    EXPECT_EQ(second["model"], "zai.glm-5");
    Json toolMessages = Json::array();
    for (const Json &message : second["messages"])
        if (message["role"] == "tool")
            toolMessages.push_back(message);
    ASSERT_EQ(toolMessages.size(), 2u);
    EXPECT_EQ(toolMessages[0]["tool_call_id"], "call_a");
    EXPECT_TRUE(toolMessages[0]["content"].get<std::string>().starts_with("Tables in Chinook:"));
    EXPECT_TRUE(toolMessages[1]["content"].get<std::string>().starts_with("Table: invoice"));
    EXPECT_EQ(second["messages"][0]["role"], "system");
    EXPECT_EQ(second["tools"].size(), 15u);
    // The chart tool's result is the last message of the third request, which is what the model's
    // closing sentence answers.
    const std::string thirdTool = body(requests[2])["messages"].back()["content"];
    EXPECT_EQ(thirdTool, "Chart block 'Invoices by country' created: Grouped column chart on invoice (x: billing_country, y: invoice_id)");

    // The chat and its messages are there for the next window on this store.
    auto reopened = makeAgent();
    reopened->load();
    // Two chats, because the newest stored one already has messages and load() puts an empty one
    // ahead of it. The finished chat is therefore at index 1.
    ASSERT_EQ(reopened->chats().size(), 2);
    reopened->selectChat(reopened->chats()[1]);
    ASSERT_EQ(reopened->messages().size(), 2);
    EXPECT_EQ(reopened->messages().last()->content(), expected);
    EXPECT_EQ(reopened->chats()[1]->title(), QStringLiteral("Chart invoices by country"));
}

// The test runs in two halves. The first round queues four blocks and a title; while the second
// reply is held back, the test reads the new blocks' ids and scripts the third round with them.
TEST_F(AgentChatControllerTest, QueuedBlocksLandInPlaceAndAnArrangementRevealsThemInDashboardOrder)
{
    const std::string id = chinook->keychainId().toStdString();
    const Json connection = {{"connection_keychain_id", id}, {"connection_name", "Chinook"}, {"database_type", "postgres"},
                             {"database_name", database.toStdString()}};
    Json query = connection;
    query.update({{"title", "Sales"}, {"query", "select billing_country, sum(total) as total from invoice group by 1"}, {"output_name", "sales"}});
    Json metric = connection;
    metric.update({{"title", "Invoices"}, {"table_name", "invoice"}, {"column", "invoice_id"}, {"aggregation", "count"}});
    Json metric2 = metric;
    // Differs from the first metric in title only, so the order of the two can be told.
    metric2["title"] = "Total";
    aws.script("chat", Json::array({
        round({toolCall(0, "q", "create_query_block", query),
               toolCall(1, "c", "create_chart_block", {{"title", "Sales chart"}, {"chart_type", "bar"}, {"x_axis_column", "billing_country"},
                                                       {"y_axis_columns", {"total"}}, {"source_query_output", "sales"}}),
               toolCall(2, "m1", "create_single_value_block", metric), toolCall(3, "m2", "create_single_value_block", metric2),
               toolCall(4, "i", "set_notebook_info", {{"title", "Sales report"}, {"description", ""}})}),
        // The model lists the blocks; the next round's script needs their ids.
        round({toolCall(0, "l", "list_notebook_blocks", Json::object())}, 1500),
    }));
    agent->load();
    agent->send(QStringLiteral("build"));
    // Must be met before the second round's reply is over, since the ids found here go into the
    // reply to the third request.
    ASSERT_TRUE(pumpUntil([&] { return data->blocks().size() == 4; }));

    // Single values gather at the top in one row; the others follow in call order.
    const auto blocks = data->blocks();
    // The calls came as query, chart, metric, metric, but the notebook holds metric, metric,
    // query, chart. The second metric is inline, which puts it in the first one's row.
    EXPECT_EQ(blocks[0]->title(), QStringLiteral("Invoices"));
    EXPECT_FALSE(blocks[0]->notebookInline());
    EXPECT_EQ(blocks[1]->title(), QStringLiteral("Total"));
    EXPECT_TRUE(blocks[1]->notebookInline());
    EXPECT_EQ(blocks[2]->title(), QStringLiteral("Sales"));
    EXPECT_EQ(blocks[3]->title(), QStringLiteral("Sales chart"));
    EXPECT_EQ(data->title(), QStringLiteral("Sales report"));
    for (const auto &block : blocks)
        EXPECT_TRUE(block->isHiddenInDashboard()) << block->title().toStdString();
    ASSERT_TRUE(blocks[2]->queryBlockConfig());
    EXPECT_EQ(blocks[2]->queryBlockConfig()->outputName, QStringLiteral("sales"));
    // The tool reformats the SQL: the script sent one lower-case line, and the block holds an
    // upper-case SELECT followed by a line break.
    EXPECT_TRUE(blocks[2]->queryBlockConfig()->queryText.startsWith(QStringLiteral("SELECT\n")));
    ASSERT_TRUE(blocks[3]->chartConfig());
    // The chart named its source by the output name "sales". That name is resolved to the id of
    // the query block created in the same round, and the id is kept in upper case without braces.
    EXPECT_EQ(blocks[3]->chartConfig()->sourceQueryBlockId, blocks[2]->id().toString(QUuid::WithoutBraces).toUpper());

    const auto idOf = [&](int index) { return blocks[index]->id().toString(QUuid::WithoutBraces).toStdString(); };
    // The arrangement mixes valid entries with values outside the permitted range, an id that
    // can't be read, and a block that is to stay hidden.
    aws.script("chat", Json::array({
        round({toolCall(0, "a", "arrange_dashboard",
                        {{"blocks", Json::array({Json{{"block_id", idOf(2)}, {"width_fraction", 1.7}, {"height", 40}},
                                                 Json{{"block_id", "not-a-uuid"}},
                                                 Json{{"block_id", idOf(3)}, {"width_fraction", 0.05}, {"inline", true}},
                                                 Json{{"block_id", idOf(0)}, {"hidden", true}},
                                                 Json{{"block_id", idOf(1)}, {"width_fraction", 0.5}, {"height", 300}}})}})}),
        round({{{"content", "Done."}}}),
    }));
    // Filled as each block's hidden flag drops, so it keeps the order of the reveals and not just
    // the end state. It is connected before the turn is pumped to its end.
    QList<QString> revealed;
    for (const auto &block : blocks)
        QObject::connect(block.get(), &NotebookBlock::isHiddenInDashboardChanged, [&revealed, block] {
            if (!block->isHiddenInDashboard())
                revealed << block->title();
        });
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(agent->error(), std::nullopt);
    EXPECT_EQ(data->viewMode(), NotebookViewMode::dashboard);
    // A sort order is the entry's index in the arrangement. The unreadable id at index 1 is passed
    // over without failing the call but still uses its number, so the visible blocks get 0, 2 and
    // 4.
    EXPECT_EQ(blocks[2]->dashboardSortOrder(), 0);
    // Sizes are clamped and not refused: a width of 1.7 becomes 1.0, 0.05 becomes 0.1, and a
    // height of 40 becomes 80. The 300 further down is within range and stays.
    EXPECT_EQ(blocks[2]->blockWidthFraction(), 1.0);
    EXPECT_EQ(blocks[2]->blockHeight(), 80.0);
    EXPECT_EQ(blocks[3]->dashboardSortOrder(), 2);
    EXPECT_EQ(blocks[3]->blockWidthFraction(), 0.1);
    EXPECT_TRUE(blocks[3]->dashboardInline());
    EXPECT_EQ(blocks[1]->dashboardSortOrder(), 4);
    EXPECT_EQ(blocks[1]->blockHeight(), 300.0);
    // The reveals may still be going on when the turn has ended, so they get their own wait.
    ASSERT_TRUE(pumpUntil([&] { return revealed.size() == 3; }, std::chrono::seconds(5)));
    // This is the dashboard order 0, 2, 4. In notebook order "Total" would have come first.
    EXPECT_EQ(revealed, (QList<QString>{"Sales", "Sales chart", "Total"}));
    EXPECT_TRUE(blocks[0]->isHiddenInDashboard());

    // The list the model read named every block with its kind.
    const Json requests = chatRequests();
    // The listing was asked for in the second reply, so its result is the last message of the
    // third request.
    const std::string listing = body(requests[2])["messages"].back()["content"];
    EXPECT_EQ(listing.substr(0, 22), "Notebook blocks (4):\n ");
    EXPECT_NE(listing.find("| type: metric | title: \"Invoices\" | column: invoice_id, aggregation: count, table: invoice"), std::string::npos);
}

// A query block the agent made or changed runs as text nobody typed: the notebook, and the next
// window on the store, refuse what the parser cannot read, where a person's block hands it to the
// server. A person's change to the text makes it theirs.
TEST_F(AgentChatControllerTest, QueryBlocksTheAgentWroteRunAsNobodyTypedThemUntilAPersonChangesTheText)
{
    // The server's own account of an unreadable text a person wrote, and the parser's refusal of
    // the same text from the agent.
    const QString unreadable = QStringLiteral("SELECT 1/0 AS x; SELEC 2");
    // The two errors tell the paths apart. Division by zero means the server got as far as the
    // first statement; the syntax error names the second one, which the parser met while reading
    // the whole text before anything ran.
    const QString serverRan = QStringLiteral("division by zero");
    const QString refused = QStringLiteral("syntax error at or near \"SELEC\"");
    // The superuser's server may run a program: the file says whether it did.
    const QString touched = QDir::temp().filePath(QStringLiteral("vorn-agent-block-%1-%2")
                                                      .arg(QCoreApplication::applicationPid())
                                                      .arg(QRandomGenerator::global()->generate64(), 0, 16));
    // The process id and the random number keep runs side by side from sharing a file. The guard
    // below also removes it when an ASSERT leaves the test early.
    QFile::remove(touched);
    const auto cleanup = qScopeGuard([&] { QFile::remove(touched); });

    // Sets no origin, and the first run below shows that the default counts as a person's text.
    const auto configFor = [&](const QString &text) {
        return QueryBlockConfig{.connectionKeychainId = chinook->keychainId(), .connectionName = QStringLiteral("Chinook"),
                                .databaseType = QStringLiteral("postgres"), .databaseName = database, .queryText = text,
                                .outputName = QString()};
    };
    auto persons = std::make_shared<NotebookBlock>(notebookId, NotebookBlockKind::query, 0);
    persons->saveQueryBlockConfig(configFor(unreadable));
    writer->insert(persons);
    // Saved, so that the blocks' runs find it.
    writer->insert(chinook);
    writer->save();
    // Replaces the fixture's recording factory with one whose view models really execute; the cast
    // in errorOfRun depends on it.
    const auto reopen = [&](std::unique_ptr<NotebookDataController> &controller, ModelContainer &store) {
        controller = std::make_unique<NotebookDataController>(
            notebookId, store,
            NotebookDataControllerDependencies{.viewModels = std::make_shared<QueryBlockFactory>(recorder), .analytics = analytics});
        controller->load();
    };
    // The agent goes first because it points to the data controller that reopen() replaces. A new
    // one is then made on the new controller.
    agent.reset();
    reopen(data, *container);
    agent = makeAgent();
    // Gives a null pointer when no block has the id, so callers pass only ids they know to be in
    // that notebook.
    const auto blockNamed = [](NotebookDataController &controller, const QUuid &id) {
        for (const auto &block : controller.blocks())
            if (block->id() == id)
                return block;
        return std::shared_ptr<NotebookBlock>();
    };
    // The error of a run of the block, once nothing of it is in flight.
    const auto errorOfRun = [&](NotebookDataController &controller, const QUuid &id) {
        const auto model = std::dynamic_pointer_cast<QueryBlockViewModel>(controller.queryViewModel(blockNamed(controller, id)));
        // Waits before the run as well as after it: otherwise a run or connection attempt already
        // under way could be the one whose error is read.
        EXPECT_TRUE(pumpUntil([&] { return !model->isExecutingQuery() && !model->isConnecting(); }, std::chrono::seconds(30)));
        wait(model->executeQuery());
        EXPECT_TRUE(pumpUntil([&] { return !model->isExecutingQuery() && !model->isConnecting(); }, std::chrono::seconds(30)));
        return model->queryError().value_or(QStringLiteral("<no error>"));
    };
    EXPECT_EQ(errorOfRun(*data, persons->id()), serverRan) << "a person's block reaches the server";

    const std::string id = chinook->keychainId().toStdString();
    const Json connection = {{"connection_keychain_id", id}, {"connection_name", "Chinook"}, {"database_type", "postgres"},
                             {"database_name", database.toStdString()}};
    // The middle statement is readable and would create the file; only the last one can't be
    // parsed. Were the statements sent one at a time, the file would exist by the time SELEC was
    // refused.
    Json created = connection;
    created.update({{"title", "Made"},
                    {"query", QStringLiteral("SELECT 1 AS one; COPY (SELECT 1) TO PROGRAM 'touch %1'; SELEC 2").arg(touched).toStdString()}});
    // Gives the person's block the very text it already had, so the only thing that can change the
    // outcome of its next run is who wrote it.
    Json updated = connection;
    updated.update({{"block_id", persons->id().toString(QUuid::WithoutBraces).toStdString()}, {"title", "Changed"}, {"query", unreadable.toStdString()}});
    aws.script("chat", Json::array({round({toolCall(0, "c", "create_query_block", created), toolCall(1, "u", "update_query_block", updated)}),
                                    round({{{"content", "Done."}}})}));
    agent->load();
    agent->send(QStringLiteral("build"));
    ASSERT_TRUE(finishTurn());
    ASSERT_EQ(data->blocks().size(), 2u);
    // The person's block was there first, so the new one is at the back; the next check makes sure
    // the two weren't confused.
    const QUuid made = data->blocks().back()->id();
    ASSERT_NE(made, persons->id());

    EXPECT_EQ(errorOfRun(*data, made), refused);
    EXPECT_EQ(errorOfRun(*data, persons->id()), refused) << "the agent's change makes the block its own";
    EXPECT_FALSE(QFile::exists(touched)) << "the agent's block ran a program on the server";

    // The next window on the store file reads the mark back.
    agent.reset();
    // Released after the agent that points to it, and before the notebook is opened again from the
    // file.
    data.reset();
    // A second container on the same file, so that the mark has to come from what was written and
    // not from objects in memory.
    auto store = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
    std::unique_ptr<NotebookDataController> next;
    reopen(next, *store);
    ASSERT_EQ(next->blocks().size(), 2u);
    EXPECT_EQ(blockNamed(*next, made)->queryBlockConfig()->origin, QueryOrigin::untyped);
    EXPECT_EQ(errorOfRun(*next, made), refused);
    EXPECT_EQ(errorOfRun(*next, persons->id()), refused);
    EXPECT_FALSE(QFile::exists(touched));

    // A person's change of the text takes the mark away, and it stays away in the store.
    const auto model = std::dynamic_pointer_cast<QueryBlockViewModel>(next->queryViewModel(blockNamed(*next, persons->id())));
    // Setting the text the block already has is not an edit, so the mark stays. An editor that
    // merely hands its text back can't make the agent's query a person's.
    model->setQueryText(model->config()->queryText);
    EXPECT_EQ(errorOfRun(*next, persons->id()), refused) << "the agent's text passed back unchanged is still the agent's";
    // The alias y in place of x is change enough. The text remains unreadable, so reaching the
    // division by zero proves that it now goes to the server.
    model->setQueryText(QStringLiteral("SELECT 1/0 AS y; SELEC 2"));
    EXPECT_EQ(errorOfRun(*next, persons->id()), serverRan);
    next->saveContext();
    ModelContext reader(*store);
    // Read through a fresh context after the save: the block the agent created keeps its mark, and
    // the one the person edited is stored as typed.
    for (const auto &block : reader.fetch<NotebookBlock>())
        EXPECT_EQ(block->queryBlockConfig()->origin, block->id() == made ? QueryOrigin::untyped : QueryOrigin::typed);
}

// Covers two ways for a round to fail: an HTTP error after a round that succeeded, and a stream
// that breaks off in the first round.
TEST_F(AgentChatControllerTest, AFailingRoundShowsTheServicesTextAndKeepsWhatEarlierRoundsProduced)
{
    aws.script("chat", Json::array({round({toolCall(0, "l", "list_notebook_blocks", Json::object())}),
                                    {{"status", 500}, {"body", "overloaded"}}}));
    agent->load();
    agent->send(QStringLiteral("go"));
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(agent->error(), QStringLiteral("Bedrock GLM request failed with HTTP 500: overloaded"));
    // The first round had finished, so its tool call is stored as the reply although the turn
    // failed. The text ends with a line break because nothing followed the call.
    EXPECT_EQ(storedContents(agent->currentChat()->id()),
              (QStringList{"go", "<tool_call name=\"list_notebook_blocks\">Listing existing blocks</tool_call>\n"}));

    // A stream cut before its end fails the turn the same way and stores nothing of it; the next
    // turn clears the error.
    Json cut = AWSDouble::events({"data: {\"choices\": [{\"delta\": {\"content\": \"par\"}}]}\n\n"});
    // Makes the double drop the connection after the fragment "par", with no proper end to the
    // stream.
    cut["drop"] = true;
    aws.script("chat", Json::array({cut, round({{{"content", "fine"}}})}));
    agent->send(QStringLiteral("again"));
    ASSERT_TRUE(finishTurn());
    EXPECT_TRUE(agent->error().has_value());
    // The messages are "go", the reply kept from the first turn, and "again". The fragment "par"
    // is not among them.
    EXPECT_EQ(agent->messages().size(), 3);
    agent->send(QStringLiteral("once more"));
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(agent->error(), std::nullopt);
    EXPECT_EQ(agent->messages().last()->content(), QStringLiteral("fine"));
}

TEST_F(AgentChatControllerTest, LongChatsSendTheAgedOutMessagesForASummaryAndLeaveThemOut)
{
    // Eighteen stored messages and the one sent below make 19, one more than a chat may have
    // before a summary is asked for.
    const auto chat = storeChat(18);
    // The summary is requested before the turn itself, so its reply is queued first. The spaces
    // and the line break around it are there to be trimmed.
    aws.script("chat", Json::array({plainAnswer("  Goals:\n- chart sales\n"), round({{{"content", "ok"}}})}));
    agent->load();
    agent->selectChat(chat);
    ASSERT_EQ(agent->messages().size(), 18);
    agent->send(QStringLiteral("m19"));
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(agent->error(), std::nullopt);

    const Json requests = chatRequests();
    ASSERT_EQ(requests.size(), 2u);
    const Json memory = body(requests[0]);
    EXPECT_EQ(memory["max_tokens"], 1200);
    EXPECT_EQ(memory["temperature"], 0.1);
    EXPECT_EQ(memory["thinking"]["type"], "disabled");
    ASSERT_EQ(memory["messages"].size(), 2u);
    EXPECT_TRUE(memory["messages"][0]["content"].get<std::string>().starts_with("You maintain compact memory for Vorn AI notebook conversations.\n"));
    // With 19 messages the latest ten are kept and the other nine, m1 to m9, go into the
    // transcript. "None" stands in for the earlier summary this chat doesn't have.
    EXPECT_EQ(memory["messages"][1]["content"],
              "<previous_summary>\nNone\n</previous_summary>\n\n<new_transcript>\nUser: m1\nAssistant: m2\nUser: m3\nAssistant: m4\nUser: m5\n"
              "Assistant: m6\nUser: m7\nAssistant: m8\nUser: m9\n</new_transcript>");
    EXPECT_EQ(agent->conversationSummary(), QStringLiteral("Goals:\n- chart sales"));
    EXPECT_EQ(agent->summarizedMessageCount(), 9);

    const Json turn = body(requests[1]);
    EXPECT_NE(turn["messages"][0]["content"].get<std::string>().find("\n\n<conversation_summary>\nGoals:\n- chart sales\n</conversation_summary>\n"),
              std::string::npos);
    // The system message plus the ten kept ones, m10 to m19. The nine summarised messages are
    // represented only by the summary inside the system prompt.
    ASSERT_EQ(turn["messages"].size(), 1u + 10u);
    EXPECT_EQ(turn["messages"][1]["content"], "m10");
    EXPECT_EQ(turn["messages"].back()["content"], "m19");
}

// A summary belongs to the chat it was requested for; switching chats while it is on its way must
// not attach it to the chat now open.
TEST_F(AgentChatControllerTest, ASummaryThatArrivesAfterAnotherChatOpenedIsDropped)
{
    const auto longChat = storeChat(18);
    Json slow = plainAnswer("Goals:\n- old chat");
    // Holds the reply back for a second, which leaves time to change chats between the request and
    // its answer.
    slow["delayMs"] = 1000;
    aws.script("chat", Json::array({slow}));
    agent->load();
    const auto fresh = agent->currentChat();
    agent->selectChat(longChat);
    agent->send(QStringLiteral("m19"));
    ASSERT_TRUE(pumpUntil([&] { return chatRequests().size() == 1; }));
    agent->selectChat(fresh);
    EXPECT_FALSE(agent->isStreaming());
    // The summary's reply has reached this process; a few turns more and it would be taken.
    ASSERT_TRUE(pumpUntil([&] { return chatRequests()[0].value("answered", false); }));
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // These are read with the fresh chat open, which must show no trace of the old chat's summary.
    EXPECT_EQ(agent->conversationSummary(), std::nullopt);
    EXPECT_EQ(agent->summarizedMessageCount(), 0);
    // The summary request is the only one: the turn that was waiting for it never went on to ask
    // the model for an answer.
    EXPECT_EQ(chatRequests().size(), 1u);
    // The 18 stored messages and m19. What the user sent is stored even though its turn was
    // abandoned.
    EXPECT_EQ(storedContents(longChat->id()).size(), 19);
}

TEST_F(AgentChatControllerTest, ASummaryIsAskedForOnlyPastEighteenMessagesOrTwelveThousandCharacters)
{
    // Entries of the chat when the turn starts (the sent message included), its character tally,
    // and how many leading messages the summary request covers (0: no request).
    const struct {
        int messages;
        int characters;
        int summarised;
    } cases[] = {{18, 0, 0}, {19, 0, 9}, {12, 12001, 2}, {12, 12000, 0}, {8, 15000, 0}};
    agent->load();
    // The latest ten messages are always kept, so 19 messages leave 9 to summarise, and 12
    // messages with 12001 characters leave 2. Exactly 18 messages or 12000 characters is not yet
    // past the limit, and 8 messages leave nothing to summarise however long they are.
    for (const auto &c : cases) {
        // One fewer than the case says, because the message sent below makes up the number.
        const auto chat = storeChat(c.messages - 1);
        agent->selectChat(chat);
        const QString sent = QStringLiteral("m%1").arg(c.messages);
        if (c.characters > 0) {
            // Pad the first message so that the tally is exactly the case's.
            int others = int(sent.size());
            for (qsizetype index = 1; index < agent->messages().size(); ++index)
                others += int(agent->messages()[index]->content().size());
            // For 12 messages and 12001 characters, m2 to m11 and the sent m12 come to 25
            // characters. The first message becomes "m" and 11975 times "x", or 11976 characters,
            // and the tally is exactly 12001.
            agent->messages().first()->setContent(QStringLiteral("m") + QString(c.characters - others - 1, QLatin1Char('x')));
            writer->save();
            agent->selectChat(chat);
        }
        // Requests pile up over the cases, so each case counts from here.
        const size_t before = chatRequests().size();
        if (c.summarised > 0)
            aws.script("chat", Json::array({plainAnswer("Goals:")}));
        // Queued behind the summary's reply, if there is one, because the summary is fetched
        // first.
        aws.script("chat", Json::array({round({{{"content", "ok"}}})}));
        agent->send(sent);
        ASSERT_TRUE(finishTurn()) << c.messages;
        const Json requests = chatRequests();
        ASSERT_EQ(requests.size(), before + (c.summarised > 0 ? 2 : 1)) << c.messages << " " << c.characters;
        EXPECT_EQ(agent->summarizedMessageCount(), c.summarised) << c.messages << " " << c.characters;
        if (c.summarised > 0) {
            const std::string request = body(requests[before])["messages"][1]["content"];
            // The transcript has to end with the last message covered: "User: m9" for nine and
            // "Assistant: m2" for two, since odd numbers are the user's.
            EXPECT_NE(request.find(QStringLiteral("\n%1: m%2\n</new_transcript>").arg(c.summarised % 2 ? "User" : "Assistant").arg(c.summarised).toStdString()),
                      std::string::npos) << request.substr(request.size() - 60);
        }
    }
}

TEST_F(AgentChatControllerTest, StoppingStoresThePartialReplyAndLeavesANewerTurnAlone)
{
    // The first turn streams a sentence and then waits; the second answers at once.
    aws.script("chat", Json::array({round({{{"reasoning_content", "Hmm"}}, {{"content", "Partial answer"}}}, 3000),
                                    round({{{"content", "Second answer"}}})}));
    agent->load();
    agent->send(QStringLiteral("first"));
    // Two parts, the thinking and the text, mean that all the scripted content has arrived and the
    // reply is now in its three-second wait.
    ASSERT_TRUE(pumpUntil([&] { return agent->streamingParts().size() == 2; }));
    // Taken before the stop, so that the old task can still be followed once a newer turn has its
    // own.
    const TaskHandle stopped = agent->streamingTask();
    // Takes effect at once: the checks below pump no events, yet the flags are down and the
    // partial reply is already a message.
    agent->cancelStreaming();
    EXPECT_FALSE(agent->isStreaming());
    EXPECT_FALSE(data->isAgentStreaming());
    EXPECT_TRUE(agent->streamingParts().isEmpty());
    ASSERT_EQ(agent->messages().size(), 2);
    EXPECT_EQ(agent->messages().last()->content(), QStringLiteral("<thinking duration=\"1\">\nHmm\n</thinking>\nPartial answer"));

    agent->send(QStringLiteral("second"));
    EXPECT_TRUE(agent->isStreaming());
    ASSERT_TRUE(pumpUntil([&] { return stopped.isFinished(); }, std::chrono::seconds(20)));
    // The stopped turn ended while the newer one may still run: it stored nothing and cleared nothing of it.
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(agent->error(), std::nullopt);
    QStringList contents;
    for (const auto &message : agent->messages())
        contents << message->content();
    EXPECT_EQ(contents, (QStringList{"first", "<thinking duration=\"1\">\nHmm\n</thinking>\nPartial answer", "second", "Second answer"}));
    EXPECT_EQ(storedContents(agent->currentChat()->id()), contents);
}

// Changes to the notebook are queued during a round and applied after it. A stop while one tool is
// still waiting must therefore drop the block another call of that round asked for.
TEST_F(AgentChatControllerTest, StoppingWhileAToolWaitsStoresTheCallsAndAppliesNothingTheRoundQueued)
{
    const std::string id = chinook->keychainId().toStdString();
    aws.script("chat", Json::array({round({{{"content", "Checking."}},
                                           toolCall(0, "call_a", "run_query", {{"connection_keychain_id", id}, {"query", "SELECT pg_sleep(2)"}}),
                                           toolCall(1, "call_b", "create_text_block", {{"title", "Notes"}, {"content", "Findings"}})}),
                                    round({{{"content", "Later"}}}, 4000)}));
    agent->load();
    agent->send(QStringLiteral("look"));
    // The text and the two calls. The query sleeps for two seconds on the server, so its call is
    // still incomplete when the stop comes.
    ASSERT_TRUE(pumpUntil([&] { return agent->streamingParts().size() == 3; }));
    EXPECT_FALSE(agent->streamingParts()[1].asToolCall()->isComplete);
    const TaskHandle stopped = agent->streamingTask();
    agent->cancelStreaming();
    EXPECT_FALSE(agent->isStreaming());
    EXPECT_FALSE(data->isAgentStreaming());
    // The calls are written down like finished ones, by label, although neither has given the
    // model a result.
    const QString partial = QStringLiteral("Checking.\n<tool_call name=\"run_query\">SELECT pg_sleep(2)</tool_call>\n"
                                           "<tool_call name=\"create_text_block\">Notes</tool_call>\n");
    EXPECT_EQ(agent->messages().last()->content(), partial);

    // A newer turn runs while the stopped one still waits for its tool: when the stopped turn
    // ends, it applies nothing and leaves the newer turn's state alone.
    agent->send(QStringLiteral("again"));
    // The sleep takes two seconds and the newer reply is held for four, so the stopped turn ends
    // while the newer one is still streaming. The checks that follow rely on that gap.
    ASSERT_TRUE(pumpUntil([&] { return stopped.isFinished(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(data->blocks().empty());
    EXPECT_TRUE(agent->isStreaming());
    EXPECT_TRUE(data->isAgentStreaming());
    EXPECT_TRUE(agent->streamingTask().isValid());
    ASSERT_TRUE(finishTurn());
    EXPECT_TRUE(data->blocks().empty());
    // One request for each turn: the stopped one never sent its tool results back for a second
    // round.
    EXPECT_EQ(chatRequests().size(), 2u);
    EXPECT_EQ(storedContents(agent->currentChat()->id()), (QStringList{"look", partial, "again", "Later"}));
}

TEST_F(AgentChatControllerTest, ChatsOpenEmptyTitleFromTheFirstMessageAndRetryReplacesTheReply)
{
    aws.script("chat", Json::array({round({{{"content", "One"}}}), round({{{"content", "Two"}}}), round({{{"content", "late"}}})}));
    agent->load();
    ASSERT_EQ(agent->chats().size(), 1);
    EXPECT_EQ(agent->currentChat()->title(), QStringLiteral("New Chat"));
    agent->load();
    EXPECT_EQ(agent->chats().size(), 1); // the empty head chat is reused

    // The title is trimmed and cut to 60 characters, so 3 spaces and 70 letters give 60 letters.
    // The message itself keeps every character.
    const QString longText = QStringLiteral("   ") + QString(70, QLatin1Char('a'));
    agent->send(longText);
    // Dropped and not queued: the turn ends with two messages, and the scripted "Two" is left for
    // the retry.
    agent->send(QStringLiteral("ignored while a turn runs"));
    ASSERT_TRUE(finishTurn());
    EXPECT_EQ(agent->currentChat()->title(), QString(60, QLatin1Char('a')));
    ASSERT_EQ(agent->messages().size(), 2);
    EXPECT_EQ(agent->messages().first()->content(), longText);

    const QUuid reply = agent->messages().last()->id();
    agent->setFeedback(AgentMessageFeedback::up, reply);
    EXPECT_EQ(agent->messages().last()->feedbackRaw(), QStringLiteral("up"));
    // Removes the reply and asks again for the same user message, so the count stays at two and
    // the old reply leaves the store as well.
    agent->retry(reply);
    ASSERT_TRUE(finishTurn());
    ASSERT_EQ(agent->messages().size(), 2);
    EXPECT_EQ(agent->messages().last()->content(), QStringLiteral("Two"));
    EXPECT_EQ(storedContents(agent->currentChat()->id()), (QStringList{longText, "Two"}));

    // A new chat abandons the running turn: nothing of it is stored, anywhere.
    const auto first = agent->currentChat();
    agent->send(QStringLiteral("third"));
    const TaskHandle abandoned = agent->streamingTask();
    // Unlike cancelStreaming(), which stores the partial reply, opening a new chat discards it.
    // The user's "third" was stored on sending and remains.
    agent->createNewChat();
    EXPECT_FALSE(agent->isStreaming());
    EXPECT_FALSE(data->isAgentStreaming());
    EXPECT_NE(agent->currentChat(), first);
    EXPECT_TRUE(agent->messages().isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return abandoned.isFinished(); }));
    EXPECT_EQ(storedContents(first->id()), (QStringList{longText, "Two", "third"}));
    EXPECT_TRUE(agent->messages().isEmpty());

    // Deleting a chat takes its messages out of the store too, and leaves only the new empty chat.
    agent->deleteChat(first);
    EXPECT_EQ(agent->chats().size(), 1);
    EXPECT_TRUE(storedContents(first->id()).isEmpty());
}

// A tool call whose arguments nest 25,000 levels fails alone: the model receives the reason as
// the call's result, and the turn goes on to its answer.
TEST_F(AgentChatControllerTest, ToolArgumentsNestedTooDeepFailTheCallWithAnErrorTheModelReceives)
{
    // Every bracket is closed, so the text is well-formed JSON and its depth is the only reason to
    // refuse it.
    const std::string deep = "{\"connection_keychain_id\": " + std::string(25000, '[') + std::string(25000, ']') + "}";
    // Spelled out by hand because the arguments have to go in as this exact text.
    const Json call = {{"tool_calls", Json::array({Json{{"index", 0}, {"id", "call_deep"}, {"type", "function"},
                                                        {"function", {{"name", "list_tables"}, {"arguments", deep}}}}})}};
    aws.script("chat", Json::array({round({call}), round({{{"content", "That did not work."}}})}));
    agent->load();
    agent->send(QStringLiteral("List the tables"));
    ASSERT_TRUE(finishTurn());
    // The failure belongs to the call and not to the turn: no error is shown to the user, and a
    // second request is made.
    EXPECT_EQ(agent->error(), std::nullopt);
    ASSERT_EQ(agent->messages().size(), 2);
    EXPECT_TRUE(agent->messages().last()->content().endsWith(QStringLiteral("That did not work.")));

    const Json requests = chatRequests();
    ASSERT_EQ(requests.size(), 2u);
    const Json second = body(requests[1]);
    const Json &last = second["messages"].back();
    EXPECT_EQ(last["role"], "tool");
    EXPECT_EQ(last["tool_call_id"], "call_deep");
    // The limit comes from the constant, so the expected text follows when the permitted depth is
    // changed.
    EXPECT_EQ(last["content"], "Error: The arguments could not be read: The JSON nests deeper than " +
                                   std::to_string(JSONValue::maximumDepth) + " levels.");
}

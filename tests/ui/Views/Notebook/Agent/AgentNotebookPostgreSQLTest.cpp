// The agent builds a notebook on chinook end to end: a notebook window over a real store (its
// data controller with the product's block view models and its block list), the chat
// controller over the AI service's double, and the blocks running against PostgreSQL.

#include "Views/Notebook/Agent/AgentChatController.h"

#include "Models/AgentChat.h"
#include "Models/AgentMessage.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/NotebookBlock.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/Bedrock/BedrockGLMService.h"
#include "Services/Bedrock/CognitoCredentialManager.h"
#include "Services/SilentAnalyticsService.h"
#include "Views/Notebook/Chart/BarChartView.h"
#include "Views/Notebook/Chart/ChartBlockViewModel.h"
#include "Views/Notebook/Chart/HorizontalBarChartView.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/NotebookViewController.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Services/Bedrock/AWSDouble.h"
#include "Shared/WindowEnvironment.h"
#include "support/PerTestSettings.h"
#include "support/TestSupport.h"
#include "ui/Views/Notebook/Agent/AgentChatScript.h"

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
using namespace vorn::test::agent;
namespace pg = vorn::test::postgres;

namespace {

const QString salesQuery = QStringLiteral("select billing_country, sum(total) as total from invoice group by billing_country order by billing_country");

class AgentNotebookPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
        VORN_REQUIRE_SERVER("VORN_TEST_PG_HOST");
        database = pg::chinookDatabase();
        ASSERT_TRUE(folder.isValid());
        credentials = std::make_shared<CognitoCredentialManager>(CognitoCredentialManager::Options{
            .cognitoEndpoint = [url = aws.cognitoURL()] { return url; }, .stsEndpoint = [url = aws.stsURL()] { return url; }});
        service = std::make_unique<BedrockGLMService>(
            BedrockGLMService::Options{.credentialManager = credentials, .chatCompletionsURL = [url = aws.chatURL()] { return url; }});

        // The saved connection and an empty notebook, as the home window leaves them.
        openStore();
        ModelContext writer(*container);
        auto chinook = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(database), QStringLiteral("Chinook"),
                                                    ConnectionColor::blue, ConnectionEnvironment::local, database);
        writer.insert(chinook);
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Untitled"), QString(), NotebookStatus::exploratory);
        writer.insert(notebook);
        writer.save();
        notebookId = notebook->id();
        keychainId = chinook->keychainId();
        ASSERT_NO_FATAL_FAILURE(openWindow());
    }
    void TearDown() override { closeWindow(); }

    void openStore()
    {
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
    }
    // A notebook window on the notebook, and the agent its panel makes with the chinook
    // connection chosen.
    void openWindow()
    {
        page = std::make_unique<QWidget>();
        WindowEnvironment::markAsWindow(page.get());
        window = new NotebookViewController(notebookId, *container, page.get());
        auto *layout = new QVBoxLayout(page.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(window);
        page->resize(1400, 900);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        data = &window->dataController();
        agent = std::make_unique<AgentChatController>(notebookId, *container, data, AgentChatController::Options{.service = service.get()});
        for (const auto &connection : data->connections())
            if (connection->keychainId() == keychainId)
                agent->setSelectedConnections({connection});
        agent->load();
    }
    void closeWindow()
    {
        agent.reset();
        data = nullptr;
        window = nullptr;
        page.reset();
        // The blocks' sessions close as their views go.
        pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    // The chart the window's chart block draws, once it shows `count` points.
    template <typename View = BarChartView>
    View *barsShowing(qsizetype count) const
    {
        View *found = nullptr;
        const bool shown = pumpUntil([&] {
            found = page->findChild<View *>();
            return found && found->isVisible() && found->data().size() == count && found->height() > 100;
        }, std::chrono::seconds(20));
        return shown ? found : nullptr;
    }
    bool finishTurn() { return pumpUntil([&] { return !agent->isStreaming() && !agent->streamingTask().isValid(); }, std::chrono::seconds(30)); }
    std::shared_ptr<NotebookBlock> blockOfKind(NotebookBlockKind kind) const
    {
        for (const auto &block : data->blocks())
            if (block->blockType() == kind)
                return block;
        return nullptr;
    }
    // The sales per country as PostgreSQL computes them, "country|total" each, in `order`.
    QStringList groupByFromSQL(const QString &order = QStringLiteral("billing_country"), int limit = 1000) const
    {
        auto server = pg::connect(database);
        return pg::exec(server.get(), QStringLiteral("select string_agg(billing_country || '|' || to_char(t, 'FM999990.00'), ';' "
                                                     "order by %1) from (select billing_country, sum(total) t from invoice "
                                                     "group by billing_country order by %1 limit %2) s")
                                          .arg(order)
                                          .arg(limit))
            .split(u';');
    }
    Json connectionArguments() const
    {
        return {{"connection_keychain_id", keychainId.toStdString()}, {"connection_name", "Chinook"},
                {"database_type", "postgres"}, {"database_name", database.toStdString()}};
    }
    // The agent's first turn: a query block of sales per country and a bar chart drawing on it.
    void buildSalesNotebook()
    {
        Json query = connectionArguments();
        query.update({{"title", "Sales by country"}, {"query", salesQuery.toStdString()}, {"output_name", "sales"}});
        aws.script("chat", Json::array({
            round({{{"content", "Building it."}}, toolCall(0, "q", "create_query_block", query),
                   toolCall(1, "c", "create_chart_block", {{"title", "Sales chart"}, {"chart_type", "bar"}, {"x_axis_column", "billing_country"},
                                                           {"y_axis_columns", {"total"}}, {"source_query_output", "sales"}})}),
            round({{{"content", "Added the sales query and its chart."}}}),
        }));
        agent->send(QStringLiteral("Chart sales by country"));
        ASSERT_TRUE(finishTurn());
        ASSERT_EQ(agent->error(), std::nullopt);
    }
    static QStringList pointsText(const QList<ChartDataPoint> &points)
    {
        QStringList text;
        for (const ChartDataPoint &point : points)
            text << point.x + u'|' + QString::number(point.y, 'f', 2);
        return text;
    }

    QString database;
    QTemporaryDir folder;
    AWSDouble aws;
    std::shared_ptr<CognitoCredentialManager> credentials;
    std::unique_ptr<BedrockGLMService> service;
    std::unique_ptr<ModelContainer> container;
    QUuid notebookId;
    QString keychainId;
    test::PerTestSettings settings;
    std::unique_ptr<QWidget> page;
    NotebookViewController *window = nullptr;
    NotebookDataController *data = nullptr;
    std::unique_ptr<AgentChatController> agent;
};

} // namespace

TEST_F(AgentNotebookPostgreSQLTest, TheAgentBuildsAQueryAndItsChartThatRunDrawAndSurviveARestart)
{
    ASSERT_NO_FATAL_FAILURE(buildSalesNotebook());

    ASSERT_EQ(data->blocks().size(), 2u);
    const auto queryBlock = blockOfKind(NotebookBlockKind::query);
    const auto chartBlock = blockOfKind(NotebookBlockKind::chart);
    ASSERT_TRUE(queryBlock && chartBlock);
    ASSERT_TRUE(chartBlock->chartConfig());
    EXPECT_EQ(chartBlock->chartConfig()->sourceQueryBlockId, queryBlock->id().toString(QUuid::WithoutBraces).toUpper());

    // The block list loads both blocks as they come into view: the query runs on chinook, and
    // the chart drawing on its output follows with the query's rows as its bars.
    const QStringList expected = groupByFromSQL();
    ASSERT_EQ(expected.size(), 24);
    BarChartView *bars = barsShowing(expected.size());
    auto queryModel = std::dynamic_pointer_cast<QueryBlockViewModel>(data->queryViewModel(queryBlock));
    auto chartModel = std::dynamic_pointer_cast<ChartBlockViewModel>(data->chartViewModel(chartBlock));
    ASSERT_TRUE(queryModel && chartModel);
    ASSERT_TRUE(bars) << "query: " << queryModel->queryError().value_or(queryModel->connectionError().value_or("no error")).toStdString()
                      << " chart: " << chartModel->chartError().value_or("no error").toStdString();
    ASSERT_TRUE(queryModel->queryResult());
    EXPECT_EQ(queryModel->queryResult()->rows.size(), expected.size());
    EXPECT_EQ(pointsText(chartModel->chartData()), expected);
    EXPECT_EQ(pointsText(bars->data()), expected);
    EXPECT_EQ(chartModel->chartError(), std::nullopt);
    EXPECT_EQ(bars->markProbes().size(), expected.size());

    // A restart: a new store over the same file and a new window find the chat, its messages
    // and the blocks, which run again.
    const QUuid chatId = agent->currentChat()->id();
    bars = nullptr;
    wait(queryModel->cleanup());
    wait(chartModel->cleanup());
    closeWindow();
    container.reset();
    openStore();
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_EQ(data->blocks().size(), 2u);
    const auto reopenedChat = std::find_if(agent->chats().begin(), agent->chats().end(), [&](const auto &chat) { return chat->id() == chatId; });
    ASSERT_NE(reopenedChat, agent->chats().end());
    agent->selectChat(*reopenedChat);
    ASSERT_EQ(agent->messages().size(), 2);
    EXPECT_EQ(agent->messages().first()->content(), QStringLiteral("Chart sales by country"));
    EXPECT_EQ(agent->messages().last()->content(),
              QStringLiteral("Building it.\n<tool_call name=\"create_query_block\">Sales by country</tool_call>\n"
                             "<tool_call name=\"create_chart_block\">Sales chart</tool_call>\n"
                             "Added the sales query and its chart."));
    EXPECT_EQ((*reopenedChat)->title(), QStringLiteral("Chart sales by country"));

    // The reopened window runs its blocks again and draws the same bars.
    bars = barsShowing(expected.size());
    ASSERT_TRUE(bars);
    EXPECT_EQ(pointsText(bars->data()), expected);
    EXPECT_EQ(bars->markProbes().size(), expected.size());
}

// A later turn rewrites both blocks while the window shows them: the query runs its new text
// and the chart, now of another type, draws the new rows.
TEST_F(AgentNotebookPostgreSQLTest, UpdatesTheAgentMakesToShownBlocksRunAndRedraw)
{
    ASSERT_NO_FATAL_FAILURE(buildSalesNotebook());
    ASSERT_TRUE(barsShowing(24));
    const auto idOf = [&](NotebookBlockKind kind) { return blockOfKind(kind)->id().toString(QUuid::WithoutBraces).toStdString(); };
    Json query = connectionArguments();
    query.update({{"block_id", idOf(NotebookBlockKind::query)}, {"title", "Top five"}, {"output_name", "sales"},
                  {"query", "select billing_country, sum(total) as total from invoice group by billing_country order by total desc limit 5"}});
    aws.script("chat", Json::array({
        round({toolCall(0, "q", "update_query_block", query),
               toolCall(1, "c", "update_chart_block", {{"block_id", idOf(NotebookBlockKind::chart)}, {"title", "Top five chart"},
                                                       {"chart_type", "groupedBar"}, {"x_axis_column", "billing_country"},
                                                       {"y_axis_columns", {"total"}}, {"source_query_output", "sales"}})}),
        round({{{"content", "Now the top five, sideways."}}}),
    }));
    agent->send(QStringLiteral("Only the top five, as horizontal bars"));
    ASSERT_TRUE(finishTurn());
    ASSERT_EQ(agent->error(), std::nullopt);

    const QStringList expected = groupByFromSQL(QStringLiteral("t desc"), 5);
    ASSERT_EQ(expected.size(), 5);
    auto *bars = barsShowing<HorizontalBarChartView>(expected.size());
    ASSERT_TRUE(bars);
    EXPECT_EQ(pointsText(bars->data()), expected);
    EXPECT_EQ(bars->markProbes().size(), expected.size());
    EXPECT_EQ(blockOfKind(NotebookBlockKind::chart)->title(), QStringLiteral("Top five chart"));
    EXPECT_EQ(page->findChild<BarChartView *>(), nullptr);
}

// Closing the window while a turn streams: the user's message is kept, the unfinished reply and
// the blocks its round would have added are not, then or when the model's answer ends later.
TEST_F(AgentNotebookPostgreSQLTest, ClosingTheWindowMidTurnKeepsTheMessageAndAddsNothingLater)
{
    Json query = connectionArguments();
    query.update({{"title", "Sales by country"}, {"query", salesQuery.toStdString()}, {"output_name", "sales"}});
    // The tool call arrives 1.5 s after the first words.
    Json first = round({{{"content", "Working on"}}, toolCall(0, "q", "create_query_block", query)});
    first["chunks"][1]["delayMs"] = 1500;
    aws.script("chat", Json::array({first, round({{{"content", "Done."}}})}));
    agent->send(QStringLiteral("Chart sales by country"));
    ASSERT_TRUE(pumpUntil([&] { return agent->streamingParts().size() == 1; }));
    const QUuid chatId = agent->currentChat()->id();
    closeWindow();
    // The model's answer has ended, or found the reader gone; a moment more and it would be taken.
    ASSERT_TRUE(pumpUntil([&] { return aws.requests("chat")[0].value("answered", false); }));
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));

    container.reset();
    openStore();
    ASSERT_NO_FATAL_FAILURE(openWindow());
    EXPECT_TRUE(data->blocks().empty());
    const auto chat = std::find_if(agent->chats().begin(), agent->chats().end(), [&](const auto &each) { return each->id() == chatId; });
    ASSERT_NE(chat, agent->chats().end());
    agent->selectChat(*chat);
    ASSERT_EQ(agent->messages().size(), 1);
    EXPECT_EQ(agent->messages().first()->content(), QStringLiteral("Chart sales by country"));
    EXPECT_EQ(aws.requests("chat").size(), 1u);
}

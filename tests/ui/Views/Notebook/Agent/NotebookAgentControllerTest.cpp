/*
 * Runs the whole agent panel on a real store in a temporary folder, with a double answering for
 * the AI service. A test scripts the replies, which are used up in order, then builds the panel
 * and acts through its widgets or the chat controller. Some effects show at once, while others,
 * above all the message list, follow only after a turn of the event loop, so most list checks come
 * after settle. finishTurn waits for the reply itself to end and is usually followed by settle.
 * Delays in the scripted replies hold a turn open while the live state is examined.
 */
#include "Views/Agent/NotebookAgentController.h"

#include "Models/AgentChat.h"
#include "Models/AgentMessage.h"
#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/Bedrock/BedrockGLMService.h"
#include "Services/Bedrock/CognitoCredentialManager.h"
#include "Services/SilentAnalyticsService.h"
#include "Shared/Palette.h"
#include "Views/Notebook/Agent/AgentChatHistoryPopoverController.h"
#include "Views/Notebook/Agent/AgentChatInputView.h"
#include "Views/Notebook/Agent/AgentMessageListController.h"
#include "Views/Notebook/Agent/AgentMessageRowView.h"
#include "Views/Notebook/Agent/AgentPanelChrome.h"
#include "Views/Agent/Markdown/MarkdownContentView.h"
#include "Views/Agent/Markdown/ThinkingBlockView.h"
#include "Views/Notebook/Agent/MessageActionBars.h"
#include "Views/Notebook/Agent/StreamingPartsView.h"
#include "Views/Notebook/NotebookDataController.h"
#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Services/Bedrock/AWSDouble.h"
#include "support/TestSupport.h"
#include "ui/Shared/MotionProbe.h"
#include "Views/Notebook/Agent/AgentAnimations.h"
#include "ui/Views/Notebook/RecordingBlockViewModels.h"

#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
using Json = nlohmann::json;

namespace {

// One streamed round of the chat-completions double; the end waits finalDelayMs.
Json round(std::initializer_list<Json> deltas, int finalDelayMs = 0)
{
    // Each delta becomes a server-sent event of its own, ended by a blank line. With no deltas
    // only the closing event remains, which gives a reply that streams nothing.
    Json chunks = Json::array();
    for (const Json &delta : deltas)
        chunks.push_back({{"data", "data: " + Json{{"choices", Json::array({Json{{"delta", delta}}})}}.dump() + "\n\n"}});
    // The delay sits on the closing event, so the text has arrived while the turn still counts as
    // streaming.
    chunks.push_back({{"data", "data: [DONE]\n\n"}, {"delayMs", finalDelayMs}});
    return {{"status", 200}, {"contentType", "text/event-stream"}, {"chunks", chunks}};
}

// The arguments travel as a string holding JSON, not as a nested object, hence the dump. The whole
// call comes in one delta, so no test here depends on joining fragments.
Json toolCall(int index, const std::string &id, const std::string &name, const Json &arguments)
{
    return {{"tool_calls", Json::array({Json{{"index", index}, {"id", id}, {"type", "function"},
                                             {"function", {{"name", name}, {"arguments", arguments.dump()}}}}})}};
}

// All the text comes in a single delta; a test that needs growth builds its own round with
// several.
Json answer(const std::string &text, int finalDelayMs = 0) { return round({{{"content", text}}}, finalDelayMs); }

// The agent panel of a notebook in a real store, over the AI service's double.
class NotebookAgentControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
        ASSERT_TRUE(folder.isValid());
        container = std::make_unique<ModelContainer>(folder.filePath("store.sqlite"), StoreSchema::version(), StoreSchema::models());
        writer = std::make_unique<ModelContext>(*container);
        auto notebook = std::make_shared<Notebook>(QStringLiteral("Untitled"), QString(), NotebookStatus::exploratory);
        writer->insert(notebook);
        // The data controller gets only the id and the container, so the notebook has to be in the
        // store before it loads.
        writer->save();
        notebookId = notebook->id();
        data = std::make_unique<NotebookDataController>(notebookId, *container,
                                                        NotebookDataControllerDependencies{.viewModels = factory, .analytics = analytics});
        data->load();
        // The endpoints are passed as functions that are asked for the address. They capture it by
        // value and so do not refer back to the fixture.
        credentials = std::make_shared<CognitoCredentialManager>(CognitoCredentialManager::Options{
            .cognitoEndpoint = [url = aws.cognitoURL()] { return url; }, .stsEndpoint = [url = aws.stsURL()] { return url; }});
        service = std::make_unique<BedrockGLMService>(
            BedrockGLMService::Options{.credentialManager = credentials, .chatCompletionsURL = [url = aws.chatURL()] { return url; }});
    }
    void TearDown() override
    {
        // The panel was built on the data controller and must go first. The service and the store
        // outlive both, as they are released only with the fixture's members.
        panel.reset();
        data.reset();
    }

    // Kept out of SetUp because tests first have to script replies, store chats or leave a pending
    // prompt for the panel to find.
    void makePanel()
    {
        panel = std::make_unique<NotebookAgentController>(*data, AgentChatController::Options{.service = service.get()});
        // A fixed size gives the list a known viewport, which the scrolling test needs to be
        // overfull.
        panel->resize(380, 520);
        panel->show();
    }
    AgentChatController &agent() { return panel->chatController(); }
    AgentMessageListController &list() { return *panel->messageListController(); }
    bool finishTurn()
    {
        // Waits for the task to be gone as well as for the flag to drop. Gives false after thirty
        // seconds, so callers assert on it. A failed run counts as finished too.
        return pumpUntil([&] { return !agent().isStreaming() && !agent().streamingTask().isValid(); }, std::chrono::seconds(30));
    }
    // One turn of the event loop: the observations run.
    static void settle()
    {
        QCoreApplication::processEvents();
        // The second call gives a turn to work that was queued during the first.
        QCoreApplication::processEvents();
    }
    // Stores a chat with alternating messages: m1 from the user, m2 as the reply, m3 from the user
    // and so on, so an even count ends with a reply. Call it before makePanel, as the tests here
    // do, so that the panel finds the chat when it loads.
    std::shared_ptr<AgentChat> storeChat(int messageCount)
    {
        auto chat = std::make_shared<AgentChat>(notebookId, QStringLiteral("Old"));
        writer->insert(chat);
        for (int index = 1; index <= messageCount; ++index) {
            auto message = std::make_shared<AgentMessage>(chat->id(), index % 2 ? AgentMessageRole::user : AgentMessageRole::assistant,
                                                          QStringLiteral("m%1").arg(index));
            // The times lie one second apart, because messages created in the same instant would
            // have no certain order. For four messages they run from 999 to 996 seconds ago.
            message->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-1000 + index));
            writer->insert(message);
        }
        // Makes the chat older than its messages and than the chat the panel opens with.
        chat->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-2000));
        writer->save();
        return chat;
    }
    // Gives the agent's own object for the chat, as the one storeChat returns belongs to the
    // writer's context. Null if the agent does not list the id.
    std::shared_ptr<AgentChat> chatWithId(const QUuid &id)
    {
        for (const auto &chat : agent().chats())
            if (chat->id() == id)
                return chat;
        return nullptr;
    }
    QStringList storedContents(const QUuid &chatId) const
    {
        // A new context reads what was really saved, not objects that another context still holds
        // in memory.
        ModelContext reader(*container);
        QStringList contents;
        for (const auto &message : reader.fetch<AgentMessage>({.predicate = Predicate::equal(QStringLiteral("chatId"), chatId),
                                                               .sortBy = {SortDescriptor::forward(QStringLiteral("createdAt"))}}))
            contents << message->content();
        return contents;
    }

    // Declared first and therefore destroyed last, after the container whose file lies in it.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> writer;
    QUuid notebookId;
    // Must stay ahead of the factory, whose initialiser uses it; members are initialised in the
    // order they are declared.
    std::shared_ptr<BlockViewModelRecorder> recorder = std::make_shared<BlockViewModelRecorder>();
    std::shared_ptr<RecordingBlockViewModelFactory> factory = std::make_shared<RecordingBlockViewModelFactory>(recorder);
    std::shared_ptr<SilentAnalyticsService> analytics = std::make_shared<SilentAnalyticsService>();
    std::unique_ptr<NotebookDataController> data;
    AWSDouble aws;
    std::shared_ptr<CognitoCredentialManager> credentials;
    std::unique_ptr<BedrockGLMService> service;
    std::unique_ptr<NotebookAgentController> panel;
};

} // namespace

TEST_F(NotebookAgentControllerTest, APendingPromptIsSentOnceBeforeAndAfterLoading)
{
    // One reply for each expected send; the request counts below show that neither prompt went out
    // twice.
    aws.script("chat", Json::array({answer("First answer"), answer("Second answer")}));
    auto chosen = std::make_shared<Connection>(DatabaseType::postgres, QStringLiteral("postgresql://localhost/x"), QStringLiteral("Picked"),
                                               ConnectionColor::blue, ConnectionEnvironment::local, QStringLiteral("x"));
    // Set before the panel exists, so building the panel has to pick both values up and clear
    // them.
    data->setPendingAgentConnections(std::vector{chosen});
    data->setPendingAgentMessage(QStringLiteral("Top artists"));
    makePanel();
    EXPECT_EQ(data->pendingAgentMessage(), std::nullopt);
    EXPECT_EQ(data->pendingAgentConnections(), std::nullopt);
    // The question is there as soon as the panel is built; its reply is added only when the turn
    // ends.
    ASSERT_EQ(agent().messages().size(), 1);
    EXPECT_EQ(agent().messages().first()->content(), "Top artists");
    EXPECT_EQ(agent().selectedConnections(), AgentConnections{chosen});
    EXPECT_EQ(panel->chatInputView()->selectedConnections(), AgentConnections{chosen});
    ASSERT_TRUE(finishTurn());
    settle();
    EXPECT_EQ(aws.requests("chat").size(), 1u);
    EXPECT_EQ(agent().messages().size(), 2);

    // A later hand-over, without connections, keeps the chosen one and sends again, once.
    data->setPendingAgentMessage(QStringLiteral("And albums"));
    // With the panel already open, the prompt is noticed in a later turn of the event loop, so
    // nothing has been sent yet at this point.
    EXPECT_EQ(agent().messages().size(), 2);
    settle();
    EXPECT_EQ(data->pendingAgentMessage(), std::nullopt);
    ASSERT_TRUE(finishTurn());
    settle();
    EXPECT_EQ(aws.requests("chat").size(), 2u);
    // Read back from the store in order of creation, which shows that both prompts went into the
    // same chat.
    EXPECT_EQ(storedContents(agent().currentChat()->id()), (QStringList{"Top artists", "First answer", "And albums", "Second answer"}));
    EXPECT_EQ(agent().selectedConnections(), AgentConnections{chosen});
}

TEST_F(NotebookAgentControllerTest, TheEmptyStateGivesWayToTheListAndSendShowsStopAtOnce)
{
    // The long delay keeps the turn open while the stop button, the list and the header are
    // checked.
    aws.script("chat", Json::array({answer("Hello there", 1500)}));
    makePanel();
    EXPECT_FALSE(panel->emptyStateView()->isHidden());
    EXPECT_TRUE(list().isHidden());
    // Composing from a chat that is still empty would only open another empty one, so the button
    // is off.
    EXPECT_FALSE(panel->headerView()->composeButton()->isEnabled());
    EXPECT_EQ(panel->headerView()->newChatButton()->shownTitle(), "New Chat");

    // A suggestion fills the input and sends nothing.
    panel->emptyStateView()->rows()[1]->setFocus();
    QTest::mouseClick(panel->emptyStateView()->rows()[1], Qt::LeftButton);
    EXPECT_EQ(panel->chatInputView()->text(), "Explore and visualize this data");
    EXPECT_TRUE(agent().messages().isEmpty());

    panel->chatInputView()->setText(QStringLiteral("Say hello"));
    QTest::keyClick(panel->chatInputView()->textView(), Qt::Key_Return);
    // Checked before any event loop turn: the button has to change within the key press, or a
    // quick second press could send again.
    EXPECT_EQ(panel->chatInputView()->sendButton()->mode(), AgentSendButton::Mode::stop);
    settle();
    EXPECT_TRUE(panel->emptyStateView()->isHidden());
    EXPECT_FALSE(list().isHidden());
    EXPECT_TRUE(panel->headerView()->composeButton()->isEnabled());
    // The chat takes its title from the first message.
    EXPECT_EQ(panel->headerView()->newChatButton()->shownTitle(), "Say hello");
    ASSERT_TRUE(finishTurn());
    settle();
    EXPECT_EQ(panel->chatInputView()->sendButton()->mode(), AgentSendButton::Mode::send);

    // Compose on a chat with messages opens an empty one and brings the suggestions back.
    QTest::mouseClick(panel->headerView()->composeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(agent().messages().isEmpty());
    EXPECT_FALSE(panel->emptyStateView()->isHidden());
    EXPECT_TRUE(list().isHidden());

    // Closing only changes the visibility flag on the data controller; the panel itself still
    // exists.
    QTest::mouseClick(panel->headerView()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(data->isRightSidebarVisible());
}

TEST_F(NotebookAgentControllerTest, TheListAppendsFinalisesInPlaceAndRebuildsOnRetryAndChatSwitch)
{
    // The delays keep each reply open long enough for its live row to be seen after settle.
    aws.script("chat", Json::array({answer("Answer one", 300), answer("Answer two", 300)}));
    const auto old = storeChat(4);
    makePanel();
    settle();
    // The panel opens on a new chat even though a stored one exists, so there are no rows yet.
    EXPECT_TRUE(list().rows().isEmpty());

    agent().send(QStringLiteral("Question"));
    settle();
    ASSERT_TRUE(list().streamingRow());
    // Kept for comparison: finding the same pointer later proves that the row was converted and
    // not replaced.
    AgentMessageRowView *live = list().streamingRow();
    EXPECT_EQ(list().rows().size(), 2);
    ASSERT_TRUE(finishTurn());
    settle();
    // The live row became the stored reply's row where it stood.
    EXPECT_EQ(list().streamingRow(), nullptr);
    ASSERT_EQ(list().rows().size(), 2);
    EXPECT_EQ(list().rows()[1], live);
    EXPECT_EQ(list().lastAssistantRow(), live);
    EXPECT_TRUE(live->isActionBarAlwaysVisible());
    EXPECT_EQ(live->contentView()->plainText(), "Answer one");
    // The count covers full rebuilds only. Appending the two rows and finalising the live one must
    // leave it at 0.
    EXPECT_EQ(list().rebuildCount(), 0);

    // Feedback is stored without touching any row.
    QTest::mouseClick(live->assistantActionBar()->thumbsDownButton(), Qt::LeftButton);
    EXPECT_EQ(agent().messages()[1]->feedback(), AgentMessageFeedback::down);
    settle();
    EXPECT_EQ(list().rows()[1], live);

    // Retry: rebuilt without the reply, then a new live row.
    QTest::mouseClick(live->assistantActionBar()->retryButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(list().rebuildCount(), 1);
    ASSERT_EQ(list().rows().size(), 2);
    EXPECT_TRUE(list().rows()[1]->isStreamingRow());
    ASSERT_TRUE(finishTurn());
    settle();
    ASSERT_EQ(list().rows().size(), 2);
    EXPECT_EQ(list().rows()[1]->contentView()->plainText(), "Answer two");
    // Finishing the second reply is again done in place, so the retry costs one rebuild in total.
    EXPECT_EQ(list().rebuildCount(), 1);

    // Another chat with messages: rebuilt; only its newest reply keeps its bar.
    agent().selectChat(chatWithId(old->id()));
    settle();
    EXPECT_EQ(list().rebuildCount(), 2);
    // The stored chat has replies in rows 1 and 3, and row 3 is the newest.
    ASSERT_EQ(list().rows().size(), 4);
    EXPECT_EQ(list().lastAssistantRow(), list().rows()[3]);
    EXPECT_FALSE(list().rows()[1]->isActionBarAlwaysVisible());
    EXPECT_TRUE(list().rows()[3]->isActionBarAlwaysVisible());

    // An empty chat empties the list; from there a chat with messages is appended, not rebuilt.
    agent().createNewChat();
    settle();
    EXPECT_TRUE(list().rows().isEmpty());
    // Emptying a filled list counts as the third rebuild, while filling an empty one does not
    // count, so the number stays at 3 below.
    EXPECT_EQ(list().rebuildCount(), 3);
    agent().selectChat(chatWithId(old->id()));
    settle();
    EXPECT_EQ(list().rows().size(), 4);
    EXPECT_EQ(list().rebuildCount(), 3);
}

TEST_F(NotebookAgentControllerTest, StoppingKeepsAPartialReplyInPlaceAndDropsAnEmptyOne)
{
    // Twenty seconds is far longer than the steps below take, so it is the stop that ends both
    // turns. The second round has no deltas and sends nothing before its late end.
    aws.script("chat", Json::array({answer("Partial answer", 20000), round({}, 20000)}));
    makePanel();
    agent().send(QStringLiteral("Long one"));
    // Stopping has to come after some text has arrived; earlier it would be the case of the empty
    // reply tested further down.
    ASSERT_TRUE(pumpUntil([&] {
        const auto &parts = agent().streamingParts();
        return !parts.isEmpty() && parts.last().asText();
    }));
    settle();
    AgentMessageRowView *live = list().streamingRow();
    ASSERT_TRUE(live);
    // While a reply streams, the send button is in stop mode, so this click cancels.
    QTest::mouseClick(panel->chatInputView()->sendButton(), Qt::LeftButton);
    settle();
    // The question and the partial reply; stopping stores what had arrived by then.
    ASSERT_EQ(agent().messages().size(), 2);
    EXPECT_EQ(list().rows().size(), 2);
    EXPECT_EQ(list().rows()[1], live);
    EXPECT_EQ(live->contentView()->plainText(), "Partial answer");

    // Stopped before anything streamed: nothing is stored and the live row goes.
    agent().send(QStringLiteral("Nothing yet"));
    settle();
    ASSERT_TRUE(list().streamingRow());
    EXPECT_TRUE(list().streamingRow()->streamingPartsView()->placeholder());
    agent().cancelStreaming();
    settle();
    // The two messages from before and the new question. The empty reply adds neither a message
    // nor a row.
    EXPECT_EQ(agent().messages().size(), 3);
    EXPECT_EQ(list().streamingRow(), nullptr);
    EXPECT_EQ(list().rows().size(), 3);
    // Keeping the partial row and removing the empty one are both done without a rebuild.
    EXPECT_EQ(list().rebuildCount(), 0);
}

TEST_F(NotebookAgentControllerTest, TheListFollowsTheBottomUnlessTheUserScrolledAway)
{
    // The text comes in two deltas, and holding back the second for a second makes the row grow
    // after the test has scrolled away.
    Json slow = round({{{"content", "Fresh"}}, {{"content", " reply"}}});
    slow["chunks"][1]["delayMs"] = 1000;
    aws.script("chat", Json::array({slow}));
    // Short of the length at which the agent summarises first.
    const auto old = storeChat(16);
    makePanel();
    agent().selectChat(chatWithId(old->id()));
    QScrollBar *bar = list().scrollArea()->verticalScrollBar();
    // A maximum above 0 shows that the messages overflow the viewport; otherwise top and bottom
    // would be the same and the test would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));

    // A distance of exactly the threshold still counts as being at the bottom.
    bar->setValue(bar->maximum() - AgentMessageListController::nearBottomThreshold);
    EXPECT_FALSE(list().userScrolledAway());
    bar->setValue(0);
    EXPECT_TRUE(list().userScrolledAway());

    // The next reply that starts brings the list to its bottom in any case.
    agent().send(QStringLiteral("More"));
    ASSERT_TRUE(pumpUntil([&] { return list().streamingRow() && bar->value() == bar->maximum(); }));
    EXPECT_FALSE(list().userScrolledAway());

    // Scrolled away while it streams: the growth and the stored reply leave the position alone.
    // The user's scroll comes in a later turn than the list's own scrolling to the bottom.
    settle();
    bar->setValue(0);
    EXPECT_TRUE(list().userScrolledAway());
    ASSERT_TRUE(finishTurn());
    settle();
    // The second delta and the finalised row both made the content taller, yet the position has
    // not moved.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(list().lastAssistantRow()->contentView()->plainText(), "Fresh reply");
}

TEST_F(NotebookAgentControllerTest, AFailedRunShowsTheBannerInsteadOfTheLiveRowUntilTheNextRun)
{
    // The first request fails with status 500. The second reply is held open so that the missing
    // banner is seen during the run, not after it.
    aws.script("chat", Json::array({AWSDouble::json({{"message", "model overloaded"}}, 500), answer("Recovered", 300)}));
    makePanel();
    agent().send(QStringLiteral("Try"));
    ASSERT_TRUE(finishTurn());
    settle();
    ASSERT_TRUE(agent().error());
    EXPECT_EQ(list().streamingRow(), nullptr);
    ASSERT_TRUE(list().errorBanner());
    // Gathers the text of every label in the banner, so the check does not depend on how they are
    // arranged.
    const QStringList texts = [&] {
        QStringList all;
        for (const QLabel *label : list().errorBanner()->findChildren<QLabel *>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains("Something went wrong"));
    EXPECT_TRUE(texts.contains(*agent().error()));

    agent().send(QStringLiteral("Again"));
    settle();
    // The banner goes when the next run starts; it does not wait for that run to succeed.
    EXPECT_EQ(list().errorBanner(), nullptr);
    // Lets the run end before the fixture takes the panel and the service down.
    ASSERT_TRUE(finishTurn());
}

TEST_F(NotebookAgentControllerTest, TheHistoryTogglesAndDeletingTheOpenChatMovesToTheFirstRemaining)
{
    const auto old = storeChat(2);
    makePanel();
    // The new, empty chat the panel opened with. Together with the stored one it makes the two
    // rows expected in the history.
    const QUuid fresh = agent().currentChat()->id();
    ASSERT_NE(fresh, old->id());

    panel->showChatHistoryPopover();
    ASSERT_TRUE(panel->chatHistoryPopover());
    EXPECT_TRUE(panel->chatHistoryPopover()->isVisible());
    // Asking again while the list is open closes it, so the header button works as a toggle.
    panel->showChatHistoryPopover();
    EXPECT_EQ(panel->chatHistoryPopover(), nullptr);

    // Choosing the old chat shows its messages and title.
    panel->showChatHistoryPopover();
    auto *history = panel->chatHistoryPopover()->findChild<AgentChatHistoryPopoverController *>();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->rows().size(), 2);
    // The row is found by id, so the test does not rely on how the history sorts the two chats.
    ChatHistoryRowView *oldRow = history->rows()[0]->chat()->id() == old->id() ? history->rows()[0] : history->rows()[1];
    QTest::mouseClick(oldRow, Qt::LeftButton);
    // The popover, the current chat and the title change within the click; the message list needs
    // another turn.
    EXPECT_EQ(panel->chatHistoryPopover(), nullptr);
    EXPECT_EQ(agent().currentChat()->id(), old->id());
    EXPECT_EQ(panel->headerView()->newChatButton()->shownTitle(), "Old");
    settle();
    EXPECT_EQ(list().rows().size(), 2);

    // Deleting the open chat moves to the first remaining one.
    panel->showChatHistoryPopover();
    // Closing dropped the earlier popover, so the controller has to be looked up again in the new
    // one.
    history = panel->chatHistoryPopover()->findChild<AgentChatHistoryPopoverController *>();
    ASSERT_TRUE(history);
    for (ChatHistoryRowView *row : history->rows())
        if (row->chat()->id() == old->id())
            row->handleDelete();
    EXPECT_EQ(panel->chatHistoryPopover(), nullptr);
    ASSERT_EQ(agent().chats().size(), 1);
    EXPECT_EQ(agent().currentChat()->id(), fresh);
    settle();
    // The remaining chat has no messages, so the suggestions take the place of the list.
    EXPECT_TRUE(list().rows().isEmpty());
    EXPECT_FALSE(panel->emptyStateView()->isHidden());
}

TEST_F(NotebookAgentControllerTest, OnChinookAToolCallShowsLiveAndARatingSurvivesARestart)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_HOST");
    namespace pg = vorn::test::postgres;
    const QString database = pg::chinookDatabase();
    auto chinook = std::make_shared<Connection>(DatabaseType::postgres, pg::uri(database), QStringLiteral("Chinook"), ConnectionColor::blue,
                                                ConnectionEnvironment::local, database);
    // The scripted call has to name the connection by this id, so the connection is made before
    // the script.
    const std::string id = chinook->keychainId().toStdString();
    // One question uses both replies: the first asks for the tool, and the second answers once the
    // tool's result has been sent back. The delay on the first keeps its block running while it is
    // inspected.
    aws.script("chat", Json::array({
        round({{{"reasoning_content", "Look at the tables"}},
               toolCall(0, "call_a", "list_tables", {{"connection_keychain_id", id}, {"schema_name", "public"}})}, 1500),
        answer("Chinook has eleven tables."),
    }));
    makePanel();
    agent().setSelectedConnections({chinook});
    agent().send(QStringLiteral("What tables are there?"));
    // While the round is open the live row holds a running thinking block with the call.
    ASSERT_TRUE(pumpUntil([&] {
        if (!list().streamingRow())
            return false;
        const auto blocks = list().streamingRow()->streamingPartsView()->entryViews();
        auto *block = blocks.isEmpty() ? nullptr : qobject_cast<ThinkingBlockView *>(blocks.first());
        return block && block->toolCallRow("call_a") && block->toolCallRow("call_a")->text == "Listing tables in public";
    }));
    EXPECT_TRUE(list().streamingRow()->streamingPartsView()->activeThinkingView());
    ASSERT_TRUE(finishTurn());
    settle();
    // Both rounds end up in one stored reply, so the chat holds just the question and that reply.
    ASSERT_EQ(agent().messages().size(), 2);
    ASSERT_EQ(list().rows().size(), 2);
    AgentMessageRowView *reply = list().rows()[1];
    EXPECT_TRUE(reply->contentView()->plainText().contains("Chinook has eleven tables."));
    QTest::mouseClick(reply->assistantActionBar()->thumbsDownButton(), Qt::LeftButton);
    const QUuid chatId = agent().currentChat()->id();

    // A new window on the same store: the rating is there.
    panel.reset();
    data = std::make_unique<NotebookDataController>(notebookId, *container,
                                                    NotebookDataControllerDependencies{.viewModels = factory, .analytics = analytics});
    data->load();
    makePanel();
    // The chat is found by id, because the former agent's objects went with its panel.
    agent().selectChat(chatWithId(chatId));
    settle();
    ASSERT_EQ(list().rows().size(), 2);
    EXPECT_TRUE(list().rows()[1]->assistantActionBar()->thumbsDownButton()->isSelected());
    EXPECT_FALSE(list().rows()[1]->assistantActionBar()->thumbsUpButton()->isSelected());
}

TEST_F(NotebookAgentControllerTest, TheHistoryStaysUnderItsButtonAndFollowsTheAppearanceWhileOpen)
{
    storeChat(1);
    makePanel();
    const auto before = Palette::shared().applicationAppearance();
    // The appearance is shared by the whole process. The guard puts it back even when an assertion
    // leaves the test early.
    const auto restore = qScopeGuard([&] { Palette::shared().setApplicationAppearance(before); });
    Palette::shared().setApplicationAppearance(false);
    panel->showChatHistoryPopover();
    QWidget *popover = panel->chatHistoryPopover();
    ASSERT_TRUE(popover);
    // Worked out anew on each call, so the check after the move uses the button's new place. The
    // list hangs 4 points below the button's bottom edge, in global coordinates.
    const auto underButton = [&] {
        const QRect button = panel->headerView()->dropdownButtonBounds();
        return panel->headerView()->mapToGlobal(QPoint(button.left(), button.bottom() + 4));
    };
    // The test platform's window frame may shift the two by a point or two.
    const auto nearButton = [&] { return (popover->pos() - underButton()).manhattanLength() <= 4; };
    EXPECT_TRUE(nearButton());
    const QPoint opened = popover->pos();

    // The section header takes the dark colour while the list is open.
    auto *history = popover->findChild<AgentChatHistoryPopoverController *>();
    ASSERT_TRUE(history);
    QLabel *section = history->findChild<QLabel *>();
    ASSERT_TRUE(section);
    EXPECT_EQ(section->palette().color(QPalette::WindowText), Palette::color(NamedColor::tertiaryLabel, false));
    Palette::shared().setApplicationAppearance(true);
    // No event loop turn lies in between: an open list has to recolour while the appearance is
    // being set.
    EXPECT_EQ(section->palette().color(QPalette::WindowText), Palette::color(NamedColor::tertiaryLabel, true));

    // The panel's window moves: the list goes with its button.
    panel->window()->move(panel->window()->pos() + QPoint(40, 25));
    // The move reaches the popover through the event loop, hence the wait. The distance is taken
    // from where the list opened, with the same small tolerance.
    ASSERT_TRUE(pumpUntil([&] { return (popover->pos() - opened - QPoint(40, 25)).manhattanLength() <= 4; }));
    EXPECT_TRUE(nearButton());
}

TEST_F(NotebookAgentControllerTest, NewRowsFadeInSlidingUpTwentyPointsUnlessMotionIsReduced)
{
    // One reply for each pass of the loop; both passes use the same chat.
    aws.script("chat", Json::array({answer("Answer one", 300), answer("Answer two", 300)}));
    makePanel();
    settle();
    for (const bool reduced : {false, true}) {
        test::ReducedMotion motion(reduced);
        // Rows of the earlier pass remain, so the new ones start at index 0 in the first pass and
        // at 2 in the second.
        const qsizetype before = list().rows().size();
        agent().send(QStringLiteral("Question"));
        settle();
        ASSERT_EQ(list().rows().size(), before + 2) << "the question's row and the live row";
        for (AgentMessageRowView *row : {list().rows()[before], list().rows()[before + 1]}) {
            auto *effect = dynamic_cast<AgentAnimations::SlideInEffect *>(row->graphicsEffect());
            if (reduced) {
                EXPECT_EQ(effect, nullptr) << "reduced motion shows the row at once";
                continue;
            }
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(effect->offset(), 20);
            EXPECT_EQ(effect->animation()->duration(), 300);
            // Only settle has run since the send, so the slide of 300 ms must still be under way.
            EXPECT_LT(effect->progress(), 1);
            EXPECT_GT(effect->currentOffset(), 0) << "still below its place";
        }
        ASSERT_TRUE(finishTurn());
        // Also keeps the slide of this pass from running into the next one.
        ASSERT_TRUE(pumpUntil([&] { return !list().rows()[before]->graphicsEffect(); })) << "the effect goes when the slide ends";
    }
}

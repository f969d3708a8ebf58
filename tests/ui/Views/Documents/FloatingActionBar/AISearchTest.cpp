/*
 * Drives the bar's AI search from a typed question to the loaded table, with a double in place of
 * the cloud model. A test scripts a reply, types a question and presses Return; the bar sends it
 * through the chat service, and the reply comes back as a filter that HostedBar records in
 * calls.loads and hands to the real table controller. The tests then read the bar's stage, the
 * controller's view state, the requests the double recorded and the analytics events. The SQLite
 * cases share a fixture, while the PostgreSQL case builds the same chain by hand.
 */
#include "ui/Views/Documents/FloatingActionBar/BarTestSupport.h"

#include "Views/Documents/FloatingActionBar/AISearchView.h"

#include "Services/Bedrock/BedrockGLMService.h"
#include "Services/Bedrock/CognitoCredentialManager.h"
#include "Services/SilentAnalyticsService.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Services/Bedrock/AWSDouble.h"

#include <QCoreApplication>
#include <QLineEdit>

using namespace vorn;
using namespace vorn::test;
namespace pg = vorn::test::postgres;

namespace {

// Builds one scripted model answer whose text sits at choices[0].message.content. A delayMs other
// than 0 asks the double to hold the reply back; with 0 the key is left out.
Json reply(const std::string &content, int delayMs = 0)
{
    Json answer = AWSDouble::json({{"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", content}}}}})}});
    if (delayMs)
        answer["delayMs"] = delayMs;
    return answer;
}

// The cloud model's double answers the bar's AI search over chinook's Track.
class AISearchTest : public ::testing::Test {
protected:
    // The order matters: the chat service needs the credential manager, and the bar needs both the
    // open Track tab and the chat service, which it gets as a bare pointer.
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
        // The lambdas copy the URLs out of the double when they are made, so they hold no
        // reference to the fixture.
        credentials = std::make_shared<CognitoCredentialManager>(CognitoCredentialManager::Options{
            .cognitoEndpoint = [url = aws.cognitoURL()] { return url; }, .stsEndpoint = [url = aws.stsURL()] { return url; }});
        chat = std::make_unique<BedrockGLMService>(
            BedrockGLMService::Options{.credentialManager = credentials, .chatCompletionsURL = [url = aws.chatURL()] { return url; }});
        tab.open(QStringLiteral("Track"));
        hosted = std::make_unique<HostedBar>(tab.instance, tab.tab, tab.controller, tab.center, std::nullopt, chat.get());
        hosted->bar->openAISearch();
        // The helpers below use view() without a null check, so a test must not go on if the
        // search view did not open.
        ASSERT_TRUE(view());
    }
    AISearchView *view() const { return hosted->bar->aiSearchView(); }
    void ask(const QString &question) const
    {
        view()->questionField()->setText(question);
        QTest::keyClick(view()->questionField(), Qt::Key_Return);
    }
    // Runs the submit effect's 0.15 s once the reply is in.
    bool answered() const
    {
        // A load is recorded when the bar hands over the reply's query, so a non-empty list means
        // the reply is in. Old entries count too: clear calls.loads before asking a second time.
        const bool in = pumpUntil([&] { return !hosted->calls.loads.isEmpty(); });
        hosted->clock.advance(150);
        return in && hosted->settled();
    }
    // The question has reached the model's double, whose reply is held back.
    bool reachedTheModel() const
    {
        return pumpUntil([&] { return !aws.requests("chat").empty(); }) && hosted->bar->processingStage() == ProcessingStage::writingQuery;
    }
    // Counts the rows in the database file by its path, apart from the controller under test.
    QString trackCount() const { return sqliteValue(tab.path, "SELECT count(*) FROM Track"); }

    // Members are destroyed from the bottom up, so the hosted bar goes before the chat service it
    // points to. The analytics must stand above the tab that is built with it.
    IsolatedSettings settings;
    AWSDouble aws;
    std::shared_ptr<CognitoCredentialManager> credentials;
    std::unique_ptr<BedrockGLMService> chat;
    std::shared_ptr<CapturingAnalytics> analytics = std::make_shared<CapturingAnalytics>();
    ChinookTab tab{analytics};
    std::unique_ptr<HostedBar> hosted;
};

TEST_F(AISearchTest, SendsTheQuestionAsItWasTypedAndLoadsTheTrimmedReply)
{
    // The blanks and the line break around the reply are there to be trimmed, while those around
    // the question below must reach the model.
    aws.script("chat", Json::array({reply("  SELECT * FROM Track WHERE TrackId = 2\n")}));
    EXPECT_FALSE(view()->sendButton()->isEnabled());
    ask(QStringLiteral(" track 2 "));
    // No wait stands between the key and these checks: Return itself must set the stage, lock the
    // field and show the stop button.
    EXPECT_EQ(hosted->bar->processingStage(), ProcessingStage::writingQuery);
    EXPECT_FALSE(view()->questionField()->isEnabled());
    EXPECT_TRUE(view()->stopButton()->isVisible());
    ASSERT_TRUE(answered());

    EXPECT_EQ(hosted->bar->filter(), QStringLiteral("SELECT * FROM Track WHERE TrackId = 2"));
    EXPECT_EQ(hosted->calls.loads, QList<std::optional<QString>>{QStringLiteral("SELECT * FROM Track WHERE TrackId = 2")});
    ASSERT_EQ(tab.controller->viewState().kind(), TableListViewState::Kind::loaded);
    EXPECT_EQ(tab.controller->viewState().result().rows.size(), 1);
    EXPECT_EQ(hosted->bar->processingStage(), ProcessingStage::idle);
    EXPECT_TRUE(view()->questionField()->text().isEmpty());
    EXPECT_EQ(hosted->bar->queryEditorPill()->statusText(), hosted->bar->filter());

    const Json requests = aws.requests("chat");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["signature"], "valid");
    // The body is recorded as text inside the JSON record, so it needs a parse of its own.
    const Json body = Json::parse(requests[0]["body"].get<std::string>());
    EXPECT_EQ(body["model"], "zai.glm-4.7");
    EXPECT_EQ(body["max_tokens"], 4096);
    EXPECT_DOUBLE_EQ(body["temperature"].get<double>(), 0.2);
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["thinking"]["type"], "disabled");
    EXPECT_FALSE(body.contains("tools"));
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    // The system message must name the open table, or the model could not know what to query.
    EXPECT_NE(body["messages"][0]["content"].get<std::string>().find("Track"), std::string::npos);
    EXPECT_EQ(body["messages"][1]["role"], "user");
    EXPECT_EQ(body["messages"][1]["content"], " track 2 ");

    // "ai_search" every time, "first_ai_feature_used" once.
    aws.script("chat", Json::array({reply("SELECT * FROM Track WHERE TrackId = 3")}));
    // The first question's load is still in the list and would make answered() stop waiting before
    // the new reply is in.
    hosted->calls.loads.clear();
    ask(QStringLiteral("🎵 3"));
    ASSERT_TRUE(answered());
    QStringList names;
    for (const auto &event : analytics->events)
        names << event.first;
    EXPECT_EQ(names, (QStringList{QStringLiteral("ai_search"), QStringLiteral("first_ai_feature_used"), QStringLiteral("ai_search")}));
    EXPECT_EQ(analytics->events[0].second.value(QStringLiteral("database_type")), QStringLiteral("sqlite"));
    // The length covers the question as typed, outer blanks included: 1 + 5 for "track" + 1 + 1 +
    // 1 = 9.
    EXPECT_EQ(analytics->events[0].second.value(QStringLiteral("query_length")).toLongLong(), 9);
    // The note emoji takes two UTF-16 units, so QString::size() would give 4; the expected 3
    // counts it once, plus the blank and the digit.
    EXPECT_EQ(analytics->events[2].second.value(QStringLiteral("query_length")).toLongLong(), 3);
    EXPECT_EQ(analytics->events[0].second.value(QStringLiteral("results_count")).toLongLong(), 0);
    EXPECT_EQ(analytics->events[1].second.value(QStringLiteral("feature_type")), QStringLiteral("ai_search"));
}

TEST_F(AISearchTest, AReplyThatWouldWriteIsRefusedAndTheTableIsIntact)
{
    aws.script("chat", Json::array({reply("DELETE FROM Track")}));
    ask(QStringLiteral("remove everything"));
    // answered() needs a recorded load, so the DELETE does get as far as the controller, and its
    // refusal shows as the error state.
    ASSERT_TRUE(answered());
    EXPECT_EQ(tab.controller->viewState().kind(), TableListViewState::Kind::error);
    EXPECT_EQ(trackCount(), QStringLiteral("3503"));
}

TEST_F(AISearchTest, StopCancelsTheRequestAndALateReplyIsDropped)
{
    // Where the focus goes while the field is disabled, as the sidebar in the window.
    auto *elsewhere = new QLineEdit(hosted->content);
    elsewhere->show();
    // The 1.5 s delay leaves time to press stop while the request is still open.
    aws.script("chat", Json::array({reply("SELECT * FROM Track WHERE TrackId = 9", 1500)}));
    view()->questionField()->setFocus();
    ask(QStringLiteral("slow question"));
    ASSERT_EQ(hosted->bar->processingStage(), ProcessingStage::writingQuery);
    // Stopping before the request has arrived would leave no late reply to drop.
    ASSERT_TRUE(reachedTheModel());
    view()->stopButton()->click();
    EXPECT_EQ(hosted->bar->processingStage(), ProcessingStage::idle);
    EXPECT_TRUE(view()->questionField()->isEnabled());
    EXPECT_TRUE(view()->questionField()->hasFocus());
    // An accepted answer clears the field, as in the first test, so this text shows whether the
    // late reply was taken.
    view()->questionField()->setText(QStringLiteral("typed meanwhile"));
    // The late reply has come back, or found the request gone; a moment more and it would be taken.
    ASSERT_TRUE(pumpUntil([&] { return aws.requests("chat")[0].value("answered", false); }));
    // The condition is never true, so this runs the event loop for the full 100 ms and its result
    // means nothing.
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(hosted->bar->filter().isEmpty());
    EXPECT_TRUE(hosted->calls.loads.isEmpty());
    EXPECT_EQ(view()->questionField()->text(), QStringLiteral("typed meanwhile"));
    // A stopped question is not recorded as a use of AI search.
    EXPECT_TRUE(analytics->events.isEmpty());
}

TEST_F(AISearchTest, LeavingAISearchDropsTheRequestAndItsProgress)
{
    aws.script("chat", Json::array({reply("SELECT * FROM Track WHERE TrackId = 9", 1500)}));
    ask(QStringLiteral("slow question"));
    ASSERT_EQ(hosted->bar->processingStage(), ProcessingStage::writingQuery);
    ASSERT_TRUE(reachedTheModel());
    // The pill's dots step every 0.5 s: 1, 2, 3, none, 1.
    QStringList shown;
    // The text is read before the clock moves, so the five entries are those at 0, 0.5, 1, 1.5 and
    // 2 s.
    for (int step = 0; step < 5; ++step) {
        shown << hosted->bar->queryEditorPill()->statusText();
        hosted->clock.advance(500);
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Writing query."), QStringLiteral("Writing query.."), QStringLiteral("Writing query..."),
                                  QStringLiteral("Writing query"), QStringLiteral("Writing query.")}));
    // Leaving the search has to do what stop does: the stage is idle at once, and the pill drops
    // its progress for its resting text.
    hosted->bar->setAction(ActionBar::main);
    EXPECT_EQ(hosted->bar->processingStage(), ProcessingStage::idle);
    EXPECT_EQ(hosted->bar->queryEditorPill()->statusText(), QStringLiteral("Query Editor"));
    // The late reply has come back, or found the request gone; a moment more and it would be taken.
    ASSERT_TRUE(pumpUntil([&] { return aws.requests("chat")[0].value("answered", false); }));
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(hosted->bar->filter().isEmpty());
    EXPECT_TRUE(hosted->calls.loads.isEmpty());
}

TEST_F(AISearchTest, AFailedRequestReturnsToIdleAndKeepsTheQuestion)
{
    // Where the focus goes while the field is disabled, as the sidebar in the window.
    auto *elsewhere = new QLineEdit(hosted->content);
    elsewhere->show();
    const Json busy = AWSDouble::json({{"error", "busy"}}, 500);
    // One failure for each of the three asks below.
    aws.script("chat", Json::array({busy, busy, busy}));
    view()->questionField()->setFocus();
    ask(QStringLiteral("anything"));
    ASSERT_TRUE(pumpUntil([&] { return hosted->bar->processingStage() == ProcessingStage::idle; }));
    EXPECT_EQ(view()->questionField()->text(), QStringLiteral("anything"));
    EXPECT_TRUE(hosted->calls.loads.isEmpty());
    // The field has the focus back: Return where the focus is asks again.
    EXPECT_TRUE(view()->questionField()->hasFocus());
    hosted->key(Qt::Key_Return);
    // The double records a request before its reply is out, so the count alone would end the wait
    // too early. An exact 2 also shows that the first failure was not sent again on its own.
    ASSERT_TRUE(pumpUntil([&] { return aws.requests("chat").size() == 2u && hosted->bar->processingStage() == ProcessingStage::idle; }));
    // Sent while the focus was elsewhere, the question leaves the focus there.
    elsewhere->setFocus();
    // A click() from code does not move the focus to the button, so the focus is still elsewhere
    // when the question goes out.
    view()->sendButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return aws.requests("chat").size() == 3u && hosted->bar->processingStage() == ProcessingStage::idle; }));
    EXPECT_TRUE(elsewhere->hasFocus());
    EXPECT_EQ(view()->questionField()->text(), QStringLiteral("anything"));
    // Return in an empty field sends nothing.
    view()->questionField()->clear();
    QTest::keyClick(view()->questionField(), Qt::Key_Return);
    EXPECT_EQ(hosted->bar->processingStage(), ProcessingStage::idle);
    EXPECT_EQ(aws.requests("chat").size(), 3u);
}

// The same refusal on the PostgreSQL of scripts/test: a 1,000-row table stays whole.
TEST(AISearchPostgreSQLTest, AReplyThatWouldWriteRunsReadOnly)
{
    VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    IsolatedSettings settings;
    AWSDouble aws;
    auto credentials = std::make_shared<CognitoCredentialManager>(CognitoCredentialManager::Options{
        .cognitoEndpoint = [url = aws.cognitoURL()] { return url; }, .stsEndpoint = [url = aws.stsURL()] { return url; }});
    // Declared ahead of the hosted bar, which takes its bare address and must be gone first.
    BedrockGLMService chat({.credentialManager = credentials, .chatCompletionsURL = [url = aws.chatURL()] { return url; }});
    // The process id keeps test runs that share a server from using the same table.
    const QString table = QStringLiteral("ai_rows_") + QString::number(QCoreApplication::applicationPid());
    auto admin = pg::connect(pg::env("VORN_TEST_PG_DATABASE"));
    pg::exec(admin.get(), QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 AS SELECT g AS id, md5(g::text) AS v FROM generate_series(1, 1000) g;").arg(table));
    NotificationCenter center;
    auto instance = connectedInstance(DatabaseType::postgres, pg::uri(), center);
    ASSERT_TRUE(instance->isReady());
    std::shared_ptr<DatabaseTab> tab;
    auto controller = openTableTab(instance, center, table, tab);
    {
        // The inner block destroys the bar before the table is dropped and the connection is
        // closed.
        HostedBar hosted(instance, tab, controller, center, std::nullopt, &chat);
        // Page 4 of 1,000 rows holds 100 rows, and Next is off.
        hosted.bar->setCurrentPage(4);
        // Page 4 at 300 a page skips 3 × 300 = 900 rows and gets the last 100, short of the limit,
        // so no page follows.
        hosted.bar->inputs().onRefresh(4, 300, false);
        ASSERT_TRUE(hosted.settled());
        EXPECT_EQ(hosted.pagination()->labelText(), QStringLiteral("Page 4"));
        // The label shows the page number for this long, then turns to the row count.
        hosted.clock.advance(Pagination::pageNumberMilliseconds);
        EXPECT_EQ(hosted.pagination()->labelText(), QStringLiteral("100 rows"));
        EXPECT_FALSE(hosted.pagination()->nextButton()->isEnabled());

        aws.script("chat", Json::array({reply(QStringLiteral("DELETE FROM %1").arg(table).toStdString())}));
        hosted.bar->openAISearch();
        hosted.bar->aiSearchView()->questionField()->setText(QStringLiteral("delete all"));
        QTest::keyClick(hosted.bar->aiSearchView()->questionField(), Qt::Key_Return);
        // The page load above was recorded in refreshes, so loads stays empty until the model's
        // query arrives.
        ASSERT_TRUE(pumpUntil([&] { return !hosted.calls.loads.isEmpty(); }));
        ASSERT_TRUE(hosted.settled());
        EXPECT_EQ(controller->viewState().kind(), TableListViewState::Kind::error);
    }
    // Counted over the admin connection, so the check does not rest on the connection that was
    // given the reply.
    EXPECT_EQ(pg::exec(admin.get(), QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringLiteral("1000"));
    pg::exec(admin.get(), QStringLiteral("DROP TABLE %1").arg(table));
    test::wait(instance->disconnect());
}

} // namespace

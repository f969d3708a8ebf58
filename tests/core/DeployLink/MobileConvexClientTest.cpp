/*
 * These tests drive MobileConvexClient against the local deployment double and check both ends of
 * each exchange. Arguments and results cross the client's interface as JSON text, so expectations
 * compare strings. Calls return tasks that wait() runs to completion and errorOf() turns into the
 * expected error, while subscriptions report to a Recorder from another thread. The double's hooks
 * drop sockets or script replies, and its statistics show what arrived. A client identifier and
 * key of its own keep each test's counters and flags apart from those of tests running in
 * parallel.
 */
#include "DeployLink/ClientError.h"
#include "DeployLink/MobileConvexClient.h"

#include "ConvexDouble.h"
#include "support/ErrorOf.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace vorn;
using namespace vorn::DeployLink;
using vorn::test::ConvexDouble;
using vorn::test::errorOf;
using vorn::test::wait;

namespace {

// Records callbacks as "update <json>" / "error <message> [<data>]", from the core's thread.
struct Recorder final : QuerySubscriber {
    // Guards events, which the core's thread appends to while the test thread reads.
    std::mutex mutex;
    std::vector<std::string> events;
    void on_update(std::string value) override
    {
        std::lock_guard lock(mutex);
        events.push_back("update " + value);
    }
    void on_error(std::string message, std::optional<std::string> value) override
    {
        std::lock_guard lock(mutex);
        events.push_back("error " + message + (value ? " " + *value : ""));
    }
    // Returns a copy made under the lock, so a caller can inspect it while further callbacks
    // arrive.
    std::vector<std::string> seen()
    {
        std::lock_guard lock(mutex);
        return events;
    }
    // Keeps the event loop running while it waits. The count covers everything since the recorder
    // was made, so a second event is awaited with 2, not 1. False means that time ran out.
    bool waitFor(std::size_t count) { return test::pumpUntil([&] { return seen().size() >= count; }); }
};

// Arguments are JSON text, so a name needs its quotes. Nothing is escaped, which suffices for the
// generated names of plain letters, digits and hyphens.
std::string name(const QString &value) { return "\"" + value.toStdString() + "\""; }

// gtest constructs a new fixture for every test, so the identifier and key below are fresh each
// time and the statistics for that identifier start from zero.
class MobileConvexClientTest : public ::testing::Test {
protected:
    void SetUp() override { VORN_REQUIRE_CONVEX(); }
    QString clientId = ConvexDouble::unique("core-test-");
    QString key = ConvexDouble::unique("k");
    nlohmann::json stats(int deployment = 1)
    {
        // The identifier goes into the URL unencoded, which suits the generated ones; a test that
        // uses other characters has to percent-encode its own.
        return ConvexDouble::hook("/_test/stats?client=" + clientId, {}, deployment);
    }
};

} // namespace

TEST_F(MobileConvexClientTest, TwoFirstUsesShareOneConnection)
{
    MobileConvexClient client(ConvexDouble::url(), clientId);
    EXPECT_EQ(wait(client.connectionAttempts()), 0); // nothing opened by creation
    // The tasks start when the calls are made, so both queries are under way before the first
    // co_await. Awaiting the first before making the second would not test two first uses at once.
    // The client is a parameter and not a capture, because a coroutine does not keep its lambda's
    // captures alive.
    auto both = [](MobileConvexClient &client) -> QCoro::Task<std::pair<std::string, std::string>> {
        auto first = client.query("test:echo", {{"n", "1"}});
        auto second = client.query("test:missing.js", {{"s", R"("x")"}}); // unknown: fails
        std::string a = co_await std::move(first);
        std::string b;
        try {
            b = co_await std::move(second);
        } catch (const ClientError &error) {
            b = error.text();
        }
        co_return std::pair{a, b};
    };
    auto [a, b] = wait(both(client));
    EXPECT_EQ(a, R"({"n":1})");
    // A position of 0 from rfind means that the text begins with this message; whatever follows is
    // left open.
    EXPECT_EQ(b.rfind("ServerError: Could not find public function for 'test:missing.js'", 0), 0u) << b;
    // The double counts the connections it received and the client counts its own attempts. Both
    // must be 1, so neither a second socket nor a silent retry goes unnoticed.
    EXPECT_EQ(stats()["connects"], 1);
    EXPECT_EQ(wait(client.connectionAttempts()), 1);
}

TEST_F(MobileConvexClientTest, FunctionFailuresKeepTheirKind)
{
    MobileConvexClient client(ConvexDouble::url(), clientId);
    // An application error keeps its data as JSON text, with the tagged integer inside untouched.
    // A plain thrown Error, further down, carries just a message and becomes a ServerError.
    const auto appError = errorOf<ClientError>(client.query("test:appError", {{"data", R"({"a":"x","b":[1,{"$integer":"AQAAAAAAAAA="}]})"}}));
    EXPECT_EQ(appError.kind(), ClientError::Kind::ConvexError);
    EXPECT_EQ(appError.data(), R"({"a":"x","b":[1,{"$integer":"AQAAAAAAAAA="}]})");
    EXPECT_EQ(errorOf<ClientError>(client.query("test:plainError", {})), ClientError::ServerError("Uncaught Error: boom"));
    const auto mutationError = errorOf<ClientError>(client.mutation("test:appError", {{"data", "[true]"}}));
    EXPECT_EQ(mutationError, ClientError::ConvexError("[true]"));
    EXPECT_EQ(wait(client.action("test:shout", {{"text", R"("hey")"}})), R"("HEY")");
    // System functions need the deploy key.
    EXPECT_EQ(errorOf<ClientError>(client.query("_system/frontend/getVersion", {})).kind(), ClientError::Kind::ServerError);
    // The key is set on the client already in use, and the query that has just been refused then
    // succeeds without a new client.
    wait(client.set_admin_auth(ConvexDouble::adminKey(), QString("acting-as is ignored")));
    EXPECT_EQ(wait(client.query("_system/frontend/getVersion", {})), R"("1.99.0")");
}

TEST_F(MobileConvexClientTest, SubscriptionForwardsFailureThenSuccessAndStopsOnCancel)
{
    MobileConvexClient client(ConvexDouble::url(), clientId);
    auto recorder = std::make_shared<Recorder>();
    auto handle = wait(client.subscribe("test:flaky", {{"name", name(key)}}, recorder));
    // The failure has to arrive before the flag is set. Otherwise the first evaluation might
    // already succeed, and the expected error event would be missing.
    ASSERT_TRUE(recorder->waitFor(1));
    EXPECT_EQ(wait(client.mutation("test:setFlag", {{"name", name(key)}})), "null");
    ASSERT_TRUE(recorder->waitFor(2));
    EXPECT_EQ(recorder->seen(), (std::vector<std::string>{"error Uncaught Error: not yet", R"(update "ready")"}));
    // The failed evaluation did not end the subscription: the deployment still holds one query for
    // this client.
    EXPECT_EQ(stats()["queries"], 1);

    handle->cancel();
    handle->cancel(); // the second call finds nothing to fire
    // Cancelling reaches the deployment some time after the call, so its count is polled.
    ASSERT_TRUE(test::pumpUntil([&] { return stats()["queries"] == 0; }));
    // Clearing the flag changes the query's result, which a live subscription would report. The
    // query after it gives a stray event time to arrive before the recorder is counted again.
    wait(client.mutation("test:setFlag", {{"name", name(key)}, {"value", "false"}}));
    EXPECT_EQ(wait(client.query("test:echo", {})), "{}");
    EXPECT_EQ(recorder->seen().size(), 2u);

    // Releasing a handle without cancel() ends its subscription as well.
    auto second = std::make_shared<Recorder>();
    auto released = wait(client.subscribe("test:counter", {{"name", name(key)}}, second));
    ASSERT_TRUE(second->waitFor(1));
    released.reset();
    EXPECT_TRUE(test::pumpUntil([&] { return stats()["queries"] == 0; }));
}

TEST_F(MobileConvexClientTest, ADroppedSocketReauthenticatesAndResubscribes)
{
    MobileConvexClient client(ConvexDouble::url(), clientId);
    wait(client.set_admin_auth(ConvexDouble::adminKey()));
    auto recorder = std::make_shared<Recorder>();
    auto handle = wait(client.subscribe("test:counter", {{"name", name(key)}}, recorder));
    ASSERT_TRUE(recorder->waitFor(1));
    // The socket is cut from the deployment's side while a subscription is live and a key is set.
    // The mutation that follows is expected to succeed without any help from the caller.
    ConvexDouble::hook("/_test/drop", {{"client", clientId.toStdString()}});
    EXPECT_EQ(wait(client.mutation("test:bump", {{"name", name(key)}, {"by", R"({"$integer":"AwAAAAAAAAA="})"}})),
              R"({"$integer":"AwAAAAAAAAA="})");
    // Waits for the value and not for a number of events, since resubscribing may deliver the old
    // value again first. The mutation's own result equals its increment because this test's
    // counter starts at zero.
    ASSERT_TRUE(test::pumpUntil([&] { return recorder->seen().back() == R"(update {"$integer":"AwAAAAAAAAA="})"; }));
    // One connection before the drop and one after it. The "admin" answer below shows that the key
    // was presented again, although set_admin_auth was called just once.
    EXPECT_EQ(stats()["connects"], 2);
    EXPECT_EQ(wait(client.query("test:whoami", {})), R"("admin")");
}

TEST_F(MobileConvexClientTest, AWrongKeyFailsWhatWaitsOnItAndTheClientGoesOn)
{
    MobileConvexClient client(ConvexDouble::url(), clientId);
    // The query waits for the connection, which then authenticates with the wrong key.
    auto waiting = client.query("_system/frontend/getVersion", {});
    wait(client.set_admin_auth("dev:wrong|key")); // accepted locally; the deployment refuses it
    // Setting the wrong key succeeds, so the refusal surfaces in the query that was waiting. It is
    // an InternalError, unlike the ServerError that a function's own failure gives.
    const auto refused = errorOf<ClientError>(std::move(waiting));
    EXPECT_EQ(refused, ClientError::InternalError("The provided admin key was invalid for this instance"));
    // The refused key is not kept: the next query runs as anonymous, and a valid key can then be
    // set on the same client.
    EXPECT_EQ(wait(client.query("test:whoami", {})), R"("anonymous")");
    wait(client.set_admin_auth(ConvexDouble::adminKey()));
    EXPECT_EQ(wait(client.query("test:whoami", {})), R"("admin")");
}

TEST_F(MobileConvexClientTest, BadInputFailsOnlyItsOwnCall)
{
    MobileConvexClient ftp("ftp://127.0.0.1/", clientId);
    // The second attempt must give the same error as the first, so a failed start neither hangs
    // nor changes later calls.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto error = errorOf<ClientError>(ftp.query("test:echo", {}));
        EXPECT_EQ(error.kind(), ClientError::Kind::InternalError);
        EXPECT_NE(error.msg().find("ftp://127.0.0.1/"), std::string::npos) << error.msg();
    }
    // Here the address itself is unusable, so setting the key fails too. That differs from an
    // https address where nobody answers, for which the key is accepted.
    EXPECT_EQ(errorOf<ClientError>(ftp.set_admin_auth("k")).kind(), ClientError::Kind::InternalError);
    // The key was not stored: the run fails for want of it, before anything is sent.
    EXPECT_EQ(errorOf<ClientError>(ftp.run_test_function("x", "{}", std::nullopt)),
              ClientError::InternalError("No deploy key set. Call set_admin_auth first."));

    MobileConvexClient client(ConvexDouble::url(), clientId);
    const auto badArgument = errorOf<ClientError>(client.query("test:echo", {{"a", "{not json"}}));
    EXPECT_EQ(badArgument.kind(), ClientError::Kind::InternalError);
    EXPECT_EQ(badArgument.msg().rfind("Invalid JSON for argument \"a\": ", 0), 0u) << badArgument.msg();

    // The scripted reply is tied to this test's key, so mutations of parallel tests do not receive
    // it. A malformed reply fails the mutation it answers.
    ConvexDouble::hook("/_test/reply-next", {{"name", key.toStdString()}, {"kind", "malformed"}});
    const auto malformed = errorOf<ClientError>(client.mutation("test:bump", {{"name", name(key)}}));
    EXPECT_EQ(malformed.kind(), ClientError::Kind::InternalError);
    EXPECT_EQ(malformed.msg().rfind("Malformed reply from the deployment", 0), 0u) << malformed.msg();

    // A frame that is not JSON: the client starts over on a new connection and goes on.
    ConvexDouble::hook("/_test/reply-next", {{"name", key.toStdString()}, {"kind", "garbage"}});
    // Unlike the malformed case, this mutation must complete, because wait() would throw its error
    // and fail the test.
    wait(client.mutation("test:bump", {{"name", name(key)}}));
    EXPECT_EQ(wait(client.query("test:echo", {{"ok", "true"}})), R"({"ok":true})");
    // A lower bound, as the number of reconnections is not fixed: at least the first connection
    // and its replacement.
    EXPECT_GE(stats()["connects"], 2);
}

TEST_F(MobileConvexClientTest, TestFunctionRunSendsOneBodyAndReadsOnlyTheReplyBody)
{
    MobileConvexClient client(ConvexDouble::url(), clientId);
    const std::string marker = key.toStdString();
    // The marker is a JavaScript comment within the source, by which this test later finds its own
    // requests. The arguments are invalid as well, yet the error names the key, so the key is
    // checked first.
    EXPECT_EQ(errorOf<ClientError>(client.run_test_function(QString::fromStdString("// " + marker), "not json", std::nullopt)),
              ClientError::InternalError("No deploy key set. Call set_admin_auth first."));
    wait(client.set_admin_auth(ConvexDouble::adminKey()));
    EXPECT_EQ(errorOf<ClientError>(client.run_test_function("x", "", std::nullopt)).msg().rfind("Invalid JSON args: ", 0), 0u);

    const QString source = QString::fromStdString("// " + marker + "\nexport default query({handler: async (ctx, args) => args})");
    EXPECT_EQ(wait(client.run_test_function(source, "[1,{\"$integer\":\"AQAAAAAAAAA=\"}]", QString())),
              R"([1,{"$integer":"AQAAAAAAAAA="}])");
    std::vector<std::string> sent;
    // The named copy has to outlive the loop. Looping over stats()["testFunctionBodies"] directly
    // would leave a reference into a destroyed temporary.
    const nlohmann::json recorded = stats();
    for (const auto &body : recorded["testFunctionBodies"])
        if (body.get<std::string>().find(marker) != std::string::npos)
            sent.push_back(body);
    const nlohmann::json sourceLiteral = source.toStdString();
    ASSERT_EQ(sent.size(), 1u); // the run without a key sent nothing
    // The whole body is compared as text, which fixes the order of the fields and shows that the
    // arguments are passed on as JSON, not as a quoted string.
    EXPECT_EQ(sent[0], R"({"adminKey":)" + nlohmann::json(ConvexDouble::adminKey().toStdString()).dump() +
                           R"(,"bundle":{"path":"testQuery.js","source":)" + sourceLiteral.dump() +
                           R"(},"args":[1,{"$integer":"AQAAAAAAAAA="}],"format":"convex_encoded_json","componentId":""})");

    struct Reply {
        int status;
        const char *contentType;
        const char *body;
        // A string stands for the text of a successful result, a ClientError for the expected
        // failure.
        std::variant<std::string, ClientError> expected;
    };
    // The body decides, not the HTTP status: a success body under status 500 still yields its
    // value, with b before a as sent. A missing value reads as null. Without a usable errorMessage
    // the whole body becomes the message, even when it has a "message" field, but the 400 reply,
    // which has no "status", gives its "message" alone.
    const Reply replies[] = {
        {500, "application/json", R"({"status":"success","value":{"b":1,"a":2}})", std::string(R"({"b":1,"a":2})")},
        {200, "application/json", R"({"status":"success"})", std::string("null")},
        {200, "application/json", R"({"status":"error","errorMessage":"Uncaught Error: boom"})",
         ClientError::ServerError("Uncaught Error: boom")},
        {200, "application/json", R"({"status":"error","errorMessage":null,"message":"m"})",
         ClientError::ServerError(R"({"status":"error","errorMessage":null,"message":"m"})")},
        {400, "application/json", R"({"code":"BadKey","message":"refused"})", ClientError::ServerError("refused")},
        {200, "application/json", R"([1,2])", ClientError::ServerError("[1,2]")},
    };
    for (const auto &reply : replies) {
        ConvexDouble::hook("/_test/test-function-reply",
                           {{"match", marker}, {"status", reply.status}, {"contentType", reply.contentType}, {"body", reply.body}});
        if (auto *text = std::get_if<std::string>(&reply.expected))
            EXPECT_EQ(wait(client.run_test_function(source, "{}", std::nullopt)), *text) << reply.body;
        else
            EXPECT_EQ(errorOf<ClientError>(client.run_test_function(source, "{}", std::nullopt)), std::get<ClientError>(reply.expected)) << reply.body;
    }
    // An HTML page is not JSON and yields an InternalError, whereas the JSON replies above that
    // report a failure yield a ServerError.
    ConvexDouble::hook("/_test/test-function-reply", {{"match", marker}, {"status", 502}, {"contentType", "text/html"}, {"body", "<html>Bad gateway</html>"}});
    EXPECT_EQ(errorOf<ClientError>(client.run_test_function(source, "{}", std::nullopt)).kind(), ClientError::Kind::InternalError);

    MobileConvexClient unreachable("https://127.0.0.1:1", clientId);
    wait(unreachable.set_admin_auth("k")); // unreachable, still stored
    EXPECT_EQ(errorOf<ClientError>(unreachable.run_test_function("x", "{}", std::nullopt)).kind(), ClientError::Kind::InternalError);
}

TEST_F(MobileConvexClientTest, TestFunctionRunSendsTheDeploymentPathAsWritten)
{
    // A trailing slash is kept: the request target begins with two slashes, and the deployment's
    // answer (here: no such route) decides.
    MobileConvexClient client(ConvexDouble::url() + "/", clientId);
    wait(client.set_admin_auth(ConvexDouble::adminKey()));
    const std::string marker = key.toStdString();
    const auto error = errorOf<ClientError>(client.run_test_function(QString::fromStdString("// " + marker), "{}", std::nullopt));
    EXPECT_EQ(error, ClientError::ServerError("No route //api/run_test_function"));
    std::vector<std::string> lines;
    const nlohmann::json recorded = stats();
    for (const auto &request : recorded["testFunctionRequests"])
        if (request["body"].get<std::string>().find(marker) != std::string::npos)
            lines.push_back(request["requestLine"]);
    // Comparing the whole list also shows that there was one request: the path was not tidied, and
    // no second form of it was tried after the refusal.
    EXPECT_EQ(lines, std::vector<std::string>{"POST //api/run_test_function HTTP/1.1"});
}

TEST_F(MobileConvexClientTest, AClientIdWithAControlCharacterIsNeverSentAndEveryAttemptFails)
{
    // Tab is a header's own whitespace: that identifier connects and is sent as written.
    const QString tabbed = clientId + "\tv1";
    MobileConvexClient client(ConvexDouble::url(), tabbed);
    EXPECT_EQ(wait(client.query("test:echo", {{"n", "1"}})), R"({"n":1})");
    // Encoded for the URL here, the identifier must match what the double took from the header,
    // tab included.
    EXPECT_EQ(ConvexDouble::hook("/_test/stats?client=" + QString::fromLatin1(QUrl::toPercentEncoding(tabbed)))["connects"], 1);

    // The control characters are tried after the valid identifier: line breaks, which would end
    // the header's line, and others such as DEL and escape, which are refused in the same way.
    for (const char *control : {"\nX-Injected: 1", "\r", "\x01", "\x7f", "\x1b[0m"}) {
        SCOPED_TRACE(control);
        MobileConvexClient bad(ConvexDouble::url(), clientId + control);
        wait(bad.set_admin_auth("k")); // builds the sync client, which tries to connect
        QString error;
        // The attempt runs in the background, so its error is polled. The assignment inside the
        // condition keeps the last text read for the comparison that follows.
        ASSERT_TRUE(test::pumpUntil([&] { return !(error = wait(bad.lastConnectionError())).isEmpty(); }));
        EXPECT_EQ(error, "The client identifier holds a control character and cannot be sent as the \"Convex-Client\" header");
        EXPECT_EQ(wait(bad.connectionAttempts()), 0); // no socket was opened
    }
    // The deployment never saw the identifier's first line as a client of its own.
    EXPECT_EQ(stats()["connects"], 0);
}

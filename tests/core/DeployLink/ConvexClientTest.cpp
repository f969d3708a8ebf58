/*
 * Drives the Convex clients against a test deployment: single calls, live subscriptions, functions
 * sent as JavaScript source, and sign-in. The calls are coroutines that the tests complete with
 * wait, and drain turns a subscription into a list of values plus its final error. The fixture
 * gives each test its own key, which names the counters and flags it changes. One test also starts
 * a Node process that changes a watched document from outside.
 */
#include "support/TestPaths.h"
#include "DeployLink/ConvexClient.h"
#include "DeployLink/ConvexClientWithAuth.h"

#include "ConvexDouble.h"
#include "support/ErrorOf.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::DeployLink;
using vorn::test::ConvexDouble;
using vorn::test::errorOf;
using vorn::test::wait;

namespace {

// The stream's values until it ends or `count` arrived, then its error (if it ended with one).
template <typename T>
std::pair<std::vector<T>, std::optional<ClientError>> drain(const ConvexSubscription<T> &stream, std::size_t count = 100)
{
    // Stream and count are parameters, not captures, because captures live in the closure object
    // and not in the coroutine's frame. The stream is held by reference and must outlive the call.
    return wait([](const ConvexSubscription<T> &stream, std::size_t count) -> QCoro::Task<std::pair<std::vector<T>, std::optional<ClientError>>> {
        std::vector<T> values;
        try {
            // Stops at count without asking for more; on a live subscription one more next would
            // wait for another update.
            while (values.size() < count) {
                auto value = co_await stream.next();
                if (!value)
                    break;
                values.push_back(std::move(*value));
            }
        } catch (const ClientError &error) {
            // Values received before the error are kept. Other exception types are not caught
            // here.
            co_return std::pair{std::move(values), std::optional<ClientError>(error)};
        }
        co_return std::pair{std::move(values), std::optional<ClientError>()};
    }(stream, count));
}

class ConvexClientTest : public ::testing::Test {
protected:
    void SetUp() override { VORN_REQUIRE_CONVEX(); }
    QString key = ConvexDouble::unique("b");
    nlohmann::json queryCount(int deployment = 1)
    {
        // Every ConvexClient sends one client header, and other tests run at once: count the
        // queries of this test's own name only.
        return ConvexDouble::hook("/_test/stats?client=" + ConvexClient::clientIdentifier + "&name=" + key, {}, deployment)["queries"];
    }
};

} // namespace

TEST_F(ConvexClientTest, ArgumentsAreEncodedAndRepliesDecodedByRequestedType)
{
    ConvexClient client(ConvexDouble::url());
    EXPECT_EQ(wait(client.query("test:echo")).description(), "{}");
    EXPECT_EQ(wait(client.query("test:echo", ConvexArguments{})).description(), "{}");
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so the integer
    // must travel as 64 bits. The empty optional is sent as null and not dropped, and the
    // description lists gone, list, n, not the order given.
    const auto echoed = wait(client.query("test:echo", ConvexArguments{{"gone", std::nullopt},
                                                                       {"n", std::int64_t(9007199254740993)},
                                                                       {"list", ConvexEncodable::List{1.5, "s"}}}));
    EXPECT_TRUE(echoed["gone"]->isNull());
    EXPECT_EQ(echoed["n"]->intValue(), 9007199254740993);
    EXPECT_EQ(echoed.description(), R"({"gone": null, "list": [1.5, "s"], "n": 9007199254740993})");

    wait(client.setAdminAuth(ConvexDouble::adminKey()));
    EXPECT_EQ(wait(client.query<QString>("_system/frontend/getVersion")), "1.99.0");
    // null: a decoding error as text, the null value as a ConvexValue.
    EXPECT_EQ((errorOf<DecodingError>(client.mutation<QString>("test:setFlag", ConvexArguments{{"name", key}}))).kind(),
              DecodingError::Kind::typeMismatch);
    EXPECT_TRUE(wait(client.mutation("test:setFlag", ConvexArguments{{"name", key}})).isNull());
    // Without result: a number fails to decode, after the mutation has run.
    EXPECT_EQ((errorOf<DecodingError>(client.mutation<void>("test:bump", ConvexArguments{{"name", key}}))).kind(),
              DecodingError::Kind::typeMismatch);
    // A count of 1 proves that the bump took effect although its caller got an error.
    EXPECT_EQ(wait(client.query("test:counter", ConvexArguments{{"name", key}})).intValue(), 1);
    EXPECT_EQ(wait(client.action<QString>("test:shout", ConvexArguments{{"text", "hi"}})), "HI");
    EXPECT_EQ(errorOf<ClientError>(client.query("test:plainError")), ClientError::ServerError("Uncaught Error: boom"));
}

TEST_F(ConvexClientTest, SubscriptionStreamsEndWithTheirErrorCase)
{
    ConvexClient client(ConvexDouble::url());
    {
        auto stream = client.subscribe("test:counter", ConvexArguments{{"name", key}});
        // Takes the current value and leaves the subscription open; the drain after the mutation
        // then waits for the value it causes.
        EXPECT_EQ(drain(stream, 1).first.at(0).intValue(), 0);
        wait(client.mutation("test:bump", ConvexArguments{{"name", key}}));
        EXPECT_EQ(drain(stream, 1).first.at(0).intValue(), 1);
        EXPECT_EQ(queryCount(), 1);
        // A repeated cancel must do nothing.
        stream.cancel();
        stream.cancel();
        // The deployment may learn of the cancel a little later, so the count is polled until it
        // falls to 0.
        EXPECT_TRUE(test::pumpUntil([&] { return queryCount() == 0; }));
        EXPECT_TRUE(drain(stream).first.empty());
    }
    // An update that does not decode as text ends the stream.
    auto asText = client.subscribe<QString>("test:counter", ConvexArguments{{"name", key}});
    // The counter holds a number, so the first delivery already fails. The failure arrives as an
    // InternalError of the stream, not as the DecodingError that a single call throws.
    auto [values, error] = drain(asText);
    EXPECT_TRUE(values.empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ClientError::Kind::InternalError);

    auto withData = client.subscribe("test:appError", ConvexArguments{{"data", ConvexEncodable::Map{{"code", std::int64_t(3)}}}});
    EXPECT_EQ(drain(withData).second, ClientError::ConvexError(R"({"code":{"$integer":"AwAAAAAAAAA="}})"));
    auto plain = client.subscribe("test:plainError");
    EXPECT_EQ(drain(plain).second, ClientError::ServerError("Uncaught Error: boom"));

    // A failed start delivers no value and ends with the core's error in its debug form.
    ConvexClient ftp("ftp://127.0.0.1/");
    auto refused = ftp.subscribe("test:counter");
    auto [none, startError] = drain(refused);
    EXPECT_TRUE(none.empty());
    ASSERT_TRUE(startError);
    // rfind with position 0 tests for a prefix, so the wording after the address is left open.
    EXPECT_EQ(startError->msg().rfind(R"(vorn::DeployLink::ClientError::InternalError(msg: "Invalid deployment URL \"ftp://)", 0), 0u)
        << startError->msg();
    refused.cancel();
}

TEST_F(ConvexClientTest, JavaScriptQueryRunsOnceOnTheDeployment)
{
    ConvexClient client(ConvexDouble::url());
    // Has to come before setAdminAuth, as it checks the refusal without a key.
    EXPECT_EQ(errorOf<ClientError>(client.runTestFunction("x", "{}", std::nullopt)),
              ClientError::InternalError("No deploy key set. Call set_admin_auth first."));
    wait(client.setAdminAuth(ConvexDouble::adminKey()));
    EXPECT_EQ(wait(client.runTestFunction(R"(import { query } from "./_generated/server";
export default query({ handler: async () => 42 });)", "{}", std::nullopt)), "42");
    // The rows come newest first, not sorted by amount, hence 4 before 10.5. take(5) is only an
    // upper limit; two orders pass the filter. Unlike the first source, this one runs without
    // importing query.
    EXPECT_EQ(wait(client.runTestFunction(R"(export default query({ handler: async (ctx) => {
  const rows = await ctx.db.query("orders").withIndex("by_creation_time").filter((q) => q.gt(q.field("amount"), 3)).order("desc").take(5);
  return rows.map((r) => r.amount);
}});)", "{}", std::nullopt)), "[4,10.5]");
    EXPECT_EQ(errorOf<ClientError>(client.runTestFunction(R"(export default query({ handler: async () => { throw new Error("boom"); } });)", "{}", std::nullopt)),
              ClientError::ServerError("Uncaught Error: boom"));
}

// Our client watches a table page while the official npm client patches a document in it.
TEST_F(ConvexClientTest, AWatchedPageFollowsAPatchByTheOfficialClient)
{
    ConvexClient client(ConvexDouble::url(2));
    wait(client.setAdminAuth(ConvexDouble::adminKey()));
    const std::string filters = QByteArray(R"({"clauses":[],"order":"asc"})").toBase64().toStdString();
    auto page = client.subscribe("_system/frontend/paginatedTableDocuments",
                                 ConvexArguments{{"table", "messages"},
                                                 {"filters", QString::fromStdString(filters)},
                                                 {"paginationOpts", ConvexEncodable::Map{{"cursor", std::nullopt}, {"numItems", 300.0f}}}});
    // Reading the first page before Node starts lets the next drain wait for the change made by
    // the patch.
    const auto first = drain(page, 1).first.at(0);
    const auto *documents = first["page"];
    ASSERT_TRUE(documents && documents->arrayValue());
    const std::string id = *(*documents)[qsizetype(0)]->operator[]("_id")->utf8();

    QProcess node;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Lets the inline script find its packages; the next variable makes Node accept the test
    // server's certificate authority.
    environment.insert("NODE_PATH", vorn::test::sourcePath(QStringLiteral("/build/node_modules")));
    environment.insert("NODE_EXTRA_CA_CERTS", test::serverAddress("VORN_TEST_CONVEX_CA"));
    node.setProcessEnvironment(environment);
    // With -e there is no script path in process.argv, so the arguments after the code start at
    // index 1: address, document id, new body. The script exits with 1 on failure, which the test
    // reads below.
    node.start("node", {"-e", R"(
const { ConvexClient } = require("convex/browser");
const c = new ConvexClient(process.argv[1], { webSocketConstructor: require("ws"), skipConvexDeploymentUrlCheck: true });
c.mutation("messages:patch", { id: process.argv[2], fields: { body: process.argv[3] } })
  .then(() => c.close()).then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
)", ConvexDouble::url(2), QString::fromStdString(id), key});
    // False after 30 seconds, and also if node can't be started.
    ASSERT_TRUE(node.waitForFinished(30000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();

    const auto next = drain(page, 1).first.at(0);
    // Points into next, which must stay alive while it is used. The document is looked up by id,
    // so its place in the page doesn't matter.
    const ConvexValue *patched = nullptr;
    for (const auto &document : *next["page"]->arrayValue())
        if (*document["_id"]->utf8() == id)
            patched = document["body"];
    ASSERT_TRUE(patched);
    EXPECT_EQ(patched->stringValue(), key);
    EXPECT_EQ(next["totalCount"]->intValue(), first["totalCount"]->intValue());
}

namespace {
// Signs in as a named user whose token the double accepts.
struct NamedUser final : AuthProvider<std::string> {
    QCoro::Task<std::string> login() override { co_return "ada"; }
    QCoro::Task<std::string> loginFromCache() override { co_return "cached"; }
    QCoro::Task<> logout() override { co_return; }
    // Logging in as ada yields user-token:ada, which the deployment then reports as "user ada".
    std::string extractIdToken(const std::string &name) const override { return "user-token:" + name; }
};
} // namespace

TEST_F(ConvexClientTest, AClientWithAuthSignsTheConnectionInAndOut)
{
    ConvexClientWithAuth<std::string> client(ConvexDouble::url(), std::make_shared<NamedUser>());
    // Watched before login, so the starting state is the first one delivered.
    auto states = client.watchAuthState();
    auto identity = client.subscribe<QString>("test:whoami");
    EXPECT_EQ(drain(identity, 1).first.at(0), "anonymous");

    EXPECT_EQ(wait(client.login()), "ada");
    auto seen = drain(identity, 1).first;
    EXPECT_EQ(seen.at(0), "user ada");
    ASSERT_TRUE(std::holds_alternative<AuthAuthenticated<std::string>>(client.authState()));
    EXPECT_EQ(std::get<AuthAuthenticated<std::string>>(client.authState()).credentials, "ada");

    wait(client.logout());
    EXPECT_EQ(drain(identity, 1).first.at(0), "anonymous");
    EXPECT_TRUE(std::holds_alternative<AuthUnauthenticated>(client.authState()));
    // unauthenticated, loading, authenticated, loading... in the order published
    std::vector<std::size_t> order;
    // The states have queued up unread, and exactly four are taken, as a fifth next could wait
    // forever. The numbers are positions in the state variant, so reordering its alternatives
    // changes the list. First and last agree because logout leads back to the starting state.
    for (int i = 0; i < 4; ++i)
        order.push_back(wait(states.next())->index());
    EXPECT_EQ(order, (std::vector<std::size_t>{2, 0, 1, 2}));
}

/*
 * Opens live subscriptions through the driver against a test deployment, changes the data from a
 * second client, and records what reaches each subscriber. watch starts a subscription as a
 * detached coroutine and returns a Tab that its callbacks fill; the tests pump the event loop
 * until the Tab shows the expected state. One plain test checks the request arguments, the error
 * conversion and the payload hash without a connection. The others cover dropped repeats, a
 * failing query, switching or disconnecting, and starting at a later page.
 */
#include "Drivers/Convex/ConvexLiveSubscription.h"
#include "core/Drivers/Convex/ConvexDriverFixture.h"

#include "Concurrency/MainActor.h"
#include "Concurrency/TaskHandle.h"
#include "DeployLink/ConvexClient.h"

using namespace vorn;
using DeployLink::ClientError;
using DeployLink::ConvexValue;
using vorn::test::ConvexDouble;
using vorn::test::ConvexDriverFixture;
using vorn::test::errorOf;
using vorn::test::pumpUntil;
using vorn::test::wait;

namespace {
// What one tab saw of its subscription, written on the main thread.
struct Tab {
    std::vector<QueryResult> updates;
    std::vector<std::exception_ptr> errors;
    // Set when the subscribe call has returned or thrown, so waiting on it shows that the
    // coroutine is finished and not merely silent.
    bool ended = false;
    CancellationToken cancellation;
    // Sticky: a single callback on another thread keeps it true, so one check at the end of a test
    // covers the callbacks so far.
    bool calledOffMain = false;

    // Gives one string for each update, with the cells of its rows joined by commas and "-" for a
    // cell without a value. A test can then compare the whole history at once.
    std::vector<QString> column(const QString &name) const
    {
        std::vector<QString> texts;
        for (const auto &update : updates) {
            QString text;
            for (qsizetype row = 0; row < update.rows.size(); ++row) {
                const auto cell = update.value(row, name);
                text += (row ? "," : "") + (cell && cell->value ? cell->value->description() : QStringLiteral("-"));
            }
            texts.push_back(text);
        }
        return texts;
    }
};

std::shared_ptr<Tab> watch(ConvexDriver &driver, const QString &table, std::optional<QString> component,
                           std::optional<QString> filter = std::nullopt, std::optional<qint64> page = std::nullopt)
{
    // Shared with the callbacks and the coroutine, which may outlive the caller's own pointer.
    auto tab = std::make_shared<Tab>();
    // sortBy is set although the order sent does not depend on it; a test below relies on that.
    // The token is the Tab's, so cancelling through the Tab ends this subscription.
    CollectionSubscription subscription{.collectionName = table, .databaseSchema = std::move(component), .filter = std::move(filter),
                                        .limit = 300, .sortBy = QStringLiteral("n"), .ascending = std::nullopt, .page = page,
                                        .onUpdate = [tab](QueryResult result) {
                                            tab->calledOffMain |= !MainActor::isCurrent();
                                            tab->updates.push_back(std::move(result));
                                        },
                                        .onError = [tab](std::exception_ptr error) {
                                            tab->calledOffMain |= !MainActor::isCurrent();
                                            tab->errors.push_back(error);
                                        },
                                        .cancellation = tab->cancellation};
    // As the database service runs it: a failure to open reaches onError too.
    detach([&driver, tab, subscription]() -> QCoro::Task<> {
        // The driver is captured by reference and must outlive the call. An exception that left a
        // detached coroutine would have no one to catch it, so it is stored beside the errors from
        // onError.
        try {
            co_await driver.subscribeToCollectionChanges(subscription);
        } catch (...) {
            tab->errors.push_back(std::current_exception());
        }
        tab->ended = true;
    });
    return tab;
}

// Returns a marker error instead of throwing when the type is wrong, so the caller's checks on
// code and message fail with a readable text.
DatabaseError databaseError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &database) {
        return database;
    } catch (...) {
        return DatabaseError::notImplemented(QStringLiteral("<not a DatabaseError>"));
    }
}

// A component of the test's own on dev with one table of one document {n: 1}, watched by a
// driver and written by a client of the test's own.
class ConvexLiveSubscriptionTest : public test::ConvexDriverFixture {
protected:
    void SetUp() override
    {
        ConvexDriverFixture::SetUp();
        // A skip in the base SetUp returns from that function alone; without this check the setup
        // would go on with nothing to connect to.
        if (IsSkipped())
            return;
        component = addComponent("live", nlohmann::json::object(),
                                 {{"items", nlohmann::json::array({{{"n", 1}}})}, {"many", {{"count", 400}}}});
        wait(driver.connect(seededToken()));
        wait(writer.setAdminAuth(ConvexDouble::adminKey()));
        // Reads the table once to learn the id of its single document, which patch needs. The
        // empty filter also tells this call apart from the driver's in the log.
        const auto page = wait(writer.query<ConvexValue>(
            QStringLiteral("_system/frontend/paginatedTableDocuments"),
            DeployLink::ConvexArguments{{"table", "items"}, {"filters", QString()}, {"componentId", component.id},
                                        {"paginationOpts", DeployLink::ConvexEncodable::Map{{"cursor", std::nullopt}, {"numItems", 10.0}}}}));
        // Dereferences each step unchecked, so it relies on the table holding at least one
        // document with a string _id.
        id = *(*(*page["page"])[qsizetype(0)])["_id"]->stringValue();
    }

    // Waits for the mutation alone. The tabs get the change later through their own subscriptions,
    // so tests must pump for it.
    void patch(int n)
    {
        wait(writer.mutation<ConvexValue>(QStringLiteral("_system/frontend/patchDocumentsFields"),
                                          DeployLink::ConvexArguments{{"table", "items"}, {"ids", DeployLink::ConvexEncodable::List{id}},
                                                                      {"fields", DeployLink::ConvexEncodable::Map{{"n", double(n)}}},
                                                                      {"componentId", component.id}}));
    }
    // Has the deployment send the table's result again with no write in between, which gives
    // subscribers a repeat.
    void resend() { ConvexDouble::hook(QStringLiteral("/_test/resend"), {{"table", "items"}}); }
    std::shared_ptr<Tab> watchItems(std::optional<QString> filter = std::nullopt) { return watch(driver, "items", component.path, filter); }

    Component component;
    QString id;
    // Apart from the driver's own client, so a write is news to the driver.
    DeployLink::ConvexClient writer{ConvexDouble::url(1)};
};
} // namespace

TEST(ConvexLiveSubscription, ArgumentsAndEndings)
{
    // The two missing optionals are treated differently: the cursor is sent as null, while
    // componentId is left out.
    const auto encoded = DeployLink::ConvexClient::encodeArguments(
        ConvexLiveSubscription::arguments("t", "e30=", std::nullopt, 0, std::nullopt));
    EXPECT_EQ(encoded.at("paginationOpts"), R"({"cursor":null,"numItems":0})");
    EXPECT_EQ(encoded.at("filters"), R"("e30=")");
    EXPECT_FALSE(encoded.contains("componentId"));
    EXPECT_EQ(DeployLink::ClientError::InternalError("x").msg(), "x");
    const auto withComponent = DeployLink::ConvexClient::encodeArguments(
        ConvexLiveSubscription::arguments("t", "e30=", QStringLiteral("c9"), 300, QStringLiteral("k1")));
    EXPECT_EQ(withComponent.at("paginationOpts"), R"({"cursor":"c9","numItems":300})");
    EXPECT_EQ(withComponent.at("componentId"), R"("k1")");

    struct Case {
        std::exception_ptr failure;
        QString message;
    } cases[] = {
        {std::make_exception_ptr(ClientError::InternalError("socket gone")), "socket gone"},
        {std::make_exception_ptr(ClientError::ConvexError(R"({"code":7})")), R"({"code":7})"},
        {std::make_exception_ptr(ClientError::ServerError("Uncaught Error: bad\n  at x")), "Uncaught Error: bad\n  at x"},
    };
    for (const auto &c : cases) {
        const DatabaseError error = databaseError(ConvexLiveSubscription::endingError(c.failure));
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
        EXPECT_EQ(error.message(), c.message);
    }
    const auto other = std::make_exception_ptr(std::runtime_error("other"));
    // Equal exception_ptrs refer to the same exception object, so an error of another type is
    // handed back untouched and not wrapped.
    EXPECT_EQ(ConvexLiveSubscription::endingError(other), other);

    // The duplicate test reads the whole payload; the page is inside "value" when there is one.
    const auto page = ConvexValue::ofObject({{"page", ConvexValue::ofArray({})}});
    const auto wrapped = ConvexValue::ofObject({{"value", page}});
    // Compares addresses: innerPayload returns a reference into its argument, not a copy, so the
    // argument must outlive the result.
    EXPECT_EQ(&ConvexLiveSubscription::innerPayload(wrapped), wrapped["value"]);
    EXPECT_EQ(&ConvexLiveSubscription::innerPayload(page), &page);
    EXPECT_NE(ConvexLiveSubscription::payloadHash(wrapped), ConvexLiveSubscription::payloadHash(page));
}

TEST_F(ConvexLiveSubscriptionTest, RepeatsAreDroppedForEachTabOnItsOwn)
{
    auto first = watchItems();
    ASSERT_TRUE(pumpUntil([&] { return first->updates.size() == 1; }));
    // A second tab on the same table gets its own first page.
    auto second = watchItems();
    ASSERT_TRUE(pumpUntil([&] { return second->updates.size() == 1; }));

    // A dropped repeat leaves nothing to wait for. The patch after it serves as a marker: had the
    // repeat come through, the history below would begin "1", "1" and not "1", "2".
    resend(); // A again: dropped
    patch(2); // B
    ASSERT_TRUE(pumpUntil([&] { return first->updates.size() == 2 && second->updates.size() == 2; }));
    // Back to the first value. Repeats are judged against the last update and not against
    // everything seen, so this one must appear.
    patch(1); // A: not the last one, so shown
    ASSERT_TRUE(pumpUntil([&] { return first->updates.size() == 3 && second->updates.size() == 3; }));
    resend();
    patch(3);
    ASSERT_TRUE(pumpUntil([&] { return first->updates.size() == 4 && second->updates.size() == 4; }));
    EXPECT_EQ(first->column("n"), (std::vector<QString>{"1", "2", "1", "3"}));
    // Newest first by default; the sort column plays no part.
    nlohmann::json opened;
    for (const auto &call : calls(component))
        if (call["udfPath"] == "_system/frontend/paginatedTableDocuments" && call["args"]["filters"] != "" && opened.is_null())
            opened = call; // the first tab's (the writer sends no filter)
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(opened["args"]["filters"].get<std::string>())).toStdString(),
              R"({"clauses":[],"order":"desc"})");
    EXPECT_EQ(opened["args"]["paginationOpts"], nlohmann::json::parse(R"({"cursor":null,"numItems":300})"));
    EXPECT_EQ(opened["args"]["componentId"], component.id.toStdString());
    EXPECT_EQ(second->column("n"), first->column("n"));
    EXPECT_TRUE(first->errors.empty());
    EXPECT_FALSE(first->calledOffMain || second->calledOffMain);

    // Cancelling ends the call quietly.
    first->cancellation.cancel();
    ASSERT_TRUE(pumpUntil([&] { return first->ended; }));
    EXPECT_TRUE(first->errors.empty());
    second->cancellation.cancel();
    ASSERT_TRUE(pumpUntil([&] { return second->ended; }));
}

TEST_F(ConvexLiveSubscriptionTest, AFailingQueryReachesTheTabOnceAndEndsIt)
{
    // Text that is no JSON goes out as it is; the deployment's query fails on it.
    auto tab = watchItems(QStringLiteral("not json"));
    ASSERT_TRUE(pumpUntil([&] { return tab->ended; }));
    // Failures from onError and from the call itself land in the same list, so a size of one shows
    // that the error was not reported by both.
    ASSERT_EQ(tab->errors.size(), 1u);
    const auto error = databaseError(tab->errors.front());
    EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
    EXPECT_TRUE(error.message().contains("Invalid filters")) << error.message().toStdString();
    EXPECT_TRUE(tab->updates.empty());
}

TEST_F(ConvexLiveSubscriptionTest, SwitchingDeploymentsOrDisconnectingEndsTheSubscriptions)
{
    auto before = watchItems();
    ASSERT_TRUE(pumpUntil([&] { return before->updates.size() == 1; }));
    // The switch ends the old subscription as a cancel does, without an error.
    wait(driver.switchDatabase(QStringLiteral("prod")));
    ASSERT_TRUE(pumpUntil([&] { return before->ended; }));
    EXPECT_TRUE(before->errors.empty());

    // The component lives on dev only: prod does not know it.
    auto elsewhere = watchItems();
    ASSERT_TRUE(pumpUntil([&] { return elsewhere->ended; }));
    ASSERT_EQ(elsewhere->errors.size(), 1u);
    EXPECT_EQ(databaseError(elsewhere->errors.front()).message(), "Component '" + component.path + "' not found");
    wait(driver.switchDatabase(QStringLiteral("dev")));
    auto after = watchItems();
    ASSERT_TRUE(pumpUntil([&] { return after->updates.size() == 1; }));
    wait(driver.disconnect());
    ASSERT_TRUE(pumpUntil([&] { return after->ended; }));

    // No callbacks are set here, so the refusal has to come out of the call itself.
    const auto error = errorOf(driver.subscribeToCollectionChanges({.collectionName = QStringLiteral("items")}));
    EXPECT_EQ(error.code(), DatabaseError::Code::connectionFailed);
    EXPECT_EQ(error.message(), "Not connected to Convex or no mobile client available");
}

TEST_F(ConvexLiveSubscriptionTest, ALaterPageStartsAtItsOwnCursor)
{
    // Page 2 of 400 rows, newest first: its cursor comes from reading page 1 first.
    auto tab = watch(driver, "many", component.path, std::nullopt, 2);
    ASSERT_TRUE(pumpUntil([&] { return tab->updates.size() == 1; }));
    const auto &page = tab->updates.front();
    // Descending, page 1 holds 400 to 101, so with a limit of 300 the second page has the last 100
    // rows, 100 down to 1. totalCount stays that of the table.
    ASSERT_EQ(page.rows.size(), 100);
    EXPECT_EQ(page.totalCount, 400);
    EXPECT_EQ(page.value(0, "n")->value->description(), "100");
    EXPECT_EQ(page.value(99, "n")->value->description(), "1");
    tab->cancellation.cancel();
    ASSERT_TRUE(pumpUntil([&] { return tab->ended; }));
}

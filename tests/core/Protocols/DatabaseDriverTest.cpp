/*
 * Checks the contract between callers, DatabaseDriverBox and the drivers behind it. ReplayDriver
 * stands in for a real engine: it answers from prepared results and keeps a log of the calls it
 * got and the threads they ran on. The tests first cover the operations a driver inherits without
 * overriding them, then the concrete types the factory makes, and last the box, which must run
 * calls on the driver's thread and bring results and errors back to the caller unchanged. Tasks
 * started from plain test code are driven to their end by test::wait.
 */
#include "Protocols/DatabaseDriverBox.h"
#include "Protocols/DatabaseDriverFactory.h"
#include "Protocols/DriverExtensions.h"
#include "Drivers/Convex/ConvexDriver.h"
#include "Drivers/MongoDB/MongoDBDriver.h"
#include "support/ReplayDriver.h"
#include "support/TestSupport.h"

#include <functional>

using namespace std::chrono_literals;
using namespace vorn;

namespace {

// Fails the test unless `task` fails with a notImplemented DatabaseError carrying `message`
// and nothing else.
void expectNotImplemented(QCoro::Task<> task, const QString &message)
{
    // Only a DatabaseError is caught; any other exception leaves this function, and GoogleTest
    // reports it as a failure of the calling test.
    try {
        test::wait(std::move(task));
        ADD_FAILURE() << "expected a failure with: " << message.toStdString();
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), DatabaseError::Code::notImplemented);
        EXPECT_EQ(error.message(), message);
        // The description must equal the message exactly, with no prefix or detail added for
        // display.
        EXPECT_EQ(error.errorDescription(), message);
        EXPECT_FALSE(error.details() || error.position() || error.hint() || error.query() || error.underlyingError());
    }
}

// A minimal column to fill the argument; the operations that receive it are expected to refuse
// whatever it holds.
DatabaseSchemaInfo someColumn()
{
    DatabaseSchemaInfo column;
    column.columnName = QStringLiteral("email");
    column.dataType = QStringLiteral("text");
    return column;
}

DatabaseIndexInfo someIndex()
{
    DatabaseIndexInfo index;
    index.name = QStringLiteral("t_email_idx");
    index.tableName = QStringLiteral("t");
    return index;
}

// A replay driver that also implements FunctionDefinitionProvider, so that the box can be tried
// with and without this one capability.
class FunctionDriver final : public test::ReplayDriver, public FunctionDefinitionProvider {
public:
    QCoro::Task<QString> getFunctionDefinition(QString oid) override
    {
        // `oid` is captured by copy, so the body does not depend on the caller's string when it
        // runs. "42" yields "CREATE FUNCTION f42()", while "0" plays the part of a function that
        // does not exist.
        co_return co_await call("getFunctionDefinition", [oid] {
            if (oid == QLatin1String("0"))
                throw DatabaseError::operationFailed(QStringLiteral("Function definition not found"));
            return QStringLiteral("CREATE FUNCTION f%1()").arg(oid);
        });
    }
};

} // namespace

TEST(DatabaseDriverDefaults, FailAtOnceWithTheirFixedSentences)
{
    test::ReplayDriver driver;
    // Each operation is wrapped in a function, so its task is created when the loop reaches it and
    // not while the table is being built.
    const std::vector<std::pair<std::function<QCoro::Task<>()>, QString>> cases{
        {[&] { return driver.createDatabase("shop", {}); }, "Creating databases is not supported for this database type"},
        {[&] { return driver.createSchema("sales", {}); }, "Creating schemas is not supported for this database type"},
        {[&] { return driver.subscribeToCollectionChanges({.collectionName = "t", .limit = 10}); },
         "Real-time subscriptions not supported for this database type"},
        {[&] { return driver.addColumn("t", std::nullopt, someColumn()); },
         "Schema modification not supported for this database type"},
        {[&] { return driver.modifyColumn("t", "public", "email", someColumn()); },
         "Schema modification not supported for this database type"},
        {[&] { return driver.dropColumn("t", std::nullopt, "email"); },
         "Schema modification not supported for this database type"},
        {[&] { return driver.createIndex("t", std::nullopt, someIndex()); },
         "Schema modification not supported for this database type"},
        {[&] { return driver.dropIndex("t_email_idx", "t", std::nullopt); },
         "Schema modification not supported for this database type"},
    };
    for (const auto &[operation, sentence] : cases)
        expectNotImplemented(operation(), sentence);
    // The defaults never reached the driver's thread.
    EXPECT_TRUE(driver.log()->calls.empty());
}

TEST(DatabaseDriverDefaults, NeutralOperationsSucceedWithoutCallingTheDriver)
{
    test::ReplayDriver driver;
    EXPECT_EQ(test::wait(driver.getCurrentDeploymentUrl()), std::nullopt);
    EXPECT_NO_THROW(test::wait(driver.clearSchemaCache("t", std::nullopt)));
    EXPECT_NO_THROW(test::wait(driver.clearSubscriptionCache("t")));
    bool called = false;
    // The refusal must arrive through the task alone. Both callbacks set `called`, so reporting it
    // through onError as well would fail the test.
    expectNotImplemented(driver.subscribeToCollectionChanges({.collectionName = "t",
                                                              .onUpdate = [&](QueryResult) { called = true; },
                                                              .onError = [&](std::exception_ptr) { called = true; }}),
                         "Real-time subscriptions not supported for this database type");
    EXPECT_FALSE(called);
    EXPECT_TRUE(driver.log()->calls.empty());
}

TEST(DatabaseDriverFactory, MakesAFreshConvexDriver)
{
    const auto driver = DatabaseDriverFactory::createDriver(DatabaseType::convex);
    // Looks at the concrete type behind the returned pointer, since the checks that follow could
    // also hold for another driver.
    ASSERT_NE(dynamic_cast<ConvexDriver *>(driver.get()), nullptr);
    // Nothing has been connected at this point, so these are the answers of a newly made driver.
    expectNotImplemented(driver->ping(QStringLiteral("key")), "Driver does not support this");
    EXPECT_EQ(test::wait(driver->getCurrentDeploymentUrl()), std::nullopt);
}

TEST(DatabaseDriverFactory, MakesAFreshMongoDBDriver)
{
    const auto driver = DatabaseDriverFactory::createDriver(DatabaseType::mongodb);
    auto *mongo = dynamic_cast<MongoDBDriver *>(driver.get());
    ASSERT_NE(mongo, nullptr);
    // With no connection made, there must be no current database yet.
    EXPECT_FALSE(test::wait(mongo->currentDatabaseWrapper()).has_value());
}

TEST(DatabaseDriverBox, ForwardsResultsAndErrorsUnchangedThroughTheDriversThread)
{
    auto driver = std::make_unique<test::ReplayDriver>();
    QueryResult result;
    // An arbitrary mark by which the result can be recognised after its trip through the box.
    result.totalCount = 2;
    // Two results, to match the two statements in the query sent below.
    driver->rawQueryResults = {result, result};
    driver->latency = 5ms;
    // The log and the thread are fetched now because `driver` is null once it has been moved into
    // the box.
    auto log = driver->log();
    QThread *driverThread = driver->thread();
    DatabaseDriverBox box(std::move(driver));

    DatabaseHandle database = test::wait(box.connect("postgresql://u@h/shop"));
    EXPECT_EQ(database->name(), "shop");
    EXPECT_EQ(database->size(), std::nullopt);

    auto results = test::wait(box.executeRawQuery("SELECT 1; SELECT 2", std::nullopt));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1].totalCount, 2);

    try {
        // The replay driver answers this text with an error. Its code, position and query must all
        // survive the way back, which a rethrow with only the message would lose.
        test::wait(box.executeRawQuery("FAIL", "public"));
        ADD_FAILURE() << "expected the driver's error";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
        EXPECT_EQ(error.position(), 7);
        EXPECT_EQ(error.query(), "FAIL");
    }
    // The failed query is logged too, so there are three entries for two successes and one error.
    EXPECT_EQ(log->calls, (std::vector<QString>{"connect", "executeRawQuery", "executeRawQuery"}));
    for (QThread *thread : log->threads)
        EXPECT_EQ(thread, driverThread);
}

TEST(DatabaseDriverBox, OverlappingCallsEachResumeOnTheirCaller)
{
    auto driver = std::make_unique<test::ReplayDriver>();
    // The delay keeps one call pending while the other is made, so that the two overlap.
    driver->latency = 10ms;
    DatabaseDriverBox box(std::move(driver));
    Actor other(QStringLiteral("other-caller"));
    // Starts one call from the other actor and one from here before awaiting the first. The lambda
    // is held in a named variable because a coroutine lambda's captures live in the closure
    // object, which must outlive every suspension.
    auto both = [&]() -> QCoro::Task<std::pair<QThread *, QThread *>> {
        auto fromOther = other.run([&box]() -> QCoro::Task<QThread *> {
            co_await box.getBuildInfo();
            co_return QThread::currentThread();
        });
        co_await box.getBuildInfo();
        // Read before `fromOther` is awaited, so it records where this caller's own box call
        // resumed.
        QThread *mine = QThread::currentThread();
        co_return std::pair{mine, co_await std::move(fromOther)};
    };
    auto [mine, theirs] = test::wait(both());
    EXPECT_EQ(mine, qApp->thread());
    EXPECT_EQ(theirs, other.thread());
}

TEST(DatabaseDriverBox, EngineSpecificOperationsAnswerNeutrallyElsewhere)
{
    // ReplayDriver lacks the engine-specific operations, so the box must answer with nullopt or an
    // empty list instead of an error.
    DatabaseDriverBox plain(std::make_unique<test::ReplayDriver>());
    EXPECT_EQ(test::wait(plain.getCurrentDatabaseWrapper()), std::nullopt);
    EXPECT_EQ(test::wait(plain.getFunctionDefinition("16384")), std::nullopt);
    EXPECT_EQ(test::wait(plain.buildUpdatedConvexEmbeddedToken()), std::nullopt);
    EXPECT_TRUE(test::wait(plain.refreshConvexDeployments()).isEmpty());
    // The cast is valid because this box was built from a ReplayDriver. The empty log shows that
    // the answers above came without calling the driver.
    EXPECT_TRUE(static_cast<test::ReplayDriver &>(plain.driver()).log()->calls.empty());

    DatabaseDriverBox withFunctions(std::make_unique<FunctionDriver>());
    EXPECT_EQ(test::wait(withFunctions.getFunctionDefinition("42")), "CREATE FUNCTION f42()");
    // When the driver does offer the operation, its error must come through; turning it into
    // nullopt would make a failed lookup look like an unsupported one.
    EXPECT_THROW(test::wait(withFunctions.getFunctionDefinition("0")), DatabaseError);
}

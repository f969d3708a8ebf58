/*
 * Pins down a driver whose operations refuse to work: the calls in one table must fail with the
 * same notImplemented error, while disconnect completes quietly. Calls with different result types
 * are wrapped into one function type, so a single loop can run them against one driver and compare
 * the errors. The remaining checks cover answers inherited from the driver protocol and the
 * factory, which must not hand out this driver for the engines listed.
 */
#include "Drivers/MariaDB/MariaDBDriver.h"

#include "Protocols/DatabaseDriverFactory.h"
#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorn {
namespace {

using test::errorOf;

// Erases the result type, so operations returning different tasks fit in one vector. T has to be
// written out at each use, because it cannot be deduced from a lambda passed as a std::function.
template <typename T>
std::function<DatabaseError(MariaDBDriver &)> failing(std::function<QCoro::Task<T>(MariaDBDriver &)> call)
{
    // The callable is captured by value because the returned function outlives the parameter.
    return [call](MariaDBDriver &driver) { return errorOf(call(driver)); };
}

TEST(MariaDBDriverTest, EveryOwnOperationFailsWithOneSentenceAndDisconnectDoesNothing)
{
    MariaDBDriver driver;
    // Runs on a driver that was never connected, so disconnecting must not depend on an open
    // connection.
    test::wait(driver.disconnect());
    using D = MariaDBDriver;
    const std::vector<std::function<DatabaseError(D &)>> calls{
        failing<DatabaseHandle>([](D &d) { return d.connect("mysql://u@h/db"); }),
        failing<void>([](D &d) { return d.reconnect(); }),
        failing<void>([](D &d) { return d.ping(""); }),
        failing<BuildInfo>([](D &d) { return d.getBuildInfo(); }),
        failing<void>([](D &d) { return d.switchDatabase("x"); }),
        failing<QList<DatabaseHandle>>([](D &d) { return d.listDatabases(); }),
        failing<QList<DatabaseHandle>>([](D &d) { return d.getDatabaseMetadata(); }),
        failing<QList<CollectionHandle>>([](D &d) { return d.listCollections(std::nullopt); }),
        failing<QueryResult>([](D &d) { return d.findDocuments({.collection = "t"}); }),
        failing<void>([](D &d) { return d.createDocument("t", std::nullopt, {}); }),
        failing<void>([](D &d) { return d.updateDocument("t", std::nullopt, {}, {}); }),
        failing<void>([](D &d) { return d.deleteDocument("t", std::nullopt, {}); }),
        failing<QList<QueryResult>>([](D &d) { return d.executeRawQuery("SELECT 1", std::nullopt); }),
        failing<std::optional<DatabaseSchemaResult>>([](D &d) { return d.getSchema("t", std::nullopt); }),
        failing<QList<InformationSchema>>([](D &d) { return d.getInformationSchema(); }),
        failing<QList<DatabaseIndexInfo>>([](D &d) { return d.getIndexes("t", std::nullopt); }),
        failing<void>([](D &d) { return d.createCollection("t"); }),
        failing<void>([](D &d) { return d.renameCollection(std::nullopt, "a", "b"); }),
        failing<void>([](D &d) { return d.deleteCollection("t", std::nullopt); }),
        failing<QString>([](D &d) { return d.buildSystemPrompt("t", std::nullopt); }),
        failing<QString>([](D &d) { return d.buildAICommandPromptSystemPrompt("x"); }),
    };
    // The streamed index identifies the failing operation by its place in the table: 0 is connect,
    // 8 is findDocuments.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const DatabaseError error = calls[i](driver);
        EXPECT_EQ(error.code(), DatabaseError::Code::notImplemented) << i;
        EXPECT_EQ(error.message(), u"MariaDB driver not yet implemented") << i;
        // One assertion covers the optional parts: if any of them is set, the error carries more
        // than its code and sentence.
        EXPECT_FALSE(error.details() || error.position() || error.hint() || error.query() || error.underlyingError()) << i;
    }
    // The protocol's defaults stay.
    EXPECT_EQ(errorOf(driver.createDatabase("x", {})).message(), DatabaseDriver::creatingDatabasesNotSupported);
    EXPECT_EQ(errorOf(driver.dropIndex("i", "t", std::nullopt)).message(), DatabaseDriver::schemaModificationNotSupported);
    // The deployment URL is an absent value, not an error, so this call is awaited directly
    // instead of going through errorOf.
    EXPECT_FALSE(test::wait(driver.getCurrentDeploymentUrl()));
}

TEST(MariaDBDriverTest, NoEngineMakesIt)
{
    for (const DatabaseType type : {DatabaseType::supabase, DatabaseType::postgres, DatabaseType::mongodb, DatabaseType::sqlite}) {
        const auto driver = DatabaseDriverFactory::createDriver(type);
        // The cast yields null for a driver of another class, which is what is expected for these
        // four types.
        EXPECT_EQ(dynamic_cast<MariaDBDriver *>(driver.get()), nullptr);
    }
}

} // namespace
} // namespace vorn

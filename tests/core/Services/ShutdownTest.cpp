// A program that ends with a driver still open must end: its drivers may be destroyed after the
// application object, when Qt no longer delivers work to their threads. Each case runs this test
// program again as a child that opens a driver in an object outliving main() and returns.

#include "DeployLink/MobileConvexClient.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/AnalyticsService.h"
#include "Services/BookmarkManager.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "core/Drivers/SQLite/SQLiteTestFiles.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

const char *const childVariable = "VORN_SHUTDOWN_CHILD";

bool isChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

// Destroyed with the other statics, after main() has destroyed the application object.
std::shared_ptr<ConnectionInstance> lateInstance;
std::unique_ptr<PostgreSQLDriver> lateDriver;
std::unique_ptr<test::SQLiteTestFiles> lateFiles;
std::unique_ptr<DeployLink::MobileConvexClient> lateConvexClient;

// Runs the named child case; true when it ended by itself, with status 0, within the bound.
void expectChildEnds(const char *testName, const QProcessEnvironment &extra = {})
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ShutdownChild.%1").arg(QLatin1String(testName))});
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(30'000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    ASSERT_TRUE(ended) << "the child did not end by itself:\n" << output.constData();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(ShutdownChild, SQLiteConnectionOutlivesApplication)
{
    if (!isChild())
        GTEST_SKIP() << "runs as the child of ProgramShutdown";
    lateFiles = std::make_unique<test::SQLiteTestFiles>();
    const QString path = lateFiles->makeDatabase(QStringLiteral("late.db"), "CREATE TABLE t(id INTEGER PRIMARY KEY);");
    const BookmarkManager &bookmarks = BookmarkManager::shared();
    auto connection = std::make_shared<Connection>(DatabaseType::sqlite,
                                                   bookmarks.encodeBookmark(bookmarks.createBookmarkData(path), path),
                                                   QStringLiteral("late"), ConnectionColor::blue,
                                                   ConnectionEnvironment::local, std::nullopt);
    lateInstance = std::make_shared<ConnectionInstance>(
        connection, ConnectionInstance::Dependencies{nullptr, {.analytics = AnalyticsService::shared()}});
    test::wait(lateInstance->connect());
    ASSERT_TRUE(lateInstance->isReady());
}

TEST(ShutdownChild, PostgreSQLPoolOutlivesApplication)
{
    if (!isChild())
        GTEST_SKIP() << "runs as the child of ProgramShutdown";
    lateDriver = std::make_unique<PostgreSQLDriver>();
    test::wait(lateDriver->connect(test::postgres::uri()));
    const auto results = test::wait(lateDriver->executeRawQuery(QStringLiteral("SELECT 1 AS one"), std::nullopt));
    ASSERT_EQ(results.size(), 1);
}

// Closed after the application's end has stopped its thread, which then runs no more work.
TEST(ShutdownChild, ConvexClientOutlivesApplication)
{
    if (!isChild())
        GTEST_SKIP() << "runs as the child of ProgramShutdown";
    lateConvexClient = std::make_unique<DeployLink::MobileConvexClient>(QStringLiteral("https://convex.invalid"),
                                                                        QStringLiteral("shutdown"));
    EXPECT_EQ(test::wait(lateConvexClient->connectionAttempts()), 0);
}

TEST(ProgramShutdown, EndsWithAnOpenConvexClient)
{
    if (isChild())
        GTEST_SKIP();
    expectChildEnds("ConvexClientOutlivesApplication");
}

TEST(ProgramShutdown, EndsWithAnOpenSQLiteConnection)
{
    if (isChild())
        GTEST_SKIP();
    expectChildEnds("SQLiteConnectionOutlivesApplication");
}

TEST(ProgramShutdown, EndsWithAnOpenPostgreSQLPool)
{
    if (isChild())
        GTEST_SKIP();
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    expectChildEnds("PostgreSQLPoolOutlivesApplication");
}

} // namespace
} // namespace vorn

/*
 * Runs DatabaseService's writes and raw queries against a scripted driver and checks the traces
 * they leave: an entry in a real history store and an analytics event. SetUp() builds the store
 * from the bottom up, hands the history service over and connects to a postgres database. A test
 * then calls the service, reads the recorded entries through entries(), and pumps events until the
 * analytics arrive, since both traces are finished only after the call. The expected texts pin
 * down how names and values are quoted for each database type.
 */
#include "Services/DatabaseService.h"

#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Services/QueryHistoryService.h"

#include "core/Services/DatabaseServiceTestSupport.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// The data operations against a real history store; its encryption key is in the Secret Service.
class DatabaseServiceDataTest : public DatabaseServiceFixture {
protected:
    // The order matters: the context is built on the container and the history service on the
    // context. The history service is set before the connection, so it is in place for every
    // operation a test runs.
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(folder.isValid());
        container = StoreSchema::makeContainer(folder.filePath(QStringLiteral("history.store")));
        context = std::make_unique<ModelContext>(*container);
        history = std::make_shared<QueryHistoryService>(*context, QStringLiteral("K"));
        service->setQueryHistoryService(history);
        test::wait(service->setActiveConnection(uriConnection(DatabaseType::postgres, "postgresql://h/shop")));
    }

    // Waits for pending records first, because entries are written in the background and a fetch
    // straight after a call could miss them. The fetch gives the newest first; reversed, list[0]
    // belongs to the test's first call.
    std::vector<QueryHistoryEntryViewModel> entries()
    {
        test::wait(history->waitForRecords());
        auto list = history->fetchHistory({});
        std::reverse(list.begin(), list.end()); // oldest first
        return list;
    }

    // The rows are empty because only their number matters to the count in the history.
    static QueryResult rows(int count)
    {
        QueryResult result;
        for (int i = 0; i < count; ++i)
            result.rows.push_back({});
        return result;
    }

    // Members are destroyed from the last to the first, so the context goes before its container
    // and the folder is removed after both.
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<QueryHistoryService> history;
};

} // namespace

// The history holds readable statements, so quotes in names and values must be doubled to keep
// each text one statement.
TEST_F(DatabaseServiceDataTest, WritesRecordOneEntryEachWithQuotedTextsAndReportAnalytics)
{
    // A double quote in the column name and a single quote in the value: na"me becomes "na""me",
    // and x' becomes x'' inside its quotes, which leaves the DROP as plain text.
    const DatabaseRecordID id{QStringLiteral("na\"me"), DatabaseValue::ofString(QStringLiteral("x'; DROP TABLE t; --"))};
    // The insert is recorded by field names alone, sorted, without values: b and a are given, "a,
    // b" is expected.
    test::wait(service->createDocument("users", "public", {{"b", 2}, {"a", QVariant()}}));
    test::wait(service->updateDocument("users", "public", id, {{"a", 1}, {"b", QStringLiteral("it's")}, {"c", QVariant()}}));
    test::wait(service->deleteDocument("users", std::nullopt, id));
    // A whole key is recorded as one condition per key column.
    const DatabaseValue key = DatabaseValue::ofObject({{QStringLiteral("order_id"), DatabaseValue::ofString(QStringLiteral("1"))},
                                                       {QStringLiteral("line's"), DatabaseValue::ofString(QStringLiteral("it's"))}});
    // The object's columns appear in sorted order, line's before order_id, although the key was
    // written the other way round.
    test::wait(service->deleteDocument("users", std::nullopt, {QStringLiteral("line's"), key}));

    const auto list = entries();
    // Guards the indexing below.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].query, "INSERT INTO users - a, b");
    EXPECT_EQ(list[0].queryType, QueryType::insert);
    EXPECT_EQ(list[0].querySource, QuerySource::documentCreate);
    // The number is quoted like a string, whereas an empty value becomes a bare NULL.
    EXPECT_EQ(list[1].query,
              R"(UPDATE "public"."users" SET "a" = '1', "b" = 'it''s', "c" = NULL WHERE "na""me" = 'x''; DROP TABLE t; --')");
    EXPECT_EQ(list[1].rowsAffected, 1);
    EXPECT_EQ(list[2].query, R"(DELETE FROM "users" WHERE "na""me" = 'x''; DROP TABLE t; --')");
    EXPECT_EQ(list[3].query, R"(DELETE FROM "users" WHERE "line's" = 'it''s' AND "order_id" = '1')");
    for (const auto &entry : list) {
        EXPECT_TRUE(entry.wasSuccessful);
        EXPECT_EQ(entry.databaseName, "shop");
        EXPECT_EQ(entry.tableName, "users");
    }
    EXPECT_EQ(list[0].schemaName, "public");
    // An empty QVariant must reach the driver as an explicit null and not be dropped from the
    // document.
    EXPECT_EQ(script->writtenDocuments.front().value("a"), DatabaseValue::null());
    // Reported a turn after each call.
    ASSERT_TRUE(test::pumpUntil([&] { return analytics->events.size() == 4; }));
    EXPECT_EQ(analytics->events,
              (QStringList{"document_created postgres", "document_updated postgres", "document_deleted postgres",
                           "document_deleted postgres"}));
}

// The value is refused during conversion, before the driver is involved, yet the attempt must
// still be recorded once as failed.
TEST_F(DatabaseServiceDataTest, AnUnsupportedValueGivesOneFailedEntryAndNoDriverCall)
{
    // Converted to quint64, -1 becomes 18446744073709551615, more than a signed 64-bit integer can
    // hold.
    const auto error = failure(service->createDocument("users", std::nullopt, {{"big", QVariant::fromValue(quint64(-1))}}));
    EXPECT_EQ(message(error), "Unsupported value for field 'big'");
    EXPECT_TRUE(script->writtenDocuments.empty());
    const auto list = entries();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].wasSuccessful);
    EXPECT_EQ(list[0].queryType, QueryType::insert);
    // Unset rather than zero, since nothing was run.
    EXPECT_FALSE(list[0].rowsAffected);
    EXPECT_TRUE(list[0].errorMessage && list[0].errorMessage->contains("Unsupported value for field 'big'"));
    QCoreApplication::sendPostedEvents(); // where a report would be
    // This check means something only because the posted events were delivered first; before that,
    // the list would be empty in any case.
    EXPECT_TRUE(analytics->events.isEmpty());
}

// One call gives one entry, however many statements its text holds.
TEST_F(DatabaseServiceDataTest, StatementRunsSumRowsUseTheCurrentSchemaAndRecordFailures)
{
    script->rawResults = {rows(3), rows(5)};
    service->setCurrentSchema(QStringLiteral("sales"));
    EXPECT_EQ(test::wait(service->executeRawQuery("SELECT 1; SELECT 2")).size(), 2);
    // A schema passed with the call wins over the current one, which is used only when none is
    // given.
    EXPECT_EQ(message(failure(service->executeRawQuery("FAIL now", QStringLiteral("other")))),
              "syntax error at or near \"FAIL\"");
    EXPECT_EQ(script->rawSchemas, (std::vector<std::optional<QString>>{"sales", "other"}));

    const auto list = entries();
    ASSERT_EQ(list.size(), 2u);
    // The sum over both results, 3 + 5.
    EXPECT_EQ(list[0].rowsAffected, 8);
    EXPECT_EQ(list[0].schemaName, "sales");
    EXPECT_EQ(list[0].querySource, QuerySource::sqlEditor);
    EXPECT_FALSE(list[1].wasSuccessful);
    EXPECT_EQ(list[1].schemaName, "other");
    ASSERT_TRUE(test::pumpUntil([&] { return analytics->events.size() == 2; }));
    // The failure is reported as a short category; the server's message and the query text stay
    // out of the event.
    EXPECT_EQ(analytics->events, (QStringList{"query_executed postgres SELECT 8 1", "query_failed postgres syntax_error"}));
}

TEST_F(DatabaseServiceDataTest, WithoutAHistoryServiceNothingIsRecordedAndNothingFails)
{
    // Undoes what SetUp() set, so the service runs with no history at all.
    service->setQueryHistoryService(nullptr);
    script->rawResults = {rows(1)};
    test::wait(service->executeRawQuery("SELECT 1"));
    history.reset();
    // Analytics do not depend on the history, so the event must still arrive.
    EXPECT_TRUE(test::pumpUntil([&] { return analytics->events.size() == 1; }));
}

// Quoting follows the type of the active connection, so the same delete gives another text than on
// postgres.
TEST_F(DatabaseServiceDataTest, MySQLHistoryTextsUseBackticksAndEscapeBackslashes)
{
    // Replaces the postgres connection made in SetUp().
    test::wait(service->setActiveConnection(uriConnection(DatabaseType::mysql, "mysql://h:3306/shop")));
    // The value is a, a backslash, a quote and the rest. MySQL reads a backslash as an escape, so
    // doubling the quote alone would not do: the backslash would take the first quote and the
    // second would end the string. With the backslash doubled too, the whole value stays inside
    // its quotes.
    const DatabaseRecordID id{QStringLiteral("i`d"), DatabaseValue::ofString(QStringLiteral("a\\' OR 1=1 -- "))};
    test::wait(service->deleteDocument("t", std::nullopt, id));
    const auto list = entries();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].query, R"(DELETE FROM `t` WHERE `i``d` = 'a\\'' OR 1=1 -- ')");
}

/*
 * Checks which analytics events and super properties the service sends, and how it sorts errors
 * and SQL texts into fixed labels. The label tests call static functions and need no setup. The
 * others drive a ClientAnalyticsService whose client is a RecordingClient, then compare the
 * recorded lists by position. What the service remembers between calls, such as which once-only
 * events have gone out, is kept in QSettings, which the tests read and write directly to set up or
 * confirm a state.
 */
#include "Services/AnalyticsService.h"

#include "Platform/AnalyticsClient.h"
#include "Services/ClientAnalyticsService.h"

#include "support/PerTestSettings.h"

#include <QDateTime>
#include <QSettings>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

using namespace vorn;

namespace {

// Matching ignores case, and the order of the categories decides when a text fits several.
// "Connection timeout after 10 s" counts as a timeout although it also names a connection, and a
// syntax error wins over a denied permission. Moving a category in the service can therefore
// change results without any change to its words.
TEST(AnalyticsCategories, ErrorsFallIntoTheFirstMatchingCategory)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"ERROR: syntax error at or near \"SELEC\"", "syntax_error"},
        {"permission denied for table invoice", "permission_error"},
        {"Access denied for user 'vorn'@'localhost'", "permission_error"},
        {"Connection timeout after 10 s", "timeout_error"},
        {"could not open a connection to the server", "connection_error"},
        {"relation \"trak\" does not exist", "not_found_error"},
        {"Collection Not Found", "not_found_error"},
        {"violates foreign key constraint \"fk_track\"", "constraint_error"},
        {"Duplicate entry '1' for key 'PRIMARY'", "duplicate_error"},
        // "violation" is tested before "duplicate".
        {"unique violation: duplicate key value", "constraint_error"},
        {"SYNTAX ERROR and permission denied", "syntax_error"},
        {"", "unknown_error"},
        {"something else went wrong", "unknown_error"},
    };
    for (const auto &[text, category] : cases)
        EXPECT_EQ(AnalyticsService::categorizeError(QString::fromUtf8(text)), category) << text;

    // The overload for exceptions sorts by the message the exception carries. A null pointer is
    // accepted and gives the same label as a text that matches nothing.
    EXPECT_EQ(AnalyticsService::categorizeError(std::make_exception_ptr(std::runtime_error("Permission denied"))),
              "permission_error");
    EXPECT_EQ(AnalyticsService::categorizeError(std::exception_ptr()), "unknown_error");
}

// Leading white space is skipped and case ignored, but nothing else is looked through: a comment
// or a WITH clause in front of a SELECT makes the statement "OTHER".
TEST(AnalyticsCategories, StatementKindsComeFromTheFirstKeyword)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"   select * from artist", "SELECT"},
        {"\n\t InSeRt INTO t VALUES (1)", "INSERT"},
        {"UPDATE t SET a = 1", "UPDATE"},
        {"delete from t", "DELETE"},
        {"CREATE TABLE t (a int)", "CREATE"},
        {"drop table t", "DROP"},
        {"ALTER TABLE t ADD b int", "ALTER"},
        {"WITH x AS (SELECT 1) SELECT * FROM x", "OTHER"},
        {"-- first\nSELECT 1", "OTHER"},
        {"/* c */ select 1", "OTHER"},
        // A prefix is enough, as with any keyword that starts the text.
        {"SELECTED", "SELECT"},
        {"", "OTHER"},
        {"   \n ", "OTHER"},
        {"EXPLAIN SELECT 1", "OTHER"},
    };
    for (const auto &[text, kind] : cases)
        EXPECT_EQ(AnalyticsService::detectQueryType(QString::fromUtf8(text)), kind) << text;
}

// What the service hands the client, in order.
class RecordingClient final : public AnalyticsClient {
public:
    // Events and super properties go into separate lists, so the order within each is known but
    // not the order between them.
    QList<std::pair<QString, QVariantMap>> events;
    QList<QVariantMap> registered;

    void setup(const Configuration &) override {}
    void capture(const QString &event, const QVariantMap &properties) override { events.append({event, properties}); }
    void registerSuperProperties(const QVariantMap &properties) override { registered.append(properties); }

    // Drops the properties, so that a test can compare the whole sequence of events in one check.
    QStringList names() const
    {
        QStringList names;
        for (const auto &event : events)
            names << event.first;
        return names;
    }
};

// GoogleTest builds a new fixture for each test, so the recorded lists start empty. Members are
// constructed in the order written: the settings come before the service, and client must stay
// above service, which is built from it.
class AnalyticsServiceTest : public ::testing::Test {
protected:
    test::PerTestSettings ownSettings;
    RecordingClient client;
    ClientAnalyticsService service{client};
};

// A once-only event comes directly after the event that set it off. Updating and deleting a
// document share first_document_modified, and the two AI calls share first_ai_feature_used, so the
// second call of each pair adds only its own event.
TEST_F(AnalyticsServiceTest, OnceOnlyEventsFollowTheirEventOnlyTheFirstTime)
{
    service.trackQueryExecuted(DatabaseType::postgres, QStringLiteral("SELECT"), 12, 3, true);
    service.trackQueryExecuted(DatabaseType::sqlite, QStringLiteral("INSERT"), 1, 0, true);
    // The flag false says this is not the first connection, so no first_connection_created
    // follows. The next call passes true and sends it; the third passes true as well, but by then
    // it has been sent.
    service.trackConnectionCreated(DatabaseType::mysql, false);
    service.trackConnectionCreated(DatabaseType::convex, true);
    service.trackConnectionCreated(DatabaseType::convex, true);
    service.trackDocumentUpdated(DatabaseType::mongodb);
    service.trackDocumentDeleted(DatabaseType::mongodb);
    service.trackAISearch(DatabaseType::postgres, 20, 4);
    service.trackAIQueryGeneration(true, DatabaseType::postgres, 7, false);
    service.trackNotebookCreated();
    service.trackNotebookCreated();

    EXPECT_EQ(client.names(),
              QStringList({"query_executed", "first_query_executed", "query_executed", "connection_created",
                           "connection_created", "first_connection_created", "connection_created", "document_updated",
                           "first_document_modified", "document_deleted", "ai_search", "first_ai_feature_used",
                           "ai_query_generation", "notebook_created", "first_notebook_created", "notebook_created"}));
    // Whole maps are compared, so a property that is added, missing or renamed fails the check.
    // The indexes refer to the list of names above.
    EXPECT_EQ(client.events[0].second,
              QVariantMap({{"database_type", "postgres"}, {"query_type", "SELECT"}, {"execution_time_ms", 12},
                           {"row_count", 3}, {"success", true}}));
    EXPECT_EQ(client.events[1].second, QVariantMap({{"database_type", "postgres"}}));
    EXPECT_EQ(client.events[3].second, QVariantMap({{"database_type", "mysql"}, {"is_first_connection", false}}));
    EXPECT_EQ(client.events[5].second, QVariantMap({{"database_type", "convex"}}));
    // The database type is spelled "MongoDB" in this event, unlike the lower-case "postgres" and
    // "convex" in the neighbouring checks, and the comparison is exact.
    EXPECT_EQ(client.events[8].second, QVariantMap({{"database_type", "MongoDB"}, {"action", "update"}}));
    EXPECT_EQ(client.events[11].second, QVariantMap({{"feature_type", "ai_search"}}));
    EXPECT_EQ(client.events[14].second, QVariantMap());

    // Each once-only event is remembered under hasTracked_ followed by its name.
    QSettings settings;
    for (const char *event : {"first_query_executed", "first_connection_created", "first_document_modified",
                              "first_ai_feature_used", "first_notebook_created"})
        EXPECT_TRUE(settings.value(QStringLiteral("hasTracked_") + QLatin1String(event)).toBool()) << event;
    // No database was created in this test, so the key must be absent altogether, not merely
    // false.
    EXPECT_FALSE(settings.contains(QStringLiteral("hasTracked_first_database_created")));
}

TEST_F(AnalyticsServiceTest, AFlagSetBeforeIsHonouredAndOnlyTheExactKeyCounts)
{
    QSettings settings;
    // As QSettings reads a Boolean back from its file.
    settings.setValue(QStringLiteral("hasTracked_first_database_created"), QStringLiteral("true"));
    // A stored false counts as not yet sent, so the first publish below still sends
    // first_notebook_published and the second does not. The database event, with its flag already
    // true, goes out alone.
    settings.setValue(QStringLiteral("hasTracked_first_notebook_published"), false);
    service.trackDatabaseCreated(DatabaseType::postgres);
    service.trackNotebookPublished(4);
    service.trackNotebookPublished(5);
    EXPECT_EQ(client.names(), QStringList({"database_created", "notebook_published", "first_notebook_published",
                                           "notebook_published"}));
    EXPECT_EQ(client.events[1].second, QVariantMap({{"block_count", 4}}));
}

TEST_F(AnalyticsServiceTest, InstallTimeSuperPropertiesOnceAndTheAppearanceAtEveryStart)
{
    // The second taken off allows for a date text without milliseconds, which would otherwise read
    // as slightly earlier than the time noted here.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    service.setupSuperPropertiesIfNeeded();
    service.setupSuperPropertiesIfNeeded();
    // The first call registers the install-time map and the appearance, the second the appearance
    // alone, which makes three. ASSERT stops the test here if the count is wrong, before the list
    // is indexed.
    ASSERT_EQ(client.registered.size(), 3);
    const QVariantMap install = client.registered[0];
    // QVariantMap returns its keys sorted, so this order says nothing about the order in which
    // they were set.
    EXPECT_EQ(install.keys(), QStringList({"app_install_version", "first_seen_date"}));
    EXPECT_FALSE(install.value("app_install_version").toString().isEmpty());
    const QString seen = install.value("first_seen_date").toString();
    // The Z marks the text as UTC, so that parsing it below gives a time comparable with the UTC
    // time noted before the calls.
    EXPECT_TRUE(seen.endsWith('Z')) << seen.toStdString();
    const QDateTime seenAt = QDateTime::fromString(seen, Qt::ISODate);
    EXPECT_GE(seenAt, before);
    EXPECT_EQ(client.registered[1], QVariantMap({{"appearance", "system"}}));
    EXPECT_EQ(client.registered[2], QVariantMap({{"appearance", "system"}}));
    EXPECT_TRUE(QSettings().value(QStringLiteral("analytics_super_properties_set")).toBool());

    // Forgetting the flag registers the install-time ones again.
    QSettings().remove(QStringLiteral("analytics_super_properties_set"));
    // Emptied so that the count and indexes below cover just the next call.
    client.registered.clear();
    service.setupSuperPropertiesIfNeeded();
    ASSERT_EQ(client.registered.size(), 2);
    EXPECT_TRUE(client.registered[0].contains("first_seen_date"));
}

// Only 1 and 2 have a meaning of their own; other numbers and a missing key give "system". The
// text "2" is read as a number, while "dark" is not one. A stored true also gives "system",
// although QVariant would convert it to 1, the value for "light".
TEST_F(AnalyticsServiceTest, AppearanceReadsTheStoredInteger)
{
    const std::vector<std::pair<QVariant, const char *>> cases{
        {QVariant(2), "dark"},     {QVariant(1), "light"},   {QVariant(QStringLiteral("2")), "dark"},
        {QVariant(0), "system"},   {QVariant(5), "system"},  {QVariant(), "system"},
        {QVariant(true), "system"}, {QVariant(QStringLiteral("dark")), "system"}};
    for (const auto &[stored, expected] : cases) {
        QSettings settings;
        // An invalid QVariant stands for a key that was never stored. It has to be removed,
        // because the case before it left its own value behind.
        if (stored.isValid())
            settings.setValue(QStringLiteral("appearance"), stored);
        else
            settings.remove(QStringLiteral("appearance"));
        client.registered.clear();
        service.updateAppearanceSuperProperty();
        ASSERT_EQ(client.registered.size(), 1);
        EXPECT_EQ(client.registered[0].value("appearance").toString(), expected) << stored.toString().toStdString();
    }
}

// Super properties are registered and do not appear among the events: the first call fills only
// client.registered, the other three only client.events.
TEST_F(AnalyticsServiceTest, ConnectionSuperPropertiesAndBareEvents)
{
    service.updateConnectionSuperProperties(3, {"postgres", "sqlite"});
    service.trackAuthLoginCompleted();
    service.trackAuthLoginFailed(QStringLiteral("http_401"));
    service.trackQueryEditorOpened(DatabaseType::supabase, QStringLiteral("floating_action_bar"));
    ASSERT_EQ(client.registered.size(), 1);
    EXPECT_EQ(client.registered[0],
              QVariantMap({{"total_connections", 3}, {"database_types_used", QStringList{"postgres", "sqlite"}}}));
    EXPECT_EQ(client.names(), QStringList({"auth_login_completed", "auth_login_failed", "query_editor_opened"}));
    // An event without details is still captured, with an empty map.
    EXPECT_TRUE(client.events[0].second.isEmpty());
    EXPECT_EQ(client.events[1].second, QVariantMap({{"reason", "http_401"}}));
    EXPECT_EQ(client.events[2].second, QVariantMap({{"database_type", "supabase"}, {"source", "floating_action_bar"}}));
}

} // namespace

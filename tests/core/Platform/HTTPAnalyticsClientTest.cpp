/*
 * Drives an analytics client against a local HTTPS host and judges it by what that host recorded
 * as well as by the client's own queue count. A test picks how the host answers through setMode,
 * captures events directly or through ClientAnalyticsService, then polls the recorded batches by
 * status until enough events have arrived. Client, polling and control requests share the test's
 * thread, so deliveries move on while a test waits. The host's record grows through a whole test,
 * even across several clients, so later checks have to skip what earlier steps delivered.
 */
#include "Platform/HTTPAnalyticsClient.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Platform/HTTPSession.h"
#include "Platform/NotificationCenter.h"
#include "Services/DatabaseService.h"
#include "Services/ClientAnalyticsService.h"

#include "core/Drivers/PostgreSQL/PostgreSQLTestServer.h"
#include "support/LoopbackTLS.h"
#include "support/PythonPeer.h"
#include "support/PerTestSettings.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace vorn;
using namespace std::chrono_literals;

namespace {

// An analytics host on loopback over TLS (tests/peers/analytics_server.py) that records every
// batch and answers 200, 500, 400 or not at all as told.
class AnalyticsClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The certificates come before the server, which is started with the paths of server.crt
        // and server.key in this folder. The returned configuration goes to both the client under
        // test and the control requests.
        ssl = test::makeLoopbackCertificates(QDir(folder.path()));
        port = test::startPythonPeer(server, QStringLiteral("analytics_server.py"),
                                     {folder.filePath("server.crt"), folder.filePath("server.key")});
        // A fatal failure here keeps the test body from running, so no test talks to port 0.
        ASSERT_GT(port, 0);
    }
    void TearDown() override
    {
        // The server is ended by force, and the wait makes sure its process is gone before the
        // QProcess and the folder holding its certificate files are destroyed.
        server.kill();
        server.waitForFinished();
    }

    QString host() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }

    // Short times keep retries and time-outs within a test's patience: a flush after 100 ms, a
    // post given up after 500 ms, retries at most 400 ms apart. A batch size of 50 is more than
    // the tests using these options unchanged ever queue, so there the timer or an explicit flush
    // sends, not a full batch.
    HTTPAnalyticsClient::Options options() const
    {
        return {.flushInterval = 100ms, .requestTimeout = 500ms, .maximumRetryDelay = 400ms, .batchSize = 50,
                .sslConfiguration = ssl};
    }

    // Talks to the host beside the client under test, through the shared session. The wait runs
    // this thread's event loop, so the client's timers and answers may be handled during any call
    // to this method; a count read before it can be out of date after it.
    HTTPResponse control(const QByteArray &method, const char *path, const QByteArray &body = {})
    {
        HTTPRequest request;
        request.request.setUrl(QUrl(host() + QLatin1String(path)));
        request.request.setSslConfiguration(ssl);
        request.method = method;
        request.body = body;
        return test::wait(HTTPSession::shared().data(std::move(request)));
    }
    // The mode is in force once this returns, as the host's 204 has been awaited. A post already
    // on its way may still get the earlier answer.
    void setMode(const QByteArray &mode) { EXPECT_EQ(control("PUT", "/mode", mode).statusCode, 204); }
    // Every batch received so far: {"status", "contentType", "body"}.
    QJsonArray received() { return QJsonDocument::fromJson(control("GET", "/batches").body).array(); }
    // The events of the batches answered with `status`, in order.
    QJsonArray eventsAnswered(int status)
    {
        QJsonArray events;
        for (const QJsonValue &batch : received()) {
            // The status belongs to one attempt, not to an event: an event that failed twice and
            // then got through appears twice under 500 and once under 200.
            if (batch[QStringLiteral("status")].toInt() == status) {
                for (const QJsonValue &event : batch[QStringLiteral("body")][QStringLiteral("events")].toArray())
                    events.append(event);
            }
        }
        return events;
    }
    // Succeeds at `count` events or more, so it cannot notice duplicates; tests that care compare
    // the exact names or the number of batches afterwards. The count covers the host's whole
    // record, not just what arrived since the last call.
    bool waitForDelivered(qsizetype count, std::chrono::milliseconds timeout = 10s)
    {
        return test::pumpUntil([&] { return eventsAnswered(200).size() >= count; }, timeout);
    }
    static QStringList names(const QJsonArray &events)
    {
        QStringList names;
        for (const QJsonValue &event : events)
            names << event[QStringLiteral("event")].toString();
        return names;
    }

    // Gives the test settings of its own. The once-only flags and the distinct id live in
    // QSettings, so a flag left by another test would suppress events such as
    // first_query_executed. Declared first, it is destroyed after the other members.
    test::PerTestSettings ownSettings;
    QTemporaryDir folder;
    QSslConfiguration ssl;
    QProcess server;
    int port = 0;
};

TEST_F(AnalyticsClientTest, DeliversEventsWithSuperPropertiesInOneBatchAndKeepsThemAcrossStarts)
{
    {
        HTTPAnalyticsClient client(options());
        // The trailing slash is deliberate input: the restarted client below gets the same host
        // without one, and both forms have to reach the same endpoint.
        client.setup({.projectKey = QStringLiteral("project-1"), .host = host() + "/"});
        ClientAnalyticsService service(client);
        service.setupSuperPropertiesIfNeeded();
        service.trackQueryExecuted(DatabaseType::postgres, QStringLiteral("SELECT"), 4, 2, true);
        service.trackQueryExecuted(DatabaseType::postgres, QStringLiteral("UPDATE"), 5, 1, true);
        client.capture(QStringLiteral("ai_error_fix_rejected"));
        // Nothing goes before the timer.
        EXPECT_EQ(client.pendingEvents(), 4);
        // A call from another thread is handed over to the client's.
        std::unique_ptr<QThread> worker(QThread::create([&] { client.capture(QStringLiteral("from_worker")); }));
        worker->start();
        // The wait blocks this thread, so the handed-over capture gets its turn only when
        // waitForDelivered runs the event loop. It also ensures the thread has ended before its
        // owner deletes it.
        worker->wait();
        ASSERT_TRUE(waitForDelivered(5));
        // The host records a batch before the client has handled the answer, so the queue can
        // still hold the events for a moment after they count as delivered. Leaving the scope
        // earlier would destroy the client with its post unfinished.
        EXPECT_TRUE(test::pumpUntil([&] { return client.pendingEvents() == 0; }));
    }
    const QJsonArray batches = received();
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0]["contentType"].toString(), "application/json");
    const QJsonObject body = batches[0]["body"].toObject();
    EXPECT_EQ(body["project_key"].toString(), "project-1");
    const QJsonArray events = body["events"].toArray();
    EXPECT_EQ(names(events), QStringList({"query_executed", "first_query_executed", "query_executed", "ai_error_fix_rejected",
                                          "from_worker"}));
    const QString distinctId = events[0]["distinct_id"].toString();
    EXPECT_FALSE(distinctId.isEmpty());
    QSet<QString> ids;
    for (const QJsonValue &event : events) {
        EXPECT_EQ(event["distinct_id"].toString(), distinctId);
        ids.insert(event["id"].toString());
        EXPECT_TRUE(event["timestamp"].toString().endsWith('Z'));
        const QJsonObject properties = event["properties"].toObject();
        EXPECT_TRUE(properties["first_seen_date"].isString());
        EXPECT_EQ(properties["appearance"].toString(), "system");
    }
    // A set drops duplicates, so five entries for five events prove that the ids differ.
    EXPECT_EQ(ids.size(), 5);
    const QJsonObject first = events[0]["properties"].toObject();
    EXPECT_EQ(first["query_type"].toString(), "SELECT");
    EXPECT_EQ(first["execution_time_ms"].toInteger(), 4);
    EXPECT_EQ(first["success"], QJsonValue(true));
    const QString firstSeen = first["first_seen_date"].toString();

    // The next start: the install-time properties are not registered again, yet still sent.
    HTTPAnalyticsClient restarted(options());
    restarted.setup({.projectKey = QStringLiteral("project-1"), .host = host()});
    ClientAnalyticsService service(restarted);
    service.setupSuperPropertiesIfNeeded();
    service.updateConnectionSuperProperties(2, {"postgres", "sqlite"});
    service.trackTableViewed(DatabaseType::sqlite);
    // The host still holds the five events of the first client, so the new one is the sixth, at
    // index 5.
    ASSERT_TRUE(waitForDelivered(6));
    const QJsonArray delivered = eventsAnswered(200);
    const QJsonObject later = delivered[5]["properties"].toObject();
    EXPECT_EQ(later["first_seen_date"].toString(), firstSeen);
    EXPECT_EQ(later["database_type"].toString(), "sqlite");
    EXPECT_EQ(later["total_connections"].toInteger(), 2);
    EXPECT_EQ(later["database_types_used"].toArray(), QJsonArray({"postgres", "sqlite"}));
    // The distinct id outlives the client object, so both starts count as the same installation.
    EXPECT_EQ(delivered[5]["distinct_id"].toString(), distinctId);
}

TEST_F(AnalyticsClientTest, OptedOutNothingIsSentOrKeptWhileOnceOnlyFlagsAreStillSet)
{
    HTTPAnalyticsClient client(options());
    client.setup({.projectKey = QStringLiteral("project-1"), .host = host(), .optOut = true});
    ClientAnalyticsService service(client);
    service.setupSuperPropertiesIfNeeded();
    service.trackQueryExecuted(DatabaseType::mysql, QStringLiteral("SELECT"), 1, 1, true);
    service.trackNotebookCreated();
    // An explicit flush rules out that events are merely waiting for the timer.
    client.flush();
    EXPECT_EQ(client.pendingEvents(), 0);
    EXPECT_TRUE(client.superProperties().isEmpty());
    QSettings settings;
    EXPECT_TRUE(settings.value("hasTracked_first_query_executed").toBool());
    EXPECT_TRUE(settings.value("hasTracked_first_notebook_created").toBool());
    EXPECT_TRUE(settings.value("analytics_super_properties_set").toBool());
    // While opted out, not even an identifier is stored; the milestone flags above are written all
    // the same, so a milestone reached now is not reported after a later opt-in.
    EXPECT_FALSE(settings.contains("analyticsClient/distinctId"));

    // Opting out drops what was waiting; opting in again sends only what comes after.
    client.optIn();
    service.trackSortApplied(DatabaseType::mysql);
    EXPECT_EQ(client.pendingEvents(), 1);
    client.optOut();
    EXPECT_EQ(client.pendingEvents(), 0);
    client.optIn();
    service.trackFilterApplied(DatabaseType::mysql);
    // What went out while opted out, or was dropped on opting out, would have gone before it.
    ASSERT_TRUE(waitForDelivered(1));
    EXPECT_EQ(received().size(), 1);
    EXPECT_EQ(names(eventsAnswered(200)), QStringList({"filter_applied"}));
}

TEST_F(AnalyticsClientTest, AFailingHostKeepsTheEventsAndTheRetryDeliversEachOnce)
{
    setMode("fail");
    HTTPAnalyticsClient client(options());
    client.setup({.projectKey = QStringLiteral("project-1"), .host = host()});
    for (const char *event : {"a", "b", "c"})
        client.capture(QString::fromLatin1(event));
    // A second recorded batch means that at least one retry has taken place, so the count below
    // shows that the events survive repeated failures and not just the first.
    ASSERT_TRUE(test::pumpUntil([&] { return received().size() >= 2; }));
    EXPECT_EQ(client.pendingEvents(), 3);
    EXPECT_TRUE(eventsAnswered(200).isEmpty());

    // Queued behind the three failed events, this one must not overtake them: the final order is
    // a, b, c, d, whether or not it joins a further failed attempt.
    client.capture(QStringLiteral("d"));
    setMode("ok");
    ASSERT_TRUE(waitForDelivered(4));
    ASSERT_TRUE(test::pumpUntil([&] { return client.pendingEvents() == 0; }));
    // The condition is never true, so this simply runs the event loop for 300 ms, three flush
    // intervals, in which a wrongly repeated post would show up as extra names below.
    test::pumpUntil([] { return false; }, 300ms);
    const QJsonArray delivered = eventsAnswered(200);
    EXPECT_EQ(names(delivered), QStringList({"a", "b", "c", "d"}));
    // The retries carried the same events, ids and all.
    const QJsonArray failed = eventsAnswered(500);
    // The first failed batch alone holds a, b and c. Index 0 is therefore event a in both lists,
    // and equal ids let the receiving side recognise a repeat.
    ASSERT_GE(failed.size(), 3);
    EXPECT_EQ(failed[0]["id"].toString(), delivered[0]["id"].toString());
}

TEST_F(AnalyticsClientTest, TimeOutAndTooManyRequestsAnswersAreRetried)
{
    HTTPAnalyticsClient client(options());
    client.setup({.projectKey = QStringLiteral("project-1"), .host = host()});
    qsizetype delivered = 0;
    for (const int status : {408, 429}) {
        SCOPED_TRACE(status);
        setMode(QByteArray::number(status));
        // The event is named after the status, so the check at the end of the round can tell this
        // round's event from the one before it.
        const QString event = QString::number(status);
        client.capture(event);
        ASSERT_TRUE(test::pumpUntil([&] { return eventsAnswered(status).size() >= 2; }));
        EXPECT_EQ(client.pendingEvents(), 1);
        setMode("ok");
        // The host's record is not cleared between rounds, so the expected total rises with them:
        // one delivered event after 408, two after 429.
        ASSERT_TRUE(waitForDelivered(++delivered));
        ASSERT_TRUE(test::pumpUntil([&] { return client.pendingEvents() == 0; }));
        EXPECT_EQ(names(eventsAnswered(200)).last(), event);
    }
}

TEST_F(AnalyticsClientTest, AHangingHostNeitherBlocksNorLosesEvents)
{
    setMode("hang");
    HTTPAnalyticsClient client(options());
    client.setup({.projectKey = QStringLiteral("project-1"), .host = host()});
    client.capture(QStringLiteral("a"));
    client.flush();
    // Posting must have begun by the time flush returns, as no event loop has run in between.
    ASSERT_TRUE(client.isPosting());
    // The thread goes on with its work while the post hangs, and more events queue up.
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    // The 200 ms limit is well below the post's 500 ms time-out, so a turn of the loop within it
    // shows that the thread was not held up until the post was given up.
    EXPECT_TRUE(test::pumpUntil([&] { return turned; }, 200ms));
    client.capture(QStringLiteral("b"));
    // Event a is still in flight and counts as pending until the host accepts it, so b makes two.
    EXPECT_EQ(client.pendingEvents(), 2);

    // Abandoned after its time-out, the post is retried once the host answers again.
    ASSERT_TRUE(test::pumpUntil([&] { return !client.isPosting(); }, 5s));
    EXPECT_EQ(client.pendingEvents(), 2);
    setMode("ok");
    ASSERT_TRUE(waitForDelivered(2));
    EXPECT_EQ(names(eventsAnswered(200)), QStringList({"a", "b"}));
}

TEST_F(AnalyticsClientTest, RefusedBatchesAreDroppedFullBatchesGoAtOnceAndTheQueueIsBounded)
{
    setMode("reject");
    auto settings = options();
    // With an hour between flushes, whatever arrives during the test was sent because a batch was
    // full or a flush was asked for.
    settings.flushInterval = 1h;
    settings.batchSize = 2;
    HTTPAnalyticsClient client(settings);
    client.setup({.projectKey = QStringLiteral("project-1"), .host = host()});
    client.capture(QStringLiteral("refused-1"));
    client.capture(QStringLiteral("refused-2"));
    // A full batch goes without waiting for the hour-long timer; refused, it is not retried.
    ASSERT_TRUE(test::pumpUntil([&] { return received().size() == 1 && !client.isPosting(); }));
    EXPECT_EQ(client.pendingEvents(), 0);

    setMode("ok");
    for (const char *event : {"a", "b", "c"})
        client.capture(QString::fromLatin1(event));
    // Events a and b fill a batch of two and go at once, while c stays behind as the one pending
    // event until flushBeforeQuit sends it.
    ASSERT_TRUE(test::pumpUntil([&] { return !client.isPosting() && client.pendingEvents() == 1; }));
    client.flushBeforeQuit();
    EXPECT_EQ(names(eventsAnswered(200)), QStringList({"a", "b", "c"}));
    // The three batches are the refused pair, a with b, and c alone; a retry of the refused pair
    // would make a fourth.
    EXPECT_EQ(received().size(), 3);

    // With nothing posted, a full queue makes room by dropping its oldest events.
    settings.batchSize = 100;
    settings.queueLimit = 3;
    HTTPAnalyticsClient bounded(settings);
    bounded.setup({.projectKey = QStringLiteral("project-1"), .host = host()});
    for (const char *event : {"1", "2", "3", "4", "5"})
        bounded.capture(QString::fromLatin1(event));
    EXPECT_EQ(bounded.pendingEvents(), 3);
    bounded.flushBeforeQuit();
    // The first three delivered names are a, b and c from the other client, so the comparison
    // starts after them.
    EXPECT_EQ(names(eventsAnswered(200)).mid(3), QStringList({"3", "4", "5"}));
}

TEST_F(AnalyticsClientTest, QueriesRunOnPostgreSQLReachTheHostWithTheirFirstMilestoneOnce)
{
    VORN_REQUIRE_SERVER("VORN_TEST_PG_URI");
    HTTPAnalyticsClient client(options());
    client.setup({.projectKey = QStringLiteral("project-1"), .host = host()});
    // The client and the centre are declared before the instance that reaches them by reference
    // and by pointer, so they are destroyed after it.
    NotificationCenter center;
    auto connection = std::make_shared<Connection>(DatabaseType::postgres, test::postgres::uri(), QStringLiteral("pg"),
                                                   ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
    auto instance = std::make_shared<ConnectionInstance>(
        connection, ConnectionInstance::Dependencies{
                        nullptr, {.analytics = std::make_shared<ClientAnalyticsService>(client), .notificationCenter = &center}});
    test::wait(instance->connect());
    ASSERT_TRUE(instance->isReady());
    // Leading spaces and lower case must not keep this from counting as an executed query, and it
    // is the one that triggers the first-query milestone.
    test::wait(instance->databaseService()->executeRawQuery(QStringLiteral("  select 1 as one, 2 as two")));
    test::wait(instance->databaseService()->executeRawQuery(QStringLiteral("SELECT generate_series(1, 3)")));
    // The misspelt keyword makes the server reject the statement. The error still reaches the
    // caller, and the failure is reported as an event as well.
    EXPECT_THROW(test::wait(instance->databaseService()->executeRawQuery(QStringLiteral("SELEC 1"))), std::exception);
    test::wait(instance->disconnect());

    ASSERT_TRUE(waitForDelivered(4));
    const QJsonArray events = eventsAnswered(200);
    EXPECT_EQ(names(events), QStringList({"query_executed", "first_query_executed", "query_executed", "query_failed"}));
    // Index 2 is the second successful query, after the first one and its milestone;
    // generate_series(1, 3) yields the three rows expected below.
    const QJsonObject second = events[2]["properties"].toObject();
    EXPECT_EQ(second["database_type"].toString(), "postgres");
    EXPECT_EQ(second["query_type"].toString(), "SELECT");
    EXPECT_EQ(second["row_count"].toInteger(), 3);
    EXPECT_EQ(second["success"], QJsonValue(true));
    EXPECT_GE(second["execution_time_ms"].toInteger(), 0);
    EXPECT_EQ(events[3]["properties"]["error_category"].toString(), "syntax_error");
}

// Needs no analytics host: each setup lacks one of the two required values, so captured events
// have to be discarded at once rather than kept for a later, complete setup.
TEST(AnalyticsClient, KeepsNothingBeforeItHasAHostAndAKey)
{
    HTTPAnalyticsClient client;
    client.capture(QStringLiteral("early"));
    client.registerSuperProperties({{"appearance", "dark"}});
    EXPECT_EQ(client.pendingEvents(), 0);
    client.setup({.projectKey = QStringLiteral("project-1"), .host = QString()});
    client.capture(QStringLiteral("no host"));
    client.setup({.projectKey = QString(), .host = QStringLiteral("https://127.0.0.1:9")});
    client.capture(QStringLiteral("no project key"));
    EXPECT_EQ(client.pendingEvents(), 0);
    EXPECT_TRUE(client.superProperties().isEmpty());
}

} // namespace

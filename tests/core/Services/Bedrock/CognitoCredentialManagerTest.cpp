/*
 * Runs the credential manager against a test double of the identity and token services and checks
 * how many requests it sends, what they carry, when it refreshes and what its failures say. The
 * fixture hands the manager its endpoints, pool, role and clock as functions, so a test moves time
 * by storing a millisecond value that the clock function reads. A refresh goes through GetId,
 * GetOpenIdToken and then the STS call, and the double's request log, counted per step, tells a
 * cached answer from a new refresh. A separate test hands reply text straight to the parser
 * without a server, and the last one uses the process-wide shared manager.
 */
#include "Services/Bedrock/CognitoCredentialManager.h"

#include "Database/DecodingError.h"
#include "Services/Bedrock/BedrockError.h"
#include "Services/Bedrock/BedrockService.h"

#include "core/Services/Bedrock/AWSDouble.h"

#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>

using namespace vorn;
using AWSSignatureV4::AWSCredentials;

namespace {

class CognitoCredentialManagerTest : public ::testing::Test {
protected:
    void SetUp() override { VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL"); }

    // Each call builds a separate manager, while all of them share the fixture's double and clock.
    // The lambdas hold the URLs and the clock pointer by value, so they stay valid for as long as
    // the manager keeps them.
    std::shared_ptr<CognitoCredentialManager> manager()
    {
        return std::make_shared<CognitoCredentialManager>(CognitoCredentialManager::Options{
            .cognitoEndpoint = [url = aws.cognitoURL()] { return url; },
            .stsEndpoint = [url = aws.stsURL()] { return url; },
            .identityPoolId = [] { return QStringLiteral("us-east-1:11111111-2222-3333-4444-555555555555"); },
            .roleArn = [] { return QStringLiteral("arn:aws:iam::123456789012:role/VornBedrockUnauthRole"); },
            .clock = [now = now] {
                // Loaded once, so the test for zero and the conversion see the same value even if
                // another thread stores a new one in between.
                const qint64 at = now->load();
                return at ? QDateTime::fromMSecsSinceEpoch(at, QTimeZone::utc()) : QDateTime::currentDateTimeUtc();
            }});
    }
    // The counts are running totals over a test, so an expectation includes the requests of
    // earlier steps: "sts" goes 1, 2, 3 in the refresh test.
    size_t count(const std::string &role) const { return aws.requests(role).size(); }

    // Waits for the task and returns the text of its exception. A task that succeeds gives a
    // marker that equals none of the expected messages, so a missing failure shows up as a
    // mismatch.
    static QString failure(QCoro::Task<AWSCredentials> task)
    {
        try {
            test::wait(std::move(task));
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<no error>");
    }

    test::AWSDouble aws;
    // The manager's clock in ms since the epoch; 0 is the system clock.
    std::shared_ptr<std::atomic<qint64>> now = std::make_shared<std::atomic<qint64>>(0);
};

TEST_F(CognitoCredentialManagerTest, ConcurrentCallersShareOneRefresh)
{
    auto credentials = manager();
    // Both tasks are created before either is waited for, so the second call arrives while the
    // first refresh is under way. Waiting for the first one here would test the cache instead.
    auto first = credentials->getCredentials();
    auto second = credentials->getCredentials();
    const AWSCredentials a = test::wait(std::move(first));
    const AWSCredentials b = test::wait(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.accessKeyId.startsWith(QStringLiteral("ASIATEST")));
    EXPECT_FALSE(a.secretAccessKey.isEmpty());
    // Only a lower bound is checked, because the system clock moves on while the test runs.
    EXPECT_GT(QDateTime::currentDateTimeUtc().secsTo(a.expiration), 3000);
    EXPECT_EQ(count("GetId"), 1u);
    EXPECT_EQ(count("GetOpenIdToken"), 1u);
    EXPECT_EQ(count("sts"), 1u);

    // Entries are in order of arrival: 0 is GetId, 1 is GetOpenIdToken and 2 is the STS call.
    const test::Json log = aws.log();
    // Compared as parsed JSON, so spacing in the body does not matter.
    EXPECT_EQ(test::Json::parse(log[0]["body"].get<std::string>()),
              test::Json::parse(R"({"IdentityPoolId": "us-east-1:11111111-2222-3333-4444-555555555555"})"));
    EXPECT_EQ(log[0]["headers"]["X-Amz-Target"], "AWSCognitoIdentityService.GetId");
    EXPECT_TRUE(test::Json::parse(log[1]["body"].get<std::string>())["IdentityId"].get<std::string>().starts_with(
        "us-east-1:identity-"));
    // The token travels in the form body; the URL carries no query, and no request is signed.
    const test::Json &sts = log[2];
    EXPECT_EQ(sts["query"], "");
    EXPECT_EQ(sts["headers"]["Content-Type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(sts["form"]["Action"], "AssumeRoleWithWebIdentity");
    EXPECT_EQ(sts["form"]["RoleArn"], "arn:aws:iam::123456789012:role/VornBedrockUnauthRole");
    EXPECT_EQ(sts["form"]["RoleSessionName"], "VornDesktop");
    EXPECT_EQ(sts["form"]["Version"], "2011-06-15");
    EXPECT_TRUE(sts["form"]["WebIdentityToken"].get<std::string>().starts_with("token-of-us-east-1:identity-"));
    // The raw body is checked besides the parsed form, which fixes the order of the first
    // parameters and the percent-encoding of the colons in the role name.
    EXPECT_TRUE(sts["body"].get<std::string>().starts_with("Action=AssumeRoleWithWebIdentity&RoleArn=arn%3Aaws%3Aiam"));
    for (const test::Json &entry : log)
        EXPECT_FALSE(entry["headers"].contains("Authorization"));
}

TEST_F(CognitoCredentialManagerTest, RefreshesAtThreeHundredSecondsBeforeExpiry)
{
    auto credentials = manager();
    const AWSCredentials fetched = test::wait(credentials->getCredentials());
    // With 301 seconds left the credentials still count as fresh, so the same ones come back and
    // the STS count stays at 1.
    now->store(fetched.expiration.addSecs(-301).toMSecsSinceEpoch());
    EXPECT_EQ(test::wait(credentials->getCredentials()), fetched);
    EXPECT_EQ(count("sts"), 1u);

    // The limit itself belongs to the refresh window: exactly 300 seconds left already leads to
    // new credentials.
    now->store(fetched.expiration.addSecs(-300).toMSecsSinceEpoch());
    const AWSCredentials refreshed = test::wait(credentials->getCredentials());
    EXPECT_NE(refreshed.accessKeyId, fetched.accessKeyId);
    // A refresh asks for an identity again and does not reuse the one from the first fetch.
    EXPECT_EQ(count("GetId"), 2u);
    EXPECT_EQ(count("sts"), 2u);

    // Expired credentials are refreshed too.
    now->store(refreshed.expiration.addSecs(10).toMSecsSinceEpoch());
    test::wait(credentials->getCredentials());
    EXPECT_EQ(count("sts"), 3u);
}

TEST_F(CognitoCredentialManagerTest, AFailedRefreshReachesEveryWaiterAndKeepsTheCache)
{
    auto credentials = manager();
    const AWSCredentials fetched = test::wait(credentials->getCredentials());
    // With 60 seconds left the credentials are due for a refresh but not yet expired. When that
    // refresh fails, callers get the error and not the old credentials.
    now->store(fetched.expiration.addSecs(-60).toMSecsSinceEpoch());
    aws.script("GetId", {{{"status", 400}, {"body", R"({"message":"pool gone"})"}}});
    auto first = credentials->getCredentials();
    auto second = credentials->getCredentials();
    const QString expected = QStringLiteral(R"(Cognito error: GetId failed: {"message":"pool gone"})");
    EXPECT_EQ(failure(std::move(first)), expected);
    EXPECT_EQ(failure(std::move(second)), expected);
    // One GetId from the first fetch plus one failed attempt shared by both waiters.
    // GetOpenIdToken stays at 1 because the chain stops at the first step that fails.
    EXPECT_EQ(count("GetId"), 2u);
    EXPECT_EQ(count("GetOpenIdToken"), 1u);

    // The earlier credentials are still there once they count as fresh again.
    now->store(fetched.expiration.addSecs(-400).toMSecsSinceEpoch());
    EXPECT_EQ(test::wait(credentials->getCredentials()), fetched);
    // The next refresh starts again with GetId.
    now->store(0);
    now->store(fetched.expiration.addSecs(-100).toMSecsSinceEpoch());
    test::wait(credentials->getCredentials());
    // The three are the first fetch, the failed attempt and this refresh. STS has seen only two,
    // since the failed attempt never got that far.
    EXPECT_EQ(count("GetId"), 3u);
    EXPECT_EQ(count("sts"), 2u);
}

TEST_F(CognitoCredentialManagerTest, EachStepsFailureHasItsText)
{
    // The role names the step whose reply is scripted; the description is the whole message the
    // caller must see.
    struct Case {
        const char *role;
        test::Json reply;
        QString description;
    };
    // Only status 200 passes: 201 is a failure although it is in the success range. The last reply
    // has status 200 but no SessionToken element, and that is what makes it unreadable; an
    // unreadable date alone would not, as the parse test below shows.
    const Case cases[] = {
        {"GetId", {{"status", 201}, {"body", "created"}}, QStringLiteral("Cognito error: GetId failed: created")},
        {"GetOpenIdToken", {{"status", 500}, {"bodyBase64", "/w=="}}, QStringLiteral("Cognito error: GetOpenIdToken failed: Unknown")},
        {"sts", {{"status", 403}, {"body", "<Error>AccessDenied</Error>"}},
         QStringLiteral("Cognito error: AssumeRoleWithWebIdentity failed: <Error>AccessDenied</Error>")},
        {"sts", {{"status", 200}, {"body", "<AccessKeyId>a</AccessKeyId><SecretAccessKey>s</SecretAccessKey><Expiration>x</Expiration>"}},
         QStringLiteral("Cognito error: Failed to parse STS response")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        aws.script(c.role, test::Json::array({c.reply}));
        // A new manager for each case starts without credentials, so the chain runs from GetId up
        // to the scripted step.
        EXPECT_EQ(failure(manager()->getCredentials()), c.description);
    }
    // An unreadable identity reply is the JSON reader's error.
    aws.script("GetId", {{{"status", 200}, {"body", "not json"}}});
    EXPECT_THROW(test::wait(manager()->getCredentials()), DecodingError);
    aws.script("GetOpenIdToken", {{{"status", 200}, {"body", R"({"IdentityId": "x"})"}}});
    // Valid JSON that lacks the token fails with the same error type as text that is no JSON at
    // all.
    EXPECT_THROW(test::wait(manager()->getCredentials()), DecodingError);
}

TEST(CognitoCredentialManagerParseTest, ReadsTheTokenServiceReplyByTextSearch)
{
    const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());
    // The current time is passed in, so the fallback expiry can be compared exactly.
    const auto parse = [&](const QByteArray &xml) { return CognitoCredentialManager::parseSTSResponse(xml, now); };
    // The entity in the token shows that element text is taken as it stands: "t&amp;" comes back
    // with the entity unresolved.
    const QByteArray rest = "<SecretAccessKey>s</SecretAccessKey><SessionToken>t&amp;</SessionToken>";

    // Of two elements with the same name the first one counts.
    AWSCredentials read = parse("<AccessKeyId>first</AccessKeyId><AccessKeyId>second</AccessKeyId>" + rest
                                + "<Expiration>2025-03-01T13:05:01Z</Expiration>");
    EXPECT_EQ(read.accessKeyId, QStringLiteral("first"));
    EXPECT_EQ(read.sessionToken, QStringLiteral("t&amp;"));
    EXPECT_EQ(read.expiration, QDateTime(QDate(2025, 3, 1), QTime(13, 5, 1), QTimeZone::utc()));

    // An offset is converted: 15:00 at +02:00 is 13:00 UTC.
    read = parse("<AccessKeyId>a</AccessKeyId>" + rest + "<Expiration>2025-03-01T15:00:00+02:00</Expiration>");
    EXPECT_EQ(read.expiration, QDateTime(QDate(2025, 3, 1), QTime(13, 0), QTimeZone::utc()));

    // An Expiration that is present but not in the accepted form does not fail the reply. No date
    // at all, fractional seconds, a missing zone and a leading space each give now plus 3600
    // seconds, here 13:00:00.
    for (const QByteArray &expiration : {QByteArray("soon"), QByteArray("2025-03-01T13:05:01.5Z"), QByteArray("2025-03-01T13:05:01"),
                                        QByteArray(" 2025-03-01T13:05:01Z")}) {
        read = parse("<AccessKeyId>a</AccessKeyId>" + rest + "<Expiration>" + expiration + "</Expiration>");
        EXPECT_EQ(read.expiration, now.addSecs(3600)) << expiration.toStdString();
    }
    // These do fail: a reply without any Expiration element, one that starts with a byte that is
    // not UTF-8 and holds no complete element, and one whose closing tag stands before its opening
    // tag.
    for (const QByteArray &bad : {QByteArray("<AccessKeyId>a</AccessKeyId>" + rest), QByteArray("\xff<AccessKeyId>"),
                                 QByteArray("</AccessKeyId>a<AccessKeyId>" + rest + "<Expiration>x</Expiration>")}) {
        try {
            parse(bad);
            ADD_FAILURE() << "parsed " << bad.toStdString();
        } catch (const BedrockError &error) {
            EXPECT_EQ(error.errorDescription(), QStringLiteral("Cognito error: Failed to parse STS response"));
        }
    }
}

} // namespace

namespace {

TEST(BedrockServiceTest, WarmUpReturnsAtOnceAndTheFirstRequestJoinsItsRefresh)
{
    VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
    test::AWSDouble aws;
    test::BedrockSettings settings(aws);
    // Nothing is awaited here, so the call on the next line meets either the refresh just started
    // or credentials that are already there. That is why the counts below are upper bounds.
    BedrockService::shared().warmUpCredentials();
    const AWSCredentials credentials = test::wait(CognitoCredentialManager::shared()->getCredentials());
    EXPECT_TRUE(credentials.accessKeyId.startsWith(QStringLiteral("ASIATEST")));
    // One refresh for both (none when an earlier test of this process left fresh credentials).
    EXPECT_LE(aws.requests("GetId").size(), 1u);
    EXPECT_LE(aws.requests("sts").size(), 1u);
}

} // namespace

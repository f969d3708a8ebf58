// The account service against the identity service's double (tests/peers/identity) and the
// Secret Service that scripts/test starts. Each test has its own scenario on the double, its own
// user-defaults file and its own Secret Service keys, so tests run side by side.

#include "Services/WorkOSAuthService.h"

#include "Services/AuthorizedRequestError.h"
#include "Services/SilentAnalyticsService.h"
#include "Utilities/KeychainHelper.h"
#include "Utilities/NotificationNames.h"

#include "core/Services/IdentityDouble.h"
#include "support/ClosingPeer.h"
#include "support/PerTestSettings.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QMutex>
#include <QScopeGuard>
#include <QSettings>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace vorn;
using Json = nlohmann::json;

namespace {

// Keeps the reported outcomes in order, a failure as "failed " plus its reason, so http_400
// becomes "failed http_400". Comparing the whole list therefore also catches an event that is
// doubled or out of turn.
class RecordingAuthAnalytics final : public SilentAnalyticsService {
public:
    QStringList events;
    void trackAuthLoginCompleted() override { events << QStringLiteral("completed"); }
    void trackAuthLoginFailed(const QString &reason) override { events << QStringLiteral("failed ") + reason; }
};

// Every message the process logs while it lives.
QMutex logMutex;
// Shared by the whole process, so it is only touched under logMutex: Qt may call the message
// handler from any thread. SetUp empties it before each test.
QStringList loggedLines;
// While installed this replaces Qt's own handler, so messages are kept here and not printed. Type
// and context are dropped, which leaves the log checks with the plain message text.
void keepLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&logMutex);
    loggedLines << message;
}

// An access token as the identity service would issue it, from its payload.
QString jwt(const std::string &payload, const std::string &header = R"({"alg":"none"})")
{
    // Tokens use the URL alphabet of base64 without "=" padding, so {"alg":"none"} becomes
    // eyJhbGciOiJub25lIn0.
    const auto part = [](const std::string &text) {
        return QString::fromLatin1(QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // The closing dot leaves an empty third piece where a signature would stand. A token made here
    // is only good for reading claims.
    return part(header) + u'.' + part(payload) + u'.';
}

// A sign-in runs through the helpers in a fixed order: makeService, login, which puts its URL into
// opened, browserReturn, which trades that URL for a code and state at the double, callback, which
// posts them to the application, and waitUntilIdle. Tests that need only a stored session call
// storeSession before makeService, because a service decides at construction whether a user is
// signed in.
class WorkOSAuthServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("VORN_TEST_IDENTITY_URL");
        VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
        settings = std::make_unique<test::PerTestSettings>();
        identity.configure();
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128);
        // The token items live in the Secret Service, which other tests use at the same time, so
        // their names carry a fresh UUID. The user record goes to the test's own settings file,
        // where a fixed name cannot collide.
        keys = {.accessToken = QStringLiteral("test_access_") + suffix,
                .refreshToken = QStringLiteral("test_refresh_") + suffix,
                .currentUser = QStringLiteral("workos_current_user")};
        {
            // The inner scope releases the mutex before the handler is installed. keepLine takes
            // the same non-recursive mutex, so a message logged on this thread while it is held
            // would deadlock.
            QMutexLocker locker(&logMutex);
            loggedLines.clear();
        }
        previousHandler = qInstallMessageHandler(keepLine);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp fails or skips. The settings object is made
        // after the environment checks and before the handler is swapped, so a null pointer means
        // previousHandler was never filled in and must not be installed.
        if (!settings)
            return;
        qInstallMessageHandler(previousHandler);
        // The services go first, while the Secret Service items and the settings file they work on
        // still exist. The settings object goes last.
        services.clear();
        KeychainHelper::shared().deletePassword(keys.accessToken);
        KeychainHelper::shared().deletePassword(keys.refreshToken);
        settings.reset();
    }

    // All services of a test share the same keys, settings and analytics, so a second call behaves
    // like a restart of the application on the same stored data. Each service is held by its own
    // unique_ptr, so the returned reference stays valid while the vector grows, until TearDown.
    WorkOSAuthService &makeService(std::function<QDateTime()> now = {})
    {
        services.push_back(std::make_unique<WorkOSAuthService>(WorkOSAuthService::Options{
            .analytics = analytics,
            .keys = keys,
            .openBrowser = [this](const QUrl &url) { opened.push_back(url); return true; },
            .now = std::move(now)}));
        return *services.back();
    }

    // The browser's round trip of the latest login, up to the application's callback.
    QUrlQuery browserReturn()
    {
        // An EXPECT does not leave the function, so the next line has to test for empty again:
        // calling back() on an empty vector is undefined behaviour.
        EXPECT_FALSE(opened.empty());
        return opened.empty() ? QUrlQuery() : identity.authorizeRedirect(opened.back());
    }
    static void postCallback(const QVariantMap &userInfo)
    {
        // The notification center is shared by the process, so the post isn't aimed at one
        // service. The state value ties a callback to its login.
        NotificationCenter::shared().post(NotificationNames::workOSAuthCallback, nullptr, userInfo);
    }
    static void callback(const QUrlQuery &redirect)
    {
        // Values are fully decoded here, as the service escapes them itself when it builds the
        // form. A code left percent-encoded would be escaped twice, %2B turning into %252B.
        postCallback({{QStringLiteral("code"), redirect.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded)},
                  {QStringLiteral("state"), redirect.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded)}});
    }
    void waitUntilIdle(WorkOSAuthService &service, std::size_t codeRequests = 1)
    {
        // Both conditions are needed. isLoading is also false before an exchange begins, so the
        // request count shows that one has started. The count covers the whole test, so a second
        // sign-in has to pass 2. As a failed ASSERT only leaves this helper, callers check the
        // resulting state themselves.
        ASSERT_TRUE(test::pumpUntil([&] { return identity.requests("code").size() >= codeRequests && !service.isLoading(); },
                                    std::chrono::seconds(20)));
    }
    // Signs in through the browser's round trip and returns the service.
    WorkOSAuthService &signIn()
    {
        WorkOSAuthService &service = makeService();
        service.login(false);
        callback(browserReturn());
        waitUntilIdle(service);
        EXPECT_TRUE(service.isAuthenticated());
        return service;
    }
    // Stores a session the double made without the browser, as a sign-in would have.
    Json storeSession(Json expiry)
    {
        // The expiry is either {"ttl", seconds from now}, with -10 for a token that has already
        // run out, or {"exp", absolute seconds}.
        Json session = identity.session(std::move(expiry));
        KeychainHelper::shared().store(QString::fromStdString(session["access_token"]), keys.accessToken);
        KeychainHelper::shared().store(QString::fromStdString(session["refresh_token"]), keys.refreshToken);
        // The record needs email_verified: without that field it can't be decoded and the service
        // starts signed out, as the restart test shows.
        QSettings().setValue(keys.currentUser, QByteArray(R"({"id":"user_01TEST","email":"ada@example.com","email_verified":true})"));
        return session;
    }
    std::optional<QString> stored(const QString &key) const { return KeychainHelper::shared().retrieve(key); }
    static QString logText()
    {
        // The text is joined under the lock and returned as a copy, so callers can search it while
        // other threads go on logging.
        QMutexLocker locker(&logMutex);
        return loggedLines.join(u'\n');
    }

    test::IdentityDouble identity;
    // Null until SetUp has passed its environment checks; TearDown uses that as its sign that
    // there is something to undo.
    std::unique_ptr<test::PerTestSettings> settings;
    WorkOSAuthService::StorageKeys keys;
    std::shared_ptr<RecordingAuthAnalytics> analytics = std::make_shared<RecordingAuthAnalytics>();
    std::vector<QUrl> opened;
    // Declared after the members the services use, opened among them through the openBrowser
    // lambda. Members are destroyed in reverse order, so the services would still go first without
    // the clear in TearDown.
    std::vector<std::unique_ptr<WorkOSAuthService>> services;
    QtMessageHandler previousHandler = nullptr;
};

// --- wire formats and token reading (no server needed) ---

TEST(WorkOSAuthServiceWireTest, AuthorizeURLHasTheItemsInOrderAndSignUpAddsTheScreenHint)
{
    for (const bool signUp : {false, true}) {
        // The state holds "+", "&" and "=", characters with a meaning of their own in a query. An
        // unescaped "&" would end the value at "S+T" and start a new item named "A".
        const std::optional<QUrl> url = WorkOSAuthService::authorizeURL(QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"),
                                                                        QStringLiteral("S+T&A=TE"), signUp);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->path(), QStringLiteral("/user_management/authorize"));
        const auto items = QUrlQuery(*url).queryItems(QUrl::FullyDecoded);
        QStringList names;
        for (const auto &[name, value] : items)
            names << name;
        // The positions checked below follow this list: 4 is code_challenge_method, 5 provider, 6
        // state, 8 max_age and, for sign-up only, 9 screen_hint.
        QStringList expected{"response_type", "client_id", "redirect_uri", "code_challenge", "code_challenge_method",
                             "provider", "state", "prompt", "max_age"};
        if (signUp)
            expected << "screen_hint";
        EXPECT_EQ(names, expected);
        EXPECT_EQ(items[4].second, QStringLiteral("S256"));
        EXPECT_EQ(items[5].second, QStringLiteral("authkit"));
        EXPECT_EQ(items[6].second, QStringLiteral("S+T&A=TE"));
        EXPECT_EQ(items[8].second, QStringLiteral("0"));
        if (signUp)
            EXPECT_EQ(items[9].second, QStringLiteral("sign-up"));
    }
}

TEST(WorkOSAuthServiceWireTest, FormEncodingEscapesEverythingButTheUnreservedCharacters)
{
    // Names and values are escaped alike, so "a&b" gives a%26b and "c=d" gives c%3Dd. A space
    // becomes %20 and not "+", "~._-" stay as they are, and é is escaped as its two UTF-8 bytes,
    // C3 A9. An empty value keeps its "=".
    EXPECT_EQ(WorkOSAuthService::formEncodedBody({{"a&b", "c=d"}, {"e+f", "g h~._-"}, {"\u00e9", ""}}),
              QStringLiteral("a%26b=c%3Dd&e%2Bf=g%20h~._-&%C3%A9="));
    EXPECT_EQ(WorkOSAuthService::formEncodedBody({}), QString());
}

TEST(WorkOSAuthServiceWireTest, TokenClaimsAreReadFromThePayloadOnly)
{
    // A missing value means the claim can't be read. Fractions of a second survive, 1798373993.5
    // giving 1798373993500 ms, but an exp given as a string or a sid given as a number is not
    // converted. The token that starts with ".." has only one piece left once empty ones are
    // dropped, so it has no second piece to read as payload.
    struct Case {
        QString token;
        std::optional<qint64> expiryMs;
        std::optional<QString> sid;
    } cases[] = {
        {jwt(R"({"exp":1798373993,"sid":"session_1"})"), 1798373993000, QStringLiteral("session_1")},
        {jwt(R"({"exp":1798373993.5})"), 1798373993500, std::nullopt},
        {jwt(R"({"exp":"1798373993","sid":7})"), std::nullopt, std::nullopt},
        {QStringLiteral("no-dots-at-all"), std::nullopt, std::nullopt},
        {QStringLiteral("..") + jwt(R"({"sid":"s"})").section(u'.', 1, 1), std::nullopt, std::nullopt},
        {QStringLiteral("head.!!!notbase64.sig"), std::nullopt, std::nullopt},
        {jwt(R"([1,2])"), std::nullopt, std::nullopt},
        {jwt("not json"), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        const std::optional<QDateTime> expiry = WorkOSAuthService::expiry(c.token);
        // Compared in milliseconds since the epoch, so the time zone of the returned QDateTime
        // plays no part.
        EXPECT_EQ(expiry ? std::optional<qint64>(expiry->toMSecsSinceEpoch()) : std::nullopt, c.expiryMs);
        EXPECT_EQ(WorkOSAuthService::sessionId(c.token), c.sid);
    }
    // Empty pieces are dropped, so a leading "." still finds the payload second.
    EXPECT_TRUE(WorkOSAuthService::sessionId(QStringLiteral(".") + jwt(R"({"sid":"s"})")).has_value());
}

// --- sign-in ---

TEST_F(WorkOSAuthServiceTest, ASignInThroughTheBrowserStoresTheTokensAndTheUser)
{
    WorkOSAuthService &service = makeService();
    int userChanges = 0;
    QObject::connect(&service, &WorkOSAuthService::currentUserChanged, [&] { ++userChanges; });
    service.login(false);
    // login only opens the browser. The service counts as loading from the moment it accepts a
    // callback, which the checks below use to tell an accepted callback from an ignored one.
    EXPECT_FALSE(service.isLoading());
    const QUrlQuery redirect = browserReturn();

    // A wrong state, a missing state or code, and a code of another type are ignored without a request.
    postCallback({{QStringLiteral("code"), redirect.queryItemValue(QStringLiteral("code"))}, {QStringLiteral("state"), QStringLiteral("wrong")}});
    // Each of these four leaves the pending login intact: the correct callback further down, with
    // the same state, still has to succeed.
    postCallback({{QStringLiteral("code"), redirect.queryItemValue(QStringLiteral("code"))}});
    postCallback({{QStringLiteral("state"), redirect.queryItemValue(QStringLiteral("state"))}});
    postCallback({{QStringLiteral("code"), 42}, {QStringLiteral("state"), redirect.queryItemValue(QStringLiteral("state"))}});
    EXPECT_FALSE(service.isLoading()) << "an exchange starts as the callback is taken";

    // The same callback twice starts one exchange.
    callback(redirect);
    callback(redirect);
    waitUntilIdle(service);
    // The predicate never holds, so this simply runs the event loop for 200 ms. A second exchange
    // would have that long to reach the double before the requests are counted.
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    const Json grants = identity.requests("code");
    ASSERT_EQ(grants.size(), 1u);

    ASSERT_TRUE(service.isAuthenticated());
    EXPECT_EQ(service.currentUser()->email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(service.currentUser()->displayName(), QStringLiteral("Ada Lovelace"));
    EXPECT_FALSE(service.authError());
    EXPECT_EQ(userChanges, 1);
    EXPECT_EQ(analytics->events, QStringList{"completed"});

    // The code grant's form, in order; the double checked the verifier against the challenge.
    const Json &form = grants[0]["form"];
    ASSERT_EQ(form.size(), 5u);
    EXPECT_EQ(form[0], Json::array({"grant_type", "authorization_code"}));
    EXPECT_EQ(form[1][0], "code");
    EXPECT_EQ(form[2], Json::array({"redirect_uri", test::IdentityDouble::redirectURI().toStdString()}));
    EXPECT_EQ(form[3], Json::array({"client_id", "client_test"}));
    EXPECT_EQ(form[4][0], "code_verifier");
    // 128 characters is the longest verifier that PKCE allows.
    EXPECT_EQ(form[4][1].get<std::string>().size(), 128u);
    EXPECT_EQ(grants[0]["headers"]["Content-Type"], "application/x-www-form-urlencoded");

    const std::optional<QString> access = stored(keys.accessToken);
    const std::optional<QString> refresh = stored(keys.refreshToken);
    ASSERT_TRUE(access && refresh);
    EXPECT_TRUE(WorkOSAuthService::sessionId(*access).has_value());

    // Neither token reaches the user-defaults file or the log.
    QSettings settingsFile;
    // Writes pending changes to disk, since the next line reads the raw file and not the values
    // QSettings holds in memory.
    settingsFile.sync();
    const QByteArray settingsText = test::readFile(settingsFile.fileName());
    // Finding the email first shows that the right file was read and has content. Without it the
    // two checks for absent tokens would also pass on an empty file. The login line plays the same
    // part for the log below.
    EXPECT_TRUE(settingsText.contains("ada@example.com"));
    EXPECT_FALSE(settingsText.contains(access->toUtf8()));
    EXPECT_FALSE(settingsText.contains(refresh->toUtf8()));
    EXPECT_TRUE(logText().contains(QStringLiteral("[Auth] opening login URL signUp=false")));
    EXPECT_FALSE(logText().contains(*access));
    EXPECT_FALSE(logText().contains(*refresh));
}

TEST_F(WorkOSAuthServiceTest, ACallbackOfAnOlderLoginIsIgnoredAndTheNewerOneCompletes)
{
    WorkOSAuthService &service = makeService();
    service.login(false);
    const QUrlQuery older = browserReturn();
    // The second login replaces the state the service is waiting for, so the first login's
    // callback no longer matches although its code was never used.
    service.login(true);
    EXPECT_EQ(QUrlQuery(opened.back()).queryItemValue(QStringLiteral("screen_hint")), QStringLiteral("sign-up"));
    const QUrlQuery newer = browserReturn();
    callback(older);
    EXPECT_FALSE(service.isLoading()) << "an exchange starts as the callback is taken";
    callback(newer);
    waitUntilIdle(service);
    EXPECT_TRUE(service.isAuthenticated());
    EXPECT_EQ(identity.requests("code").size(), 1u);
}

TEST_F(WorkOSAuthServiceTest, ASpentCodeIsRefusedAndTheSignedInUserStays)
{
    WorkOSAuthService &service = makeService();
    service.login(false);
    const QUrlQuery first = browserReturn();
    callback(first);
    waitUntilIdle(service);
    ASSERT_TRUE(service.isAuthenticated());
    const std::optional<QString> access = stored(keys.accessToken);

    // A later login whose callback carries the first login's code.
    service.login(false);
    // Taken from the second login's URL so that the callback passes the state check. Only the code
    // is old, which leaves the refusal to the identity service.
    const QString state = QUrlQuery(opened.back()).queryItemValue(QStringLiteral("state"));
    postCallback({{QStringLiteral("code"), first.queryItemValue(QStringLiteral("code"))}, {QStringLiteral("state"), state}});
    // The first sign-in has already left one code request on the double, so 1 would be satisfied
    // before this exchange arrives.
    waitUntilIdle(service, 2);
    EXPECT_EQ(service.authError(), QStringLiteral("Authentication failed (HTTP 400)"));
    EXPECT_EQ(analytics->events, (QStringList{"completed", "failed http_400"}));
    EXPECT_TRUE(service.isAuthenticated());
    // A failed exchange leaves the earlier session alone: the stored token is still the one from
    // before the second login.
    EXPECT_EQ(stored(keys.accessToken), access);
    EXPECT_TRUE(logText().contains(QStringLiteral("[WorkOS] Token exchange failed: HTTP 400 \u2014 ")));
}

TEST_F(WorkOSAuthServiceTest, CodeGrantFailuresAreReportedAsTheFailureTableSays)
{
    // The tokensStored column shows the order of work in the service: tokens are stored before the
    // user is read, so an answer with tokens but without a usable user leaves them behind while
    // nobody is signed in. A missing user is silent, with neither error nor event, whereas a user
    // that can't be decoded is a request error.
    struct Case {
        const char *mode;
        std::optional<QString> authError;
        QStringList events;
        bool tokensStored;
    } cases[] = {
        {"400", QStringLiteral("Authentication failed (HTTP 400)"), {"failed http_400"}, false},
        {"500", QStringLiteral("Authentication failed (HTTP 500)"), {"failed http_500"}, false},
        {"no_access_token", QStringLiteral("No access token received"), {"failed missing_access_token"}, false},
        {"no_user", std::nullopt, {}, true},
        {"user_without_email_verified", std::nullopt, {"failed request_error"}, true},
        {"non_json", std::nullopt, {"failed request_error"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Puts the complete user back on each pass, so the reduced user configured for one row
        // doesn't reach the next.
        identity.config({{"user", {{"id", "user_01TEST"}, {"email", "ada@example.com"}, {"email_verified", true}}}});
        if (std::string(c.mode) == "user_without_email_verified")
            identity.config({{"user", {{"id", "user_01TEST"}, {"email", "ada@example.com"}}}});
        else
            identity.fail("code", c.mode);
        analytics->events.clear();
        // The double keeps counting over all rows, so each row waits for one request more than
        // there were before it.
        const std::size_t before = identity.requests("code").size();
        WorkOSAuthService &service = makeService();
        service.login(false);
        callback(browserReturn());
        waitUntilIdle(service, before + 1);
        EXPECT_FALSE(service.isLoading());
        EXPECT_FALSE(service.isAuthenticated());
        // For these two rows the wording of the error isn't fixed by the test, so it only has to
        // be present. Their authError column is not compared.
        if (std::string(c.mode) == "user_without_email_verified" || std::string(c.mode) == "non_json")
            EXPECT_TRUE(service.authError() && !service.authError()->isEmpty());
        else
            EXPECT_EQ(service.authError(), c.authError);
        EXPECT_EQ(analytics->events, c.events);
        EXPECT_EQ(stored(keys.accessToken).has_value(), c.tokensStored);
        EXPECT_FALSE(QSettings().contains(keys.currentUser));
        // Tokens left by one row would make the next row's tokensStored check true whatever the
        // service did.
        KeychainHelper::shared().deletePassword(keys.accessToken);
        KeychainHelper::shared().deletePassword(keys.refreshToken);
    }
}

TEST_F(WorkOSAuthServiceTest, AnUnreachableIdentityServiceIsARequestError)
{
    // Points the service at a loopback port where no server is expected, so the connection fails
    // before any HTTP answer.
    QSettings().setValue(QStringLiteral("WorkOSConfig/identityBaseURL"), QStringLiteral("http://127.0.0.1:1"));
    WorkOSAuthService &service = makeService();
    service.login(false);
    ASSERT_EQ(opened.size(), 1u);
    // The code can be made up, as no server will look at it, but the state has to be the real one
    // or the callback would be ignored and no request tried.
    postCallback({{QStringLiteral("code"), QStringLiteral("c")}, {QStringLiteral("state"), QUrlQuery(opened[0]).queryItemValue(QStringLiteral("state"))}});
    // waitUntilIdle can't be used here because the double never sees this request. The analytics
    // event is the sign that the attempt has ended.
    ASSERT_TRUE(test::pumpUntil([&] { return !analytics->events.isEmpty() && !service.isLoading(); }, std::chrono::seconds(20)));
    EXPECT_EQ(analytics->events, QStringList{"failed request_error"});
    EXPECT_TRUE(service.authError().has_value());
}

// --- restore and sign-out ---

TEST_F(WorkOSAuthServiceTest, ARestartKeepsTheSignInOnlyWhileTheAccessTokenItemExists)
{
    signIn();
    // A new service on the same keys and settings stands for a restarted application. It has to be
    // signed in at once, without the event loop running.
    EXPECT_TRUE(makeService().isAuthenticated());
    // A record without the token item stays where it is, signed out.
    KeychainHelper::shared().deletePassword(keys.accessToken);
    EXPECT_FALSE(makeService().isAuthenticated());
    EXPECT_TRUE(QSettings().contains(keys.currentUser));
    // An undecodable record.
    KeychainHelper::shared().store(QStringLiteral("x"), keys.accessToken);
    // The access token item is back, if only as "x", so the missing email_verified is the one
    // thing that can keep this service signed out.
    QSettings().setValue(keys.currentUser, QByteArray(R"({"id":"u","email":"e"})"));
    EXPECT_FALSE(makeService().isAuthenticated());
}

TEST_F(WorkOSAuthServiceTest, SignOutRemovesEverythingAndRevokesTheSessionOfTheToken)
{
    WorkOSAuthService &service = signIn();
    // Token and session id are read before the logout, which removes them from storage. They are
    // needed below to check the request that revokes the session.
    const auto token = stored(keys.accessToken);
    ASSERT_TRUE(token) << "the sign-in stored no access token";
    const QString access = *token;
    const auto session = WorkOSAuthService::sessionId(access);
    ASSERT_TRUE(session) << "the access token names no session";
    const QString sid = *session;
    service.logout();
    // Checked without running the event loop: the local sign-out is complete when logout returns
    // and does not wait for the server.
    EXPECT_FALSE(service.isAuthenticated());
    EXPECT_FALSE(stored(keys.accessToken));
    EXPECT_FALSE(stored(keys.refreshToken));
    EXPECT_FALSE(QSettings().contains(keys.currentUser));
    // The double can record the request before the service has handled the answer, so the wait
    // also covers the log line written after it.
    ASSERT_TRUE(test::pumpUntil([&] { return identity.requests("logout").size() == 1 && logText().contains("[Auth] revoke session HTTP"); },
                                std::chrono::seconds(20)));
    const Json revoke = identity.requests("logout")[0];
    EXPECT_EQ(revoke["query"], Json::array({Json::array({"session_id", sid.toStdString()})}));
    // The revoke request still carries the access token, although its stored item is already gone.
    EXPECT_EQ(revoke["headers"]["Authorization"], "Bearer " + access.toStdString());
    EXPECT_TRUE(logText().contains(QStringLiteral("[Auth] revoke session HTTP 200")));
    EXPECT_FALSE(logText().contains(access));
}

TEST_F(WorkOSAuthServiceTest, SignOutWithATokenWithoutPayloadSendsNothing)
{
    // No user record is stored, so the service starts signed out. logout must remove the token
    // item all the same.
    KeychainHelper::shared().store(QStringLiteral("opaque-token"), keys.accessToken);
    WorkOSAuthService &service = makeService();
    service.logout();
    EXPECT_TRUE(logText().contains(QStringLiteral("[Auth] logout() \u2014 clearing local session")));
    EXPECT_TRUE(logText().contains(QStringLiteral("[Auth] logout: no session_id in JWT, skipping server-side revoke")));
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(identity.requests("logout").empty());
    EXPECT_FALSE(stored(keys.accessToken));
}

// --- refresh ---

TEST_F(WorkOSAuthServiceTest, OverlappingCallersShareOneRefreshAndTheRotatedTokensAreKept)
{
    const Json session = storeSession({{"ttl", -10}});
    WorkOSAuthService &service = makeService();
    ASSERT_TRUE(service.isAuthenticated());
    // Holds the first refresh open, so that the second call finds it still in flight. Both calls
    // are made before either result is awaited.
    identity.fail("refresh", "stall", 1, 300);
    auto first = service.refreshAccessTokenIfNeeded();
    auto second = service.refreshAccessTokenIfNeeded();
    EXPECT_TRUE(test::wait(std::move(first)));
    EXPECT_TRUE(test::wait(std::move(second)));
    ASSERT_EQ(identity.requests("refresh").size(), 1u);
    // The form is compared as a list of pairs, so order counts as well. dump() adds the quotes and
    // escapes the token needs inside the JSON text.
    EXPECT_EQ(identity.requests("refresh")[0]["form"],
              Json::parse(R"([["grant_type","refresh_token"],["client_id","client_test"],["refresh_token",)" +
                          Json(session["refresh_token"]).dump() + "]]"));
    ASSERT_TRUE(stored(keys.accessToken) && stored(keys.refreshToken)) << "the refresh kept no tokens";
    EXPECT_NE(stored(keys.accessToken)->toStdString(), session["access_token"].get<std::string>());
    EXPECT_NE(stored(keys.refreshToken)->toStdString(), session["refresh_token"].get<std::string>());
    // The fresh token is good: nothing more is sent, and the old refresh token no longer works.
    EXPECT_TRUE(test::wait(service.refreshAccessTokenIfNeeded()));
    EXPECT_EQ(identity.requests("refresh").size(), 1u);
    ASSERT_TRUE(stored(keys.refreshToken));
    EXPECT_FALSE(logText().contains(*stored(keys.refreshToken)));
}

TEST_F(WorkOSAuthServiceTest, ATokenIsRefreshedSixtySecondsBeforeItsExpiryAndNotEarlier)
{
    const qint64 exp = QDateTime::currentSecsSinceEpoch() + 3600;
    storeSession({{"exp", exp}});
    struct Case {
        int secondsLeft;
        std::size_t refreshes;
    };
    // The limit is inclusive: with 61 seconds left nothing is sent, with 60 the token is
    // refreshed. Request counts add up over the test and the refresh replaces the stored tokens,
    // so the row without a refresh has to come first.
    for (const Case c : {Case{61, 0}, Case{60, 1}}) {
        SCOPED_TRACE(c.secondsLeft);
        // exp and c are captured by value because the fixture keeps the service, and with it this
        // clock, beyond the loop pass.
        WorkOSAuthService &service = makeService([exp, c] { return QDateTime::fromSecsSinceEpoch(exp - c.secondsLeft, Qt::UTC); });
        EXPECT_TRUE(test::wait(service.refreshAccessTokenIfNeeded()));
        EXPECT_EQ(identity.requests("refresh").size(), c.refreshes);
    }
    // A token without a payload is always refreshed.
    KeychainHelper::shared().store(QStringLiteral("opaque"), keys.accessToken);
    EXPECT_TRUE(test::wait(makeService().refreshAccessTokenIfNeeded()));
    EXPECT_EQ(identity.requests("refresh").size(), 2u);
}

TEST_F(WorkOSAuthServiceTest, OnlyARefusedRefreshSignsOut)
{
    // Only 400 and 401 count as the service refusing the refresh token. Server errors, rate
    // limiting and unusable answers say nothing about the token, so the session is kept for a
    // later try.
    struct Case {
        const char *mode;
        bool signsOut;
    } cases[] = {{"500", false}, {"503", false}, {"429", false}, {"non_json", false}, {"no_access_token", false},
                 {"400", true}, {"401", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Stored anew for each row, since a row that signs out removes both tokens and the user
        // record.
        storeSession({{"ttl", -10}});
        WorkOSAuthService &service = makeService();
        ASSERT_TRUE(service.isAuthenticated());
        identity.fail("refresh", c.mode);
        EXPECT_FALSE(test::wait(service.refreshAccessTokenIfNeeded()));
        EXPECT_EQ(service.isAuthenticated(), !c.signsOut);
        EXPECT_EQ(stored(keys.accessToken).has_value(), !c.signsOut);
        EXPECT_EQ(stored(keys.refreshToken).has_value(), !c.signsOut);
        EXPECT_EQ(QSettings().contains(keys.currentUser), !c.signsOut);
    }
}

TEST_F(WorkOSAuthServiceTest, ARefreshThatCannotReachTheServiceKeepsTheUserSignedIn)
{
    storeSession({{"ttl", -10}});
    QSettings().setValue(QStringLiteral("WorkOSConfig/identityBaseURL"), QStringLiteral("http://127.0.0.1:1"));
    WorkOSAuthService &service = makeService();
    // False means that no usable access token could be had now; it does not by itself mean signed
    // out. Callers have to look at isAuthenticated for that.
    EXPECT_FALSE(test::wait(service.refreshAccessTokenIfNeeded()));
    EXPECT_TRUE(service.isAuthenticated());
    EXPECT_TRUE(stored(keys.refreshToken).has_value());
    EXPECT_TRUE(logText().contains(QStringLiteral("[WorkOS] Refresh request failed: ")));
}

TEST_F(WorkOSAuthServiceTest, ARefreshWithoutARefreshTokenSignsOut)
{
    storeSession({{"ttl", -10}});
    KeychainHelper::shared().deletePassword(keys.refreshToken);
    WorkOSAuthService &service = makeService();
    // The token has expired and nothing is left to renew it with, so the session can't recover and
    // is cleared without asking the server.
    EXPECT_FALSE(test::wait(service.refreshAccessTokenIfNeeded()));
    EXPECT_FALSE(service.isAuthenticated());
    EXPECT_FALSE(stored(keys.accessToken));
    // Nothing is left in flight: the next caller finds no token and asks nothing.
    EXPECT_FALSE(test::wait(service.refreshAccessTokenIfNeeded()));
    EXPECT_TRUE(identity.requests("refresh").empty());
}

// --- authorized requests ---

HTTPRequest meRequest(const test::IdentityDouble &identity)
{
    HTTPRequest request;
    request.request = QNetworkRequest(QUrl(identity.baseURL() + QStringLiteral("/api/me")));
    // A deliberately wrong header. The tests can then tell that performAuthorized replaces the
    // caller's value and doesn't add to it or leave it.
    request.request.setRawHeader("Authorization", "Bearer stale");
    return request;
}

TEST_F(WorkOSAuthServiceTest, AnAuthorizedRequestCarriesTheTokenAndRefreshesAnExpiredOneFirst)
{
    storeSession({{"ttl", -10}});
    WorkOSAuthService &service = makeService();
    const AuthorizedResponse response = test::wait(service.performAuthorized(meRequest(identity)));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(Json::parse(response.body.toStdString())["user"]["email"], "ada@example.com");
    EXPECT_EQ(identity.requests("refresh").size(), 1u);
    const Json me = identity.requests("me");
    // A single request shows that the refresh came before sending. Had the expired token gone out
    // first, a 401 and a retry would have made two.
    ASSERT_EQ(me.size(), 1u);
    EXPECT_EQ(me[0]["headers"]["Authorization"], "Bearer " + stored(keys.accessToken)->toStdString());
}

TEST_F(WorkOSAuthServiceTest, A401IsRetriedExactlyOnce)
{
    storeSession({{"ttl", 3600}});
    WorkOSAuthService &service = makeService();
    // The token still has an hour by its own exp claim, so the service sees no reason to refresh
    // before sending. Only the server's 401 reveals that it is no longer accepted.
    identity.revokeTokens();
    const AuthorizedResponse response = test::wait(service.performAuthorized(meRequest(identity)));
    // The second 401 comes back as an ordinary response and not as an exception, and there is no
    // third attempt.
    EXPECT_EQ(response.statusCode, 401);
    EXPECT_EQ(identity.requests("me").size(), 2u);
    EXPECT_TRUE(logText().contains(QStringLiteral("[WorkOS] Access token rejected (401) \u2014 attempting refresh")));
}

TEST_F(WorkOSAuthServiceTest, A401WhoseRefreshIsRefusedThrowsRefreshFailedAndSignsOut)
{
    const qint64 exp = QDateTime::currentSecsSinceEpoch() + 3600;
    storeSession({{"exp", exp}});
    // Good when the request goes out, near expiry when the 401 comes back.
    int reads = 0;
    // The first reading of the clock leaves 600 seconds, well above the 60 second limit, so the
    // request goes out unrefreshed. Later readings leave 30, so the 401 leads to a real refresh,
    // which the double refuses. The test depends on the service reading the clock just once before
    // it sends.
    WorkOSAuthService &service = makeService([&reads, exp] { return QDateTime::fromSecsSinceEpoch(exp - (reads++ == 0 ? 600 : 30), Qt::UTC); });
    identity.fail("me", "401");
    identity.fail("refresh", "400");
    try {
        test::wait(service.performAuthorized(meRequest(identity)));
        ADD_FAILURE() << "no error";
    } catch (const AuthorizedRequestError &error) {
        EXPECT_EQ(error.kind(), AuthorizedRequestError::Kind::refreshFailed);
    }
    // Still one: with the refresh refused, the request is not repeated.
    EXPECT_EQ(identity.requests("me").size(), 1u);
    EXPECT_FALSE(service.isAuthenticated());

    // Signed out now: nothing is sent.
    try {
        test::wait(service.performAuthorized(meRequest(identity)));
        ADD_FAILURE() << "no error";
    } catch (const AuthorizedRequestError &error) {
        // The refused refresh has removed the tokens, so this call fails for a different reason
        // than the first and before anything is sent.
        EXPECT_EQ(error.kind(), AuthorizedRequestError::Kind::missingAccessToken);
    }
    EXPECT_EQ(identity.requests("me").size(), 1u);
}

} // namespace

// --- requests that must not be sent twice ---

// A service that read the request and closed before answering has spent the code or rotated
// the refresh token: the request is not offered again.
TEST_F(WorkOSAuthServiceTest, TokenCodeAndSignOutRequestsGoOnceToAServiceThatClosesBeforeAnswering)
{
    const auto pointAt = [](const test::ClosingPeer &peer) {
        QSettings().setValue(QStringLiteral("WorkOSConfig/identityBaseURL"), peer.url().toString());
    };
    storeSession({{"ttl", -10}});
    ASSERT_TRUE(stored(keys.refreshToken));
    const QString refreshToken = *stored(keys.refreshToken);
    {
        // Requests are read from this peer as raw text, because the double plays no part once the
        // base URL points elsewhere.
        test::ClosingPeer peer;
        pointAt(peer);
        WorkOSAuthService &service = makeService();
        EXPECT_FALSE(test::wait(service.refreshAccessTokenIfNeeded()));
        ASSERT_EQ(peer.requests().size(), 1);
        EXPECT_TRUE(peer.requests()[0].startsWith("POST /user_management/authenticate "));
        EXPECT_TRUE(peer.requests()[0].contains("grant_type=refresh_token"));
        // A lost connection is not a refusal, so the user stays signed in and the old refresh
        // token is kept, even if the server may already have replaced it.
        EXPECT_TRUE(service.isAuthenticated());
        EXPECT_EQ(stored(keys.refreshToken), refreshToken);
    }
    {
        test::ClosingPeer peer;
        WorkOSAuthService &service = makeService();
        service.login(false);
        ASSERT_FALSE(opened.empty());
        // Set only after login, which merely opens a URL. The exchange looks up the base URL when
        // it is sent, so it goes to this peer.
        pointAt(peer);
        postCallback({{QStringLiteral("code"), QStringLiteral("code_once")},
                      {QStringLiteral("state"), QUrlQuery(opened.back()).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded)}});
        ASSERT_TRUE(test::pumpUntil([&] { return !peer.requests().isEmpty() && !service.isLoading(); }, std::chrono::seconds(20)));
        ASSERT_EQ(peer.requests().size(), 1);
        EXPECT_TRUE(peer.requests()[0].contains("code=code_once"));
        EXPECT_TRUE(service.authError().has_value());
    }
    {
        // A fresh session gives logout a token with a session id. Without one it would skip the
        // revoke request and the peer would see nothing.
        storeSession({{"ttl", 3600}});
        test::ClosingPeer peer;
        pointAt(peer);
        WorkOSAuthService &service = makeService();
        service.logout();
        // The revoke has no effect on the service's state that could be waited for, so the log
        // line marks its end.
        ASSERT_TRUE(test::pumpUntil([&] { return logText().contains(QStringLiteral("[Auth] revoke session failed")); },
                                    std::chrono::seconds(20)));
        // This request is a GET, a method HTTP treats as repeatable, so a client may resend it on
        // its own when a connection closes early. Exactly one must arrive here too.
        ASSERT_EQ(peer.requests().size(), 1);
        EXPECT_TRUE(peer.requests()[0].startsWith("GET /user_management/sessions/logout?session_id="));
    }
}

/*
 * Drives the real connection sheet through Convex's browser sign-in against a local OAuth server
 * started for each test, then checks the page, the stored connection, and whether secrets reach
 * files or logs. The sheet hands its authorisation address to a hook, which fetches it, reads the
 * redirect and posts the code and state on a notification centre; from there the page exchanges
 * the code and ends authorized or failed. Tests steer the server through its /_test/ addresses and
 * the management double through hooks, so a reply or delay has to be arranged before the exchange
 * it is meant for. Replies arrive through the event loop, so a test pumps it until the page
 * reaches the expected state.
 */
#include "Views/CreateConnection/ConvexOAuthView.h"
#include "Views/CreateConnection/CreateConnectionForm.h"
#include "Views/CreateConnection/DatabaseSelectionView.h"
#include "Views/CreateDatabase/SheetControls.h"
#include "Views/Home/HomeView.h"
#include "Views/Home/WorkspaceEmptyState.h"

#include "Drivers/Convex/ConvexToken.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/StoreSchema.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/NotificationCenter.h"
#include "Services/ConnectionService.h"
#include "Services/SidebarItemRegistry.h"
#include "Services/SilentAnalyticsService.h"
#include "Models/TabType.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Utilities/NotificationNames.h"

#include "core/DeployLink/ConvexDouble.h"
#include "support/PythonPeer.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <mutex>

using namespace vorn;
using test::ConvexDouble;

namespace {

// Takes the desktop's "open this address in the browser" for one scheme while it lives.
class BrowserStandIn final : public QObject {
    Q_OBJECT
public:
    BrowserStandIn(const QString &scheme, std::function<void(const QUrl &)> open) : scheme_(scheme), open_(std::move(open))
    {
        // Qt calls the handler by this name through the meta-object system, so the string has to
        // match a method that stays Q_INVOKABLE or a slot.
        QDesktopServices::setUrlHandler(scheme_, this, "openURL");
    }
    // The handler table belongs to the whole process, so the scheme is given back when this object
    // goes; otherwise later addresses would still be routed here.
    ~BrowserStandIn() override { QDesktopServices::unsetUrlHandler(scheme_); }
    Q_INVOKABLE void openURL(const QUrl &url) { open_(url); }

private:
    QString scheme_;
    std::function<void(const QUrl &)> open_;
};

class RecordingAnalytics final : public SilentAnalyticsService {
public:
    QStringList events;
    void trackConnectionCreated(DatabaseType type, bool first) override
    {
        // One line of text per event lets a test compare the whole list: the first Convex
        // connection gives "created convex first", a later one "created convex again".
        events << QStringLiteral("created %1 %2").arg(rawValue(type), first ? "first" : "again");
    }
};

// Every message Qt logs while a test runs, to look for secrets in.
class LogCapture {
public:
    // Starts from an empty list, so text() holds what was logged since the newest capture began.
    // Make it before the sheet, or the sheet's first messages are missed.
    LogCapture()
    {
        std::lock_guard lock(mutex());
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            {
                // The lock covers just the append. Forwarding happens after it is released, so
                // other threads that log do not wait while the previous handler writes.
                std::lock_guard lock(mutex());
                lines() << message;
            }
            // The new handler is in force before handler() is filled in, so on the first capture a
            // message arriving in between finds null and is recorded but not forwarded.
            if (handler())
                handler()(type, context, message);
        });
        handler() = previous_;
    }
    // Restores the handler found at construction, so nested captures have to end in reverse order.
    // The collected lines are static and stay readable until the next capture clears them.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QString text()
    {
        std::lock_guard lock(mutex());
        return lines().join(u'\n');
    }

private:
    // Qt takes a plain function pointer as message handler, so the lambda can capture nothing and
    // reaches the lock, the lines and the previous handler through these static accessors.
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler &handler()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    // The object's own copy for the destructor; the static one serves the lambda and is
    // overwritten by the next capture.
    QtMessageHandler previous_ = nullptr;
};

// The real sheet over a real store, Convex's OAuth endpoints as a double of this test's own
// (tests/peers/convex_oauth_server.py), the deployment and management doubles of scripts/test
// and the Secret Service. The browser is a hook that gets the authorisation address: it makes
// the request a browser makes and delivers the callback the redirect carries, as the shell does.
class ConvexSignInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_CONVEX();
        // Connection passwords go to the Secret Service, which is reached over the session bus.
        VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
        // Every deployment id the management double lists is one of its addresses.
        QSettings().setValue(QStringLiteral("convexDeploymentDomainSuffix"), QStringLiteral(":") + qEnvironmentVariable("VORN_TEST_CONVEX_PORT"));
        // A new id and slug for each test keep its entries in the management double apart from
        // those of other tests.
        projectId = ConvexDouble::uniqueProjectId();
        const QString slug = ConvexDouble::unique("shop-").toLower();
        projectName = slug;
        // The part before the bar names the team and project, which may be shown and stored. The
        // part after it is the secret that the leak checks search for.
        accessToken = QStringLiteral("project:vorn-team:") + slug + u'|' + ConvexDouble::unique("secret");
        // Registered before any sheet exists, so the management double already knows the token
        // when the page asks about it.
        registerToken(accessToken, {{"type", "projectToken"}, {"projectId", projectId}, {"teamId", 3}});
        // The server learns its application and the token to hand out from this one JSON argument.
        // Id, secret and redirect address have to agree with those config() gives the sheet.
        const QJsonObject config{{"client_id", clientId}, {"client_secret", clientSecret},
                                 {"redirect_uri", "vorn://convex/callback"}, {"access_token", accessToken}};
        port = test::startPythonPeer(oauthServer, QStringLiteral("convex_oauth_server.py"),
                                     {QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
        // A fatal failure in SetUp skips the test body but still runs TearDown, with the container
        // not yet made.
        ASSERT_GT(port, 0);
        ASSERT_TRUE(folder.isValid());
        storePath = folder.filePath(QStringLiteral("vorn.store"));
        // The store is a real file at a known path, so a test can open it a second time as a
        // restart would.
        container = StoreSchema::makeContainer(storePath);
        context = std::make_unique<ModelContext>(*container);
        analytics = std::make_shared<RecordingAnalytics>();
    }
    void TearDown() override
    {
        // The sheet goes first: it was given pointers to the context and the notification centre,
        // and callbacks into this fixture.
        form.reset();
        // The secrets lie outside the temporary folder and would outlive it, so each stored
        // connection's password is cleared. The container is null when SetUp stopped early.
        if (container)
            for (const auto &connection : ModelContext(*container).fetch<Connection>())
                connection->setPassword(std::nullopt);
        oauthServer.kill();
        // Waits for the process to end, since QProcess complains when it is destroyed while its
        // program still runs.
        oauthServer.waitForFinished();
    }

    QString oauthURL(const char *path) const { return QStringLiteral("http://127.0.0.1:%1").arg(port) + QLatin1String(path); }
    ConvexOAuthConfig::Values config() const
    {
        // The same application SetUp described to the server, with the management double as the
        // last address.
        return {clientId, clientSecret, QUrl(oauthURL("/oauth/authorize/project")), QUrl(oauthURL("/oauth/token")),
                QStringLiteral("vorn://convex/callback"), ConvexDouble::url()};
    }
    // Tells the management double what a token stands for: a projectToken with its project id can
    // complete a sign-in, while a teamToken serves the refusal case.
    static void registerToken(const QString &token, const nlohmann::json &details)
    {
        ConvexDouble::hook(QStringLiteral("/_test/project-token"), {{"token", token.toStdString()}, {"details", details}});
    }

    static QNetworkReply *send(QNetworkAccessManager &manager, const QUrl &url, const QByteArray &body = {}, bool post = false)
    {
        QNetworkRequest request(url);
        // The redirect leads to a vorn: address, which the network manager cannot load. With the
        // manual policy the 302 itself is the answer and its Location header can be read.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return post ? manager.post(request, body) : manager.get(request);
    }
    // The answer to a request from outside the code under test: status and body.
    static std::pair<int, QByteArray> fetch(const QUrl &url, const QByteArray &body = {}, bool post = false, QUrl *location = nullptr)
    {
        // Declared before the reply so that it is destroyed after it; the manager is the reply's
        // parent.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(send(manager, url, body, post));
        // Pumping also runs the sheet's own events, so the page may move on during a fetch. A
        // request that never finishes fails here.
        EXPECT_TRUE(test::pumpUntil([&] { return reply->isFinished(); }));
        if (location)
            *location = reply->header(QNetworkRequest::LocationHeader).toUrl();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }
    void setTokenReply(const QJsonValue &reply)
    {
        // The QVariant round trip turns the value into a document that toJson() can write. The
        // POST has to be answered with 200 before the test goes on, so the reply is in place for
        // the next exchange.
        EXPECT_EQ(fetch(QUrl(oauthURL("/_test/token-reply")), QJsonDocument::fromVariant(reply.toVariant()).toJson(), true).first, 200);
    }
    // Posting JSON null in place of a reply object brings back the ordinary exchange.
    void resetTokenReply() { EXPECT_EQ(fetch(QUrl(oauthURL("/_test/token-reply")), "null", true).first, 200); }
    // The exchanges the server has received, oldest first. During a delay this is ahead of
    // tokenAnswers(), which counts the answers that have gone out.
    QJsonArray tokenRequests() { return QJsonDocument::fromJson(fetch(QUrl(oauthURL("/_test/requests"))).second).array(); }
    int tokenAnswers() { return QJsonDocument::fromJson(fetch(QUrl(oauthURL("/_test/answered"))).second)["count"].toInt(); }

    // What a browser does with the authorisation address: the user authorises, Convex sends the
    // browser to the redirect address, and the desktop hands that to the program.
    void browse(const QUrl &url)
    {
        QUrl redirect;
        // With the browser hook on, this runs inside the sheet's openURL call, so the callback is
        // posted before that call returns. The page must therefore be ready for its state before
        // it opens the address.
        const auto [status, body] = fetch(url, {}, false, &redirect);
        // A failed assertion leaves just this function; the test itself carries on and fails later
        // at its wait.
        ASSERT_EQ(status, 302) << body.toStdString();
        // Kept so a test can deliver the same callback again or look for its code in files and
        // logs.
        lastRedirect = redirect;
        deliver(redirect);
    }
    // The shell's part: the callback's "code" and "state" go out as the notification.
    void deliver(const QUrl &redirect)
    {
        ASSERT_EQ(redirect.scheme(), u"vorn");
        const QUrlQuery query(redirect);
        // Qt's default decoding may leave some percent escapes in place; full decoding gives the
        // code as the server issued it, which the exchange has to repeat.
        QVariantMap userInfo{{QStringLiteral("code"), query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded)}};
        // A missing state is left out rather than sent empty, so the page can tell the two apart.
        if (query.hasQueryItem(QStringLiteral("state")))
            userInfo.insert(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
        callbackCenter->post(NotificationNames::convexOAuthCallback, nullptr, userInfo);
    }

    // Shows a new sheet and keeps it in form. The assignment destroys an earlier sheet only after
    // the new one is built, so a test that wants the old one gone first resets form itself.
    CreateConnectionForm &sheet(std::shared_ptr<Connection> editing = nullptr)
    {
        form = std::make_unique<CreateConnectionForm>(
            std::move(editing), std::function<QCoro::Task<>()>{},
            CreateConnectionForm::Dependencies{.modelContext = context.get(),
                                               .analytics = analytics,
                                               .dismiss = [this] { ++dismissed; },
                                               .notificationCenter = &center,
                                               .openURL = [this](const QUrl &url) {
                                                   // Recorded before the browser acts, so the address
                                                   // is there even with browser off, when the test
                                                   // chooses if and when to pass it to browse().
                                                   opened << url;
                                                   if (browser)
                                                       browse(url);
                                               },
                                               .convexOAuth = config(),
                                               .openConnection = [this](const std::shared_ptr<Connection> &connection) {
                                                   openedConnections.push_back(connection);
                                               }});
        // Child widgets count as visible only while their window is shown, and click() and the
        // visibility checks rely on that.
        form->resize(480, 720);
        form->show();
        return *form;
    }
    // Valid only between sheet() and form.reset(). The home screen test never fills form and
    // reaches its page through the dialog.
    ConvexOAuthView &page() { return *form->convexView(); }
    static void click(QAbstractButton *button)
    {
        // Names the hidden button at once instead of leaving a later wait to time out. The
        // assertion returns from click(), not from the test.
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Looks at the state while pumping, for up to 20 seconds. A passing state such as exchanging
    // has to last long enough to be seen, so tests that wait for it first set a token delay.
    bool settlesIn(ConvexOAuthView::State state)
    {
        return test::pumpUntil([&] { return page().state() == state; }, std::chrono::seconds(20));
    }
    // The label has to exist, since findChild() gives null for an unknown object name.
    QString labelText(const char *name) { return form->findChild<QLabel *>(QLatin1String(name))->text(); }
    // Reads through a context of its own instead of the one the sheet writes with, so a test sees
    // what reached the store.
    std::vector<std::shared_ptr<Connection>> stored() { return ModelContext(*container).fetch<Connection>(); }
    // The bytes of the files directly in the test folder, followed by the settings file: the
    // places on disk where a secret could have been written.
    QByteArray filesText()
    {
        QByteArray bytes;
        for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
            bytes += test::readFile(folder.filePath(name));
        QSettings settings;
        // Writes out pending changes, so the file read next is up to date.
        settings.sync();
        return bytes + test::readFile(settings.fileName());
    }

    const QString clientId = QStringLiteral("vorn-test-client");
    const QString clientSecret = QStringLiteral("vorn-test-client-secret");
    // Also expected, in decimal, as the hostname of a saved Convex connection.
    qint64 projectId = 0;
    QString projectName;
    QString accessToken;
    QProcess oauthServer;
    int port = 0;
    QTemporaryDir folder;
    QString storePath;
    // Declared before the context and the sheet because members are destroyed in reverse order and
    // both of those depend on it.
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<RecordingAnalytics> analytics;
    NotificationCenter center;
    // Where the shell posts callbacks: the sheet's centre, the process's for a sheet of the home screen.
    NotificationCenter *callbackCenter = &center;
    std::unique_ptr<CreateConnectionForm> form;
    bool browser = true;
    QList<QUrl> opened;
    QUrl lastRedirect;
    std::vector<std::shared_ptr<Connection>> openedConnections;
    // A count, not a flag, so a wait for exactly 1 does not accept a sheet dismissed twice.
    int dismissed = 0;
};

} // namespace

// The whole path with nothing going wrong: pick the engine, authorise, save, open the tables, open
// them again from a second container on the same file, and finally look for leaked secrets.
TEST_F(ConvexSignInTest, AProjectAuthorisedInTheBrowserIsSavedOpensItsTablesAndStillOpensAfterARestart)
{
    LogCapture log;
    auto &sheet = this->sheet();
    auto *row = sheet.picker()->findChild<DatabaseTypeRow *>(QStringLiteral("DatabaseTypeRow:convex"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_EQ(sheet.selectedDatabaseType(), DatabaseType::convex);
    // There is nothing to save until a project is authorised; the button is expected to appear
    // after that.
    EXPECT_FALSE(sheet.saveButton()->isVisible());
    EXPECT_EQ(page().authorizeButton()->text(), "Authorize in Browser");

    click(page().authorizeButton());
    ASSERT_EQ(opened.size(), 1);
    ASSERT_TRUE(settlesIn(ConvexOAuthView::State::authorized)) << page().errorText().toStdString();
    EXPECT_EQ(labelText("convexProject"), "vorn-team / " + projectName);
    EXPECT_EQ(labelText("convexDeployments").split(u'\n'),
              (QStringList{"•  Development (Cloud)", "•  Preview: feature-x", "•  Production"}));
    EXPECT_TRUE(sheet.saveButton()->isVisible());
    // One exchange, with the application's secret, the redirect and a verifier the double
    // checked against the challenge.
    const QJsonArray requests = tokenRequests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject exchange = requests[0].toObject();
    EXPECT_EQ(exchange["client_secret"].toString(), clientSecret);
    EXPECT_EQ(exchange["redirect_uri"].toString(), "vorn://convex/callback");
    // The code sent has to be the one from the redirect, decoded and unaltered.
    EXPECT_EQ(exchange["code"].toString(), QUrlQuery(lastRedirect).queryItemValue("code"));
    const QString verifier = exchange["code_verifier"].toString();
    // PKCE allows no verifier shorter than 43 characters, which is what 32 random bytes give in
    // unpadded base64url: 256 bits at 6 a character is 42.7, rounded up.
    EXPECT_GE(verifier.size(), 43);

    click(sheet.saveButton());
    ASSERT_TRUE(test::pumpUntil([&] { return dismissed == 1; }));
    const auto connections = stored();
    ASSERT_EQ(connections.size(), 1u);
    const auto saved = connections.front();
    EXPECT_EQ(saved->databaseType(), DatabaseType::convex);
    EXPECT_EQ(saved->name(), projectName);
    // A Convex connection has no host of its own, so this field carries the project id as text.
    EXPECT_EQ(saved->hostname(), QString::number(projectId));
    // The stored password holds the token and its project details together, so it is taken apart
    // before comparing. A missing password becomes an empty string and fails the comparison
    // instead of throwing.
    const auto token = parseDeployKeyAndMeta(saved->password().value_or(QString()));
    EXPECT_EQ(token.deployKey, accessToken);
    ASSERT_TRUE(token.meta);
    EXPECT_EQ(token.meta->projectId, projectId);
    EXPECT_EQ(token.meta->teamName, "vorn-team");
    ASSERT_TRUE(token.meta->deployments);
    EXPECT_EQ(token.meta->deployments->size(), 3u);
    EXPECT_EQ(analytics->events, QStringList{"created convex first"});
    ASSERT_EQ(openedConnections.size(), 1u);
    // Compared by keychain id, not by pointer, because stored() fetched its object through another
    // context.
    EXPECT_EQ(openedConnections.front()->keychainId(), saved->keychainId());

    // The saved connection opens, as the home screen opens it, and lists the dev deployment's
    // tables; then again from the store as the next start reads it.
    const auto opensItsTables = [&](std::shared_ptr<Connection> connection, ModelContainer *store) {
        // Declared before the service, which is given its address, so the registry is destroyed
        // after it.
        SidebarItemRegistry registry{center};
        ConnectionService service(ConnectionService::Dependencies{.instance = {.modelContainer = store}, .sidebarItemRegistry = &registry});
        const auto instance = service.getInstance(service.createNewConnectionInstance(connection));
        test::wait(instance->connect());
        EXPECT_TRUE(instance->isReady()) << rawValue(instance->connectionStatus()).toStdString();
        // With no connected database the expectation compares an empty name and fails, rather than
        // dereferencing null.
        EXPECT_EQ(instance->connectedDatabase() ? instance->connectedDatabase()->name() : QString(), "Development (Cloud)");
        test::wait(instance->loadCollectionsForCurrentDatabase());
        QStringList tables;
        for (const auto &table : instance->collections().value(QStringLiteral("Development (Cloud)")))
            tables << table->name();
        EXPECT_TRUE(tables.contains("orders")) << tables.join(u',').toStdString();
        // Removed while the service and registry are still alive, so the second call starts with
        // no open instance.
        test::wait(service.removeConnectionInstance(instance->id(), false));
    };
    opensItsTables(openedConnections.front(), container.get());
    form.reset();
    // A second container on the same path: the connection it returns has come from the file, not
    // from objects the sheet made.
    const auto restarted = StoreSchema::makeContainer(storePath);
    ModelContext rereading(*restarted);
    const auto reread = rereading.fetch<Connection>();
    ASSERT_EQ(reread.size(), 1u);
    opensItsTables(reread.front(), restarted.get());

    // The token, the code and the verifier are in the Secret Service or nowhere.
    const QByteArray files = filesText();
    const QString logs = LogCapture::text();
    // The token is cut at its bar because the team and project names before it are stored quite
    // properly.
    for (const QString &secret : {accessToken.section(u'|', 1), QUrlQuery(lastRedirect).queryItemValue("code"), verifier}) {
        EXPECT_FALSE(files.contains(secret.toUtf8())) << secret.toStdString();
        EXPECT_FALSE(logs.contains(secret)) << secret.toStdString();
    }
}

// One sheet goes through a series of flows in turn. The request counts add up across them, so a
// step inserted between them changes the numbers expected later.
TEST_F(ConvexSignInTest, OnlyTheAwaitedCallbackCompletesANewStartReplacesTheFlowAndClosingTheSheetEndsIt)
{
    LogCapture log;
    // Without the hook the address just lands in opened, and the test decides which callback
    // arrives and when.
    browser = false;
    auto &sheet = this->sheet();
    sheet.setSelectedDatabaseType(DatabaseType::convex);
    click(page().authorizeButton());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(page().state(), ConvexOAuthView::State::waiting);
    EXPECT_TRUE(page().cancelButton()->isVisible());
    // A copy, because opened.back() will be a different address after the next start.
    const QUrl first = opened.back();

    // Another state, or none: ignored and logged; the page keeps waiting.
    center.post(NotificationNames::convexOAuthCallback, nullptr, {{"code", "forged"}, {"state", "other"}});
    center.post(NotificationNames::convexOAuthCallback, nullptr, {{"code", "forged"}});
    EXPECT_EQ(page().state(), ConvexOAuthView::State::waiting);
    EXPECT_TRUE(LogCapture::text().contains("Ignored a Convex callback whose state does not match"));

    // A second start replaces the first: the first request's callback no longer completes.
    click(page().cancelButton());
    EXPECT_EQ(page().state(), ConvexOAuthView::State::idle);
    click(page().authorizeButton());
    ASSERT_EQ(opened.size(), 2);
    // Every start needs a state and challenge of its own; the state is what tells a late callback
    // of the first flow from the awaited one.
    EXPECT_NE(QUrlQuery(opened[0]).queryItemValue("state"), QUrlQuery(opened[1]).queryItemValue("state"));
    EXPECT_NE(QUrlQuery(opened[0]).queryItemValue("code_challenge"), QUrlQuery(opened[1]).queryItemValue("code_challenge"));
    // The server issues a real code for the old address, so the outdated state is the reason for
    // the page to ignore it. The empty request list shows that the code was not even tried.
    browse(first);
    EXPECT_EQ(page().state(), ConvexOAuthView::State::waiting);
    EXPECT_TRUE(tokenRequests().isEmpty());

    // The awaited one completes; delivered twice, it is exchanged once.
    browse(opened[1]);
    ASSERT_TRUE(settlesIn(ConvexOAuthView::State::authorized)) << page().errorText().toStdString();
    // The same code and state once more, after the flow has used them.
    deliver(lastRedirect);
    EXPECT_EQ(page().state(), ConvexOAuthView::State::authorized);
    EXPECT_EQ(tokenRequests().size(), 1);

    // A callback that carries the state but no code fails on the page.
    click(page().authorizeButton());
    // The page's own current state is sent, so the empty code is the one thing wrong with this
    // callback.
    center.post(NotificationNames::convexOAuthCallback, nullptr, {{"code", ""}, {"state", page().currentState()}});
    ASSERT_TRUE(settlesIn(ConvexOAuthView::State::failed));
    EXPECT_EQ(labelText("convexError"), "Failed to authorize with Convex: the browser returned no authorization code");
    EXPECT_FALSE(sheet.saveButton()->isVisible());
    EXPECT_TRUE(page().retryButton()->isVisible());

    // Cancelled while the code is being exchanged: the late answer is dropped.
    EXPECT_EQ(fetch(QUrl(oauthURL("/_test/token-delay")), R"({"ms": 600})", true).first, 200);
    click(page().retryButton());
    browse(opened.back());
    // The delay keeps the page in this state long enough to press Cancel in the middle of the
    // exchange.
    ASSERT_TRUE(settlesIn(ConvexOAuthView::State::exchanging));
    click(page().cancelButton());
    EXPECT_EQ(page().state(), ConvexOAuthView::State::idle);
    // The late answer has gone out; a moment more and it would be taken.
    ASSERT_TRUE(test::pumpUntil([&] { return tokenAnswers() == 2; }));
    // A condition that never holds just runs the event loop for 100 ms, which gives the page time
    // to act on the late answer if it still listened.
    test::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(page().state(), ConvexOAuthView::State::idle);
    EXPECT_FALSE(page().project());
    EXPECT_EQ(fetch(QUrl(oauthURL("/_test/token-delay")), R"({"ms": 0})", true).first, 200);

    // Back to the engine list: the flow ends there.
    click(page().authorizeButton());
    sheet.setSelectedDatabaseType(std::nullopt);
    EXPECT_EQ(page().state(), ConvexOAuthView::State::idle);
    // The server still redirects with a code, but the page has left the flow and must stay idle.
    browse(opened.back());
    EXPECT_EQ(page().state(), ConvexOAuthView::State::idle);

    // Closed while the browser is out: the callback reaches no one and nothing is exchanged.
    sheet.setSelectedDatabaseType(DatabaseType::convex);
    click(page().authorizeButton());
    const QUrl last = opened.back();
    form.reset();
    browse(last);
    // Gives a stray exchange time to reach the server before the requests are counted.
    QTest::qWait(200);
    // Still the two from before: the one that was authorised and the one cancelled on its way. The
    // flows after them sent none.
    EXPECT_EQ(tokenRequests().size(), 2);
    EXPECT_TRUE(stored().empty());
}

TEST_F(ConvexSignInTest, EveryRefusalShowsItsReasonOnThePageWithTryAgainAndSavesNothing)
{
    LogCapture log;
    const QString teamToken = QStringLiteral("team:vorn-team|") + ConvexDouble::unique("team");
    registerToken(teamToken, {{"type", "teamToken"}, {"teamId", 3}});
    // arrange runs just before the click that starts the case, and message is the complete text
    // expected in the error label.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString message;
    };
    const QString prefix = QStringLiteral("Failed to authorize with Convex: ");
    // The wording follows the answer: a 400 with a description gives "The code has expired (HTTP
    // 400)", a 500 with an empty body just "HTTP 500". No two messages are alike, so an error left
    // from the case before would not pass for the next.
    const std::vector<Case> cases{
        {"400", [&] { setTokenReply(QJsonObject{{"status", 400}, {"body", R"({"error":"invalid_grant","error_description":"The code has expired"})"}}); },
         prefix + "The code has expired (HTTP 400)"},
        {"500", [&] { setTokenReply(QJsonObject{{"status", 500}, {"body", R"({"message":"Internal failure"})"}}); },
         prefix + "Internal failure (HTTP 500)"},
        {"500 without words", [&] { setTokenReply(QJsonObject{{"status", 500}, {"body", ""}}); }, prefix + "HTTP 500"},
        {"not JSON", [&] { setTokenReply(QJsonObject{{"status", 200}, {"body", "<html>ok</html>"}, {"contentType", "text/html"}}); },
         prefix + "the token address did not answer with JSON"},
        {"not a bearer token", [&] { setTokenReply(QJsonObject{{"status", 200}, {"body", QString(R"({"access_token":"%1","token_type":"mac"})").arg(accessToken)}}); },
         prefix + "the answer holds no bearer token"},
        {"a team token", [&] { setTokenReply(QJsonObject{{"status", 200}, {"body", QString(R"({"access_token":"%1","token_type":"bearer"})").arg(teamToken)}}); },
         prefix + "the token reaches a whole team, not one project; choose a project when authorizing"},
        {"no deployments", [&] {
             // The exchange has to succeed again here, so that the refusal comes from the empty
             // deployment list. The reply is tied to this test's own project id.
             resetTokenReply();
             ConvexDouble::hook(QStringLiteral("/_test/api-reply"), {{"projectId", projectId}, {"status", 200}, {"body", "[]"}});
         },
         prefix + "the project has no deployments yet; create one in the Convex dashboard, then try again"},
    };
    auto &sheet = this->sheet();
    sheet.setSelectedDatabaseType(DatabaseType::convex);
    // The first sign-in succeeds, so the first refusal meets a page that already holds a project.
    click(page().authorizeButton());
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(test::pumpUntil([&] {
            return page().state() == ConvexOAuthView::State::authorized || page().state() == ConvexOAuthView::State::failed;
        }));
        each.arrange();
        // Try Again where it shows, otherwise authorise again.
        click(page().state() == ConvexOAuthView::State::failed ? page().retryButton() : page().authorizeButton());
        ASSERT_TRUE(settlesIn(ConvexOAuthView::State::failed));
        EXPECT_EQ(labelText("convexError"), each.message);
        EXPECT_TRUE(page().retryButton()->isVisible());
        EXPECT_FALSE(sheet.saveButton()->isVisible());
        // The project from the earlier successful sign-in must not survive a refusal, or it could
        // still be saved.
        EXPECT_FALSE(page().project());
    }
    EXPECT_TRUE(stored().empty());
    EXPECT_FALSE(filesText().contains(accessToken.section(u'|', 1).toUtf8()));
    EXPECT_FALSE(LogCapture::text().contains(accessToken.section(u'|', 1)));
    EXPECT_FALSE(LogCapture::text().contains(teamToken.section(u'|', 1)));
}

// Signs in again from the sheet of a stored connection and checks that the token and project
// change while the user's own name for it stays.
TEST_F(ConvexSignInTest, EditingAConvexConnectionReauthorizesAndReplacesItsToken)
{
    auto existing = std::make_shared<Connection>(DatabaseType::convex, QString(), QStringLiteral("Old shop"), ConnectionColor::emerald,
                                                 ConnectionEnvironment::production, std::nullopt);
    // An embedded token of another project, id 1, so a leftover from it is easy to tell from the
    // new one.
    existing->setPassword(encodeEmbeddedToken(QStringLiteral("project:old|key"), {.projectId = 1, .projectName = QStringLiteral("old")}));
    context->insert(existing);
    // Stored before the sheet opens, so the final count of one shows that saving updated this
    // connection and added no second.
    context->save();

    auto &sheet = this->sheet(existing);
    EXPECT_EQ(page().authorizeButton()->text(), "Re-authorize");
    EXPECT_TRUE(page().statusText().contains("old"));
    // Saved unchanged, the token stays.
    EXPECT_TRUE(sheet.saveButton()->isVisible());
    click(page().authorizeButton());
    ASSERT_TRUE(settlesIn(ConvexOAuthView::State::authorized)) << page().errorText().toStdString();
    click(sheet.saveButton());
    ASSERT_TRUE(test::pumpUntil([&] { return dismissed == 1; }));
    // Read from the object given to the sheet, which is expected to be edited in place.
    const auto token = parseDeployKeyAndMeta(existing->password().value_or(QString()));
    EXPECT_EQ(token.deployKey, accessToken);
    ASSERT_TRUE(token.meta);
    EXPECT_EQ(token.meta->projectId, projectId);
    // The sheet keeps the name it was given, while the hostname below follows the newly authorised
    // project.
    EXPECT_EQ(existing->name(), "Old shop");
    EXPECT_EQ(existing->hostname(), QString::number(projectId));
    EXPECT_EQ(stored().size(), 1u);
}

// Screenshots of the page's states in both appearances when VORN_CONVEX_SIGNIN_SCREENSHOTS names
// a folder; the colours are checked either way.
TEST_F(ConvexSignInTest, ThePageShowsEachStateInBothAppearances)
{
    const QString folder = qEnvironmentVariable("VORN_CONVEX_SIGNIN_SCREENSHOTS");
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    std::map<bool, QRgb> backgrounds;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The appearance is shared by the whole process, so it is set before the sheet is built
        // and cleared after the loop.
        Palette::shared().setApplicationAppearance(dark);
        browser = false;
        auto &sheet = this->sheet();
        sheet.setPalette(Palette::widgetPalette(dark));
        sheet.setAutoFillBackground(true);
        sheet.setName(QStringLiteral("Shop"));
        sheet.setSelectedDatabaseType(DatabaseType::convex);
        const auto shoot = [&](const char *state) {
            // Lets pending layout and painting finish before the sheet is grabbed.
            QTest::qWait(30);
            const QImage image = sheet.grab().toImage();
            // A pixel near the bottom left corner, (5, 715) on a 480 by 720 image, taken as
            // background. Each shot overwrites the last, so the comparison at the end uses the
            // failed state.
            backgrounds[dark] = image.pixel(5, image.height() - 5);
            if (!folder.isEmpty())
                image.save(folder + QStringLiteral("/convex-%1-%2.png").arg(QLatin1String(state), dark ? "dark" : "light"));
        };
        shoot("idle");
        click(page().authorizeButton());
        shoot("waiting");
        // Long enough for the exchanging state to be noticed and photographed before the answer
        // arrives.
        EXPECT_EQ(fetch(QUrl(oauthURL("/_test/token-delay")), R"({"ms": 1500})", true).first, 200);
        browse(opened.back());
        ASSERT_TRUE(settlesIn(ConvexOAuthView::State::exchanging));
        shoot("exchanging");
        ASSERT_TRUE(settlesIn(ConvexOAuthView::State::authorized));
        EXPECT_EQ(fetch(QUrl(oauthURL("/_test/token-delay")), R"({"ms": 0})", true).first, 200);
        shoot("authorized");
        setTokenReply(QJsonObject{{"status", 400}, {"body", R"({"error":"invalid_grant","error_description":"The code has expired"})"}});
        click(page().authorizeButton());
        browse(opened.back());
        ASSERT_TRUE(settlesIn(ConvexOAuthView::State::failed));
        shoot("failed");
        // The same server serves the next appearance, whose first sign-in has to succeed.
        resetTokenReply();
        form.reset();
    }
    Palette::shared().setApplicationAppearance(std::nullopt);
    // The average grey of the dark background has to be lower, which holds without fixing exact
    // colours.
    EXPECT_LT(qGray(backgrounds[true]), qGray(backgrounds[false]));
}

// From the home screen as a person goes: New Connection, Convex, Authorize in Browser (the build's
// application as the settings name it, the desktop's browser), Save; the connection opens in a tab.
TEST_F(ConvexSignInTest, TheHomeScreensNewConnectionSheetAddsAndOpensAConvexProject)
{
    // This sheet is made by the home screen and not given the fixture's centre, so the callback
    // has to go out on the shared one.
    callbackCenter = &NotificationCenter::shared();
    QSettings settings;
    // The sheet gets no configuration from the test here, so the application and its addresses are
    // written to the settings before it is created.
    settings.beginGroup(QLatin1String(ConvexOAuthConfig::settingsGroup));
    settings.setValue(QStringLiteral("clientId"), clientId);
    settings.setValue(QStringLiteral("clientSecret"), clientSecret);
    settings.setValue(QStringLiteral("authorizationURL"), oauthURL("/oauth/authorize/project"));
    settings.setValue(QStringLiteral("tokenURL"), oauthURL("/oauth/token"));
    settings.endGroup();
    QSettings().setValue(QStringLiteral("convexManagementAPIBaseURL"), ConvexDouble::url());
    // The authorisation address is an http one, so taking that scheme catches it. browse() loads
    // it with a network manager, which does not go through the desktop's handlers.
    BrowserStandIn browserStandIn(QStringLiteral("http"), [this](const QUrl &url) {
        opened << url;
        browse(url);
    });

    SidebarItemRegistry registry{center};
    ConnectionService service(ConnectionService::Dependencies{.instance = {.modelContainer = container.get()}, .sidebarItemRegistry = &registry});
    // Declared before the home view, whose newTab callback refers to it and must not outlive it.
    std::vector<std::shared_ptr<ConnectionInstance>> tabs;
    HomeView home(HomeViewDependencies{.modelContainer = container.get(),
                                       .modelContext = context.get(),
                                       .connectionService = &service,
                                       .sidebarItemRegistry = &registry,
                                       .analytics = analytics,
                                       .newTab = [&](TabType, std::shared_ptr<ConnectionInstance> instance) { tabs.push_back(instance); }});
    home.resize(1100, 800);
    home.show();
    // Mouse clicks are sent once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&home));
    // The store holds no connection yet, so the home screen shows its empty state, and the sheet
    // is opened from there.
    auto *empty = home.findChild<WorkspaceEmptyState *>();
    ASSERT_TRUE(empty);
    QTest::mouseClick(empty->newConnectionButton(), Qt::LeftButton);
    // Turns null by itself if the dialog is deleted on closing, so the wait after Save accepts a
    // dialog that is gone as well as one that is hidden.
    QPointer<QDialog> dialog = home.createSheet();
    ASSERT_TRUE(dialog);
    auto *sheet = dialog->findChild<CreateConnectionForm *>();
    ASSERT_TRUE(sheet);
    auto *row = sheet->picker()->findChild<DatabaseTypeRow *>(QStringLiteral("DatabaseTypeRow:convex"));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    click(sheet->convexView()->authorizeButton());
    ASSERT_EQ(opened.size(), 1);
    // Spelled out because settlesIn() looks at the fixture's own sheet, which this test does not
    // have.
    ASSERT_TRUE(test::pumpUntil([&] { return sheet->convexView()->state() == ConvexOAuthView::State::authorized; }, std::chrono::seconds(20)))
        << sheet->convexView()->errorText().toStdString();
    click(sheet->saveButton());
    ASSERT_TRUE(test::pumpUntil([&] { return !dialog || !dialog->isVisible(); }));
    ASSERT_EQ(tabs.size(), 1u);
    const auto instance = tabs.front();
    EXPECT_EQ(instance->connection()->databaseType(), DatabaseType::convex);
    // The tab's connection has to carry the new token itself, since the connect below signs in
    // with it.
    EXPECT_EQ(parseDeployKeyAndMeta(instance->connection()->password().value_or(QString())).deployKey, accessToken);
    test::wait(instance->connect());
    EXPECT_TRUE(instance->isReady()) << rawValue(instance->connectionStatus()).toStdString();
    test::wait(service.removeConnectionInstance(instance->id(), false));
    EXPECT_EQ(home.connections().size(), 1u);
    // Settings last beyond the test, so the application written above is removed again.
    QSettings().remove(QLatin1String(ConvexOAuthConfig::settingsGroup));
}

#include "ConvexSignInTest.moc"

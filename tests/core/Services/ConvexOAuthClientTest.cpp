/*
 * Checks the OAuth client in three stages: the authorization address it builds, the connection
 * token made from an authorized project, and the exchange of a code for an access token. The first
 * two need no network. The exchange runs against a local Python server that enforces the PKCE and
 * single-use rules, and against a peer that hangs up without answering. A request's state,
 * verifier and challenge belong together: the address carries the state and the challenge, and the
 * verifier is sent only with the later exchange.
 */
#include "Services/ConvexOAuth/ConvexAuthorizedProject.h"
#include "Services/ConvexOAuth/ConvexOAuthClient.h"

#include "Drivers/Convex/ConvexToken.h"
#include "Services/ConvexOAuth/ConvexOAuthError.h"

#include "support/ClosingPeer.h"
#include "support/PythonPeer.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// The authorize address already has a query item, so the client must add to the query rather than
// replace it. The hosts are under a reserved domain that never resolves, so these values cannot
// reach a real server.
ConvexOAuthConfig::Values config()
{
    // A client id with the characters a query must escape.
    return {QStringLiteral("app+1&x=y"), QStringLiteral("secret"), QUrl(QStringLiteral("https://auth.example.invalid/oauth/authorize/project?prompt=1")),
            QUrl(QStringLiteral("https://api.example.invalid/oauth/token")), QStringLiteral("vorn://convex/callback"),
            QStringLiteral("https://api.example.invalid")};
}

} // namespace

// Reads the address back item by item. The state's length follows from base64url: 32 bytes are 256
// bits, at 6 bits a character 43 characters without padding.
TEST(ConvexOAuthClientTest, TheAuthorizationAddressCarriesTheApplicationTheRedirectTheStateAndAnS256Challenge)
{
    const ConvexOAuthClient client(config());
    const ConvexAuthorizationRequest request = client.makeRequest();
    EXPECT_EQ(request.url.host(), "auth.example.invalid");
    EXPECT_EQ(request.url.path(), "/oauth/authorize/project");
    const QUrlQuery query(request.url);
    // Decoding the parsed items shows whether the client id was escaped: a bare & would cut it to
    // app+1 and leave x=y as an item of its own.
    const auto item = [&](const char *name) { return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
    EXPECT_EQ(item("prompt"), "1");
    EXPECT_EQ(item("client_id"), "app+1&x=y");
    EXPECT_EQ(item("redirect_uri"), "vorn://convex/callback");
    EXPECT_EQ(item("response_type"), "code");
    EXPECT_EQ(item("state"), request.state);
    EXPECT_EQ(item("code_challenge_method"), "S256");
    // Recomputed from the verifier, so the address and the request are both tied to the verifier
    // that the exchange will send.
    EXPECT_EQ(item("code_challenge"), PKCE::codeChallenge(request.pkce.verifier));
    EXPECT_EQ(request.pkce.challenge, PKCE::codeChallenge(request.pkce.verifier));
    // 32 random bytes in base64url.
    EXPECT_EQ(request.state.size(), 43);
    // The verifier never leaves in the address.
    EXPECT_FALSE(request.url.toString().contains(request.pkce.verifier));
    // State and verifier must be new for each request, even from the same client; reuse would let
    // one flow's answer pass for another's.
    const ConvexAuthorizationRequest again = client.makeRequest();
    EXPECT_NE(again.state, request.state);
    EXPECT_NE(again.pkce.verifier, request.pkce.verifier);
}

// A round trip: the project is packed into one token string and the driver's own parser takes it
// apart again. The access token itself contains a bar, a slash, a plus and an equals sign, which
// must not confuse the split between key and metadata.
TEST(ConvexOAuthClientTest, TheConnectionTokenEmbedsTheProjectAndNamesEveryDeployment)
{
    ConvexAuthorizedProject project{.accessToken = QStringLiteral("project:team:shop|abc/+="),
                                    .projectId = 42,
                                    .teamName = QStringLiteral("team"),
                                    .projectName = QStringLiteral("shop"),
                                    .deployments = {{QStringLiteral("happy-cat-1"), 1, QStringLiteral("prod"), 42, std::nullopt},
                                                    {QStringLiteral("odd-dog-2"), 2, QStringLiteral("custom"), 42, std::nullopt}}};
    const auto token = parseDeployKeyAndMeta(project.connectionToken());
    EXPECT_EQ(token.deployKey, project.accessToken);
    // Stops here when no metadata was found, since the lines below dereference it.
    ASSERT_TRUE(token.meta);
    EXPECT_EQ(token.meta->projectId, 42);
    EXPECT_EQ(token.meta->teamName, "team");
    EXPECT_EQ(token.meta->projectName, "shop");
    // A type without a label keeps its cloud name, so that it can still be chosen.
    EXPECT_EQ(token.meta->deployments,
              (std::vector<EmbeddedDeployment>{{QStringLiteral("Production"), QStringLiteral("prod"), 42, QStringLiteral("happy-cat-1")},
                                               {QStringLiteral("odd-dog-2"), QStringLiteral("custom"), 42, QStringLiteral("odd-dog-2")}}));
    EXPECT_EQ(project.displayName(), "team / shop");
    // With neither name known, the display name falls back to the project id.
    project.teamName.reset();
    project.projectName.reset();
    EXPECT_EQ(project.displayName(), "Project 42");
}

// Against the OAuth double (tests/peers/convex_oauth_server.py): the code exchange as Convex's
// token address answers it, the checks a stolen or replayed code meets included.
TEST(ConvexOAuthClientTest, TheTokenAddressTakesTheCodeOnceAndOnlyWithItsVerifier)
{
    QProcess server;
    // The server gets its one registered application as a JSON argument. The client below must use
    // the same id, secret and redirect address, or the exchanges fail for another reason than the
    // one under test.
    const QJsonObject registered{{"client_id", "app"}, {"client_secret", "secret"}, {"redirect_uri", "vorn://convex/callback"},
                                 {"access_token", "project:team:shop|token"}};
    const int port = test::startPythonPeer(server, QStringLiteral("convex_oauth_server.py"),
                                           {QString::fromUtf8(QJsonDocument(registered).toJson(QJsonDocument::Compact))});
    // Without a port there is no server, and everything below would fail misleadingly.
    ASSERT_GT(port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    ConvexOAuthClient client({QStringLiteral("app"), QStringLiteral("secret"), QUrl(base + "/oauth/authorize/project"),
                                    QUrl(base + "/oauth/token"), QStringLiteral("vorn://convex/callback"), base});
    // The browser's step: the code the redirect carries.
    const auto authorize = [&](const ConvexAuthorizationRequest &request) {
        // Declared before the reply so that the reply is destroyed first.
        QNetworkAccessManager manager;
        QNetworkRequest get(request.url);
        // The redirect leads to the application's own scheme, which the network manager cannot
        // fetch; the code is read from the Location header instead of following it.
        get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(manager.get(get));
        EXPECT_TRUE(test::pumpUntil([&] { return reply->isFinished(); }));
        const QUrl location = reply->header(QNetworkRequest::LocationHeader).toUrl();
        // The server must hand back the state unchanged, as this is how a client matches the
        // redirect to its request.
        EXPECT_EQ(QUrlQuery(location).queryItemValue("state"), request.state);
        return QUrlQuery(location).queryItemValue("code");
    };
    // Turns a refused exchange into its message. An accepted one gives an empty string, which
    // matches none of the expected texts; any other exception type passes through and fails the
    // test.
    const auto refusal = [&](QString code, QString verifier) -> QString {
        try {
            test::wait(client.exchangeCode(std::move(code), std::move(verifier)));
        } catch (const ConvexOAuthError &error) {
            return error.description();
        }
        return {};
    };

    const ConvexAuthorizationRequest request = client.makeRequest();
    const QString code = authorize(request);
    ASSERT_FALSE(code.isEmpty());
    // Another flow's verifier does not redeem the code, and the code is spent.
    EXPECT_EQ(refusal(code, client.makeRequest().pkce.verifier), "Failed to authorize with Convex: PKCE verification failed (HTTP 400)");
    // The right verifier comes too late: the failed attempt used up the code, so the message is
    // about reuse and not about PKCE.
    EXPECT_EQ(refusal(code, request.pkce.verifier), "Failed to authorize with Convex: Authorization code already used (HTTP 400)");

    // A new flow is needed for the successful case, because the first code is spent.
    const ConvexAuthorizationRequest fresh = client.makeRequest();
    const QString second = authorize(fresh);
    EXPECT_EQ(test::wait(client.exchangeCode(second, fresh.pkce.verifier)), "project:team:shop|token");
    // Success spends the code as well, so the same pair is refused the second time.
    EXPECT_EQ(refusal(second, fresh.pkce.verifier), "Failed to authorize with Convex: Authorization code already used (HTTP 400)");

    // A client secret the token address does not know.
    auto wrongSecret = client.config();
    // Only the secret differs. Code and verifier are fresh and match, so the 401 can come from
    // nothing but the client's authentication.
    wrongSecret.clientSecret = QStringLiteral("guess");
    const ConvexAuthorizationRequest third = client.makeRequest();
    const QString thirdCode = authorize(third);
    try {
        // Not done through refusal(), which always uses the client with the right secret.
        test::wait(ConvexOAuthClient(wrongSecret).exchangeCode(thirdCode, third.pkce.verifier));
        ADD_FAILURE() << "exchanged with a wrong secret";
    } catch (const ConvexOAuthError &error) {
        EXPECT_EQ(error.description(), "Failed to authorize with Convex: Client authentication failed (HTTP 401)");
    }
    // kill() returns at once; waiting lets the process end before its QProcess is destroyed.
    server.kill();
    server.waitForFinished();
}

// The token address read the exchange and closed before answering: the single-use code is not
// offered a second time.
TEST(ConvexOAuthClientTest, TheCodeExchangeGoesOnceToAnAddressThatClosesBeforeAnswering)
{
    test::ClosingPeer peer;
    ConvexOAuthConfig::Values values = config();
    // Only the token address points at the peer; the exchange uses no other.
    values.tokenURL = peer.url(QStringLiteral("/oauth/token"));
    ConvexOAuthClient client(values);
    // A dropped connection must surface as the client's own error type, as a refusal does.
    EXPECT_THROW(test::wait(client.exchangeCode(QStringLiteral("code_once"), QStringLiteral("verifier"))), ConvexOAuthError);
    // A resend after the drop would show up as a second request. The assertion also guards the
    // indexing below.
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_TRUE(peer.requests()[0].startsWith("POST /oauth/token "));
    EXPECT_TRUE(peer.requests()[0].contains("code=code_once"));
}

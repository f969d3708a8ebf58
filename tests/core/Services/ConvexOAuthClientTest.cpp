#include "Services/ConvexOAuth/ConvexAuthorizedProject.h"
#include "Services/ConvexOAuth/ConvexOAuthClient.h"

#include "Drivers/Convex/ConvexToken.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

ConvexOAuthConfig::Values config()
{
    // A client id with the characters a query must escape.
    return {QStringLiteral("app+1&x=y"), QStringLiteral("secret"), QUrl(QStringLiteral("https://auth.example.invalid/oauth/authorize/project?prompt=1")),
            QUrl(QStringLiteral("https://api.example.invalid/oauth/token")), QStringLiteral("vorn://convex/callback"),
            QStringLiteral("https://api.example.invalid")};
}

} // namespace

TEST(ConvexOAuthClientTest, TheAuthorizationAddressCarriesTheApplicationTheRedirectTheStateAndAnS256Challenge)
{
    const ConvexOAuthClient client(config());
    const ConvexAuthorizationRequest request = client.makeRequest();
    EXPECT_EQ(request.url.host(), "auth.example.invalid");
    EXPECT_EQ(request.url.path(), "/oauth/authorize/project");
    const QUrlQuery query(request.url);
    const auto item = [&](const char *name) { return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
    EXPECT_EQ(item("prompt"), "1");
    EXPECT_EQ(item("client_id"), "app+1&x=y");
    EXPECT_EQ(item("redirect_uri"), "vorn://convex/callback");
    EXPECT_EQ(item("response_type"), "code");
    EXPECT_EQ(item("state"), request.state);
    EXPECT_EQ(item("code_challenge_method"), "S256");
    EXPECT_EQ(item("code_challenge"), PKCE::codeChallenge(request.pkce.verifier));
    EXPECT_EQ(request.pkce.challenge, PKCE::codeChallenge(request.pkce.verifier));
    // 32 random bytes in base64url.
    EXPECT_EQ(request.state.size(), 43);
    // The verifier never leaves in the address.
    EXPECT_FALSE(request.url.toString().contains(request.pkce.verifier));
    const ConvexAuthorizationRequest again = client.makeRequest();
    EXPECT_NE(again.state, request.state);
    EXPECT_NE(again.pkce.verifier, request.pkce.verifier);
}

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
    ASSERT_TRUE(token.meta);
    EXPECT_EQ(token.meta->projectId, 42);
    EXPECT_EQ(token.meta->teamName, "team");
    EXPECT_EQ(token.meta->projectName, "shop");
    // A type without a label keeps its cloud name, so that it can still be chosen.
    EXPECT_EQ(token.meta->deployments,
              (std::vector<EmbeddedDeployment>{{QStringLiteral("Production"), QStringLiteral("prod"), 42, QStringLiteral("happy-cat-1")},
                                               {QStringLiteral("odd-dog-2"), QStringLiteral("custom"), 42, QStringLiteral("odd-dog-2")}}));
    EXPECT_EQ(project.displayName(), "team / shop");
    project.teamName.reset();
    project.projectName.reset();
    EXPECT_EQ(project.displayName(), "Project 42");
}

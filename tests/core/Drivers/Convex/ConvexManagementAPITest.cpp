/*
 * Asks a test server for a project's deployments through ConvexClient and checks the request sent,
 * the list returned and the error that each kind of bad reply turns into. cannedReply sets the
 * status and body for one project id before the call is made, and each case takes a fresh id so
 * that replies and request logs do not mix. Two tests need no server: one connects to a closed
 * port, the other checks the texts of errors built by hand.
 */
#include "Drivers/Convex/ConvexClient.h"
#include "Drivers/Convex/ConvexError.h"
#include "support/ErrorOf.h"
#include "core/DeployLink/ConvexDouble.h"

#include <gtest/gtest.h>

using namespace vorn;
using vorn::test::ConvexDouble;
using vorn::test::errorOf;
using vorn::test::wait;

namespace {
ConvexClient client(QString token = ConvexDouble::adminKey())
{
    // Points the client at the test server; the token can be replaced to provoke a refusal.
    return ConvexClient(std::move(token), QString(), nullptr, ConvexDouble::url());
}

// Must run before the request it is meant for, and applies to that project id. Going through
// base64 keeps bytes such as ff fe intact, which a JSON string could not carry.
void cannedReply(qint64 projectId, int status, const std::string &body)
{
    // In base64, so that bodies that are not UTF-8 reach the double.
    ConvexDouble::hook(QStringLiteral("/_test/api-reply"),
                       {{"projectId", projectId},
                        {"status", status},
                        {"bodyBase64", QByteArray::fromStdString(body).toBase64().toStdString()}});
}
} // namespace

TEST(ConvexManagementAPI, ListsDeploymentsWithBearerTokenInReplyOrder)
{
    VORN_REQUIRE_CONVEX();
    // A fresh id keeps the request log below down to this test's own call.
    const qint64 projectId = ConvexDouble::uniqueProjectId();
    auto api = client();
    const auto deployments = wait(api.listDeployments(projectId));
    ASSERT_EQ(deployments.size(), 3u);
    EXPECT_EQ(deployments[0].deploymentType, QStringLiteral("dev"));
    // previewIdentifier is optional: the dev deployment has none, and the second entry carries
    // one.
    EXPECT_FALSE(deployments[0].previewIdentifier);
    EXPECT_EQ(deployments[1].previewIdentifier, QStringLiteral("feature-x"));
    EXPECT_EQ(deployments[2].name, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(deployments[2].projectId, projectId);

    const auto requests = ConvexDouble::hook(QStringLiteral("/_test/api-requests"), {{"projectId", projectId}})["requests"];
    // Exactly one entry also shows that the listing is fetched in a single request, with no retry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["authorization"], "Bearer " + ConvexDouble::adminKey().toStdString());
    EXPECT_EQ(requests[0]["userAgent"], "Vorn");
    EXPECT_EQ(requests[0]["contentType"], "application/json");
}

TEST(ConvexManagementAPI, StatusAndEnvelopeFailures)
{
    VORN_REQUIRE_CONVEX();
    // code is the status stored in the error, and nullopt means that none is stored.
    // Authentication failures and replies with status 200 carry no code, even though the server
    // sent one.
    struct Case {
        int status;
        std::string body;
        ConvexError::Kind kind;
        QString message;
        std::optional<int> code;
        QString suggestion;
    } cases[] = {
        {401, "", ConvexError::Kind::authenticationFailed, QStringLiteral("Invalid or expired access token"), std::nullopt,
         QStringLiteral("Check your access token and ensure it hasn't expired")},
        {403, "{}", ConvexError::Kind::authenticationFailed, QStringLiteral("Insufficient permissions"), std::nullopt,
         QStringLiteral("Check your access token and ensure it hasn't expired")},
        {404, "{}", ConvexError::Kind::apiError, QStringLiteral("Resource not found"), 404,
         QStringLiteral("The requested resource was not found")},
        {500, R"({"error":"boom","detail":"d"})", ConvexError::Kind::apiError,
         QStringLiteral(R"(boom. Response: {"error":"boom","detail":"d"})"), 500,
         QStringLiteral("Check the Convex service status and try again")},
        {502, R"({"message":"m","error":"e"})", ConvexError::Kind::apiError, QStringLiteral(R"(m. Response: {"message":"m","error":"e"})"),
         502, QStringLiteral("Check the Convex service status and try again")},
        {500, "", ConvexError::Kind::apiError, QStringLiteral("HTTP 500. Response: "), 500,
         QStringLiteral("Check the Convex service status and try again")},
        {503, "\xff\xfe", ConvexError::Kind::apiError, QStringLiteral("HTTP 503. Response: Unable to decode response"), 503,
         QStringLiteral("Check the Convex service status and try again")},
        {200, "", ConvexError::Kind::invalidResponse, QStringLiteral("Empty response received"), std::nullopt,
         QStringLiteral("The server returned an unexpected response format")},
        {200, R"({"status":"failed"})", ConvexError::Kind::apiError, QStringLiteral("Unknown error occurred"), std::nullopt,
         QStringLiteral("Check the Convex service status and try again")},
        {200, R"({"status":"error","error":"quota"})", ConvexError::Kind::apiError, QStringLiteral("quota"), std::nullopt,
         QStringLiteral("Check the Convex service status and try again")},
    };
    // 401, 403 and 404 have fixed texts whatever the body says. Other failures quote the body:
    // "message" wins over "error", as 502 gives "m", and without either the text falls back to
    // "HTTP 500". Status 200 is still a failure when the body is empty or its "status" field
    // reports one; then the body's "error" is used bare, as in "quota".
    for (const auto &c : cases) {
        // Both traces are printed with a failed check. The status alone would not do, since 200
        // and 500 occur more than once.
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.body);
        const qint64 projectId = ConvexDouble::uniqueProjectId();
        cannedReply(projectId, c.status, c.body);
        auto api = client();
        const auto error = errorOf<ConvexError>(api.listDeployments(projectId));
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.statusCode(), c.code);
        EXPECT_EQ(error.recoverySuggestion(), c.suggestion);
    }

    // The converted error keeps the code out of its message.
    const auto notFound = ConvexError::apiError(QStringLiteral("Resource not found"), 404);
    EXPECT_EQ(notFound.errorDescription(), QStringLiteral("API error (404): Resource not found"));
    // An API error reaches the rest of the program as connectionFailed, even when the server
    // answered, as with this 404.
    EXPECT_EQ(notFound.asDatabaseError().code(), DatabaseError::Code::connectionFailed);
    EXPECT_EQ(notFound.asDatabaseError().message(), QStringLiteral("API error: Resource not found"));
}

TEST(ConvexManagementAPI, BodiesThatDoNotDecode)
{
    VORN_REQUIRE_CONVEX();
    {
        const qint64 projectId = ConvexDouble::uniqueProjectId();
        cannedReply(projectId, 200, "{not json");
        auto api = client();
        const auto error = errorOf<ConvexError>(api.listDeployments(projectId));
        EXPECT_EQ(error.kind(), ConvexError::Kind::invalidResponse);
        // Just the start and the end are compared; the part between them is the JSON parser's own
        // wording.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Failed to parse JSON: "))) << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith(QStringLiteral(". Response: {not json")));
    }
    {
        // A deployment without "createTime" fails the whole listing with the decoder's error.
        const qint64 projectId = ConvexDouble::uniqueProjectId();
        // The text is valid JSON and its first entry is complete, yet no partial list comes back.
        // This error is also not a ConvexError, unlike the one for malformed text above.
        cannedReply(projectId, 200, R"([{"name":"a","createTime":1,"deploymentType":"dev","projectId":1},{"name":"b","deploymentType":"prod","projectId":1}])");
        auto api = client();
        EXPECT_THROW(wait(api.listDeployments(projectId)), nlohmann::json::exception);
    }
    {
        // No canned reply is set: the server itself refuses the token, and the result matches the
        // 401 case above.
        auto api = client(QStringLiteral("wrong"));
        const auto error = errorOf<ConvexError>(api.listDeployments(ConvexDouble::uniqueProjectId()));
        EXPECT_EQ(error.kind(), ConvexError::Kind::authenticationFailed);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Authentication failed: Invalid or expired access token"));
    }
}

TEST(ConvexManagementAPI, TransportFailureIsANetworkError)
{
    // Nothing listens on port 1 of loopback.
    ConvexClient api(QStringLiteral("k"), QString(), nullptr, QStringLiteral("https://127.0.0.1:1"));
    // The project id does not matter, because the connection fails before a request can be sent.
    const auto error = errorOf<ConvexError>(api.listDeployments(1));
    EXPECT_EQ(error.kind(), ConvexError::Kind::networkError);
    // What follows the prefix comes from the network layer and differs between systems, so it is
    // not compared.
    EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("Network error: ")));
    EXPECT_EQ(error.asDatabaseError().message(), error.errorDescription());
    EXPECT_EQ(error.recoverySuggestion(), QStringLiteral("Check your internet connection and try again"));
}

TEST(ConvexManagementAPI, ErrorTexts)
{
    // Holds the two texts side by side: errorDescription puts the kind in front, and so does the
    // database message where the code is connectionFailed. Configuration and not-implemented
    // errors keep a database code of their own, so their message is the bare "x". An API error
    // without a status has no number in brackets.
    struct Case {
        ConvexError error;
        const char *description;
        DatabaseError::Code code;
        const char *databaseMessage;
    } cases[] = {
        {ConvexError::apiError(QStringLiteral("x")), "API error: x", DatabaseError::Code::connectionFailed, "API error: x"},
        {ConvexError::decodingError(QStringLiteral("x")), "Failed to decode response: x", DatabaseError::Code::connectionFailed,
         "Failed to decode response: x"},
        {ConvexError::configurationError(QStringLiteral("x")), "Configuration error: x", DatabaseError::Code::configurationError, "x"},
        {ConvexError::invalidResponse(QStringLiteral("x")), "Invalid response: x", DatabaseError::Code::connectionFailed, "Invalid response: x"},
        {ConvexError::notImplemented(QStringLiteral("x")), "Not implemented: x", DatabaseError::Code::notImplemented, "x"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.description));
        EXPECT_EQ(c.error.asDatabaseError().code(), c.code) << c.description;
        EXPECT_EQ(c.error.asDatabaseError().message(), QString::fromUtf8(c.databaseMessage));
        // The conversion leaves the details empty, so the message has to say everything.
        EXPECT_FALSE(c.error.asDatabaseError().details());
    }
}

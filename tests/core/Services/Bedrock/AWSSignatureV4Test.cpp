/*
 * Checks request signing against botocore's output and against fixed facts about the canonical
 * form. The first test signs with a fixed clock and asks the double to sign the same inputs, so it
 * needs the running server; the other tests compare locally. Constant credentials, a constant
 * clock and one request builder are shared by the tests, which makes signatures comparable between
 * calls.
 */
#include "Services/Bedrock/AWSSignatureV4.h"

#include "core/Services/Bedrock/AWSDouble.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vorn;
using AWSSignatureV4::AWSCredentials;

namespace {

const AWSCredentials credentials{QStringLiteral("ASIAEXAMPLEKEY"), QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"),
                                 QStringLiteral("IQoJb3JpZ2luX2VjE+token/with=chars"), QDateTime()};
// In UTC this gives 20250301T120501Z as X-Amz-Date and 20250301 as the day in the credential
// scope.
const QDateTime fixedClock(QDate(2025, 3, 1), QTime(12, 5, 1), QTimeZone::utc());

QNetworkRequest chatRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Accept", "text/event-stream");
    return request;
}

TEST(AWSSignatureV4Test, MatchesBotocoreForAFixedClockCredentialsAndBody)
{
    VORN_REQUIRE_SERVER("VORN_TEST_AWS_URL");
    const QString url = QStringLiteral("https://bedrock-runtime.us-east-1.amazonaws.com/openai/v1/chat/completions");
    // The second body is empty: a request without payload must still carry a content hash and
    // match botocore.
    for (const QByteArray &body : {QByteArray(R"({"model":"zai.glm-4.7","messages":[]})"), QByteArray()}) {
        QNetworkRequest request = chatRequest(url);
        AWSSignatureV4::sign(request, "POST", body, credentials, QStringLiteral("us-east-1"), QStringLiteral("bedrock"),
                             fixedClock);
        EXPECT_EQ(request.rawHeader("X-Amz-Date"), "20250301T120501Z");
        EXPECT_EQ(request.rawHeader("Host"), "bedrock-runtime.us-east-1.amazonaws.com");
        EXPECT_EQ(request.rawHeader("X-Amz-Security-Token"), credentials.sessionToken.toUtf8());
        // The headers are read back from the signed request, so botocore signs the very values
        // that the signer wrote, including its content hash and date.
        test::Json headers;
        for (const char *name : {"Content-Type", "Host", "X-Amz-Content-Sha256", "X-Amz-Date", "X-Amz-Security-Token"})
            headers[name] = request.rawHeader(name).toStdString();
        const QByteArray expected = test::AWSDouble().botocoreAuthorization(
            {{"method", "POST"}, {"url", url.toStdString()}, {"headers", headers},
             {"bodyBase64", body.toBase64().toStdString()}, {"accessKeyId", credentials.accessKeyId.toStdString()},
             {"secretAccessKey", credentials.secretAccessKey.toStdString()},
             {"sessionToken", credentials.sessionToken.toStdString()}, {"region", "us-east-1"}, {"service", "bedrock"}});
        EXPECT_EQ(request.rawHeader("Authorization"), expected);
        // The prefix pins the scope and the signed header list. Accept, which chatRequest sets, is
        // not in that list and so stays outside the signature.
        EXPECT_TRUE(request.rawHeader("Authorization")
                        .startsWith("AWS4-HMAC-SHA256 Credential=ASIAEXAMPLEKEY/20250301/us-east-1/bedrock/aws4_request, "
                                    "SignedHeaders=content-type;host;x-amz-content-sha256;x-amz-date;x-amz-security-token, "
                                    "Signature="));
    }
}

TEST(AWSSignatureV4Test, LeavesARequestWithoutHostUnchanged)
{
    // None of these URLs has a host: one is empty, one is only a path and one is a local file. The
    // header list must still hold Content-Type alone, so a half signed request would fail too.
    for (const QString &url : {QString(), QStringLiteral("/openai/v1/chat/completions"), QStringLiteral("file:///tmp/x")}) {
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("Content-Type", "application/json");
        AWSSignatureV4::sign(request, "POST", "{}", credentials, QStringLiteral("us-east-1"), QStringLiteral("bedrock"));
        EXPECT_EQ(request.rawHeaderList(), QList<QByteArray>{"Content-Type"}) << url.toStdString();
    }
}

TEST(AWSSignatureV4Test, EncodesThePathOnce)
{
    struct Case {
        QString path;
        QByteArray canonical;
    };
    // The input counts as decoded text, so a percent sign is itself encoded: "%2F" becomes
    // "%252F". Non-ASCII letters are encoded per UTF-8 byte, and an empty path becomes "/".
    const Case cases[] = {
        {QString(), "/"},
        {QStringLiteral("/openai/v1/chat/completions"), "/openai/v1/chat/completions"},
        {QStringLiteral("/a b/c"), "/a%20b/c"},
        {QStringLiteral("/caf\u00e9"), "/caf%C3%A9"},
        {QStringLiteral("/-._~/x"), "/-._~/x"},
        {QStringLiteral("/a%2Fb+c"), "/a%252Fb%2Bc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AWSSignatureV4::uriEncodePath(c.path), c.canonical) << c.path.toStdString();
}

TEST(AWSSignatureV4Test, DefaultsMethodAndContentTypeAndIgnoresTheQuery)
{
    // The request is taken by value, so each call signs a fresh copy and no header of an earlier
    // signature leaks into the next.
    const auto authorization = [](QNetworkRequest request, const QByteArray &method, const QDateTime &at) {
        AWSSignatureV4::sign(request, method, "{}", credentials, QStringLiteral("us-east-1"), QStringLiteral("bedrock"), at);
        return request.rawHeader("Authorization");
    };
    QNetworkRequest withType = chatRequest(QStringLiteral("https://h.example/p"));
    // Differs from withType in three ways: no Content-Type, no Accept and a query. An equal
    // signature therefore shows that the type defaults to application/json and that the other two
    // are not signed.
    QNetworkRequest withoutType{QUrl(QStringLiteral("https://h.example/p?x=1"))};
    const QByteArray signedPost = authorization(withType, "POST", fixedClock);
    // An empty method is signed as POST.
    EXPECT_EQ(authorization(withType, QByteArray(), fixedClock), signedPost);
    EXPECT_EQ(authorization(withoutType, "POST", fixedClock), signedPost);
    EXPECT_NE(authorization(withType, "PUT", fixedClock), signedPost);
    EXPECT_NE(authorization(withType, "POST", fixedClock.addSecs(1)), signedPost);
}

} // namespace

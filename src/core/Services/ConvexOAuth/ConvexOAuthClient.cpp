/*
 * Runs the service side of the Convex sign-in. makeRequest builds the browser address together
 * with the state and PKCE pair the caller must keep until the answer arrives;
 * completeAuthorization then trades the code and verifier for a token and asks the management API
 * what that token reaches. Transport, HTTP, answer-format and API errors are rewrapped as
 * ConvexOAuthError on the way out, so a caller of the exchange has one type to catch for them.
 */
#include "Services/ConvexOAuth/ConvexOAuthClient.h"

#include "Services/ConvexOAuth/ConvexOAuthConfig.h"
#include "Services/ConvexOAuth/ConvexOAuthError.h"

#include "Drivers/Convex/ConvexClient.h"
#include "Drivers/Convex/ConvexError.h"
#include "Platform/HTTPSession.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <stdexcept>

namespace vorn {

namespace {

// Percent-encodes one form value, so that "&", "=" or "+" inside a secret or code cannot end the
// field or turn into a space.
QByteArray formValue(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

// The first of the OAuth error members (RFC 6749 5.2), or a message member, that is text.
std::optional<QString> serviceWords(const nlohmann::json &body)
{
    if (!body.is_object())
        return std::nullopt;
    // The most descriptive member comes first. An empty or non-text member is passed over: with an
    // empty "error_description" and "error" set to "invalid_grant", the result is "invalid_grant".
    for (const char *key : {"error_description", "message", "error"}) {
        if (const auto found = body.find(key); found != body.end() && found->is_string() && !found->get<std::string>().empty())
            return QString::fromStdString(found->get<std::string>());
    }
    return std::nullopt;
}

// Parses without exceptions: text that is not JSON gives a discarded value, which is_object()
// reports as false. An HTML error page therefore reaches serviceWords harmlessly and yields no
// words.
nlohmann::json parsed(const QByteArray &body)
{
    return nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

// "project:<team>:<project>|<secret>": the team's and project's slugs, when the token has that form.
std::pair<std::optional<QString>, std::optional<QString>> slugs(const QString &token)
{
    // Only the text before the first "|" is split, so colons in the secret do not count.
    // "project:acme:shop|s" gives "acme" and "shop"; "project::shop|s" gives no team but still
    // "shop".
    const QStringList parts = token.section(u'|', 0, 0).split(u':');
    if (parts.size() != 3 || parts[0] != u"project")
        return {};
    const auto part = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    return {part(parts[1]), part(parts[2])};
}

} // namespace

ConvexOAuthClient::ConvexOAuthClient(ConvexOAuthConfig::Values config, HTTPSession *session)
    : config_(std::move(config)), session_(session ? session : &HTTPSession::shared())
{
}

ConvexAuthorizationRequest ConvexOAuthClient::makeRequest() const
{
    // 32 random bytes become 43 characters of unpadded base64url, which need no escaping in a
    // query. A failed random source throws instead of sending a predictable state.
    QByteArray random(32, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(random.data()), int(random.size())) != 1)
        throw std::runtime_error("The secure random source failed");
    ConvexAuthorizationRequest request;
    request.state = QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    request.pkce = PKCE::generate();
    request.url = authorizationURL(request.state, request.pkce.challenge);
    return request;
}

QUrl ConvexOAuthClient::authorizationURL(const QString &state, const QString &codeChallenge) const
{
    // Starts from the configured address and its own query, so parameters already present there
    // are kept.
    QUrl url = config_.authorizationURL;
    QUrlQuery query(url);
    const auto add = [&query](const char *name, const QString &value) {
        // Fully encoded, so that "+", "&" and "=" in a value stay part of it.
        query.addQueryItem(QString::fromLatin1(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("client_id", config_.clientId);
    add("redirect_uri", config_.redirectURI);
    add("response_type", QStringLiteral("code"));
    add("state", state);
    add("code_challenge", codeChallenge);
    add("code_challenge_method", QStringLiteral("S256"));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QCoro::Task<ConvexAuthorizedProject> ConvexOAuthClient::completeAuthorization(QString code, QString codeVerifier)
{
    QString token = co_await exchangeCode(std::move(code), std::move(codeVerifier));
    co_return co_await describeProject(std::move(token));
}

QCoro::Task<QString> ConvexOAuthClient::exchangeCode(QString code, QString codeVerifier)
{
    // Refused before any request is made.
    if (code.isEmpty())
        throw ConvexOAuthError(QStringLiteral("the browser returned no authorization code"));
    // The code is single-use: the exchange is never resent.
    HTTPRequest request{.request = QNetworkRequest(config_.tokenURL), .method = "POST", .sendOnce = true};
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.request.setRawHeader("Accept", "application/json");
    request.request.setRawHeader("User-Agent", "Vorn");
    // The redirect address must equal the one sent in authorizationURL, as OAuth requires; both
    // read it from config_.
    request.body = "client_id=" + formValue(config_.clientId) + "&client_secret=" + formValue(config_.clientSecret)
                   + "&grant_type=authorization_code&redirect_uri=" + formValue(config_.redirectURI)
                   + "&code=" + formValue(code) + "&code_verifier=" + formValue(codeVerifier);
    HTTPResponse response;
    try {
        response = co_await session_->data(std::move(request));
    } catch (const NetworkError &error) {
        throw ConvexOAuthError(QStringLiteral("Network error: ") + QString::fromStdString(error.what()));
    }
    const nlohmann::json body = parsed(response.body);
    // Status 0, which stands for no HTTP status at all, counts as a failure along with 400 and
    // above. The service's words come first when it gave some, as in "invalid_grant (HTTP 400)";
    // otherwise the status stands alone.
    if (response.statusCode >= 400 || response.statusCode == 0) {
        const QString status = QStringLiteral("HTTP %1").arg(response.statusCode);
        const auto words = serviceWords(body);
        throw ConvexOAuthError(words ? *words + QStringLiteral(" (") + status + u')' : status);
    }
    if (body.is_discarded() || !body.is_object())
        throw ConvexOAuthError(QStringLiteral("the token address did not answer with JSON"));
    // Both members are checked for presence and type before they are read, because
    // get<std::string>() throws on another type. The token type is compared without regard to
    // case, so "Bearer" and "bearer" both pass.
    const auto accessToken = body.find("access_token");
    const auto tokenType = body.find("token_type");
    if (accessToken == body.end() || !accessToken->is_string() || accessToken->get<std::string>().empty() || tokenType == body.end()
        || !tokenType->is_string() || QString::fromStdString(tokenType->get<std::string>()).compare(u"bearer", Qt::CaseInsensitive) != 0)
        throw ConvexOAuthError(QStringLiteral("the answer holds no bearer token"));
    QString token = QString::fromStdString(accessToken->get<std::string>());
    // The connection token keeps the target after "#" and the metadata after "|m=".
    if (token.contains(u'#') || token.contains(QStringLiteral("|m=")))
        throw ConvexOAuthError(QStringLiteral("the token has a form this connection cannot keep"));
    co_return token;
}

QCoro::Task<ConvexAuthorizedProject> ConvexOAuthClient::describeProject(QString accessToken)
{
    ConvexAuthorizedProject project{.accessToken = accessToken};
    try {
        ConvexClient client(accessToken, QString(), session_, config_.managementAPIBaseURL);
        const ConvexResponse details = co_await client.executeAPIRequest(QStringLiteral("/v1/token_details"), QByteArrayLiteral("GET"));
        // A missing value becomes JSON null. The lookups below then use value.end() for anything
        // that is not an object, so that their iterators are compared within one container.
        const nlohmann::json value = details.value.value_or(nlohmann::json());
        const auto type = value.is_object() ? value.find("type") : value.end();
        const QString kind = type != value.end() && type->is_string() ? QString::fromStdString(type->get<std::string>()) : QString();
        // Told apart from other wrong kinds because the user can put this right by authorising
        // again with a project chosen.
        if (kind == u"teamToken")
            throw ConvexOAuthError(QStringLiteral("the token reaches a whole team, not one project; choose a project when authorizing"));
        const auto id = value.is_object() ? value.find("projectId") : value.end();
        if (kind != u"projectToken" || id == value.end() || !id->is_number_integer())
            throw ConvexOAuthError(QStringLiteral("the token is not a project token"));
        project.projectId = id->get<qint64>();
        // The names come from the token's own text, so they may be absent; displayName copes with
        // that.
        std::tie(project.teamName, project.projectName) = slugs(accessToken);
        // Catches only a deployment list whose JSON has an unexpected shape. Request failures
        // arrive as ConvexError and go to the outer handler, while the ConvexOAuthError thrown
        // here passes that handler unchanged.
        try {
            project.deployments = co_await client.listDeployments(project.projectId);
        } catch (const nlohmann::json::exception &) {
            throw ConvexOAuthError(QStringLiteral("the project's deployments could not be read"));
        }
    } catch (const ConvexError &error) {
        throw ConvexOAuthError(error.errorDescription());
    }
    // Without a deployment there would be nothing to choose as a database, so a valid token alone
    // is not enough.
    if (project.deployments.empty())
        throw ConvexOAuthError(QStringLiteral("the project has no deployments yet; create one in the Convex dashboard, then try again"));
    co_return project;
}

} // namespace vorn

#include "Services/Bedrock/CognitoCredentialManager.h"

#include "Database/DecodingError.h"
#include "Platform/HTTPSession.h"
#include "Services/Bedrock/BedrockConfig.h"
#include "Services/Bedrock/BedrockError.h"
#include "Utilities/StrictUTF8.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <chrono>

namespace vorn {

using AWSSignatureV4::AWSCredentials;

namespace {

constexpr auto requestTimeout = std::chrono::seconds(60);
constexpr qint64 refreshMarginMs = 300 * 1000;

QString bodyOrUnknown(const QByteArray &body)
{
    return strictUTF8(body).value_or(QStringLiteral("Unknown"));
}

QCoro::Task<QString> identityCall(QUrl endpoint, QByteArray target, nlohmann::json body, const char *member,
                                  QString failurePrefix)
{
    HTTPRequest request;
    request.request = QNetworkRequest(endpoint);
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-amz-json-1.1"));
    request.request.setRawHeader("X-Amz-Target", target);
    request.method = "POST";
    const std::string text = body.dump();
    request.body = QByteArray(text.data(), qsizetype(text.size()));
    request.timeout = requestTimeout;
    const HTTPResponse response = co_await HTTPSession::shared().data(std::move(request));
    if (response.statusCode != 200)
        throw BedrockError::cognitoError(failurePrefix + bodyOrUnknown(response.body));
    const nlohmann::json reply = nlohmann::json::parse(response.body.begin(), response.body.end(), nullptr, false);
    if (reply.is_discarded() || !reply.is_object())
        throw DecodingError(DecodingError::Kind::dataCorrupted, "The given data was not valid JSON.");
    const auto found = reply.find(member);
    if (found == reply.end() || found->is_null())
        throw DecodingError(DecodingError::Kind::keyNotFound, std::string("No value associated with key \"") + member + "\"");
    if (!found->is_string())
        throw DecodingError(DecodingError::Kind::typeMismatch, std::string("Expected to decode a string for key \"") + member + "\"");
    co_return QString::fromStdString(found->get_ref<const std::string &>());
}

// The text between the first <name> and the first </name> after it.
std::optional<QString> extract(const QString &text, const QString &name)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return std::nullopt;
    const qsizetype valueStart = start + open.size();
    const qsizetype end = text.indexOf(QStringLiteral("</") + name + QLatin1Char('>'), valueStart);
    if (end < 0)
        return std::nullopt;
    return text.mid(valueStart, end - valueStart);
}

// An internet date-time with whole seconds and a zone designator, nothing else.
std::optional<QDateTime> internetDateTime(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toTimeZone(QTimeZone::utc());
}

} // namespace

CognitoCredentialManager::CognitoCredentialManager(Options options) : options_(std::move(options))
{
    if (!options_.cognitoEndpoint)
        options_.cognitoEndpoint = &BedrockConfig::cognitoEndpoint;
    if (!options_.stsEndpoint)
        options_.stsEndpoint = &BedrockConfig::stsEndpoint;
    if (!options_.identityPoolId)
        options_.identityPoolId = &BedrockConfig::identityPoolId;
    if (!options_.roleArn)
        options_.roleArn = &BedrockConfig::roleArn;
    if (!options_.clock)
        options_.clock = [] { return QDateTime::currentDateTimeUtc(); };
}

CognitoCredentialManager::~CognitoCredentialManager() = default;

const std::shared_ptr<CognitoCredentialManager> &CognitoCredentialManager::shared()
{
    static const auto *manager = new std::shared_ptr<CognitoCredentialManager>(std::make_shared<CognitoCredentialManager>());
    return *manager;
}

QCoro::Task<AWSCredentials> CognitoCredentialManager::getCredentials()
{
    co_return co_await actor_.run([this]() -> QCoro::Task<AWSCredentials> {
        if (cachedCredentials_ && options_.clock().msecsTo(cachedCredentials_->expiration) > refreshMarginMs)
            // A copy: QCoro's return_value moves from a non-const lvalue.
            co_return AWSCredentials(*cachedCredentials_);
        // A finished task is stale: the refresh clears it as it ends, and a refresh that ended
        // before it was stored must not answer every later call.
        if (!refreshTask_.isValid() || refreshTask_.isFinished())
            refreshTask_ = SharedFuture<AWSCredentials>(fetchNewCredentials());
        const SharedFuture<AWSCredentials> refresh = refreshTask_;
        co_return co_await refresh.value();
    });
}

QCoro::Task<> CognitoCredentialManager::invalidate(AWSCredentials rejected)
{
    co_await actor_.run([this, rejected] {
        if (cachedCredentials_ && cachedCredentials_->accessKeyId == rejected.accessKeyId
            && cachedCredentials_->sessionToken == rejected.sessionToken)
            cachedCredentials_.reset();
    });
}

QCoro::Task<AWSCredentials> CognitoCredentialManager::fetchNewCredentials()
{
    try {
        const QString identityId = co_await getIdentityId();
        const QString token = co_await getOpenIdToken(identityId);
        AWSCredentials credentials = co_await assumeRoleWithWebIdentity(token);
        cachedCredentials_ = credentials;
        refreshTask_ = {};
        co_return credentials;
    } catch (...) {
        refreshTask_ = {};
        throw;
    }
}

QCoro::Task<QString> CognitoCredentialManager::getIdentityId()
{
    co_return co_await identityCall(options_.cognitoEndpoint(), "AWSCognitoIdentityService.GetId",
                                    {{"IdentityPoolId", options_.identityPoolId().toStdString()}}, "IdentityId",
                                    QStringLiteral("GetId failed: "));
}

QCoro::Task<QString> CognitoCredentialManager::getOpenIdToken(QString identityId)
{
    co_return co_await identityCall(options_.cognitoEndpoint(), "AWSCognitoIdentityService.GetOpenIdToken",
                                    {{"IdentityId", identityId.toStdString()}}, "Token",
                                    QStringLiteral("GetOpenIdToken failed: "));
}

QCoro::Task<AWSCredentials> CognitoCredentialManager::assumeRoleWithWebIdentity(QString token)
{
    const QUrl endpoint = options_.stsEndpoint();
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        throw BedrockError::cognitoError(QStringLiteral("Invalid STS endpoint URL"));
    // The web-identity token is a bearer credential: it travels in the form body, never in the
    // URL, where proxies and server logs would keep it.
    const std::pair<const char *, QString> parameters[] = {
        {"Action", QStringLiteral("AssumeRoleWithWebIdentity")},
        {"RoleArn", options_.roleArn()},
        {"RoleSessionName", QStringLiteral("VornDesktop")},
        {"WebIdentityToken", token},
        {"Version", QStringLiteral("2011-06-15")},
    };
    HTTPRequest request;
    request.request = QNetworkRequest(endpoint);
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    request.method = "POST";
    for (const auto &[name, value] : parameters) {
        if (!request.body.isEmpty())
            request.body += '&';
        request.body += QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    }
    request.timeout = requestTimeout;
    const HTTPResponse response = co_await HTTPSession::shared().data(std::move(request));
    if (response.statusCode != 200)
        throw BedrockError::cognitoError(QStringLiteral("AssumeRoleWithWebIdentity failed: ") + bodyOrUnknown(response.body));
    co_return parseSTSResponse(response.body, options_.clock());
}

AWSCredentials CognitoCredentialManager::parseSTSResponse(const QByteArray &body, const QDateTime &now)
{
    const QString text = strictUTF8(body).value_or(QString());
    const auto accessKeyId = extract(text, QStringLiteral("AccessKeyId"));
    const auto secretAccessKey = extract(text, QStringLiteral("SecretAccessKey"));
    const auto sessionToken = extract(text, QStringLiteral("SessionToken"));
    const auto expiration = extract(text, QStringLiteral("Expiration"));
    if (!accessKeyId || !secretAccessKey || !sessionToken || !expiration)
        throw BedrockError::cognitoError(QStringLiteral("Failed to parse STS response"));
    return {*accessKeyId, *secretAccessKey, *sessionToken,
            internetDateTime(*expiration).value_or(now.addSecs(3600))};
}

} // namespace vorn

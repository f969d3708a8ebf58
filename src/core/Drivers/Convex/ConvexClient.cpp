#include "Drivers/Convex/ConvexClient.h"

#include "Drivers/Convex/ConvexError.h"
#include "Drivers/Convex/ConvexSettings.h"

#include "Platform/HTTPSession.h"
#include "Utilities/StrictUTF8.h"

#include <nlohmann/json.hpp>

namespace vorn {

ConvexClient::ConvexClient(QString accessToken, QString deploymentUrl, HTTPSession *urlSession, QString apiBaseURL)
    : accessToken_(std::move(accessToken)), deploymentUrl_(std::move(deploymentUrl)),
      apiBaseURL_(apiBaseURL.isEmpty() ? ConvexSettings::managementAPIBaseURL() : std::move(apiBaseURL)),
      urlSession_(urlSession ? urlSession : &HTTPSession::shared())
{
}

QCoro::Task<std::vector<ConvexDeployment>> ConvexClient::listDeployments(qint64 projectId)
{
    const ConvexResponse response =
        co_await executeAPIRequest(QStringLiteral("/v1/projects/%1/list_deployments").arg(projectId), QByteArrayLiteral("GET"));
    // The decoder's own error is passed on unwrapped.
    co_return nlohmann::json::parse(response.rawData.constData(), response.rawData.constData() + response.rawData.size())
        .get<std::vector<ConvexDeployment>>();
}

QCoro::Task<ConvexResponse> ConvexClient::executeAPIRequest(QString endpoint, QByteArray method, std::optional<QByteArray> body)
{
    HTTPRequest request{.request = QNetworkRequest(QUrl(apiBaseURL_ + endpoint)),
                        .method = std::move(method),
                        .body = body.value_or(QByteArray()),
                        .timeout = std::chrono::seconds(60)};
    request.request.setRawHeader("Authorization", "Bearer " + accessToken_.toUtf8());
    request.request.setRawHeader("Content-Type", "application/json");
    request.request.setRawHeader("User-Agent", "Vorn");
    co_return co_await performRequest(std::move(request));
}

QCoro::Task<ConvexResponse> ConvexClient::performRequest(HTTPRequest request)
{
    HTTPResponse response;
    try {
        response = co_await urlSession_->data(std::move(request));
    } catch (const NetworkError &error) {
        throw ConvexError::networkError(QString::fromStdString(error.what()));
    }
    const QByteArray &data = response.body;
    const int status = response.statusCode;
    if (status == 401)
        throw ConvexError::authenticationFailed(QStringLiteral("Invalid or expired access token"));
    if (status == 403)
        throw ConvexError::authenticationFailed(QStringLiteral("Insufficient permissions"));
    if (status == 404)
        throw ConvexError::apiError(QStringLiteral("Resource not found"), 404);
    if (status >= 400) {
        const QString message = parseErrorMessage(data).value_or(QStringLiteral("HTTP %1").arg(status));
        throw ConvexError::apiError(
            message + QStringLiteral(". Response: ") + strictUTF8(data).value_or(QStringLiteral("Unable to decode response")),
            status);
    }
    co_return ConvexResponse(data);
}

std::optional<QString> ConvexClient::parseErrorMessage(const QByteArray &body)
{
    const auto parsed = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    for (const char *key : {"message", "error", "detail"}) {
        if (const auto found = parsed.find(key); found != parsed.end() && found->is_string())
            return QString::fromStdString(found->get<std::string>());
    }
    return std::nullopt;
}

} // namespace vorn

#include "Drivers/Convex/ConvexClient.h"

#include "Drivers/Convex/ConvexError.h"
#include "Drivers/Convex/ConvexSettings.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

namespace vorn {

namespace {
constexpr int requestTimeoutMs = 60'000;
}

ConvexClient::ConvexClient(QString accessToken, QString deploymentUrl, QNetworkAccessManager *urlSession, QString apiBaseURL)
    : accessToken_(std::move(accessToken)), deploymentUrl_(std::move(deploymentUrl)),
      apiBaseURL_(apiBaseURL.isEmpty() ? ConvexSettings::managementAPIBaseURL() : std::move(apiBaseURL)),
      urlSession_(urlSession)
{
    if (!urlSession_) {
        ownSession_ = std::make_unique<QNetworkAccessManager>();
        urlSession_ = ownSession_.get();
    }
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
    QNetworkRequest request{QUrl(apiBaseURL_ + endpoint)};
    request.setTransferTimeout(requestTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + accessToken_.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("User-Agent", "Vorn");
    co_return co_await performRequest(std::move(request), std::move(method), body.value_or(QByteArray()));
}

QCoro::Task<ConvexResponse> ConvexClient::performRequest(QNetworkRequest request, QByteArray method, QByteArray body)
{
    std::unique_ptr<QNetworkReply> reply(urlSession_->sendCustomRequest(request, method, body));
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        throw ConvexError::networkError(reply->errorString());
    const QByteArray data = reply->readAll();
    const int status = statusAttribute.toInt();
    if (status == 401)
        throw ConvexError::authenticationFailed(QStringLiteral("Invalid or expired access token"));
    if (status == 403)
        throw ConvexError::authenticationFailed(QStringLiteral("Insufficient permissions"));
    if (status == 404)
        throw ConvexError::apiError(QStringLiteral("Resource not found"), 404);
    if (status >= 400) {
        const QString message = parseErrorMessage(data).value_or(QStringLiteral("HTTP %1").arg(status));
        throw ConvexError::apiError(
            message + QStringLiteral(". Response: ") + decodeStrictUtf8(data).value_or(QStringLiteral("Unable to decode response")),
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

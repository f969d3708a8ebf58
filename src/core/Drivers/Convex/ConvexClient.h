#pragma once

#include "Drivers/Convex/ConvexDeployment.h"
#include "Drivers/Convex/ConvexResponse.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QNetworkRequest;

namespace vorn {

// The small client of the Convex management API, which lists a project's deployments.
// Distinct from the deployment client DeployLink::ConvexClient.
class ConvexClient {
public:
    // A null session means a fresh network manager of the client's own.
    ConvexClient(QString accessToken, QString deploymentUrl, QNetworkAccessManager *urlSession = nullptr,
                 QString apiBaseURL = {});

    const QString &accessToken() const noexcept { return accessToken_; }
    const QString &deploymentUrl() const noexcept { return deploymentUrl_; }
    const QString &apiBaseURL() const noexcept { return apiBaseURL_; }

    // Throws ConvexError, or nlohmann::json's error when the list does not decode.
    QCoro::Task<std::vector<ConvexDeployment>> listDeployments(qint64 projectId);
    QCoro::Task<ConvexResponse> executeAPIRequest(QString endpoint, QByteArray method,
                                                  std::optional<QByteArray> body = std::nullopt);

private:
    QCoro::Task<ConvexResponse> performRequest(QNetworkRequest request, QByteArray method, QByteArray body);
    static std::optional<QString> parseErrorMessage(const QByteArray &body);

    QString accessToken_;
    QString deploymentUrl_;
    QString apiBaseURL_;
    QNetworkAccessManager *urlSession_;
    std::unique_ptr<QNetworkAccessManager> ownSession_;
};

} // namespace vorn

#pragma once

#include "Drivers/Convex/ConvexDeployment.h"
#include "Drivers/Convex/ConvexResponse.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace vorn {

class HTTPSession;
struct HTTPRequest;

// The small client of the Convex management API, which lists a project's deployments.
// Distinct from the deployment client DeployLink::ConvexClient.
class ConvexClient {
public:
    // A null session means the shared one; an empty base URL the setting's.
    ConvexClient(QString accessToken, QString deploymentUrl, HTTPSession *urlSession = nullptr, QString apiBaseURL = {});

    const QString &accessToken() const noexcept { return accessToken_; }
    const QString &deploymentUrl() const noexcept { return deploymentUrl_; }
    const QString &apiBaseURL() const noexcept { return apiBaseURL_; }

    // Throws ConvexError, or nlohmann::json's error when the list does not decode.
    QCoro::Task<std::vector<ConvexDeployment>> listDeployments(qint64 projectId);
    QCoro::Task<ConvexResponse> executeAPIRequest(QString endpoint, QByteArray method,
                                                  std::optional<QByteArray> body = std::nullopt);

private:
    QCoro::Task<ConvexResponse> performRequest(HTTPRequest request);
    static std::optional<QString> parseErrorMessage(const QByteArray &body);

    QString accessToken_;
    QString deploymentUrl_;
    QString apiBaseURL_;
    HTTPSession *urlSession_;
};

} // namespace vorn

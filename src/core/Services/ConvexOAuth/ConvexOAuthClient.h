#pragma once

#include "Services/ConvexOAuth/ConvexAuthorizedProject.h"
#include "Services/ConvexOAuth/ConvexOAuthConfig.h"
#include "Utilities/PKCE.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace vorn {

class HTTPSession;

// One authorisation request: what the browser is sent to, and what the answer is checked with.
struct ConvexAuthorizationRequest {
    QString state;
    PKCE::Pair pkce;
    QUrl url;
};

// Convex's OAuth authorisation-code flow for project-scoped application tokens, with PKCE
// (S256): the request address, the code exchange at the token address, and the project the
// token reaches (token details, then its deployments from the management API). Every failure
// is a ConvexOAuthError; no secret is logged.
class ConvexOAuthClient {
public:
    // A null session means the shared one.
    explicit ConvexOAuthClient(ConvexOAuthConfig::Values config = ConvexOAuthConfig::current(), HTTPSession *session = nullptr);

    const ConvexOAuthConfig::Values &config() const { return config_; }
    // A fresh state and PKCE pair, and the authorisation address that carries them.
    ConvexAuthorizationRequest makeRequest() const;
    QUrl authorizationURL(const QString &state, const QString &codeChallenge) const;

    // Exchanges the code with the verifier and describes the project the token reaches.
    QCoro::Task<ConvexAuthorizedProject> completeAuthorization(QString code, QString codeVerifier);
    // The application token for the code.
    QCoro::Task<QString> exchangeCode(QString code, QString codeVerifier);
    // The project of a project-scoped token, with its deployments (at least one).
    QCoro::Task<ConvexAuthorizedProject> describeProject(QString accessToken);

private:
    ConvexOAuthConfig::Values config_;
    HTTPSession *session_;
};

} // namespace vorn

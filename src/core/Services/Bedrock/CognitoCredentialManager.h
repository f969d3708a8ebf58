#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/SharedFuture.h"
#include "Services/Bedrock/AWSSignatureV4.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vorn {

// Anonymous temporary credentials: an identity from the identity pool (GetId), its OpenID
// token (GetOpenIdToken) and role credentials from the token service in exchange
// (AssumeRoleWithWebIdentity). Kept until 300 s before they expire; concurrent callers share
// one refresh, which nobody's cancellation stops. An actor: its state lives on its own thread.
class CognitoCredentialManager {
public:
    struct Options {
        std::function<QUrl()> cognitoEndpoint;
        std::function<QUrl()> stsEndpoint;
        std::function<QString()> identityPoolId;
        std::function<QString()> roleArn;
        std::function<QDateTime()> clock;
    };

    // Unset options take BedrockConfig's values and the system clock.
    explicit CognitoCredentialManager(Options options = {});
    ~CognitoCredentialManager();

    static const std::shared_ptr<CognitoCredentialManager> &shared();

    // Throws BedrockError (cognitoError), DecodingError for an unreadable identity reply, or
    // NetworkError.
    QCoro::Task<AWSSignatureV4::AWSCredentials> getCredentials();
    // The service refused `rejected`: forget them (unless a newer set has replaced them), so
    // that the next getCredentials() fetches new ones instead of reusing them until they expire.
    QCoro::Task<> invalidate(AWSSignatureV4::AWSCredentials rejected);

    // The token service's XML reply by plain text search; an unreadable Expiration counts as
    // `now` + 3600 s. Throws cognitoError "Failed to parse STS response".
    static AWSSignatureV4::AWSCredentials parseSTSResponse(const QByteArray &body, const QDateTime &now);

private:
    QCoro::Task<AWSSignatureV4::AWSCredentials> fetchNewCredentials();
    QCoro::Task<QString> getIdentityId();
    QCoro::Task<QString> getOpenIdToken(QString identityId);
    QCoro::Task<AWSSignatureV4::AWSCredentials> assumeRoleWithWebIdentity(QString token);

    Options options_;
    Actor actor_{QStringLiteral("credentials")};
    // Actor state.
    std::optional<AWSSignatureV4::AWSCredentials> cachedCredentials_;
    SharedFuture<AWSSignatureV4::AWSCredentials> refreshTask_;
};

} // namespace vorn

#pragma once

#include "Concurrency/SharedFuture.h"
#include "Models/WorkOSUser.h"
#include "Platform/HTTPSession.h"
#include "Platform/NotificationCenter.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vorn {

class AnalyticsService;

// The body and HTTP status of a request sent with the account's access token (-1 when the
// answer was no HTTP response).
struct AuthorizedResponse {
    QByteArray body;
    int statusCode = -1;
};

// The product account: signs in through the browser with the authorization-code flow and PKCE,
// keeps the access and refresh tokens in the Secret Service (KeychainHelper) and the user under
// "workos_current_user" in the user-defaults store, refreshes the access token shortly before it
// expires, sends requests that carry it, and signs out locally at once and at the identity
// service afterwards. Main thread only; network waits suspend without blocking it.
class WorkOSAuthService final : public QObject {
    Q_OBJECT
public:
    // Where the service keeps its state; the process's service uses the defaults.
    struct StorageKeys {
        QString accessToken = QStringLiteral("workos_access_token");
        QString refreshToken = QStringLiteral("workos_refresh_token");
        QString currentUser = QStringLiteral("workos_current_user");
    };
    // Shows a URL in the default browser; false when it could not.
    using BrowserOpener = std::function<bool(const QUrl &)>;
    struct Options {
        std::shared_ptr<AnalyticsService> analytics;
        StorageKeys keys;
        // The browser; by default the desktop's URL opener, xdg-open.
        BrowserOpener openBrowser;
        // The wall clock the token expiry is compared with.
        std::function<QDateTime()> now;
    };

    // The process's service, made on first use.
    static WorkOSAuthService &shared();

    // A service of its own; restores a stored sign-in and starts observing workOSAuthCallback.
    explicit WorkOSAuthService(Options options, QObject *parent = nullptr);
    ~WorkOSAuthService() override;

    const std::optional<WorkOSUser> &currentUser() const { return currentUser_; }
    bool isAuthenticated() const { return currentUser_.has_value(); }
    const std::optional<QString> &authError() const { return authError_; }
    bool isLoading() const { return isLoading_; }

    void setBrowserOpener(BrowserOpener opener);

    // Opens the sign-in page (its sign-up screen with `signUp`); the sign-in continues when the
    // browser's callback with this login's state arrives.
    void login(bool signUp);
    // Forgets the tokens and the user at once; the session is revoked in the background.
    void logout();
    // Signed in again when a user record and an access-token item are stored. Reads no token.
    void restoreSession();
    // Sends `request` with the access token as bearer credential, refreshing first when the
    // token is near expiry and once more after a 401. Throws AuthorizedRequestError, or
    // NetworkError for a transfer that fails.
    QCoro::Task<AuthorizedResponse> performAuthorized(HTTPRequest request);
    // True when the stored access token is good for more than 60 s, or a refresh succeeded.
    // Concurrent callers share one refresh request.
    QCoro::Task<bool> refreshAccessTokenIfNeeded();

    // Wire formats.
    static std::optional<QUrl> authorizeURL(const QString &codeChallenge, const QString &state, bool signUp);
    static QString formEncodedBody(const std::vector<std::pair<QString, QString>> &fields);
    static std::optional<nlohmann::json> jwtPayload(const QString &token);
    static std::optional<QDateTime> expiry(const QString &token);
    static std::optional<QString> sessionId(const QString &token);

Q_SIGNALS:
    void currentUserChanged();
    void authErrorChanged();
    void isLoadingChanged();

private:
    void setupCallbackObserver();
    void handleCallback(const NotificationCenter::Notification &notification);
    QCoro::Task<> exchangeCodeForTokens(QString code);
    QCoro::Task<bool> refreshAccessToken();
    static QCoro::Task<> revokeWorkOSSession(QString sessionId, QString accessToken);
    void persistUser(const WorkOSUser &user);
    void failSignIn(const QString &message, const QString &reason);

    void setCurrentUser(std::optional<WorkOSUser> user);
    void setAuthError(std::optional<QString> error);
    void setLoading(bool loading);

    Options options_;
    std::optional<WorkOSUser> currentUser_;
    QString codeVerifier_;
    std::optional<QString> pendingLoginState_;
    std::optional<QString> authError_;
    bool isLoading_ = false;
    std::optional<SharedFuture<bool>> inFlightRefresh_;
};

} // namespace vorn

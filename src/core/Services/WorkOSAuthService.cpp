/*
 * Keeps the user's session: signs in through the browser with an authorization code and PKCE,
 * holds the tokens in the keychain and the user's record in QSettings, and sends requests with a
 * bearer token. login() leaves a verifier and a state behind; the callback notification must bring
 * that state back before its code is exchanged for tokens. Requests pass through one shared
 * refresh, and logout() clears the local session before asking the server to end its own. The
 * coroutines test a QPointer after a wait, since the service may be gone by then.
 */
#include "Services/WorkOSAuthService.h"

#include "Concurrency/TaskHandle.h"
#include "Services/AnalyticsService.h"
#include "Services/AuthorizedRequestError.h"
#include "Services/WorkOSConfig.h"
#include "Utilities/KeychainHelper.h"
#include "Utilities/NotificationNames.h"
#include "Utilities/PKCE.h"
#include "Utilities/UUIDText.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStringDecoder>
#include <QThread>
#include <QUrlQuery>

#include <cmath>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcAuth, "doc.vorn.Vorn.WorkOSAuthService")

// Console lines of the service; callers never pass a token.
void console(const QString &line)
{
    qCInfo(lcAuth).noquote() << line;
}

// -1 for an answer that was no HTTP response.
int statusOf(const HTTPResponse &response)
{
    return response.statusCode == 0 ? -1 : response.statusCode;
}

// The decoder only records invalid bytes and puts replacement characters in the text, so
// hasError() has to be asked after decoding. Callers log a fixed phrase when there is no text.
std::optional<QString> utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A value that is not an object, a missing key and a member of another type all give nullopt; a
// number, for example, is not turned into text.
std::optional<QString> textMember(const nlohmann::json &json, const char *key)
{
    if (!json.is_object())
        return std::nullopt;
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// The callers parse without exceptions and so have no reason to show. Parsing the same body again,
// this time with exceptions, yields the parser's message; the last return covers a body that does
// parse.
QString parseErrorDescription(const QByteArray &body)
{
    try {
        (void)nlohmann::json::parse(body.constBegin(), body.constEnd());
    } catch (const nlohmann::json::exception &error) {
        return QStringLiteral("The data couldn't be read because it isn't in the correct format. (%1)")
            .arg(QString::fromUtf8(error.what()));
    }
    return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
}

// The scheme and host are tested separately because a bare path is a valid relative URL: with an
// empty base, "/user_management/authorize" would pass isValid() alone.
std::optional<QUrl> endpoint(const QString &path)
{
    const QUrl url(WorkOSConfig::identityBaseURL() + path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Both grants, the code and the refresh token, are posted to the same endpoint in this form.
HTTPRequest tokenRequest(const QUrl &url, const std::vector<std::pair<QString, QString>> &fields)
{
    HTTPRequest request;
    request.request = QNetworkRequest(url);
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    request.method = "POST";
    request.body = WorkOSAuthService::formEncodedBody(fields).toUtf8();
    request.timeout = std::chrono::seconds(60);
    // A code is single-use and a refresh token rotates: a resent request would be refused.
    request.sendOnce = true;
    return request;
}

// The browser must not depend on this process, so it is started detached. The result tells only
// whether xdg-open could be launched, not whether a page opened.
bool openWithDesktop(const QUrl &url)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

} // namespace

WorkOSAuthService &WorkOSAuthService::shared()
{
    // Lives until the process ends, as its observer does.
    static WorkOSAuthService *service = new WorkOSAuthService(Options{.analytics = AnalyticsService::shared()});
    return *service;
}

WorkOSAuthService::WorkOSAuthService(Options options, QObject *parent) : QObject(parent), options_(std::move(options))
{
    // Missing options get working defaults first, so the methods below can call analytics,
    // openBrowser and now without testing them.
    if (!options_.analytics)
        options_.analytics = std::make_shared<AnalyticsService>();
    if (!options_.openBrowser)
        options_.openBrowser = openWithDesktop;
    if (!options_.now)
        options_.now = [] { return QDateTime::currentDateTimeUtc(); };
    // Nobody can be connected to the signals yet, so a restored user is seen by reading the state
    // after construction, not by waiting for currentUserChanged.
    restoreSession();
    setupCallbackObserver();
}

WorkOSAuthService::~WorkOSAuthService() = default;

void WorkOSAuthService::setBrowserOpener(BrowserOpener opener)
{
    // An empty opener brings the desktop's browser back, which keeps openBrowser callable.
    options_.openBrowser = opener ? std::move(opener) : BrowserOpener(openWithDesktop);
}

// --- wire formats ---

std::optional<QUrl> WorkOSAuthService::authorizeURL(const QString &codeChallenge, const QString &state, bool signUp)
{
    std::optional<QUrl> url = endpoint(QStringLiteral("/user_management/authorize"));
    if (!url)
        return std::nullopt;
    // Only the challenge leaves here; the verifier it was made from is kept for the exchange,
    // where the server compares the two. In OpenID Connect, prompt=login and max_age=0 ask for a
    // fresh sign-in instead of reusing the browser's session.
    std::vector<std::pair<QString, QString>> items{
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("client_id"), WorkOSConfig::clientId()},
        {QStringLiteral("redirect_uri"), WorkOSConfig::redirectURI()},
        {QStringLiteral("code_challenge"), codeChallenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("provider"), QStringLiteral("authkit")},
        {QStringLiteral("state"), state},
        {QStringLiteral("prompt"), QStringLiteral("login")},
        {QStringLiteral("max_age"), QStringLiteral("0")},
    };
    if (signUp)
        items.emplace_back(QStringLiteral("screen_hint"), QStringLiteral("sign-up"));
    // Every byte but the unreserved ones is escaped, so "+" and "&" in a value survive any reader.
    url->setQuery(formEncodedBody(items), QUrl::StrictMode);
    if (!url->isValid())
        return std::nullopt;
    return url;
}

// Joins the pairs in the order given, for queries as well as POST bodies. The pair a and "x+y&z"
// becomes a=x%2By%26z, and a space becomes %20, not "+". The result is pure ASCII, so the Latin-1
// conversion loses nothing. No fields give an empty text.
QString WorkOSAuthService::formEncodedBody(const std::vector<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[key, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(body);
}

// Reads the claims in the middle piece of a token, for its expiry and its session id. Anything
// that does not decode to a JSON object gives nullopt, which the callers treat as an unknown
// expiry or session.
std::optional<nlohmann::json> WorkOSAuthService::jwtPayload(const QString &token)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    QByteArray piece = pieces[1].toLatin1();
    // JWT pieces use the URL alphabet of Base64 without padding, while the decoder gets the
    // standard alphabet and a length divisible by four. A piece of 6 characters, for instance,
    // receives two "=" to make 8.
    piece.replace('-', '+').replace('_', '/');
    while (piece.size() % 4 != 0)
        piece.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(piece, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &bytes = decoded.decoded;
    // With the last argument false a parse error gives a discarded value instead of an exception.
    nlohmann::json payload = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (payload.is_discarded() || !payload.is_object())
        return std::nullopt;
    return payload;
}

std::optional<QDateTime> WorkOSAuthService::expiry(const QString &token)
{
    const std::optional<nlohmann::json> payload = jwtPayload(token);
    if (!payload)
        return std::nullopt;
    const auto exp = payload->find("exp");
    if (exp == payload->end() || !exp->is_number())
        return std::nullopt;
    const double seconds = exp->get<double>();
    // The bound keeps the conversion in range: 1e14 seconds times 1000 is 1e17, while a qint64
    // holds about 9.2e18. A fractional expiry is kept to the millisecond, so 1700000000.5 becomes
    // 1700000000500.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e14)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), Qt::UTC);
}

std::optional<QString> WorkOSAuthService::sessionId(const QString &token)
{
    const std::optional<nlohmann::json> payload = jwtPayload(token);
    return payload ? textMember(*payload, "sid") : std::nullopt;
}

// --- sign-in ---

void WorkOSAuthService::login(bool signUp)
{
    setLoading(true);
    setAuthError(std::nullopt);
    // Each login replaces the verifier and the state of the one before, so a late callback from an
    // earlier browser page no longer matches and is ignored.
    const PKCE::Pair pkce = PKCE::generate();
    codeVerifier_ = pkce.verifier;
    pendingLoginState_ = uuidText(QUuid::createUuid());
    const std::optional<QUrl> url = authorizeURL(pkce.challenge, *pendingLoginState_, signUp);
    if (!url) {
        setLoading(false);
        return;
    }
    console(QStringLiteral("[Auth] opening login URL signUp=%1").arg(signUp ? QLatin1String("true") : QLatin1String("false")));
    options_.openBrowser(*url);
    // Loading ends as soon as the browser has been asked to open, since the person may never
    // finish there. exchangeCodeForTokens turns it on again when a callback arrives.
    setLoading(false);
}

void WorkOSAuthService::setupCallbackObserver()
{
    // The lambda holds a QPointer rather than this, so a notification that comes after the service
    // is gone does nothing.
    NotificationCenter::shared().addObserver(
        NotificationNames::workOSAuthCallback, nullptr, this,
        [self = QPointer<WorkOSAuthService>(this)](const NotificationCenter::Notification &notification) {
            if (!self)
                return;
            // The state and signals belong to the service's thread. A notification posted there is
            // handled at once; from another thread it is copied into a queued call, which tests
            // the pointer again because the service may end before the call runs.
            if (QThread::currentThread() == self->thread()) {
                self->handleCallback(notification);
                return;
            }
            QMetaObject::invokeMethod(self.data(), [self, notification] {
                if (self)
                    self->handleCallback(notification);
            }, Qt::QueuedConnection);
        });
}

void WorkOSAuthService::handleCallback(const NotificationCenter::Notification &notification)
{
    const QVariant code = notification.userInfo.value(QStringLiteral("code"));
    const QVariant state = notification.userInfo.value(QStringLiteral("state"));
    // The types are tested first, because toString() would also turn a number or a missing value
    // into text.
    if (code.typeId() != QMetaType::QString || state.typeId() != QMetaType::QString)
        return;
    // Without a pending login, or with another state than the one login() sent, the callback does
    // not belong to this sign-in and changes nothing, not even the error shown.
    if (!pendingLoginState_ || state.toString() != *pendingLoginState_)
        return;
    // Cleared before the exchange starts, so the same callback delivered twice exchanges its code
    // once.
    pendingLoginState_.reset();
    detach([self = QPointer<WorkOSAuthService>(this), code = code.toString()]() -> QCoro::Task<> {
        if (self)
            co_await self->exchangeCodeForTokens(code);
    });
}

// Shows the message to the user and reports the short reason to analytics; the two stay separate,
// as with "Authentication failed (HTTP 403)" and "http_403".
void WorkOSAuthService::failSignIn(const QString &message, const QString &reason)
{
    setAuthError(message);
    options_.analytics->trackAuthLoginFailed(reason);
}

// Trades the code for tokens, stores them, then takes over the user from the answer. The code is
// taken by value, so the coroutine keeps its own copy across the wait.
QCoro::Task<> WorkOSAuthService::exchangeCodeForTokens(QString code)
{
    QPointer<WorkOSAuthService> self(this);
    setLoading(true);
    setAuthError(std::nullopt);
    const std::optional<QUrl> url = endpoint(QStringLiteral("/user_management/authenticate"));
    if (!url) {
        setLoading(false);
        co_return;
    }
    const HTTPRequest request = tokenRequest(*url, {
                                                       {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                                       {QStringLiteral("code"), code},
                                                       {QStringLiteral("redirect_uri"), WorkOSConfig::redirectURI()},
                                                       {QStringLiteral("client_id"), WorkOSConfig::clientId()},
                                                       {QStringLiteral("code_verifier"), codeVerifier_},
                                                   });
    HTTPResponse response;
    // The failure is only noted in the catch block, so the test of self below comes before any
    // member is used, whether the request succeeded or threw.
    std::optional<QString> transportError;
    try {
        response = co_await HTTPSession::shared().data(request);
    } catch (const std::exception &error) {
        transportError = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    const KeychainHelper &keychain = KeychainHelper::shared();
    const int status = statusOf(response);
    // An answer without an HTTP status (-1) goes on to the parsing branch together with 200, so an
    // empty body ends there as a format error.
    if (transportError) {
        failSignIn(*transportError, QStringLiteral("request_error"));
    } else if (status != 200 && status != -1) {
        console(QStringLiteral("[WorkOS] Token exchange failed: HTTP %1 \u2014 %2")
                    .arg(status)
                    .arg(utf8Text(response.body).value_or(QStringLiteral("no body"))));
        failSignIn(QStringLiteral("Authentication failed (HTTP %1)").arg(status), QStringLiteral("http_%1").arg(status));
    } else {
        nlohmann::json json = nlohmann::json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
        if (json.is_discarded()) {
            failSignIn(parseErrorDescription(response.body), QStringLiteral("request_error"));
        } else {
            // Valid JSON that is no object, such as [], is replaced by an empty object. The
            // lookups below then work, and the sign-in fails with "No access token received".
            if (!json.is_object())
                json = nlohmann::json::object();
            const std::optional<QString> accessToken = textMember(json, "access_token");
            if (!accessToken) {
                failSignIn(QStringLiteral("No access token received"), QStringLiteral("missing_access_token"));
            } else {
                keychain.store(*accessToken, options_.keys.accessToken);
                if (const std::optional<QString> refreshToken = textMember(json, "refresh_token"))
                    keychain.store(*refreshToken, options_.keys.refreshToken);
                const auto user = json.find("user");
                if (user != json.end()) {
                    // fromJSON throws on a record it cannot read, and the sign-in is then reported
                    // as failed. The user is set and saved, and the completed login counted, only
                    // after decoding.
                    try {
                        WorkOSUser decoded = WorkOSUser::fromJSON(*user);
                        setCurrentUser(decoded);
                        persistUser(decoded);
                        options_.analytics->trackAuthLoginCompleted();
                    } catch (const std::exception &error) {
                        failSignIn(QString::fromUtf8(error.what()), QStringLiteral("request_error"));
                    }
                }
            }
        }
    }
    // Reached by success and by each failure after the request, so the loading state does not stay
    // on.
    setLoading(false);
}

// --- tokens ---

QCoro::Task<bool> WorkOSAuthService::refreshAccessTokenIfNeeded()
{
    // Callers that arrive during a refresh wait for its result instead of starting another. Since
    // a refresh token rotates, a second request with the same one could be refused and end the
    // session.
    if (inFlightRefresh_) {
        // A copy: the member is cleared when the refresh ends, while this caller still waits.
        const SharedFuture<bool> running = *inFlightRefresh_;
        co_return co_await running.value();
    }
    const std::optional<QString> token = KeychainHelper::shared().retrieve(options_.keys.accessToken);
    if (!token)
        co_return false;
    // More than 60 seconds must remain: with 61 left the token is used as it is, with 45 it is
    // refreshed. A token whose expiry cannot be read is refreshed too.
    if (const std::optional<QDateTime> expires = expiry(*token); expires && options_.now().msecsTo(*expires) > 60'000)
        co_return true;
    console(QStringLiteral("[WorkOS] access token expired/near-expiry \u2014 refreshing proactively"));
    const SharedFuture<bool> refresh =
        SharedFuture<bool>::start([self = QPointer<WorkOSAuthService>(this)]() -> QCoro::Task<bool> {
            const bool refreshed = self ? co_await self->refreshAccessToken() : false;
            // Cleared inside the task itself, so a call made after this refresh has ended looks at
            // the stored token afresh.
            if (self)
                self->inFlightRefresh_.reset();
            co_return refreshed;
        });
    // A refresh that ended without waiting (no refresh token) must not stay behind as running.
    if (!refresh.isFinished())
        inFlightRefresh_ = refresh;
    co_return co_await refresh.value();
}

// Makes one refresh attempt and tells whether a new access token was stored. Call it through
// refreshAccessTokenIfNeeded, which keeps two attempts from running together.
QCoro::Task<bool> WorkOSAuthService::refreshAccessToken()
{
    QPointer<WorkOSAuthService> self(this);
    const KeychainHelper &keychain = KeychainHelper::shared();
    const std::optional<QString> refreshToken = keychain.retrieve(options_.keys.refreshToken);
    // Without a refresh token the session cannot be renewed, so it ends here without a request.
    if (!refreshToken) {
        console(QStringLiteral("[WorkOS] No refresh token available \u2014 logging out"));
        logout();
        co_return false;
    }
    const std::optional<QUrl> url = endpoint(QStringLiteral("/user_management/authenticate"));
    if (!url)
        co_return false;
    const HTTPRequest request = tokenRequest(*url, {
                                                       {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                                       {QStringLiteral("client_id"), WorkOSConfig::clientId()},
                                                       {QStringLiteral("refresh_token"), *refreshToken},
                                                   });
    HTTPResponse response;
    try {
        response = co_await HTTPSession::shared().data(request);
    } catch (const std::exception &error) {
        // A request that got no answer says nothing about the grant, so the tokens stay for a
        // later attempt.
        console(QStringLiteral("[WorkOS] Refresh request failed: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
    if (!self)
        co_return false;
    const int status = statusOf(response);
    if (status == 200) {
        const nlohmann::json json =
            nlohmann::json::parse(response.body.constBegin(), response.body.constEnd(), nullptr, false);
        if (json.is_discarded()) {
            console(QStringLiteral("[WorkOS] Refresh request failed: ") + parseErrorDescription(response.body));
            co_return false;
        }
        if (const std::optional<QString> accessToken = textMember(json, "access_token")) {
            keychain.store(*accessToken, options_.keys.accessToken);
            // The old refresh token is spent once the server rotates it, so the new one must be
            // saved with the access token. An answer that carries none leaves the stored one in
            // place.
            if (const std::optional<QString> rotated = textMember(json, "refresh_token"))
                keychain.store(*rotated, options_.keys.refreshToken);
            console(QStringLiteral("[WorkOS] Access token refreshed"));
            co_return true;
        }
        // A 200 answer may carry a refresh token, so its body is never written out.
        console(QStringLiteral("[WorkOS] Refresh failed: HTTP 200 \u2014 no access token in the answer"));
        co_return false;
    }
    console(QStringLiteral("[WorkOS] Refresh failed: HTTP %1 \u2014 %2")
                .arg(status)
                .arg(utf8Text(response.body).value_or(QStringLiteral("no body"))));
    // Only a refused grant ends the session; an outage, a rate limit or a proxy's answer leaves
    // the user signed in to try again later.
    if (status == 400 || status == 401)
        logout();
    co_return false;
}

// Sends the request with the stored access token and repeats it at most once, after a 401. The
// body and status are returned for other HTTP errors as well; AuthorizedRequestError is thrown
// when there is no token or the refresh failed, and errors of the HTTP session pass through to the
// caller.
QCoro::Task<AuthorizedResponse> WorkOSAuthService::performAuthorized(HTTPRequest request)
{
    QPointer<WorkOSAuthService> self(this);
    (void)co_await refreshAccessTokenIfNeeded();
    if (!self)
        throw AuthorizedRequestError(AuthorizedRequestError::Kind::missingAccessToken);
    // The result of the refresh above is not used: after an outage the stored token is still worth
    // trying, while a refused refresh has signed the user out, so no token is found and the call
    // ends here.
    std::optional<QString> token = KeychainHelper::shared().retrieve(options_.keys.accessToken);
    if (!token)
        throw AuthorizedRequestError(AuthorizedRequestError::Kind::missingAccessToken);
    request.request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    HTTPResponse response = co_await HTTPSession::shared().data(request);
    // Only 401 speaks about the token; a 403 or 500, for example, goes back to the caller as it
    // is.
    if (statusOf(response) != 401)
        co_return AuthorizedResponse{std::move(response.body), statusOf(response)};
    if (!self)
        throw AuthorizedRequestError(AuthorizedRequestError::Kind::refreshFailed);
    console(QStringLiteral("[WorkOS] Access token rejected (401) \u2014 attempting refresh"));
    const bool refreshed = co_await refreshAccessTokenIfNeeded();
    if (!self)
        throw AuthorizedRequestError(AuthorizedRequestError::Kind::refreshFailed);
    // Read again: a sign-out or another refresh may have run meanwhile.
    token = KeychainHelper::shared().retrieve(options_.keys.accessToken);
    if (!refreshed || !token)
        throw AuthorizedRequestError(AuthorizedRequestError::Kind::refreshFailed);
    // setRawHeader replaces the earlier value, so the repeated request carries one Authorization
    // header.
    request.request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    response = co_await HTTPSession::shared().data(request);
    // The second answer is returned whatever its status, even another 401, so there is no loop.
    co_return AuthorizedResponse{std::move(response.body), statusOf(response)};
}

// --- sign-out and restore ---

void WorkOSAuthService::logout()
{
    console(QStringLiteral("[Auth] logout() \u2014 clearing local session"));
    const KeychainHelper &keychain = KeychainHelper::shared();
    // Read before the deletion below: the session id is inside this token, and the server call
    // needs the token itself.
    const std::optional<QString> accessToken = keychain.retrieve(options_.keys.accessToken);
    keychain.deletePassword(options_.keys.accessToken);
    keychain.deletePassword(options_.keys.refreshToken);
    QSettings().remove(options_.keys.currentUser);
    // By now the keychain and the settings are cleared, so a slot that reacts to the signal finds
    // the session gone.
    setCurrentUser(std::nullopt);
    setAuthError(std::nullopt);
    const std::optional<QString> session = accessToken ? sessionId(*accessToken) : std::nullopt;
    if (!session) {
        console(QStringLiteral("[Auth] logout: no session_id in JWT, skipping server-side revoke"));
        return;
    }
    // Works on copies and does not touch the service, so it may outlive it. Nobody waits for it:
    // the user is signed out locally whether or not the server answers.
    detach([session = *session, accessToken = *accessToken]() { return revokeWorkOSSession(session, accessToken); });
}

// Both texts are taken by value because they are used after the caller has returned.
QCoro::Task<> WorkOSAuthService::revokeWorkOSSession(QString sessionId, QString accessToken)
{
    std::optional<QUrl> url = endpoint(QStringLiteral("/user_management/sessions/logout"));
    if (!url)
        co_return;
    url->setQuery(formEncodedBody({{QStringLiteral("session_id"), sessionId}}), QUrl::StrictMode);
    if (!url->isValid())
        co_return;
    HTTPRequest request;
    request.request = QNetworkRequest(*url);
    request.request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.timeout = std::chrono::seconds(60);
    request.sendOnce = true;
    // A failure is only logged, since the local session is already cleared and there is nothing to
    // undo.
    try {
        const HTTPResponse response = co_await HTTPSession::shared().data(request);
        console(QStringLiteral("[Auth] revoke session HTTP %1 \u2014 body=%2")
                    .arg(statusOf(response))
                    .arg(utf8Text(response.body).value_or(QStringLiteral("<non-utf8>"))));
    } catch (const std::exception &error) {
        console(QStringLiteral("[Auth] revoke session failed: ") + QString::fromUtf8(error.what()));
    }
}

// Brings back the user saved by persistUser without asking the server; an expired access token is
// dealt with by the first authorized request.
void WorkOSAuthService::restoreSession()
{
    const QVariant stored = QSettings().value(options_.keys.currentUser);
    if (!stored.isValid())
        return;
    std::optional<WorkOSUser> user;
    try {
        user = WorkOSUser::decode(stored.toByteArray());
    } catch (const std::exception &) {
        // A record that cannot be decoded counts as signed out and stays in the settings until a
        // sign-in overwrites it or logout() removes it.
        return;
    }
    // The record alone is not a session: if the keychain holds no access token, the user stays
    // signed out.
    if (KeychainHelper::shared().passwordExists(options_.keys.accessToken))
        setCurrentUser(std::move(user));
}

void WorkOSAuthService::persistUser(const WorkOSUser &user)
{
    // Must stay the counterpart of WorkOSUser::decode, which restoreSession uses on the same key.
    QSettings().setValue(options_.keys.currentUser, user.encoded());
}

// --- observable state ---

void WorkOSAuthService::setCurrentUser(std::optional<WorkOSUser> user)
{
    // Emits on each call, even for an equal user, unlike the two setters below, which stay silent
    // when nothing changes.
    currentUser_ = std::move(user);
    Q_EMIT currentUserChanged();
}

void WorkOSAuthService::setAuthError(std::optional<QString> error)
{
    if (authError_ == error)
        return;
    // Stored before the signal, so a slot that reads the error back gets the new one. This order
    // holds in all three setters.
    authError_ = std::move(error);
    Q_EMIT authErrorChanged();
}

void WorkOSAuthService::setLoading(bool loading)
{
    // login() and the exchange both switch this on and off; repeating the current value sends no
    // signal.
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    Q_EMIT isLoadingChanged();
}

} // namespace vorn

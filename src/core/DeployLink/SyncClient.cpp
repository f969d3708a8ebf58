/*
 * Keeps a WebSocket to the deployment going and replays its state onto each new connection.
 * Queries and requests are recorded in maps whether or not the socket is open; onConnected() sends
 * what is recorded, and while the socket is open changes go out at once. Incoming frames are
 * sorted by handle() into query results and request replies, which reach callers through channels.
 * A closed or failed socket leads to onDisconnected() and a growing delay before open() runs
 * again. Nothing here locks, so the methods have to be called on the thread the object lives on.
 */
#include "DeployLink/SyncClient.h"

#include "DeployLink/RawJSON.h"
#include "Utilities/DebugLog.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace vorn::DeployLink {

namespace {
// The protocol version in the endpoint path.
constexpr const char *syncProtocolVersion = "1.31.0";
// scheduleReconnect() doubles the delay from the first to the cap: 100, 200, 400, 800, 1600, 3200,
// 6400, then 8000 ms.
constexpr int firstBackoffMs = 100;
constexpr int maxBackoffMs = 8000;

std::string compact(const nlohmann::ordered_json &value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

SyncSubscription::~SyncSubscription() { unsubscribe(); }

void SyncSubscription::unsubscribe()
{
    if (client_)
        client_->unsubscribe(queryId_);
    client_.clear();
    results_.close();
}

QUrl SyncClient::syncUrl(const QString &deploymentUrl)
{
    QUrl url(deploymentUrl, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty())
        return {};
    if (scheme == "https")
        url.setScheme("wss");
    else if (scheme == "http")
        url.setScheme("ws");
    else if (scheme != "ws" && scheme != "wss")
        return {};
    // Trailing slashes go first so that the joined path has no double slash: https with path
    // /base/ becomes wss with /base/api/1.31.0/sync.
    QString path = url.path();
    while (path.endsWith('/'))
        path.chop(1);
    url.setPath(path + "/api/" + syncProtocolVersion + "/sync");
    return url;
}

QString SyncClient::canonicalPath(const QString &udfPath)
{
    // Gives one spelling per function: messages.js:list becomes messages:list, and a bare messages
    // becomes messages:default. The last colon splits, so earlier ones stay in the module part.
    const qsizetype colon = udfPath.lastIndexOf(':');
    QString module = colon < 0 ? udfPath : udfPath.left(colon);
    const QString function = colon < 0 ? QStringLiteral("default") : udfPath.mid(colon + 1);
    if (module.endsWith(".js"))
        module.chop(3);
    return module + ':' + function;
}

SyncClient::SyncClient(const QString &deploymentUrl, const QString &clientId,
                       std::function<void(WebSocketState)> onState)
    : url_(syncUrl(deploymentUrl)), clientId_(clientId.toUtf8()), onState_(std::move(onState)),
      sessionId_(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (!url_.isValid())
        throw std::invalid_argument("Invalid deployment URL \"" + deploymentUrl.toStdString() +
                                    "\": expected an http, https, ws or wss URL");
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, &SyncClient::open);
    open();
}

SyncClient::~SyncClient()
{
    // Signals are cut before abort(), which would otherwise call onDisconnected() on an object
    // being destroyed. Closing the channels then wakes the waiting callers, who get no further
    // result.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        delete socket_;
    }
    for (auto &[id, query] : queries_)
        query.results.close();
    for (auto &[id, request] : requests_)
        request.result.close();
}

void SyncClient::setState(WebSocketState state)
{
    if (state_ == state)
        return;
    state_ = state;
    if (onState_)
        onState_(state);
}

void SyncClient::open()
{
    // The old socket is disconnected first, so that its closing cannot reach onDisconnected() and
    // schedule a retry against the new one.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    setState(WebSocketState::connecting);
    // A header value may hold tab but no other control character: such an identifier would
    // split or end the handshake's header lines, so it is never sent and every attempt fails.
    if (std::any_of(clientId_.cbegin(), clientId_.cend(),
                    [](char c) { return c != '\t' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f); })) {
        socket_ = nullptr;
        lastCloseReason_ = QStringLiteral("The client identifier holds a control character and cannot be sent as the "
                                          "\"Convex-Client\" header");
        debugLog("Convex sync connection failed:", lastCloseReason_);
        scheduleReconnect();
        return;
    }
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    connect(socket_, &QWebSocket::connected, this, &SyncClient::onConnected);
    connect(socket_, &QWebSocket::textMessageReceived, this, &SyncClient::onText);
    connect(socket_, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });
    QNetworkRequest request(url_);
    request.setRawHeader("Convex-Client", clientId_);
    ++connectionCount_;
    socket_->open(request);
}

void SyncClient::onDisconnected()
{
    if (!socket_)
        return;
    const bool wasOpen = open_;
    open_ = false;
    lastCloseReason_ = socket_->closeReason().isEmpty() ? socket_->errorString() : socket_->closeReason();
    if (wasOpen)
        debugLog("Convex sync connection closed:", lastCloseReason_);
    setState(WebSocketState::connecting);
    scheduleReconnect();
}

void SyncClient::scheduleReconnect()
{
    // A running timer is left alone, so several failures in a row cost one attempt. The shift is
    // capped at 10 to keep it from overflowing; 100 << 10 is 102400, already far above the 8000
    // cap.
    if (!reconnectTimer_.isActive()) {
        const int delay = std::min(maxBackoffMs, firstBackoffMs << std::min(attempts_, 10));
        ++attempts_;
        reconnectTimer_.start(delay);
    }
}

void SyncClient::restart(const QString &reason)
{
    debugLog("Convex sync restart:", reason);
    // Closing is enough: once the socket reaches the unconnected state, onDisconnected() schedules
    // the new connection, which replays queries and requests.
    if (socket_)
        socket_->close(QWebSocketProtocol::CloseCodeNormal, reason);
}

void SyncClient::sendJSON(const nlohmann::ordered_json &message)
{
    // Messages are dropped while closed, which is why callers raise their version counters only
    // when open_ is set and leave the rest to onConnected().
    if (open_ && socket_)
        socket_->sendTextMessage(QString::fromStdString(compact(message)));
}

void SyncClient::onConnected()
{
    open_ = true;
    setState(WebSocketState::connected);
    // A new connection starts from nothing, so the versions held for the old one are reset;
    // otherwise the first Transition would fail the check in onTransition().
    remote_ = Version();
    // Connect goes out before the other messages. open() has already raised the count, so minus
    // one makes the first connection report 0.
    sendJSON({{"type", "Connect"},
              {"sessionId", sessionId_.toStdString()},
              {"connectionCount", connectionCount_ - 1},
              {"lastCloseReason", lastCloseReason_.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(lastCloseReason_.toStdString())},
              {"clientTs", QDateTime::currentMSecsSinceEpoch()}});
    identityVersion_ = 0;
    if (tokenFetcher_) {
        // The fetcher answers later; its token then goes out as a fresh Authenticate.
        QPointer<SyncClient> self(this);
        tokenFetcher_([self](std::optional<QString> token) {
            if (self)
                self->setUserAuth(std::move(token));
        });
    } else if (auth_) {
        sendAuthentication();
    }
    // The whole query set goes out as one change from version 0 to 1, even when it is empty, and
    // subscribe() and unsubscribe() count on from there.
    nlohmann::ordered_json modifications = nlohmann::ordered_json::array();
    for (const auto &[id, query] : queries_)
        modifications.push_back({{"type", "Add"}, {"queryId", id}, {"udfPath", query.udfPath.toStdString()}, {"args", nlohmann::ordered_json::array({query.args})}});
    sendJSON({{"type", "ModifyQuerySet"}, {"baseVersion", 0}, {"newVersion", 1}, {"modifications", std::move(modifications)}});
    querySetVersion_ = 1;
    // Requests leave the map when answered or when credentials are refused, so one still here had
    // no reply and is sent again, even if an earlier connection had already carried it.
    for (auto &[id, request] : requests_) {
        sendJSON(request.message);
        request.sent = true;
    }
}

void SyncClient::sendAuthentication()
{
    // No credentials means an explicit None, which is how signing out reaches the deployment. The
    // version rises with each message sent: the first after connecting has baseVersion 0, the next
    // 1. While closed, auth_ alone is kept for onConnected().
    nlohmann::ordered_json message = auth_ ? *auth_ : nlohmann::ordered_json{{"tokenType", "None"}};
    message["type"] = "Authenticate";
    message["baseVersion"] = identityVersion_;
    if (open_) {
        sendJSON(message);
        ++identityVersion_;
    }
}

void SyncClient::setAdminAuth(const QString &deployKey)
{
    // A fetcher left in place would win over the admin key at the next connect, since
    // onConnected() looks at it first.
    tokenFetcher_ = nullptr;
    auth_ = nlohmann::ordered_json{{"tokenType", "Admin"}, {"value", deployKey.toStdString()}};
    sendAuthentication();
}

void SyncClient::setUserAuth(std::optional<QString> token)
{
    if (token)
        auth_ = nlohmann::ordered_json{{"tokenType", "User"}, {"value", token->toStdString()}};
    else
        auth_.reset();
    sendAuthentication();
}

void SyncClient::setTokenFetcher(std::function<void(std::function<void(std::optional<QString>)>)> fetcher)
{
    tokenFetcher_ = std::move(fetcher);
    if (!tokenFetcher_) {
        setUserAuth(std::nullopt);
        return;
    }
    // While closed nothing is fetched; onConnected() asks instead. The guarded pointer covers an
    // answer that comes after the client is gone.
    if (open_) {
        QPointer<SyncClient> self(this);
        tokenFetcher_([self](std::optional<QString> token) {
            if (self)
                self->setUserAuth(std::move(token));
        });
    }
}

std::shared_ptr<SyncSubscription> SyncClient::subscribe(const QString &udfPath, nlohmann::ordered_json args)
{
    // Ids count up and are not reused, so a late result for a removed query cannot reach a newer
    // one.
    const int id = nextQueryId_++;
    Query &query = queries_[id];
    query.udfPath = canonicalPath(udfPath);
    query.args = std::move(args);
    // With the set at version 3, the message says 3 to 4 and the counter follows. While closed the
    // query is just recorded, and onConnected() adds it.
    if (open_) {
        sendJSON({{"type", "ModifyQuerySet"},
                  {"baseVersion", querySetVersion_},
                  {"newVersion", querySetVersion_ + 1},
                  {"modifications", nlohmann::ordered_json::array({{{"type", "Add"}, {"queryId", id}, {"udfPath", query.udfPath.toStdString()}, {"args", nlohmann::ordered_json::array({query.args})}}})}});
        ++querySetVersion_;
    }
    return std::make_shared<SyncSubscription>(QPointer<SyncClient>(this), id, query.results);
}

void SyncClient::unsubscribe(int queryId)
{
    auto found = queries_.find(queryId);
    if (found == queries_.end())
        return;
    found->second.results.close();
    queries_.erase(found);
    if (open_) {
        sendJSON({{"type", "ModifyQuerySet"},
                  {"baseVersion", querySetVersion_},
                  {"newVersion", querySetVersion_ + 1},
                  {"modifications", nlohmann::ordered_json::array({{{"type", "Remove"}, {"queryId", queryId}}})}});
        ++querySetVersion_;
    }
}

AsyncChannel<FunctionResult> SyncClient::request(const char *type, const QString &udfPath, nlohmann::ordered_json args)
{
    const qint64 id = nextRequestId_++;
    Request &request = requests_[id];
    request.message = {{"type", type}, {"requestId", id}, {"udfPath", canonicalPath(udfPath).toStdString()}, {"args", nlohmann::ordered_json::array({std::move(args)})}};
    if (open_) {
        sendJSON(request.message);
        request.sent = true;
    }
    return request.result;
}

AsyncChannel<FunctionResult> SyncClient::mutation(const QString &udfPath, nlohmann::ordered_json args)
{
    return request("Mutation", udfPath, std::move(args));
}

AsyncChannel<FunctionResult> SyncClient::action(const QString &udfPath, nlohmann::ordered_json args)
{
    return request("Action", udfPath, std::move(args));
}

void SyncClient::onText(const QString &text)
{
    if (sender() != socket_)
        return;
    // The frame is split, not parsed: results travel on as the bytes the deployment sent.
    const std::string frame = text.toStdString();
    // The members are views into frame, which lives until this method returns, so the handlers
    // copy what they pass on. JSON errors thrown deeper down, such as for a missing version field,
    // end up here too.
    try {
        handle(rawObjectMembers(frame));
    } catch (const std::exception &error) {
        // Nothing of the stream can be trusted after an unreadable frame: start over.
        restart(QStringLiteral("Unreadable message from the deployment: ") + error.what());
    }
}

namespace {
using Members = std::vector<std::pair<std::string, std::string_view>>;

nlohmann::ordered_json small(const Members &members, std::string_view key)
{
    const std::string_view raw = rawMember(members, key);
    return raw.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json::parse(raw);
}

std::string stringMember(const Members &members, std::string_view key)
{
    const auto value = small(members, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// A function's failure as a reply carries it: a message, with data when the member holds some.
FunctionResult failedResult(std::string message, std::string_view errorData)
{
    // Data of null counts as no data, so a reply with "errorData":null is a plain error message.
    if (!errorData.empty() && errorData != "null")
        return {FunctionResult::Kind::applicationError, std::string(errorData), std::move(message)};
    return {FunctionResult::Kind::errorMessage, {}, std::move(message)};
}
} // namespace

void SyncClient::handle(const std::vector<std::pair<std::string, std::string_view>> &message)
{
    const std::string type = stringMember(message, "type");
    if (type == "Transition") {
        onTransition(message);
    } else if (type == "MutationResponse" || type == "ActionResponse") {
        onResponse(message);
    } else if (type == "AuthError") {
        const std::string error = stringMember(message, "error");
        onAuthError(error.empty() ? std::string("Authentication failed") : error);
    } else if (type == "FatalError") {
        restart(QString::fromStdString("Fatal error from the deployment: " + stringMember(message, "error")));
    } else if (type == "Ping" || type == "TransitionChunk") {
        // Pings only keep the connection alive; chunked transitions are never asked for.
    } else {
        restart(QString::fromStdString("Unknown message type \"" + type + "\""));
    }
}

void SyncClient::onTransition(const std::vector<std::pair<std::string, std::string_view>> &message)
{
    const auto start = small(message, "startVersion");
    // Transitions must join up: each has to start at the version the previous one ended at. A
    // mismatch means the two sides disagree, and reconnecting starts both afresh.
    if (start.at("querySet").get<qint64>() != remote_.querySet || start.at("identity").get<qint64>() != remote_.identity ||
        start.at("ts").get<std::string>() != remote_.ts)
        return restart(QStringLiteral("Transition from a version this client does not hold"));
    const auto end = small(message, "endVersion");
    Version next{end.at("querySet").get<qint64>(), end.at("identity").get<qint64>(), end.at("ts").get<std::string>()};
    // A missing list gives empty text, which rawArrayElements() rejects, so the frame counts as
    // unreadable.
    for (const std::string_view element : rawArrayElements(rawMember(message, "modifications"))) {
        const auto modification = rawObjectMembers(element);
        const std::string kind = stringMember(modification, "type");
        const auto queryId = small(modification, "queryId");
        if (!queryId.is_number_integer())
            throw std::invalid_argument("modification without a query id");
        auto found = queries_.find(queryId.get<int>());
        // Results may still arrive for a query that was just unsubscribed; they are skipped.
        if (found == queries_.end() || kind == "QueryRemoved")
            continue;
        Query &query = found->second;
        query.answered = true;
        if (kind == "QueryUpdated") {
            const std::string_view value = rawMember(modification, "value");
            query.results.send({FunctionResult::Kind::value, value.empty() ? std::string("null") : std::string(value), {}});
        } else if (kind == "QueryFailed") {
            query.results.send(failedResult(stringMember(modification, "errorMessage"), rawMember(modification, "errorData")));
        }
    }
    // Set after the loop, so a modification that throws leaves the held version unchanged. The
    // backoff resets here and not on connecting, so a deployment that accepts connections and
    // drops them at once still sees growing delays.
    remote_ = std::move(next);
    attempts_ = 0;
}

void SyncClient::onResponse(const std::vector<std::pair<std::string, std::string_view>> &message)
{
    const auto requestId = small(message, "requestId");
    if (!requestId.is_number_integer())
        throw std::invalid_argument("response without a request id");
    auto found = requests_.find(requestId.get<qint64>());
    if (found == requests_.end())
        return;
    // The channel is copied before the erase, which destroys the entry it sits in.
    AsyncChannel<FunctionResult> result = found->second.result;
    requests_.erase(found);
    const auto success = small(message, "success");
    const std::string_view value = rawMember(message, "result");
    if (!success.is_boolean() || value.empty()) {
        // Only this request's reply is unreadable; the connection goes on.
        std::string text;
        for (const auto &[key, raw] : message)
            text += (text.empty() ? "{\"" : ",\"") + key + "\":" + std::string(raw);
        result.send({FunctionResult::Kind::failure, {}, "Malformed reply from the deployment: " + text + "}"});
    } else if (success.get<bool>()) {
        result.send({FunctionResult::Kind::value, std::string(value), {}});
    } else {
        // On failure the result member holds the error message; if it is not a JSON string, its
        // compact JSON serves as the message.
        const auto text = nlohmann::ordered_json::parse(value);
        result.send(failedResult(text.is_string() ? text.get<std::string>() : compact(text), rawMember(message, "errorData")));
    }
    result.close();
}

void SyncClient::onAuthError(const std::string &error)
{
    // The same credentials would be refused again on every connection: drop them, and fail
    // what waits on them instead of retrying without end.
    auth_.reset();
    tokenFetcher_ = nullptr;
    for (auto &[id, request] : requests_) {
        request.result.send({FunctionResult::Kind::failure, {}, error});
        request.result.close();
    }
    requests_.clear();
    // Unlike a request, a query gets the failure only if it has had no result yet, and its channel
    // stays open. It remains registered and can still receive updates.
    for (auto &[id, query] : queries_) {
        if (!query.answered) {
            query.results.send({FunctionResult::Kind::failure, {}, error});
            query.answered = true;
        }
    }
}

} // namespace vorn::DeployLink

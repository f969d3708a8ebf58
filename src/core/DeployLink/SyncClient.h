#pragma once

#include "Concurrency/AsyncChannel.h"
#include "DeployLink/FunctionResult.h"
#include "DeployLink/WebSocketState.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vorn::DeployLink {

class SyncClient;

// One live query of the sync client: its results in order, the first being the current one.
// Releasing it (or unsubscribe()) removes the query; buffered results stay readable.
class SyncSubscription {
public:
    SyncSubscription(QPointer<SyncClient> client, int queryId, AsyncChannel<FunctionResult> results)
        : client_(std::move(client)), queryId_(queryId), results_(std::move(results))
    {
    }
    ~SyncSubscription();
    SyncSubscription(const SyncSubscription &) = delete;
    SyncSubscription &operator=(const SyncSubscription &) = delete;

    const AsyncChannel<FunctionResult> &results() const { return results_; }
    int queryId() const { return queryId_; }
    void unsubscribe();

private:
    QPointer<SyncClient> client_;
    int queryId_;
    AsyncChannel<FunctionResult> results_;
};

// Our client of the Convex sync protocol over one WebSocket. Lives on one thread (the core's
// actor) and is used only there. It connects at once and, after a failed attempt or a drop,
// again with capped back-off; each connection sends Connect, the authentication and the whole
// query set, then the requests still unanswered. Requests made while disconnected wait.
class SyncClient final : public QObject {
public:
    // Throws std::invalid_argument for a URL that does not parse or whose scheme is not http,
    // https, ws or wss.
    SyncClient(const QString &deploymentUrl, const QString &clientId, std::function<void(WebSocketState)> onState);
    ~SyncClient() override;

    // `udfPath` as the caller names it; sent canonical ("module:function").
    std::shared_ptr<SyncSubscription> subscribe(const QString &udfPath, nlohmann::ordered_json args);
    AsyncChannel<FunctionResult> mutation(const QString &udfPath, nlohmann::ordered_json args);
    AsyncChannel<FunctionResult> action(const QString &udfPath, nlohmann::ordered_json args);

    void setAdminAuth(const QString &deployKey);
    void setUserAuth(std::optional<QString> token);
    // Asked for a token on every new connection; none clears it.
    void setTokenFetcher(std::function<void(std::function<void(std::optional<QString>)>)> fetcher);

    void unsubscribe(int queryId);
    // For tests: how many sockets this client has opened.
    int connectionCount() const { return connectionCount_; }
    // Why the last connection attempt failed or the last connection closed; empty before any.
    const QString &lastConnectionError() const { return lastCloseReason_; }

    static QString canonicalPath(const QString &udfPath);
    // The WebSocket endpoint of a deployment URL; invalid for an unusable URL.
    static QUrl syncUrl(const QString &deploymentUrl);

private:
    struct Query {
        QString udfPath;
        nlohmann::ordered_json args;
        AsyncChannel<FunctionResult> results;
        bool answered = false;
    };
    struct Request {
        nlohmann::ordered_json message;
        AsyncChannel<FunctionResult> result;
        bool sent = false;
    };
    struct Version {
        qint64 querySet = 0;
        qint64 identity = 0;
        std::string ts = "AAAAAAAAAAA=";
    };

    AsyncChannel<FunctionResult> request(const char *type, const QString &udfPath, nlohmann::ordered_json args);
    void open();
    void onConnected();
    void onDisconnected();
    void scheduleReconnect();
    void onText(const QString &text);
    using RawMembers = std::vector<std::pair<std::string, std::string_view>>;
    void handle(const RawMembers &message);
    void onTransition(const RawMembers &message);
    void onResponse(const RawMembers &message);
    void onAuthError(const std::string &error);
    void sendAuthentication();
    void sendJSON(const nlohmann::ordered_json &message);
    void restart(const QString &reason);
    void setState(WebSocketState state);

    QUrl url_;
    QByteArray clientId_;
    std::function<void(WebSocketState)> onState_;
    QWebSocket *socket_ = nullptr;
    QTimer reconnectTimer_;
    bool open_ = false;
    int attempts_ = 0;
    int connectionCount_ = 0;
    QString lastCloseReason_;
    QString sessionId_;
    std::optional<WebSocketState> state_;

    std::map<int, Query> queries_;
    int nextQueryId_ = 0;
    qint64 querySetVersion_ = 0;
    std::map<qint64, Request> requests_;
    qint64 nextRequestId_ = 0;

    std::optional<nlohmann::ordered_json> auth_; // {"tokenType", "value"}
    std::function<void(std::function<void(std::optional<QString>)>)> tokenFetcher_;
    qint64 identityVersion_ = 0;
    Version remote_;
};

} // namespace vorn::DeployLink

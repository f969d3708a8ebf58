#pragma once

#include "Concurrency/Actor.h"
#include "DeployLink/AuthTokenProvider.h"
#include "DeployLink/QuerySubscriber.h"
#include "DeployLink/SubscriptionHandle.h"
#include "DeployLink/WebSocketStateSubscriber.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vorn::DeployLink {

class SyncClient;

// The core of the bridge: owns one deployment's sync connection (built on first use, then
// kept) on a thread of its own, and runs test functions over HTTP. Arguments arrive as
// Convex JSON text per name; values leave as compact Convex JSON text; failures are
// ClientError. Every operation may be called from any thread and resumes on the caller's.
// Callbacks (QuerySubscriber, WebSocketStateSubscriber) come on the core's thread.
// The client must outlive the operations awaited on it.
class MobileConvexClient {
public:
    using Arguments = std::map<QString, std::string>;

    // Opens no connection and cannot fail.
    MobileConvexClient(QString deployment_url, QString client_id,
                       std::shared_ptr<WebSocketStateSubscriber> web_socket_state_subscriber = nullptr);
    ~MobileConvexClient();
    MobileConvexClient(const MobileConvexClient &) = delete;
    MobileConvexClient &operator=(const MobileConvexClient &) = delete;

    // One-shot: subscribes, takes the first result, unsubscribes.
    QCoro::Task<std::string> query(QString name, Arguments args);
    QCoro::Task<std::shared_ptr<SubscriptionHandle>> subscribe(QString name, Arguments args,
                                                               std::shared_ptr<QuerySubscriber> subscriber);
    QCoro::Task<std::string> mutation(QString name, Arguments args);
    QCoro::Task<std::string> action(QString name, Arguments args);
    QCoro::Task<> set_auth(std::optional<QString> token);
    QCoro::Task<> set_auth_callback(std::shared_ptr<AuthTokenProvider> provider);
    // Authenticates the connection as administrator and keeps the key for test-function runs;
    // `acting_as` is accepted and never used.
    QCoro::Task<> set_admin_auth(QString deploy_key, std::optional<QString> acting_as = std::nullopt);
    // One POST to deployment_url + "/api/run_test_function"; gives the value's JSON text.
    QCoro::Task<std::string> run_test_function(QString source, QString args, std::optional<QString> component_id);

    const QString &deployment_url() const { return deployment_url_; }
    // For tests: sockets opened so far (0 before the first use).
    QCoro::Task<int> connectionAttempts();
    // Why the sync connection last failed or closed; empty before the first use.
    QCoro::Task<QString> lastConnectionError();

private:
    SyncClient &connected_client(); // on the actor
    QCoro::Task<std::string> request(bool isMutation, QString name, Arguments args);

    QString deployment_url_;
    QString client_id_;
    std::shared_ptr<WebSocketStateSubscriber> web_socket_state_subscriber_;
    std::unique_ptr<Actor> actor_;
    SyncClient *sync_client_ = nullptr; // actor state
    std::shared_ptr<std::atomic<bool>> stopped_;
    mutable std::mutex admin_key_mutex_;
    std::optional<QString> admin_key_;
};

} // namespace vorn::DeployLink

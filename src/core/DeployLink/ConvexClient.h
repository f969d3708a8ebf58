#pragma once

#include "Concurrency/AsyncChannel.h"
#include "Concurrency/Detached.h"
#include "Database/DecodingError.h"
#include "DeployLink/ClientError.h"
#include "DeployLink/ConvexEncodable.h"
#include "DeployLink/ConvexSubscription.h"
#include "DeployLink/ConvexValue.h"
#include "DeployLink/MobileConvexClient.h"
#include "DeployLink/QuerySubscriber.h"
#include "DeployLink/WebSocketStateSubscriber.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vorn::DeployLink {

// Reply decoding by requested type: ConvexValue, QString (a JSON string) or
// std::optional<QString> (a string or null). Throws DecodingError.
template <typename T>
T decodeReply(const std::string &json);
template <>
ConvexValue decodeReply<ConvexValue>(const std::string &json);
template <>
QString decodeReply<QString>(const std::string &json);
template <>
std::optional<QString> decodeReply<std::optional<QString>>(const std::string &json);

// Sends each state to the streams watching at that moment; a state nobody watches is dropped.
class WebSocketStateAdapter final : public WebSocketStateSubscriber {
public:
    void on_state_change(WebSocketState state) override;
    AsyncChannel<WebSocketState> subject();

private:
    std::mutex mutex_;
    std::vector<AsyncChannel<WebSocketState>> watchers_;
};

// Decodes one subscription's results into its caller's stream.
template <typename T>
class SubscriptionAdapter final : public QuerySubscriber {
public:
    explicit SubscriptionAdapter(AsyncChannel<T> publisher) : publisher_(std::move(publisher)) {}
    void on_update(std::string value) override
    {
        try {
            publisher_.send(decodeReply<T>(value));
        } catch (const std::exception &error) {
            publisher_.close(std::make_exception_ptr(ClientError::InternalError(error.what())));
        }
    }
    void on_error(std::string message, std::optional<std::string> value) override
    {
        publisher_.close(std::make_exception_ptr(value ? ClientError::ConvexError(std::move(*value))
                                                       : ClientError::ServerError(std::move(message))));
    }

private:
    AsyncChannel<T> publisher_;
};

// The caller-facing client of one Convex deployment: typed arguments go out as Convex JSON,
// replies are decoded into the requested type, subscriptions become streams. Core failures
// reach the caller as ClientError, decoding failures as DecodingError. Creation opens nothing.
class ConvexClient {
public:
    enum class RemoteCall { query, mutation, action };
    using Arguments = std::optional<ConvexArguments>;

    explicit ConvexClient(QString deploymentUrl);
    virtual ~ConvexClient();
    ConvexClient(const ConvexClient &) = delete;
    ConvexClient &operator=(const ConvexClient &) = delete;

    static const QString clientIdentifier;

    template <typename T = ConvexValue>
    ConvexSubscription<T> subscribe(QString to, Arguments with = std::nullopt)
    {
        auto state = std::make_shared<typename ConvexSubscription<T>::State>();
        startSubscription<T>(ffiClient.get(), std::move(to), std::move(with), state);
        return ConvexSubscription<T>(state);
    }

    // T = void runs the call without a result: a reply of null or a string succeeds.
    template <typename T = ConvexValue>
    QCoro::Task<T> query(QString name, Arguments with = std::nullopt)
    {
        co_return decodeResult<T>(co_await callForResult(std::move(name), std::move(with), RemoteCall::query));
    }
    template <typename T = ConvexValue>
    QCoro::Task<T> mutation(QString name, Arguments with = std::nullopt)
    {
        co_return decodeResult<T>(co_await callForResult(std::move(name), std::move(with), RemoteCall::mutation));
    }
    template <typename T = ConvexValue>
    QCoro::Task<T> action(QString name, Arguments with = std::nullopt)
    {
        co_return decodeResult<T>(co_await callForResult(std::move(name), std::move(with), RemoteCall::action));
    }

    // The reply's Convex JSON text.
    virtual QCoro::Task<std::string> callForResult(QString name, Arguments args, RemoteCall remoteCall);
    virtual QCoro::Task<> setAdminAuth(QString deployKey, std::optional<QString> actingAs = std::nullopt);
    virtual QCoro::Task<std::string> runTestFunction(QString source, QString args, std::optional<QString> componentId);
    virtual AsyncChannel<WebSocketState> watchWebSocketState();

    // Each value's convexEncode() text, "null" for an absent one; an absent map is empty.
    static MobileConvexClient::Arguments encodeArguments(const Arguments &args);

protected:
    std::shared_ptr<WebSocketStateAdapter> webSocketStateAdapter;
    std::unique_ptr<MobileConvexClient> ffiClient;

private:
    template <typename T>
    static T decodeResult(const std::string &json)
    {
        if constexpr (std::is_void_v<T>)
            decodeReply<std::optional<QString>>(json);
        else
            return decodeReply<T>(json);
    }

    template <typename T>
    static detail::Detached startSubscription(MobileConvexClient *core, QString name, Arguments args,
                                              std::shared_ptr<typename ConvexSubscription<T>::State> state)
    {
        try {
            MobileConvexClient::Arguments encoded = encodeArguments(args);
            auto adapter = std::make_shared<SubscriptionAdapter<T>>(state->publisher);
            state->started(co_await core->subscribe(std::move(name), std::move(encoded), std::move(adapter)));
        } catch (const ClientError &error) {
            state->publisher.close(std::make_exception_ptr(ClientError::InternalError(error.debugDescription())));
        } catch (const std::exception &error) {
            state->publisher.close(std::make_exception_ptr(ClientError::InternalError(error.what())));
        }
    }
};

} // namespace vorn::DeployLink

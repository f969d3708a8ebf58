/*
 * Carries calls from typed arguments to the core client and turns the JSON text that comes back
 * into the type asked for. Arguments are encoded first, then callForResult awaits the matching
 * core method and returns the raw reply, which the header's templates pass to decodeReply.
 * Connection states travel separately: the core reports them to the adapter given at construction,
 * and the adapter passes them on to its watchers.
 */
#include "DeployLink/ConvexClient.h"

namespace vorn::DeployLink {

const QString ConvexClient::clientIdentifier = QStringLiteral("vorn-deploylink-1.0.0");

template <>
ConvexValue decodeReply<ConvexValue>(const std::string &json)
{
    return ConvexValue::fromJSON(json);
}

template <>
std::optional<QString> decodeReply<std::optional<QString>>(const std::string &json)
{
    nlohmann::json parsed;
    // Only malformed JSON becomes dataCorrupted. Valid JSON of the wrong type is a typeMismatch:
    // the reply 42 gives "Expected to decode String but found number instead."
    try {
        parsed = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception &error) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, error.what());
    }
    if (parsed.is_null())
        return std::nullopt;
    if (!parsed.is_string())
        throw DecodingError(DecodingError::Kind::typeMismatch, "Expected to decode String but found " +
                                                                   std::string(parsed.type_name()) + " instead.");
    return QString::fromStdString(parsed.get<std::string>());
}

template <>
QString decodeReply<QString>(const std::string &json)
{
    // Builds on the optional decoder, so both report the same errors; null alone is treated
    // differently.
    if (auto text = decodeReply<std::optional<QString>>(json))
        return *text;
    throw DecodingError(DecodingError::Kind::typeMismatch, "Expected String value but found null instead.");
}

void WebSocketStateAdapter::on_state_change(WebSocketState state)
{
    std::lock_guard lock(mutex_);
    // A failed send() removes the watcher, so ended streams are cleared at the next state change.
    std::erase_if(watchers_, [state](const AsyncChannel<WebSocketState> &watcher) { return !watcher.send(state); });
}

AsyncChannel<WebSocketState> WebSocketStateAdapter::subject()
{
    std::lock_guard lock(mutex_);
    // The list keeps its own copy of the channel handed to the caller.
    return watchers_.emplace_back();
}

// The adapter must be declared before ffiClient, because ffiClient's initialiser reads it.
ConvexClient::ConvexClient(QString deploymentUrl)
    : webSocketStateAdapter(std::make_shared<WebSocketStateAdapter>()),
      ffiClient(std::make_unique<MobileConvexClient>(std::move(deploymentUrl), clientIdentifier, webSocketStateAdapter))
{
}

ConvexClient::~ConvexClient() = default;

MobileConvexClient::Arguments ConvexClient::encodeArguments(const Arguments &args)
{
    MobileConvexClient::Arguments encoded;
    if (args) {
        for (const auto &[name, value] : *args)
            encoded.emplace(name, value ? value->convexEncode() : std::string("null"));
    }
    return encoded;
}

QCoro::Task<std::string> ConvexClient::callForResult(QString name, Arguments args, RemoteCall remoteCall)
{
    MobileConvexClient::Arguments encoded = encodeArguments(args);
    switch (remoteCall) {
    case RemoteCall::query:
        co_return co_await ffiClient->query(std::move(name), std::move(encoded));
    case RemoteCall::mutation:
        co_return co_await ffiClient->mutation(std::move(name), std::move(encoded));
    case RemoteCall::action:
        break;
    }
    co_return co_await ffiClient->action(std::move(name), std::move(encoded));
}

QCoro::Task<> ConvexClient::setAdminAuth(QString deployKey, std::optional<QString> actingAs)
{
    co_await ffiClient->set_admin_auth(std::move(deployKey), std::move(actingAs));
}

QCoro::Task<std::string> ConvexClient::runTestFunction(QString source, QString args, std::optional<QString> componentId)
{
    co_return co_await ffiClient->run_test_function(std::move(source), std::move(args), std::move(componentId));
}

AsyncChannel<WebSocketState> ConvexClient::watchWebSocketState() { return webSocketStateAdapter->subject(); }

} // namespace vorn::DeployLink

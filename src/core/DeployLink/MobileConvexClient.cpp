/*
 * Offers one deployment's functions as awaitable calls, moving the work onto an actor thread so
 * that the sync client is used from a single thread without a lock. A call converts its argument
 * texts to one JSON object, hands it to the lazily built sync client, then waits on a result
 * channel. One-shot calls turn the first result into a return value or a thrown ClientError, while
 * a subscription starts a detached task that passes results to a subscriber. Test functions go
 * over HTTP with the stored deploy key instead, so set_admin_auth has to come before them.
 */
#include "DeployLink/MobileConvexClient.h"

#include "Concurrency/Detached.h"
#include "DeployLink/ClientError.h"
#include "DeployLink/SyncClient.h"
#include "Platform/HTTPConnection.h"
#include "Utilities/DebugLog.h"


#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

namespace vorn::DeployLink {

namespace {

constexpr int testFunctionTransferTimeoutMs = 120000;

// Each argument's JSON text, parsed; a text that is not JSON fails this call only.
nlohmann::ordered_json convertArguments(const MobileConvexClient::Arguments &args)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto &[name, text] : args) {
        // Parsing name by name lets the error say which argument is bad. Callers convert before
        // anything is registered with the sync client, so a failure leaves no query or request
        // behind.
        try {
            object[name.toStdString()] = nlohmann::ordered_json::parse(text);
        } catch (const nlohmann::json::exception &error) {
            throw ClientError::InternalError("Invalid JSON for argument \"" + name.toStdString() + "\": " + error.what());
        }
    }
    return object;
}

// Turns the single result of a one-shot call into its return value or an exception. An application
// error passes on its JSON data but not the message; a transport failure leaves the switch and
// becomes the InternalError at the end.
std::string handle_direct_function_result(const FunctionResult &result)
{
    switch (result.kind) {
    case FunctionResult::Kind::value:
        return result.json;
    case FunctionResult::Kind::errorMessage:
        throw ClientError::ServerError(result.message);
    case FunctionResult::Kind::applicationError:
        throw ClientError::ConvexError(result.json);
    case FunctionResult::Kind::failure:
        break;
    }
    throw ClientError::InternalError(result.message);
}

// The subscription's forwarding task, on the core's thread: every result in order until the
// subscription ends or is cancelled (which closes it after the results already waiting).
detail::Detached forward(std::shared_ptr<SyncSubscription> subscription, std::shared_ptr<QuerySubscriber> subscriber,
                         std::shared_ptr<std::atomic<bool>> stopped)
{
    try {
        while (auto result = co_await subscription->results().next()) {
            // Tested after the wait, because the destructor sets the flag and then closes the
            // channels: a task woken by that, or one with results still queued, must not call the
            // subscriber again.
            if (*stopped)
                break;
            switch (result->kind) {
            case FunctionResult::Kind::value:
                subscriber->on_update(std::move(result->json));
                break;
            case FunctionResult::Kind::errorMessage:
            case FunctionResult::Kind::failure:
                subscriber->on_error(std::move(result->message), std::nullopt);
                break;
            case FunctionResult::Kind::applicationError:
                subscriber->on_error(std::move(result->message), std::move(result->json));
                break;
            }
        }
    } catch (...) {
        // A subscriber that throws ends its own subscription.
    }
    debugLog("Subscription canceled");
    // Needed when the loop ends early, through the flag or a throwing subscriber, as the query
    // would otherwise stay registered. After a cancel the subscription has already let go of its
    // client, so no second Remove is sent.
    subscription->unsubscribe();
}

// The reply body's value, or the failure it reports (the HTTP status is not looked at).
std::string interpretTestFunctionReply(const nlohmann::ordered_json &reply)
{
    auto writeCompact = [](const nlohmann::ordered_json &value) {
        return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    };
    if (reply.is_object()) {
        const auto status = reply.find("status");
        if (status != reply.end() && status->is_string() && status->get<std::string>() == "success") {
            const auto value = reply.find("value");
            return value == reply.end() ? "null" : writeCompact(*value);
        }
        // The first of these members that exists decides. {"message":"x"} throws "x", but
        // {"errorMessage":5,"message":"x"} stops at the non-string errorMessage and throws the
        // whole body as compact text, as does a reply that is not an object.
        for (const char *member : {"errorMessage", "message", "error"}) {
            const auto found = reply.find(member);
            if (found == reply.end())
                continue;
            if (found->is_string())
                throw ClientError::ServerError(found->get<std::string>());
            break;
        }
    }
    throw ClientError::ServerError(writeCompact(reply));
}

} // namespace

MobileConvexClient::MobileConvexClient(QString deployment_url, QString client_id,
                                       std::shared_ptr<WebSocketStateSubscriber> web_socket_state_subscriber)
    : deployment_url_(std::move(deployment_url)), client_id_(std::move(client_id)),
      web_socket_state_subscriber_(std::move(web_socket_state_subscriber)),
      actor_(std::make_unique<Actor>(QStringLiteral("convex-core"))), stopped_(std::make_shared<std::atomic<bool>>(false))
{
}

MobileConvexClient::~MobileConvexClient()
{
    // The sync client lives on the actor's thread: delete it there, then let the forwarding
    // tasks its closing wakes run to their end before the thread stops.
    *stopped_ = true; // forwarding tasks woken by the closing call nothing more
    std::promise<void> closed;
    actor_->executor().post([this, &closed] {
        delete sync_client_;
        sync_client_ = nullptr;
        actor_->executor().post([&closed] { closed.set_value(); });
    });
    // The application's end may stop the actor's thread first, and work posted to it is then
    // dropped: waiting for ever would hold that end. The sync client then goes with the process.
    const std::future<void> done = closed.get_future();
    while (done.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout)
        if (!actor_->executor().isValid())
            break;
    // The actor ends here, while the members declared after it, such as the admin key and its
    // mutex, still exist. Left to member destruction it would outlive them, because members go in
    // reverse order.
    actor_.reset();
}

// Must run on the actor, since sync_client_ has no lock. The SyncClient constructor throws for an
// unusable URL, which leaves the pointer null, so the next operation tries again instead of using
// a half-built client.
SyncClient &MobileConvexClient::connected_client()
{
    if (!sync_client_) {
        std::function<void(WebSocketState)> onState;
        if (auto subscriber = web_socket_state_subscriber_)
            onState = [subscriber](WebSocketState state) { subscriber->on_state_change(state); };
        try {
            sync_client_ = new SyncClient(deployment_url_, client_id_, std::move(onState));
        } catch (const std::exception &error) {
            throw ClientError::InternalError(error.what());
        }
    }
    return *sync_client_;
}

QCoro::Task<std::string> MobileConvexClient::query(QString name, Arguments args)
{
    co_return co_await actor_->run([this, name, args]() -> QCoro::Task<std::string> {
        SyncClient &client = connected_client();
        auto subscription = client.subscribe(name, convertArguments(args));
        auto first = co_await subscription->results().next();
        // The result is already held in first, so the query can go before the result is judged,
        // and a throw below leaves no live query.
        subscription.reset(); // unsubscribes
        if (!first)
            throw ClientError::InternalError("INTERNAL BUG: Convex Client dropped prematurely.");
        co_return handle_direct_function_result(*first);
    });
}

QCoro::Task<std::shared_ptr<SubscriptionHandle>> MobileConvexClient::subscribe(QString name, Arguments args,
                                                                               std::shared_ptr<QuerySubscriber> subscriber)
{
    co_return co_await actor_->run([this, name, args, subscriber]() {
        SyncClient &client = connected_client();
        debugLog("New subscription to", name);
        std::shared_ptr<SyncSubscription> subscription = client.subscribe(name, convertArguments(args));
        forward(subscription, subscriber, stopped_);
        // The forwarding task owns the subscription; the handle holds a weak reference, so an idle
        // handle does not keep an ended subscription alive. Its signal may fire on another thread,
        // which is why it posts to a copied executor and does not use this.
        std::weak_ptr<SyncSubscription> weak = subscription;
        return std::make_shared<SubscriptionHandle>([executor = actor_->executor(), weak] {
            executor.post([weak] {
                if (auto live = weak.lock())
                    live->unsubscribe();
            });
        });
    });
}

// Shared path of mutation and action, which differ in the message type sent. The request stays
// with the sync client until its reply arrives, so the wait spans reconnects; refused credentials
// end it with a failure result, thrown here as InternalError.
QCoro::Task<std::string> MobileConvexClient::request(bool isMutation, QString name, Arguments args)
{
    co_return co_await actor_->run([this, isMutation, name, args]() -> QCoro::Task<std::string> {
        SyncClient &client = connected_client();
        debugLog(isMutation ? "Running mutation:" : "Running action:", name);
        nlohmann::ordered_json converted = convertArguments(args);
        auto reply = isMutation ? client.mutation(name, std::move(converted)) : client.action(name, std::move(converted));
        auto result = co_await reply.next();
        if (!result)
            throw ClientError::InternalError("INTERNAL BUG: Convex Client dropped prematurely.");
        co_return handle_direct_function_result(*result);
    });
}

QCoro::Task<std::string> MobileConvexClient::mutation(QString name, Arguments args)
{
    return request(true, std::move(name), std::move(args));
}

QCoro::Task<std::string> MobileConvexClient::action(QString name, Arguments args)
{
    return request(false, std::move(name), std::move(args));
}

QCoro::Task<> MobileConvexClient::set_auth(std::optional<QString> token)
{
    co_await actor_->run([this, token] { connected_client().setUserAuth(token); });
}

QCoro::Task<> MobileConvexClient::set_auth_callback(std::shared_ptr<AuthTokenProvider> provider)
{
    co_await actor_->run([this, provider] {
        SyncClient &client = connected_client();
        // Clearing the fetcher also drops the current identity, because setTokenFetcher(nullptr)
        // goes on to setUserAuth(nullopt).
        if (!provider) {
            client.setTokenFetcher(nullptr);
            return;
        }
        client.setTokenFetcher([provider](std::function<void(std::optional<QString>)> deliver) {
            // The coroutine lambda has no captures and takes both objects as parameters.
            // Parameters are copied into the coroutine frame, while captures would live in the
            // temporary lambda object, which is gone once the fetch suspends.
            [](std::shared_ptr<AuthTokenProvider> provider, std::function<void(std::optional<QString>)> deliver) -> detail::Detached {
                std::optional<QString> token;
                try {
                    if (auto text = co_await provider->fetch_token(false))
                        token = QString::fromStdString(*text);
                } catch (const ClientError &error) {
                    debugLog("Token fetch failed:", error.text());
                } catch (...) {
                }
                // Reached on success, on an empty answer and after either catch, so a failed fetch
                // arrives as no token and the connection goes on unauthenticated.
                deliver(std::move(token));
            }(provider, std::move(deliver));
        });
    });
}

QCoro::Task<> MobileConvexClient::set_admin_auth(QString deploy_key, std::optional<QString>)
{
    co_await actor_->run([this, deploy_key] {
        SyncClient &client = connected_client();
        {
            // run_test_function reads the key outside the actor, hence the mutex; the rest of this
            // method relies on the actor's thread.
            std::lock_guard lock(admin_key_mutex_);
            admin_key_ = deploy_key;
        }
        client.setAdminAuth(deploy_key);
    });
}

QCoro::Task<int> MobileConvexClient::connectionAttempts()
{
    // Reads the pointer directly instead of through connected_client(), so asking does not itself
    // open a connection.
    co_return co_await actor_->run([this] { return sync_client_ ? sync_client_->connectionCount() : 0; });
}

QCoro::Task<QString> MobileConvexClient::lastConnectionError()
{
    co_return co_await actor_->run([this] { return sync_client_ ? sync_client_->lastConnectionError() : QString(); });
}

QCoro::Task<std::string> MobileConvexClient::run_test_function(QString source, QString args,
                                                               std::optional<QString> component_id)
{
    std::string key;
    {
        // The key is copied out and the lock released before the co_await below. Held across the
        // suspension, it would block set_admin_auth for the whole run and might be released on a
        // different thread.
        std::lock_guard lock(admin_key_mutex_);
        if (!admin_key_)
            throw ClientError::InternalError("No deploy key set. Call set_admin_auth first.");
        key = admin_key_->toStdString();
    }
    nlohmann::ordered_json parsedArgs;
    try {
        parsedArgs = nlohmann::ordered_json::parse(args.toStdString());
    } catch (const nlohmann::json::exception &error) {
        throw ClientError::InternalError(std::string("Invalid JSON args: ") + error.what());
    }
    // nlohmann::json reads a braced list whose entries are all two-element lists starting with a
    // string as an object, so bundle becomes a nested object and not an array.
    nlohmann::ordered_json body = {{"adminKey", key},
                                   {"bundle", {{"path", "testQuery.js"}, {"source", source.toStdString()}}},
                                   {"args", std::move(parsedArgs)},
                                   {"format", "convex_encoded_json"}};
    if (component_id)
        body["componentId"] = component_id->toStdString();
    QByteArray bytes = QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    const QString url = deployment_url_ + "/api/run_test_function";

    co_return co_await actor_->run([url, bytes]() -> QCoro::Task<std::string> {
        // A connection of its own per run, sending the path as written ("//api/..." after a
        // trailing slash): Qt's client would normalise it.
        HTTPConnection connection({.url = QUrl(url),
                                   .method = "POST",
                                   .headers = {{"Content-Type", "application/json"}},
                                   .body = bytes,
                                   .timeout = std::chrono::milliseconds(testFunctionTransferTimeoutMs),
                                   .cancellation = {}});
        QByteArray replyBody;
        try {
            // Any HTTP status counts: only the body decides.
            co_await connection.open();
            replyBody = co_await connection.readAll();
        } catch (const NetworkError &error) {
            throw ClientError::InternalError(error.what());
        }
        nlohmann::ordered_json parsed;
        try {
            parsed = nlohmann::ordered_json::parse(replyBody.constData(), replyBody.constData() + replyBody.size());
        } catch (const nlohmann::json::exception &error) {
            throw ClientError::InternalError(std::string("error decoding response body: ") + error.what());
        }
        co_return interpretTestFunctionReply(parsed);
    });
}

} // namespace vorn::DeployLink

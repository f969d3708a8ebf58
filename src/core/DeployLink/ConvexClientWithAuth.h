/*
 * Ties an identity provider's sign-in to the core connection and tells watchers how it went.
 * Signing in publishes loading, gets credentials, stores their token in the bridge, registers the
 * bridge with the core, then publishes the outcome. From then on the core asks the bridge for
 * tokens, and a forced refresh goes back to the provider's cache. The bridge and the client each
 * guard their own state with their own mutex, and neither holds it across a co_await.
 */
#pragma once

#include "DeployLink/AuthTokenProvider.h"
#include "DeployLink/ConvexClient.h"

#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace vorn::DeployLink {

// An identity provider: signs in (interactively, or from what it has cached) and out, and
// names the identity token inside its credentials.
template <typename Credentials>
class AuthProvider {
public:
    virtual ~AuthProvider() = default;
    virtual QCoro::Task<Credentials> login() = 0;
    virtual QCoro::Task<Credentials> loginFromCache() = 0;
    virtual QCoro::Task<> logout() = 0;
    virtual std::string extractIdToken(const Credentials &credentials) const = 0;
};

struct AuthLoading {};
struct AuthUnauthenticated {};
template <typename Credentials>
struct AuthAuthenticated {
    Credentials credentials;
};
template <typename Credentials>
using AuthState = std::variant<AuthLoading, AuthAuthenticated<Credentials>, AuthUnauthenticated>;

// Hands the core the cached identity token, or signs in again from the cache when the
// connection asks for a fresh one.
template <typename Credentials>
class AuthTokenProviderBridge final : public AuthTokenProvider {
public:
    explicit AuthTokenProviderBridge(std::shared_ptr<AuthProvider<Credentials>> provider) : provider_(std::move(provider)) {}
    void setToken(std::optional<std::string> token)
    {
        std::lock_guard lock(mutex_);
        token_ = std::move(token);
    }
    QCoro::Task<std::optional<std::string>> fetchToken(bool forceRefresh)
    {
        // A failed refresh leaves the stored token as it was, since setToken() is reached only
        // after the login and the extraction succeed.
        if (forceRefresh) {
            try {
                setToken(provider_->extractIdToken(co_await provider_->loginFromCache()));
            } catch (const std::exception &error) {
                throw ClientError::InternalError(error.what());
            }
        }
        // Locked only after the await: setToken() takes the same non-recursive mutex, and a
        // suspended coroutine may resume on another thread.
        std::lock_guard lock(mutex_);
        co_return token_;
    }
    QCoro::Task<std::optional<std::string>> fetch_token(bool force_refresh) override { return fetchToken(force_refresh); }

private:
    std::shared_ptr<AuthProvider<Credentials>> provider_;
    std::mutex mutex_;
    std::optional<std::string> token_;
};

// A client that authenticates its connection with a user identity from `provider` and
// publishes the sign-in state (unauthenticated at first) to its watchers.
template <typename Credentials>
class ConvexClientWithAuth : public ConvexClient {
public:
    ConvexClientWithAuth(QString deploymentUrl, std::shared_ptr<AuthProvider<Credentials>> provider)
        : ConvexClient(std::move(deploymentUrl)), provider_(provider),
          bridge_(std::make_shared<AuthTokenProviderBridge<Credentials>>(provider))
    {
    }

    QCoro::Task<Credentials> login() { co_return co_await signIn(false); }
    QCoro::Task<Credentials> loginFromCache() { co_return co_await signIn(true); }
    QCoro::Task<> logout()
    {
        // If the provider throws here, the token, the core's authentication and the published
        // state all stay as they were.
        co_await provider_->logout();
        bridge_->setToken(std::nullopt);
        co_await ffiClient->set_auth(std::nullopt);
        publish(AuthUnauthenticated{});
    }

    AuthState<Credentials> authState() const
    {
        std::lock_guard lock(mutex_);
        return state_;
    }
    // The states from now on (the current one first).
    AsyncChannel<AuthState<Credentials>> watchAuthState()
    {
        std::lock_guard lock(mutex_);
        auto &watcher = watchers_.emplace_back();
        // Sending under the lock that publish() also takes means the new watcher neither misses a
        // change nor sees one before the current state. The lock also keeps the reference into
        // watchers_ valid.
        watcher.send(state_);
        return watcher;
    }

private:
    QCoro::Task<Credentials> signIn(bool fromCache)
    {
        publish(AuthLoading{});
        try {
            Credentials credentials = fromCache ? co_await provider_->loginFromCache() : co_await provider_->login();
            // The token is stored before the core learns of the bridge, so an unforced fetch
            // already finds it.
            bridge_->setToken(provider_->extractIdToken(credentials));
            co_await ffiClient->set_auth_callback(bridge_);
            publish(AuthAuthenticated<Credentials>{credentials});
            co_return credentials;
        } catch (...) {
            // Any failure, including one while extracting the token or registering the callback,
            // ends the loading state before the caller sees the exception.
            publish(AuthUnauthenticated{});
            throw;
        }
    }
    void publish(AuthState<Credentials> state)
    {
        std::lock_guard lock(mutex_);
        // Storing and sending under one lock gives watchers the states in the order authState()
        // takes them.
        state_ = state;
        std::erase_if(watchers_, [&state](const auto &watcher) { return !watcher.send(state); });
    }

    std::shared_ptr<AuthProvider<Credentials>> provider_;
    std::shared_ptr<AuthTokenProviderBridge<Credentials>> bridge_;
    mutable std::mutex mutex_;
    AuthState<Credentials> state_ = AuthUnauthenticated{};
    std::vector<AsyncChannel<AuthState<Credentials>>> watchers_;
};

} // namespace vorn::DeployLink

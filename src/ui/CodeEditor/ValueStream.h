/*
 * Passes values from a sender's thread to subscribers on theirs by way of queued Qt calls. send
 * and subscribe both end in deliver, which posts a call to the context object's thread and looks
 * the receiver up again when that call runs. The stream owns the shared state, while subscriptions
 * and queued calls hold it weakly, so either may outlive the stream and then do nothing.
 */
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vorn {

// A stream of values that any thread may send into; each subscriber receives them on the
// thread of its context object, in order. With `keepsCurrent`, the stream holds the latest
// value and hands it to every new subscriber first. Dropping the subscription ends delivery.
template <typename T>
class ValueStream {
    struct State {
        std::mutex mutex;
        std::optional<T> current;
        std::map<int, std::pair<QPointer<QObject>, std::function<void(const T &)>>> subscribers;
        int nextID = 0;
    };

public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<State> state, int id) : state_(std::move(state)), id_(id) {}
        Subscription(Subscription &&other) noexcept { *this = std::move(other); }
        Subscription &operator=(Subscription &&other) noexcept
        {
            // The subscription held until now is ended first; otherwise its entry would stay in
            // the map with no handle left to erase it.
            cancel();
            state_ = std::exchange(other.state_, {});
            id_ = other.id_;
            return *this;
        }
        ~Subscription() { cancel(); }
        void cancel()
        {
            if (auto state = state_.lock()) {
                std::lock_guard lock(state->mutex);
                state->subscribers.erase(id_);
            }
            state_.reset();
        }
        bool isActive() const { return !state_.expired(); }

    private:
        std::weak_ptr<State> state_;
        int id_ = 0;
    };

    explicit ValueStream(bool keepsCurrent) : keepsCurrent_(keepsCurrent) {}

    void send(const T &value)
    {
        // The targets are gathered under the lock and served after it is released, so posting
        // never happens with the mutex held.
        std::vector<std::pair<QPointer<QObject>, std::pair<int, std::weak_ptr<State>>>> targets;
        {
            std::lock_guard lock(state_->mutex);
            if (keepsCurrent_)
                state_->current = value;
            for (const auto &[id, subscriber] : state_->subscribers)
                targets.push_back({subscriber.first, {id, state_}});
        }
        for (const auto &[context, key] : targets)
            deliver(context, key.first, value);
    }

    std::optional<T> current() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->current;
    }

    [[nodiscard]] Subscription subscribe(QObject *context, std::function<void(const T &)> receiver)
    {
        int id;
        std::optional<T> current;
        {
            std::lock_guard lock(state_->mutex);
            id = state_->nextID++;
            state_->subscribers[id] = {QPointer<QObject>(context), std::move(receiver)};
            current = state_->current;
        }
        // The value goes through the same queue as later ones, so the receiver does not run inside
        // subscribe, even on the context's own thread.
        if (current)
            deliver(context, id, *current);
        return Subscription(state_, id);
    }

private:
    void deliver(QPointer<QObject> context, int id, const T &value)
    {
        if (!context)
            return;
        std::weak_ptr<State> weak = state_;
        QMetaObject::invokeMethod(context, [weak, id, value] {
            // The lookup waits until the call runs, so a value queued before cancel finds no entry
            // and is dropped.
            auto state = weak.lock();
            if (!state)
                return;
            std::function<void(const T &)> receiver;
            {
                std::lock_guard lock(state->mutex);
                auto found = state->subscribers.find(id);
                if (found == state->subscribers.end())
                    return;
                // The receiver is copied out and called without the lock, because std::mutex is
                // not recursive and a receiver that sends or cancels on this stream would
                // otherwise deadlock.
                receiver = found->second.second;
            }
            receiver(value);
        }, Qt::QueuedConnection);
    }

    bool keepsCurrent_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace vorn

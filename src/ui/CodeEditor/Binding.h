#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

// A two-way connection to a value a host owns, as the declarative framework's bindings are:
// `get()` reads the host's value, `set()` writes it, and `changed()` observes it. Copies share
// the same value and the same observers. Main thread only.
//
// A host whose value lives in its own model builds the binding from a getter and a setter and
// calls notifyChanged() whenever the model changes by other means; `state()` makes a binding
// that holds the value itself, `constant()` one that never changes.
template <typename T>
class Binding {
    struct Observers {
        std::map<int, std::function<void()>> receivers;
        int nextID = 0;
    };

public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T &)>;

    // Ends its observation when dropped.
    class Observation {
    public:
        Observation() = default;
        Observation(std::weak_ptr<Observers> observers, int id) : observers_(std::move(observers)), id_(id) {}
        Observation(Observation &&other) noexcept { *this = std::move(other); }
        Observation &operator=(Observation &&other) noexcept
        {
            cancel();
            observers_ = std::exchange(other.observers_, {});
            id_ = other.id_;
            return *this;
        }
        ~Observation() { cancel(); }
        void cancel()
        {
            if (auto observers = observers_.lock())
                observers->receivers.erase(id_);
            observers_.reset();
        }

    private:
        std::weak_ptr<Observers> observers_;
        int id_ = 0;
    };

    // A binding to a default-constructed value of its own.
    Binding() : Binding(state(T())) {}
    Binding(Getter get, Setter set) : get_(std::move(get)), set_(std::move(set)) {}

    static Binding state(T initial)
    {
        auto value = std::make_shared<T>(std::move(initial));
        return Binding([value] { return *value; }, [value](const T &v) { *value = v; });
    }
    static Binding constant(T value)
    {
        return Binding([value] { return value; }, [](const T &) {});
    }

    T get() const { return get_(); }
    // Writes the value, then tells the observers.
    void set(const T &value) const
    {
        set_(value);
        notifyChanged();
    }
    // Tells the observers that the value changed without set().
    void notifyChanged() const
    {
        // A receiver may drop its own or another observation while being told.
        std::vector<int> ids;
        for (const auto &entry : observers_->receivers)
            ids.push_back(entry.first);
        for (int id : ids) {
            const auto found = observers_->receivers.find(id);
            if (found != observers_->receivers.end()) {
                auto receiver = found->second;
                receiver();
            }
        }
    }
    [[nodiscard]] Observation changed(std::function<void()> receiver) const
    {
        const int id = observers_->nextID++;
        observers_->receivers[id] = std::move(receiver);
        return Observation(observers_, id);
    }

private:
    Getter get_;
    Setter set_;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

} // namespace vorn

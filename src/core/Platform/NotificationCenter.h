#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <QHash>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vorn {

// In-process broadcast between parts that hold no reference to one another. Delivery is
// synchronous, on the poster's thread, in registration order. Registration and removal are
// thread-safe, and a handler may add or remove observers while it runs.
class NotificationCenter {
public:
    struct Notification {
        QString name;
        // The sender: a QObject or any other object, compared by address only; null when none.
        const void *object = nullptr;
        QVariantMap userInfo;
    };

    using Handler = std::function<void(const Notification &)>;

    // Names one registration for remove().
    class Token {
    public:
        Token() = default;
        bool isValid() const { return id_ != 0; }

    private:
        friend class NotificationCenter;
        explicit Token(quint64 id) : id_(id) {}
        quint64 id_ = 0;
    };

    // The process-wide centre. It is never destroyed, so owners that die late still find it.
    static NotificationCenter &shared();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;
    ~NotificationCenter();

    // `handler` receives `name` when posted by `sender`, or by anyone when `sender` is null. The
    // registration ends when `owner` is destroyed (if given) or on remove().
    Token addObserver(QStringView name, const void *sender, QObject *owner, Handler handler);
    void remove(Token token);

    void post(QStringView name, const void *object = nullptr, const QVariantMap &userInfo = {});

private:
    struct Observer {
        quint64 id = 0;
        QString name;
        const void *sender = nullptr;
        Handler handler;
        QMetaObject::Connection ownerDestroyed;
        // Cleared on removal, so a post that copied the list before skips it.
        std::atomic<bool> active{true};
    };

    void removeById(quint64 id);

    QMutex mutex_;
    quint64 nextId_ = 1;
    QHash<QString, std::vector<std::shared_ptr<Observer>>> observers_;
};

} // namespace vorn

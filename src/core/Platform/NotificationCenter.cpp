/*
 * Delivers named notifications to registered handlers, synchronously and on the posting thread.
 * Observers are listed by name under a mutex; post copies the matching ones and calls them after
 * releasing it, so a handler can add or remove observers. Removal goes through removeById, whether
 * by token or by the owner's destruction.
 */
#include "Platform/NotificationCenter.h"

#include <QMutexLocker>

#include <algorithm>

namespace vorn {

NotificationCenter &NotificationCenter::shared()
{
    // Deliberately never destroyed: QObject owners destroyed during exit still deregister here.
    static NotificationCenter *const center = new NotificationCenter;
    return *center;
}

NotificationCenter::~NotificationCenter()
{
    // Owners that outlive this centre must not call back into it.
    for (const auto &list : std::as_const(observers_)) {
        // These connections capture this, so they must be cut before the centre is gone.
        for (const auto &observer : list)
            QObject::disconnect(observer->ownerDestroyed);
    }
}

NotificationCenter::Token NotificationCenter::addObserver(QStringView name, const void *sender,
                                                          QObject *owner, Handler handler)
{
    auto observer = std::make_shared<Observer>();
    observer->name = name.toString();
    observer->sender = sender;
    observer->handler = std::move(handler);
    {
        QMutexLocker lock(&mutex_);
        observer->id = nextId_++;
        observers_[observer->name].push_back(observer);
    }
    if (owner) {
        const quint64 id = observer->id;
        // Direct: runs in the dying owner's destructor, on whatever thread that is.
        observer->ownerDestroyed =
            QObject::connect(owner, &QObject::destroyed, [this, id] { removeById(id); });
    }
    return Token(observer->id);
}

void NotificationCenter::remove(Token token)
{
    if (token.isValid())
        removeById(token.id_);
}

// An id does not tell its name, so the lists are searched until it is found. An unknown or already
// removed id does nothing.
void NotificationCenter::removeById(quint64 id)
{
    std::shared_ptr<Observer> removed;
    {
        QMutexLocker lock(&mutex_);
        for (auto it = observers_.begin(); it != observers_.end(); ++it) {
            auto &list = it.value();
            const auto found = std::find_if(list.begin(), list.end(),
                                            [id](const auto &observer) { return observer->id == id; });
            if (found == list.end())
                continue;
            removed = *found;
            // A post that has already copied this observer checks the flag before calling it.
            removed->active = false;
            list.erase(found);
            // Drops the emptied name; the loop ends right after, so the erased iterator is not
            // used again.
            if (list.empty())
                observers_.erase(it);
            break;
        }
    }
    if (removed)
        QObject::disconnect(removed->ownerDestroyed);
}

void NotificationCenter::post(QStringView name, const void *object, const QVariantMap &userInfo)
{
    std::vector<std::shared_ptr<Observer>> recipients;
    {
        QMutexLocker lock(&mutex_);
        const auto it = observers_.constFind(name.toString());
        if (it == observers_.cend())
            return;
        for (const auto &observer : it.value()) {
            // An observer without a sender hears the name from any object; one with a sender hears
            // only that object.
            if (!observer->sender || observer->sender == object)
                recipients.push_back(observer);
        }
    }
    const Notification notification{name.toString(), object, userInfo};
    for (const auto &observer : recipients) {
        if (observer->active)
            observer->handler(notification);
    }
}

} // namespace vorn

#pragma once

#include <QObject>

namespace vorn {

// Announces that a model context of the container committed. Lives on the thread that made the
// container; a save on another thread reaches receivers there through their own event loop.
class StoreChanges final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void didSave();
};

} // namespace vorn

#pragma once

#include <QObject>

namespace vorn {

// Announces that a model context of the container committed, and asks contexts whose save failed
// to try again. Lives on the thread that made the container; a signal from another thread
// reaches receivers there through their own event loop.
class StoreChanges final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void didSave();
    void saveRetryRequested();
};

} // namespace vorn

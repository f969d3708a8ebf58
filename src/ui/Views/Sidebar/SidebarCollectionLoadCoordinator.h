#pragma once

#include "Concurrency/CancellationToken.h"
#include "Concurrency/TaskHandle.h"

#include <QObject>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vorn {

// The latest-wins reload of a connection sidebar's collection list: starting a reload cancels
// the running one, and only the newest reload's end turns isLoading off. The operation sees
// the cancellation through its token (QCoro cannot stop a task) and ends quietly at its next
// check; whatever it wrote before stays. Main thread only.
class SidebarCollectionLoadCoordinator final : public QObject {
    Q_OBJECT
public:
    using Operation = std::function<QCoro::Task<>(CancellationToken)>;

    explicit SidebarCollectionLoadCoordinator(QObject *parent = nullptr);
    ~SidebarCollectionLoadCoordinator() override;

    // Returns at once; the operation runs in a later turn of the event loop.
    void start(Operation operation);
    void cancel();

    bool isLoading() const { return isLoading_; }
    const QUuid &loadTaskID() const { return loadTaskID_; }

Q_SIGNALS:
    void isLoadingChanged();

private:
    void setLoading(bool loading);

    std::optional<CancellationToken> loadToken_;
    std::optional<TaskHandle> loadTask_;
    QUuid loadTaskID_ = QUuid::createUuid();
    bool isLoading_ = false;
};

} // namespace vorn

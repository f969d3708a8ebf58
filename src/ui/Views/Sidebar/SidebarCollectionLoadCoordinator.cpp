#include "Views/Sidebar/SidebarCollectionLoadCoordinator.h"

#include <QPointer>
#include <QTimer>

namespace vorn {

SidebarCollectionLoadCoordinator::SidebarCollectionLoadCoordinator(QObject *parent) : QObject(parent) {}

// Releases the task without cancelling it: an operation inside its work finishes on its own.
SidebarCollectionLoadCoordinator::~SidebarCollectionLoadCoordinator() = default;

void SidebarCollectionLoadCoordinator::start(Operation operation)
{
    cancel();
    const QUuid id = QUuid::createUuid();
    loadTaskID_ = id;
    setLoading(true);
    CancellationToken token;
    loadToken_ = token;
    QPointer<SidebarCollectionLoadCoordinator> weak(this);
    // The task begins in a later turn, so a start in the same turn cancels it before it runs.
    QTimer::singleShot(0, this, [weak, id, token, operation = std::move(operation)]() mutable {
        if (!weak)
            return;
        weak->loadTask_ = detach([weak, id, token, operation = std::move(operation)]() -> QCoro::Task<> {
            co_await operation(token);
            if (weak && weak->loadTaskID_ == id) {
                weak->loadTask_.reset();
                weak->loadToken_.reset();
                weak->setLoading(false);
            }
        });
    });
}

void SidebarCollectionLoadCoordinator::cancel()
{
    loadTaskID_ = QUuid::createUuid();
    if (loadToken_)
        loadToken_->cancel();
    loadToken_.reset();
    loadTask_.reset();
    setLoading(false);
}

void SidebarCollectionLoadCoordinator::setLoading(bool loading)
{
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    Q_EMIT isLoadingChanged();
}

} // namespace vorn

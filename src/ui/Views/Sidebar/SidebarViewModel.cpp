/*
 * Holds the sidebar's shared state and announces each real change with a signal. The setters go
 * through assign(), and widgets read the new value back through the getters. The connection
 * methods work on the window's own instance where it still exists, and otherwise on the service's
 * active one.
 */
#include "Views/Sidebar/SidebarViewModel.h"

#include "Core/Windows/WindowController.h"
#include "Models/ConnectionInstance.h"
#include "Services/ConnectionService.h"

namespace vorn {

namespace {
// The field is written before the signal, so slots already read the new value. An equal value ends
// here, which also stops a slot that sets the same value again from looping.
template <typename T, typename Signal>
void assign(SidebarViewModel *model, T &field, const T &value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(model->*signal)();
}
} // namespace

SidebarViewModel::SidebarViewModel(ConnectionService *connectionService,
                                   const std::shared_ptr<ConnectionInstance> &windowConnectionInstance, QObject *parent)
    : QObject(parent), connectionService_(connectionService), windowConnectionInstance_(windowConnectionInstance)
{
    // Nothing can be connected to the new object yet, so its creator has to read this first item
    // instead of waiting for the signal.
    if (windowConnectionInstance)
        setActiveSidebarItem(SidebarNavItem::connection(windowConnectionInstance->id()));
}

void SidebarViewModel::setActiveSidebarItem(const SidebarNavItem &item)
{
    assign(this, activeSidebarItem_, item, &SidebarViewModel::activeSidebarItemChanged);
}
void SidebarViewModel::setSearchText(const QString &text)
{
    assign(this, searchText_, text, &SidebarViewModel::searchTextChanged);
}
void SidebarViewModel::setSearchVisible(bool visible)
{
    assign(this, isSearchVisible_, visible, &SidebarViewModel::isSearchVisibleChanged);
}
void SidebarViewModel::setSidebarViewMode(SidebarViewMode mode)
{
    assign(this, sidebarViewMode_, mode, &SidebarViewModel::sidebarViewModeChanged);
}
void SidebarViewModel::setShowingAdvancedHistory(bool showing)
{
    assign(this, isShowingAdvancedHistory_, showing, &SidebarViewModel::isShowingAdvancedHistoryChanged);
}
void SidebarViewModel::setShowingFeedback(bool showing)
{
    assign(this, isShowingFeedback_, showing, &SidebarViewModel::isShowingFeedbackChanged);
}

void SidebarViewModel::changeActiveSidebarItem(const SidebarNavItem &item)
{
    setActiveSidebarItem(item);
    // Runs even when the item is unchanged, so choosing the current item again still asks for its
    // tab.
    WindowController::switchToTab(item.isHome() ? TabType::home() : TabType::connection(item.connectionId()));
}

std::shared_ptr<ConnectionInstance> SidebarViewModel::activeConnection() const
{
    // The window's instance is held weakly and may be gone by now. The result can still be null
    // after the fallback, so callers have to check it.
    auto instance = windowConnectionInstance_.lock();
    if (!instance && connectionService_)
        instance = connectionService_->activeConnectionInstance();
    return instance;
}

QCoro::Task<> SidebarViewModel::disconnectConnectionInstance(QUuid id)
{
    if (connectionService_)
        co_await connectionService_->removeConnectionInstance(id, true);
}

QCoro::Task<> SidebarViewModel::loadActiveConnection()
{
    // This local shared pointer keeps the instance alive while the coroutine is suspended in
    // connect().
    auto instance = activeConnection();
    if (!instance)
        co_return;
    try {
        // Failures end here, so an awaiting caller sees a normal finish whether or not the
        // connection succeeded.
        co_await instance->connect(std::nullopt);
    } catch (...) {
        // The instance shows its own state and error.
    }
}

} // namespace vorn

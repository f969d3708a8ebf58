/*
 * Holds a window's tabs and the id of the active one. Changes go through setTabs and
 * setActiveTabId, which emit only when the value differs, after it is stored.
 */
#include "Services/TabManager.h"

#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"

namespace vorn {

TabManager::TabManager(std::optional<TabType> nativeTabType, const ConnectionInstance *connectionInstance,
                       QObject *parent)
    : QObject(parent)
{
    // A connection type without an instance falls through to the Home tab.
    if (nativeTabType && nativeTabType->kind() == TabType::Kind::connection && connectionInstance) {
        const QUuid id = nativeTabType->id();
        tabs_ = {VornTab{id, *nativeTabType, connectionInstance->connection()->name(), id}};
        activeTabId_ = id;
        return;
    }
    const QUuid id = QUuid::createUuid();
    tabs_ = {VornTab{id, TabType::home(), QStringLiteral("Home"), std::nullopt}};
    activeTabId_ = id;
}

void TabManager::setTabs(QList<VornTab> tabs)
{
    if (tabs_ == tabs)
        return;
    tabs_ = std::move(tabs);
    Q_EMIT tabsChanged();
}

void TabManager::setActiveTabId(const QUuid &id)
{
    if (activeTabId_ == id)
        return;
    activeTabId_ = id;
    Q_EMIT activeTabIdChanged();
}

void TabManager::switchToHome()
{
    for (const auto &tab : tabs_) {
        if (tab.type.kind() == TabType::Kind::home) {
            setActiveTabId(tab.id);
            return;
        }
    }
}

void TabManager::closeTab(const QUuid &id)
{
    // Only the first home tab is looked at: closing it is refused here, before the list is copied.
    for (const auto &tab : tabs_) {
        if (tab.type.kind() == TabType::Kind::home) {
            if (tab.id == id)
                return;
            break;
        }
    }
    auto remaining = tabs_;
    remaining.removeIf([&](const VornTab &tab) { return tab.id == id; });
    setTabs(std::move(remaining));
    // The list is already replaced, so the switch picks from the tabs that remain.
    if (activeTabId_ == id)
        switchToHome();
}

} // namespace vorn

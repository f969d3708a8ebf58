/*
 * Keeps the list of open sidebar items and posts a notification after it has changed. The public
 * methods turn an id into a SidebarItem and go through add or remove, the two places that touch
 * items_ and post.
 */
#include "Services/SidebarItemRegistry.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <algorithm>

namespace vorn {

SidebarItemRegistry &SidebarItemRegistry::shared()
{
    static SidebarItemRegistry registry(NotificationCenter::shared());
    return registry;
}

SidebarItemRegistry::SidebarItemRegistry(NotificationCenter &notificationCenter) : notificationCenter_(notificationCenter)
{
}

void SidebarItemRegistry::addConnection(const QUuid &instanceId)
{
    add(SidebarItem::connection(instanceId));
}

void SidebarItemRegistry::removeConnection(const QUuid &instanceId)
{
    remove(SidebarItem::Kind::connection, instanceId);
}

void SidebarItemRegistry::addNotebook(const QUuid &notebookId, const QString &title)
{
    add(SidebarItem::notebook(notebookId, title));
}

void SidebarItemRegistry::removeNotebook(const QUuid &notebookId)
{
    remove(SidebarItem::Kind::notebook, notebookId);
}

void SidebarItemRegistry::add(SidebarItem item)
{
    // An equal item ends the call without a notification. Adding one connection twice leaves one
    // item and posts once.
    if (std::find(items_.begin(), items_.end(), item) != items_.end())
        return;
    items_.push_back(std::move(item));
    notificationCenter_.post(NotificationNames::sidebarItemsDidChange);
}

void SidebarItemRegistry::remove(SidebarItem::Kind kind, const QUuid &id)
{
    // Kind and id must both match, so a notebook is not removed by a connection's id.
    std::erase_if(items_, [&](const SidebarItem &item) { return item.kind() == kind && item.uuid() == id; });
    notificationCenter_.post(NotificationNames::sidebarItemsDidChange);
}

} // namespace vorn

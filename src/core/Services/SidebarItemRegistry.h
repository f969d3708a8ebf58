#pragma once

#include "Models/SidebarItem.h"

#include <QUuid>

#include <vector>

namespace vorn {

class NotificationCenter;

// The ordered list of what is open in windows besides the home screen: one item per open
// connection instance and per open notebook window, in the order they were added, never two
// equal items. Every change is announced afterwards by posting sidebarItemsDidChange, without
// a sender. Memory only; main thread only.
class SidebarItemRegistry {
public:
    // The process-wide registry, made on first use.
    static SidebarItemRegistry &shared();

    explicit SidebarItemRegistry(NotificationCenter &notificationCenter);

    const std::vector<SidebarItem> &items() const { return items_; }

    void addConnection(const QUuid &instanceId);
    void removeConnection(const QUuid &instanceId);
    // A notebook already listed keeps the title it was added with.
    void addNotebook(const QUuid &notebookId, const QString &title);
    void removeNotebook(const QUuid &notebookId);

private:
    void add(SidebarItem item);
    // Posts even when nothing was removed.
    void remove(SidebarItem::Kind kind, const QUuid &id);

    NotificationCenter &notificationCenter_;
    std::vector<SidebarItem> items_;
};

} // namespace vorn

#pragma once

#include "Models/TabType.h"
#include "Models/VornTab.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace vorn {

class ConnectionInstance;

// One window's tab list and its active tab. Made with exactly one tab; closeTab is the only
// operation that changes the list and never removes a home tab, so after a connection window's
// only tab is closed the list is empty and activeTabId names the removed tab. Main thread only.
class TabManager final : public QObject {
    Q_OBJECT
public:
    // For connection(X) with an instance: one tab with the instance's id, titled with its saved
    // connection's name. Otherwise one "Home" tab with a fresh id.
    TabManager(std::optional<TabType> nativeTabType, const ConnectionInstance *connectionInstance,
               QObject *parent = nullptr);

    const QList<VornTab> &tabs() const { return tabs_; }
    const QUuid &activeTabId() const { return activeTabId_; }

    void setTabs(QList<VornTab> tabs);
    void setActiveTabId(const QUuid &id);

    // Makes the first home tab active; nothing when there is none.
    void switchToHome();
    void closeTab(const QUuid &id);

Q_SIGNALS:
    void tabsChanged();
    void activeTabIdChanged();

private:
    QList<VornTab> tabs_;
    QUuid activeTabId_;
};

} // namespace vorn

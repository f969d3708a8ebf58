#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>

namespace vorn {

class ConnectionInstance;
class ConnectionService;

// What the connection sidebar lists.
enum class SidebarViewMode { tables, history };

// The sidebar state of one window that several views share. Every setter announces a change
// only when the value differs. Main thread only.
class SidebarViewModel final : public QObject {
    Q_OBJECT
public:
    // The navigation item a window stands for.
    class SidebarNavItem {
    public:
        static SidebarNavItem home() { return SidebarNavItem(QUuid()); }
        static SidebarNavItem connection(const QUuid &id) { return SidebarNavItem(id); }
        bool isHome() const { return id_.isNull(); }
        const QUuid &connectionId() const { return id_; }
        friend bool operator==(const SidebarNavItem &, const SidebarNavItem &) = default;

    private:
        explicit SidebarNavItem(QUuid id) : id_(id) {}
        QUuid id_;
    };

    SidebarViewModel(ConnectionService *connectionService, const std::shared_ptr<ConnectionInstance> &windowConnectionInstance,
                     QObject *parent = nullptr);

    // The registry through which this window opens connection instances.
    ConnectionService *connectionService() const { return connectionService_; }
    const SidebarNavItem &activeSidebarItem() const { return activeSidebarItem_; }
    const QString &searchText() const { return searchText_; }
    bool isSearchVisible() const { return isSearchVisible_; }
    SidebarViewMode sidebarViewMode() const { return sidebarViewMode_; }
    bool isShowingAdvancedHistory() const { return isShowingAdvancedHistory_; }
    bool isShowingFeedback() const { return isShowingFeedback_; }
    std::shared_ptr<ConnectionInstance> windowConnectionInstance() const { return windowConnectionInstance_.lock(); }

    void setActiveSidebarItem(const SidebarNavItem &item);
    void setSearchText(const QString &text);
    void setSearchVisible(bool visible);
    void setSidebarViewMode(SidebarViewMode mode);
    void setShowingAdvancedHistory(bool showing);
    void setShowingFeedback(bool showing);

    // Makes `item` active and brings its window forward (opening one when needed).
    void changeActiveSidebarItem(const SidebarNavItem &item);
    // Connects the window's instance (or the service's active one); failures are dropped.
    QCoro::Task<> loadActiveConnection();
    // The window's own instance while it lives, else the service's active one.
    std::shared_ptr<ConnectionInstance> activeConnection() const;
    // Removes the instance and closes its window.
    QCoro::Task<> disconnectConnectionInstance(QUuid id);

Q_SIGNALS:
    void activeSidebarItemChanged();
    void searchTextChanged();
    void isSearchVisibleChanged();
    void sidebarViewModeChanged();
    void isShowingAdvancedHistoryChanged();
    void isShowingFeedbackChanged();

private:
    ConnectionService *connectionService_;
    std::weak_ptr<ConnectionInstance> windowConnectionInstance_;
    SidebarNavItem activeSidebarItem_ = SidebarNavItem::home();
    QString searchText_;
    bool isSearchVisible_ = false;
    SidebarViewMode sidebarViewMode_ = SidebarViewMode::tables;
    bool isShowingAdvancedHistory_ = false;
    bool isShowingFeedback_ = false;
};

} // namespace vorn

#pragma once

#include "Core/Windows/MenuBarWorkspaceItem.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QFileSystemWatcher;
class QMenu;

namespace vorn {

class AnalyticsService;
class Connection;
class ConnectionInstance;
class ModelContainer;
class ModelContext;
class Notebook;
class StatusMenu;

// The status-bar (tray) icon and its menu: the workspaces open in windows, the saved
// connections opened most recently, and commands to create a notebook, bring up the home
// window and quit. The icon is shown while "showInMenuBar" is true or unset. The menu is built
// anew each time it is about to open, and also whenever windows, open connections or the store
// change, for hosts that read it beforehand. Main thread only; one lives as long as the process.
class MenuBarController final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // AnalyticsService::shared() when not set.
        std::shared_ptr<AnalyticsService> analytics;
        // Asks the application to quit; by default the application delegate's quit, which asks
        // about uncommitted edits, closes every window and ends the event loop.
        std::function<void()> terminate;
    };

    explicit MenuBarController(ModelContainer &modelContainer, Dependencies dependencies = {});
    ~MenuBarController() override;

    ModelContext &modelContext() const { return *modelContext_; }
    QMenu *statusMenu() const;
    // Present exactly while the icon is shown.
    QSystemTrayIcon *statusItem() const { return statusItem_; }

    void rebuildMenu();
    std::vector<MenuBarWorkspaceItem> fetchOpenWorkspaceItems();
    // The eight saved connections opened last, newest first; none when the store fails.
    std::vector<std::shared_ptr<Connection>> fetchRecentConnections();

    // Reads "showInMenuBar" again and shows or removes the icon.
    void userDefaultsDidChange();
    void applyMenuBarVisibility();

    // The menu's actions. An action whose data is no workspace item is ignored.
    void openRecentItem(const QAction *sender);
    void createNotebook();
    void openVorn();
    void quitVorn();

private:
    void configureMenu();
    void observePreferenceChanges();
    void observeWorkspaceChanges();
    void preferencesFileChanged();
    void scheduleRebuild();
    void ensureStatusItem();
    void removeStatusItem();
    QIcon makeStatusImage() const;
    QAction *makeWorkspaceMenuItem(const MenuBarWorkspaceItem &item, QMenu *menu);

    void openConnection(const std::shared_ptr<ConnectionInstance> &instance);
    void openConnection(const std::shared_ptr<Connection> &connection);
    void openNotebook(const std::shared_ptr<Notebook> &notebook);
    QHash<QUuid, std::shared_ptr<Notebook>> fetchNotebooks(const QList<QUuid> &ids);
    qint64 fetchConnectionCount();

    Dependencies dependencies_;
    std::unique_ptr<ModelContext> modelContext_;
    std::unique_ptr<StatusMenu> statusMenu_;
    QPointer<QMenu> recentMenu_;
    QPointer<QSystemTrayIcon> statusItem_;
    QFileSystemWatcher *preferencesWatcher_ = nullptr;
    QString preferencesFile_;
    bool rebuildScheduled_ = false;
};

} // namespace vorn

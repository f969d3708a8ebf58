#pragma once

#include "Models/TabType.h"
#include "Views/Home/WorkspaceActions.h"
#include "Views/Home/WorkspaceItem.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QScrollArea;

namespace vorn {

class AnalyticsClient;
class ConnectionInstance;
class ConnectionService;
class ModelContainer;
class ObservationLoop;
class RecentsSection;
class SidebarItemRegistry;
class SidebarViewModel;
class WorkspaceList;

struct HomeViewDependencies {
    ModelContainer *modelContainer = nullptr;
    // The context the screen lists and edits through; its own on the container when not set.
    ModelContext *modelContext = nullptr;
    SidebarViewModel *sidebarViewModel = nullptr;
    // The view model's, else the process's.
    ConnectionService *connectionService = nullptr;
    // The process-wide registry when not set.
    SidebarItemRegistry *sidebarItemRegistry = nullptr;
    std::shared_ptr<AnalyticsService> analytics;
    // Takes the screen event each time the screen comes into view; the process's when not set.
    AnalyticsClient *analyticsClient = nullptr;
    // The window registry's statics when not set. A connection opens a new page with newTab; a
    // notebook goes through switchToTab, which brings its one page forward or makes it.
    std::function<void(TabType, std::shared_ptr<ConnectionInstance>)> newTab;
    std::function<void(const TabType &)> switchToTab;
    std::function<void(const QUuid &)> closeNotebookWindow;
};

// The home window tab: every saved connection and notebook together, the most recent as cards
// above the full list. Follows the store live: its two queries run again after every save.
class HomeView final : public QWidget {
    Q_OBJECT
public:
    explicit HomeView(HomeViewDependencies dependencies, QWidget *parent = nullptr);
    ~HomeView() override;

    // Connections by last opening and notebooks by last update, newest first, as last fetched.
    const std::vector<std::shared_ptr<Connection>> &connections() const { return connections_; }
    const std::vector<std::shared_ptr<Notebook>> &notebooks() const { return notebooks_; }
    // Newest access first; connections before notebooks on equal dates.
    std::vector<WorkspaceItem> allItems() const;
    // The first eight of allItems.
    std::vector<WorkspaceItem> recentItems() const;
    QString titleText() const;
    QString subtitleText() const;

    void handleItemOpen(const WorkspaceItem &item);
    void handleConnectionOpen(std::shared_ptr<Connection> connection);
    void handleNotebookOpen(std::shared_ptr<Notebook> notebook);
    void createAndOpenNotebook();
    void presentCreateSheet();

    // Fetches both queries again now.
    void refresh();

    ModelContext &modelContext() const { return *services_.modelContext; }
    WorkspaceList *workspaceList() const { return list_; }
    RecentsSection *recentsSection() const { return recents_; }
    QLabel *titleLabel() const { return title_; }
    QMessageBox *connectionAlert() const { return alert_; }
    QDialog *createSheet() const { return sheet_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void openNewInstance(const std::shared_ptr<Connection> &connection, bool isFirstConnection);
    ConnectionService *connectionService() const;
    AnalyticsService &analytics() const;

    HomeViewDependencies dependencies_;
    std::unique_ptr<ModelContext> ownContext_;
    HomeServices services_;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<std::shared_ptr<Notebook>> notebooks_;
    bool refreshScheduled_ = false;
    // Follows the shown connections' fields, made again with each refresh.
    ObservationLoop *shownConnections_ = nullptr;

    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    RecentsSection *recents_ = nullptr;
    WorkspaceList *list_ = nullptr;
    QPointer<QMessageBox> alert_;
    QPointer<QDialog> sheet_;
};

} // namespace vorn

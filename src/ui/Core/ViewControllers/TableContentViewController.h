#pragma once

#include "Models/DatabaseTab.h"
#include "Platform/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <tuple>
#include <optional>

namespace vorn {

class AppViewModel;
class ConnectionInstance;
class FilterBuilderWidget;
class KeyDownMonitor;
class ModelContainer;
class SidebarViewModel;
class TabManager;
class TableCoordinator;
class TableDataController;
class FloatingBarContainer;

// The host of one table tab: the grid, schema or definition view of the tab's mode in its
// content area, the filter bar above it once needed, and the floating action bar over its
// bottom. It owns no data: the tab's TableDataController (the instance's, made here when
// missing) loads, caches and commits, and this host keeps the pieces in step with it.
//
// The document host keeps one per table tab for the tab's life and shows and hides it with the
// tab; a shown host loads when its connection is ready, a hidden one never does. Main thread.
class TableContentViewController final : public QWidget {
    Q_OBJECT
public:
    TableContentViewController(std::shared_ptr<DatabaseTab> tab, std::shared_ptr<ConnectionInstance> instance,
                               AppViewModel *appViewModel, SidebarViewModel *sidebarViewModel,
                               std::shared_ptr<TabManager> tabManager, ModelContainer *modelContainer,
                               QWidget *parent = nullptr);
    ~TableContentViewController() override;

    const std::shared_ptr<DatabaseTab> &tab() const { return tab_; }
    const std::shared_ptr<ConnectionInstance> &instance() const { return instance_; }
    const std::shared_ptr<TableDataController> &dataController() const { return dataController_; }

    // Present exactly while content mode is shown.
    TableCoordinator *coordinator() const { return coordinator_.get(); }
    FilterBuilderWidget *filterBarView() const;
    QWidget *contentArea() const { return contentArea_; }
    QWidget *currentContentView() const { return currentContentView_; }
    FloatingBarContainer *floatingBarHostingView() const;
    const std::optional<double> &measuredFilterBarHeight() const { return measuredFilterBarHeight_; }
    bool hasAppeared() const { return hasAppeared_; }
    bool hasViewModeShortcutMonitor() const { return viewModeShortcutMonitor_ != nullptr; }

    // Places the filter bar along the top, the content area below it and the action bar over
    // the content area.
    void layoutContentViews();
    // Loads (from the cache when it still matches) only while shown and ready. `appearing`: the
    // tab is being shown, which also asks a lost connection to come back.
    void scheduleLoadWhenConnectionIsReady(bool appearing = false);
    // A window-modal warning with "OK" on the host's window; nothing without a window.
    void showAlert(const QString &title, const QString &message);
    // Gives the keyboard focus to what the tab shows: the grid in content mode, else the view.
    void focusContent();

Q_SIGNALS:
    // An alert was presented: "Operation Failed" or "Error", with its text.
    void alertShown(const QString &title, const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void loadView();
    void viewDidAppear();
    void viewWillDisappear();

    // The four modes' views.
    void switchToViewMode(DatabaseTab::ViewMode mode);
    void showContentMode();
    void showSchemaMode();
    void showDefinitionMode();
    void showHostedContent(QWidget *view);
    void removeCurrentContentView();
    void updateTableFromData();

    // The filter bar.
    void setupFilterBar();
    void ensureFilterBarMounted();
    void updateFilterBarFromData();
    void giveFilterBarData();
    void scheduleFilterBarLayout(bool afterAnimation);
    void updateMeasuredFilterBarHeight(double height);

    void mountFloatingBarIfNeeded();
    void injectEnvironments(QWidget *view) const;

    void observeNotifications();
    void startObservationLoops();
    void installViewModeShortcutMonitor();
    void removeViewModeShortcutMonitor();
    void applyBackgroundColor();
    void handleErrorFlags();

    std::shared_ptr<DatabaseTab> tab_;
    std::shared_ptr<ConnectionInstance> instance_;
    AppViewModel *appViewModel_;
    SidebarViewModel *sidebarViewModel_;
    std::shared_ptr<TabManager> tabManager_;
    ModelContainer *modelContainer_;
    std::shared_ptr<TableDataController> dataController_;
    std::unique_ptr<TableCoordinator> coordinator_;
    // The page, sort and filter of the rows the grid shows: another one is shown from its first row.
    std::optional<std::tuple<qint64, std::optional<QString>, bool, std::optional<QString>>> shownPage_;
    QPointer<FilterBuilderWidget> filterBarView_;
    QPointer<QWidget> contentArea_;
    QPointer<FloatingBarContainer> floatingBarHostingView_;
    QPointer<QWidget> currentContentView_;
    std::optional<double> measuredFilterBarHeight_;
    // Bumped to cancel the pending filter-bar layout pass.
    quint64 filterLayoutGeneration_ = 0;
    bool hasAppeared_ = false;
    NotificationCenter::Token markRowObserver_;
    NotificationCenter::Token pasteObserver_;
    NotificationCenter::Token filterToggleObserver_;
    NotificationCenter::Token appearanceObserver_;
    NotificationCenter::Token schemaRefreshObserver_;
    NotificationCenter::Token connectedDatabaseObserver_;
    std::unique_ptr<KeyDownMonitor> viewModeShortcutMonitor_;
};

} // namespace vorn

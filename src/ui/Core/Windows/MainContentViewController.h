#pragma once

#include "Core/Windows/BackgroundPanelView.h"
#include "Shared/CustomSplitView/SidebarSplitViewController.h"
#include "Models/TabType.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vorn {

class AppViewModel;
class ConnectionInstance;
class ModelContainer;
class SidebarViewModel;
class TabManager;

// One full-size layer of a window's tint.
struct TintLayer {
    QColor color;
    bool multiply = false;

    friend bool operator==(const TintLayer &, const TintLayer &) = default;
};

// The content of every window: owns the window's three models, paints its layered background
// (material, tint, rounded panel) and lays out the rail and the content: fixed for home and
// notebook windows, a collapsible sidebar split for connection windows. Main thread only.
class MainContentViewController final : public QWidget {
    Q_OBJECT
public:
    // What the neighbouring screens are made by. Each entry gives a labelled placeholder until
    // the screen exists; a screen replaces its entry.
    struct Factory {
        std::function<QWidget *(MainContentViewController &)> makeNavigationSidebar;
        std::function<QWidget *(MainContentViewController &)> makeConnectionSidebar;
        std::function<QWidget *(MainContentViewController &)> makeHome;
        std::function<QWidget *(MainContentViewController &, const QUuid &notebookId)> makeNotebook;
        std::function<QWidget *(MainContentViewController &)> makeDocumentHost;

        static Factory &shared();
    };

    MainContentViewController(TabType tabType, std::shared_ptr<ConnectionInstance> connectionInstance,
                              ModelContainer *modelContainer, QWidget *parent = nullptr);
    ~MainContentViewController() override;

    const TabType &tabType() const { return tabType_; }
    const std::shared_ptr<ConnectionInstance> &connectionInstance() const { return connectionInstance_; }
    ModelContainer *modelContainer() const { return modelContainer_; }
    AppViewModel &appViewModel() const { return *appViewModel_; }
    SidebarViewModel &sidebarViewModel() const { return *sidebarViewModel_; }
    const std::shared_ptr<TabManager> &tabManager() const { return tabManager_; }
    // Home and notebook windows use the fixed layout.
    bool isHome() const { return tabType_.kind() != TabType::Kind::connection; }

    SidebarSplitViewController *splitViewController() const { return splitViewController_; }
    BackgroundPanelView *backgroundPanel() const { return backgroundPanel_; }
    const std::vector<TintLayer> &tintLayers() const { return tintLayers_; }
    void updateTintOverlay();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupBackground();
    void setupContent();
    void setupFixedSidebarLayout();
    void setupCollapsibleSidebarLayout();
    QWidget *makeSidebarController();
    QWidget *makeContentController();

    const TabType tabType_;
    std::shared_ptr<ConnectionInstance> connectionInstance_;
    ModelContainer *modelContainer_;
    std::unique_ptr<AppViewModel> appViewModel_;
    std::unique_ptr<SidebarViewModel> sidebarViewModel_;
    std::shared_ptr<TabManager> tabManager_;
    QPointer<SidebarSplitViewController> splitViewController_;
    QPointer<QWidget> backgroundView_;
    QPointer<QWidget> tintOverlay_;
    QPointer<BackgroundPanelView> backgroundPanel_;
    QPointer<QWidget> content_;
    std::vector<TintLayer> tintLayers_;
};

} // namespace vorn

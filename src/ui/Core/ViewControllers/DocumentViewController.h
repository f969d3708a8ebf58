#pragma once

#include "Models/DatabaseType.h"
#include "Platform/NotificationCenter.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;

namespace vorn {

class AppViewModel;
class ConnectionInstance;
class DatabaseTab;
class EmptyDocumentStateView;
class LazyTableTabContainer;
class ModelContainer;
class ObservationLoop;
class RowDetailSidebarViewController;
class SidebarViewModel;
class TabBarView;
class TabManager;
class TableContentViewController;

// The document area of a connection window. It mirrors the instance's tabs into a stack of items
// keyed by the tab id's text, below the tab strip, and shows the empty panel while there are no
// tabs. It never changes the tab list; it writes back only a selection the stack reports outside
// a sync, and the data controllers of the table tabs it mounts and drops. Table tabs of the
// SQL engines and Convex are built the first time they are shown; every other tab at once by
// TabContentView. It also hosts the row-detail sidebar at the right edge. Main thread only.
class DocumentViewController final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 44;
    static constexpr int contentTop = 50;
    static constexpr double showSidebarSeconds = 0.2;
    static constexpr double hideSidebarSeconds = 0.15;

    DocumentViewController(std::shared_ptr<ConnectionInstance> instance, AppViewModel *appViewModel,
                           SidebarViewModel *sidebarViewModel, std::shared_ptr<TabManager> tabManager,
                           ModelContainer *modelContainer, QWidget *parent = nullptr);
    ~DocumentViewController() override;

    void syncTabsToView();
    void updateRightSidebar();
    void handleToggleRightSidebar();

    // One item of the stack: the tab's id text, the label and symbol the strip would show.
    struct TabViewItem {
        QString identifier;
        QString label;
        QString image;
        QWidget *view = nullptr;
    };
    QList<TabViewItem> tabViewItems() const;
    std::optional<TabViewItem> tabViewItem(const QString &identifier) const;
    QString selectedItemIdentifier() const;

    // State, for the window and tests.
    QStackedWidget *tabView() const { return tabView_; }
    TabBarView *tabBarView() const;
    QWidget *emptyStateView() const;
    QWidget *contentContainer() const { return contentContainer_; }
    QWidget *tabViewContainer() const { return tabViewContainer_; }
    RowDetailSidebarViewController *rightSidebarViewController() const;
    bool isAnimatingRightSidebar() const { return isAnimatingRightSidebar_; }
    std::optional<double> rightSidebarWidthConstraint() const { return rightSidebarWidthConstraint_; }
    std::optional<int> contentLeadingConstraint() const { return contentLeadingConstraint_; }
    bool isSidebarVisible() const { return isSidebarVisible_; }
    TableContentViewController *tableContentController(const QUuid &tabId) const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class LazyTableTabContainer;

    // Gives the keyboard focus to the shown tab's content; false when no tab is on screen.
    bool focusShownTabContent();

    void setupTabView();
    void setupLayout();
    void setupTabsLayout();
    void setupEmptyState();
    void removeEmptyState();
    void removeTabsLayout();
    void startObserving();
    void observeTabs();
    void observeRightSidebar();
    void handleTabsChanged();
    void handleTabViewSelection(int index);
    void syncInitialSidebarState();
    void handleSidebarAnimationWillStart(const NotificationCenter::Notification &notification);
    void setContentLeading(int leading, bool animated);
    QWidget *makeTabContentView(const std::shared_ptr<DatabaseTab> &tab);
    TableContentViewController *mountTableContent(LazyTableTabContainer *container, const std::shared_ptr<DatabaseTab> &tab);
    void injectEnvironments(QWidget *view) const;
    void layoutContent();
    void layoutContentContainer();

    void showRightSidebar(std::optional<double> initialWidth, bool loadContentImmediately);
    void applyRightSidebarWidth();
    void hideRightSidebar();
    void showRightSidebarAnimated();
    void hideRightSidebarAnimated();
    void animateRightSidebar(double seconds, double from, double to, double width, std::function<void()> finished);

    const std::shared_ptr<ConnectionInstance> instance_;
    const QPointer<AppViewModel> appViewModel_;
    SidebarViewModel *const sidebarViewModel_;
    const std::shared_ptr<TabManager> tabManager_;
    ModelContainer *const modelContainer_;
    const DatabaseType databaseType_;

    QStackedWidget *tabView_ = nullptr;
    QPointer<TabBarView> tabBarView_;
    QPointer<RowDetailSidebarViewController> rightSidebarViewController_;
    QPointer<EmptyDocumentStateView> emptyStateView_;
    QPointer<QWidget> contentContainer_;
    QPointer<QWidget> tabViewContainer_;
    QHash<QString, QPointer<TableContentViewController>> tabContentControllers_;
    bool isUpdatingTabs_ = false;
    bool isSidebarVisible_ = true;
    bool isAnimatingRightSidebar_ = false;
    std::optional<int> contentLeadingConstraint_;
    std::optional<double> rightSidebarWidthConstraint_;

    // Where the content's leading edge is drawn now: it slides with the left sidebar.
    double drawnLeading_ = 2;
    QVariantAnimation leadingAnimation_;
    QVariantAnimation rightSidebarAnimation_;
    QPointer<ObservationLoop> tabsObservation_;
};

} // namespace vorn

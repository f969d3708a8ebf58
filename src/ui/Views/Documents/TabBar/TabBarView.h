#pragma once

#include "Views/Documents/TabBar/DraggableTabWidget.h"

#include "Platform/NotificationCenter.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

class QMessageBox;

namespace vorn {

class AppViewModel;
class ConnectionInstance;
class DatabaseTab;
class HoverTracker;
class KeyDownMonitor;
class NonDraggingScrollView;
class NonDraggingView;
class TabBarButton;
class TabButtonView;

// The row of a connection window's document tabs: previous and next, the scrolling tabs placed
// by computed frames, "+" after the last tab or pinned at the right end once the row overflows,
// and the row-details toggle. Tabs are a full tab wide where the row holds them; where it does
// not, they narrow to share it, down to a floor, and only past that does the row scroll, so a row
// a little too long is not scrolled to cut its first tab under previous and next. It never owns
// tabs: it follows the instance's tabs and selection and sends every action back to the
// instance. Main thread only.
class TabBarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int tabWidth = 182;
    // The narrowest a tab gets before the row scrolls: its icon and a title such as "Query Editor".
    static constexpr int minimumTabWidth = 140;
    static constexpr int tabHeight = 38;
    static constexpr int tabSpacing = 4;
    static constexpr int navButtonSize = 26;
    static constexpr int newTabButtonWidth = 36;
    static constexpr int newTabButtonGap = 6;
    static constexpr int barHeight = 44;

    TabBarView(std::shared_ptr<ConnectionInstance> instance, AppViewModel *appViewModel, QWidget *parent = nullptr);
    ~TabBarView() override;

    // Mirrors the instance's tabs: views are kept by tab id, made for new tabs and dropped for
    // closed ones. Does nothing while a drag runs.
    void syncTabs();
    void layoutTabs(bool animated);

    // Actions of the buttons and keys.
    void prevTabAction();
    void nextTabAction();
    void newTabAction();
    void toggleSidebarAction();

    // State for tests and the host.
    DraggableTabWidget *tabView(const QUuid &id) const { return tabViews_.value(id); }
    TabButtonView *tabButton(const QUuid &id) const;
    int tabViewCount() const { return int(tabViews_.size()); }
    bool isScrollable() const { return isScrollable_; }
    bool isDragActive() const { return isDragActive_; }
    bool isNewTabPinned() const { return !newTabInline_; }
    int scrollViewTrailingInset() const { return scrollTrailingInset_; }
    int leadingInset() const { return leadingInset_; }
    int shownTabWidth() const { return shownTabWidth_; }
    const TabFrames &tabFrames() const { return *frames_; }
    NonDraggingScrollView *scrollView() const { return scrollView_; }
    NonDraggingView *tabsContainer() const { return tabsContainer_; }
    TabBarButton *prevButton() const { return prevButton_; }
    TabBarButton *nextButton() const { return nextButton_; }
    TabBarButton *newTabButton() const { return newTabButton_; }
    TabBarButton *sidebarToggleButton() const { return sidebarToggleButton_; }

    // Drag gaps: while a pulled-out tab hovers elsewhere, its slot closes and a gap one slot
    // wide opens where it would land.
    bool isDraggingToOriginalPosition(int insertion, int dragged) const;
    bool shouldCollapseTab(int index) const;
    int gapWidth(int draggedIndex) const;
    int gapBefore(int index) const;
    int gapAfter(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setupLayout();
    void startObserving();
    void setupKeyboardShortcuts();
    bool handleKey(const QKeyEvent &event, QObject *target);
    void scheduleSync();
    void layoutButtons();
    void updateScrollability();
    void updateNavigationButtons();
    void updateSidebarToggleAppearance();
    void scrollToSelectedTab(bool animated);
    void syncInitialSidebarState();
    void handleAppearanceChange();
    // Asks first when the tab's table holds uncommitted edits, a document of its collection open
    // for editing changed text, or its function unsaved text.
    void closeTab(const std::shared_ptr<DatabaseTab> &tab);
    void removeTab(const std::shared_ptr<DatabaseTab> &tab);
    DraggableTabWidget *makeDraggableTab(const std::shared_ptr<DatabaseTab> &tab, int index);
    void rebuildFrames();
    void setAllDragActive(bool active, const std::optional<QUuid> &dragged);
    int tabCount() const;

    std::shared_ptr<ConnectionInstance> instance_;
    QPointer<AppViewModel> appViewModel_;
    TabBarButton *prevButton_ = nullptr;
    TabBarButton *nextButton_ = nullptr;
    NonDraggingScrollView *scrollView_ = nullptr;
    NonDraggingView *tabsContainer_ = nullptr;
    TabBarButton *newTabButton_ = nullptr;
    TabBarButton *sidebarToggleButton_ = nullptr;
    HoverTracker *sidebarHover_ = nullptr;
    QHash<QUuid, DraggableTabWidget *> tabViews_;
    std::shared_ptr<TabFrames> frames_ = std::make_shared<TabFrames>();
    std::optional<int> draggedIndex_;
    std::optional<int> dropInsertionIndex_;
    bool isScrollable_ = false;
    bool isDragActive_ = false;
    bool newTabInline_ = true;
    int newTabInlineConstant_ = 0;
    int scrollTrailingInset_ = 4;
    int leadingInset_ = 8;
    int shownTabWidth_ = tabWidth;
    bool isLayoutingTabs_ = false;
    bool syncPending_ = false;
    QVariantAnimation leadingAnimation_;
    QVariantAnimation scrollAnimation_;
    std::unique_ptr<KeyDownMonitor> eventMonitor_;
    QPointer<QMessageBox> closeQuestion_;
    NotificationCenter::Token sidebarObserver_;
    NotificationCenter::Token appearanceObserver_;
};

} // namespace vorn

#pragma once

#include "Shared/CustomSplitView/HoverDividerSplitView.h"

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;

namespace vorn {

// A window's collapsible sidebar beside its main content. The sidebar slides in or out with a
// 0.1 s slide and fade when its window's sidebar toggle is posted (`toggleLeftSidebar` with
// the window as object), cannot be collapsed or narrowed below its minimum by dragging,
// remembers its width, and announces visibility and each animation's start and end with its
// window as object. Its width is kept in QSettings under the autosave name.
class SidebarSplitViewController final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        double minWidth = 330;
        std::optional<QString> autosaveName = QStringLiteral("VornSidebarSplitView");
        bool startsCollapsed = false;
    };

    SidebarSplitViewController(QWidget *sidebarController, QWidget *contentController,
                               Configuration configuration, QWidget *parent = nullptr);
    ~SidebarSplitViewController() override;

    bool isCollapsed() const { return collapsed_; }
    bool isAnimating() const { return isAnimating_; }
    bool isProgrammaticCollapse() const { return isProgrammaticCollapse_; }
    double lastExpandedWidth() const { return lastExpandedWidth_; }
    const Configuration &configuration() const { return configuration_; }
    HoverDividerSplitView *splitView() const { return splitView_; }
    QWidget *sidebar() const { return sidebar_; }
    QWidget *content() const { return content_; }

    void toggle();
    void collapse();
    void expand();

    static constexpr double contentMinWidth = 400;
    static constexpr int animationMs = 100;
    static constexpr double slideDistance = 12;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void animate(bool collapsing);
    void finishAnimation(bool collapsing);
    void applyAnimationFrame(double position, double progress, bool collapsing);
    void splitViewDidResize();
    void postVisibility();
    void restoreWidth();
    void saveWidth();
    // The window in this app's sense, the object of every post.
    const void *ownWindow() const;

    QWidget *sidebar_;
    QWidget *content_;
    Configuration configuration_;
    HoverDividerSplitView *splitView_;
    double lastExpandedWidth_ = 330;
    bool isAnimating_ = false;
    bool isProgrammaticCollapse_ = false;
    bool collapsed_ = false;
    QVariantAnimation animation_;
    QGraphicsOpacityEffect *fade_ = nullptr;
    QMargins sidebarMargins_;
};

} // namespace vorn

#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace vorn {

class HoverDividerSplitView;
class NotebookDataController;

// The split of a notebook's main pane and its agent panel (the inspector, on the trailing
// side, 350 to 600 points wide, collapsed at start). It follows the data controller's
// isRightSidebarVisible: each change animates the panel open or closed in 0.2 s, bracketed by
// notebookChartFreeze and notebookChartUnfreeze with the window as object; a change during an
// animation is ignored. Dragging the divider never collapses the panel, only the closing
// animation does. The width the user gave the panel is kept for its next opening.
class NotebookInnerSplitController final : public QWidget {
    Q_OBJECT
public:
    NotebookInnerSplitController(QWidget *contentController, QWidget *inspectorController, NotebookDataController &dataController,
                                 QWidget *parent = nullptr);
    ~NotebookInnerSplitController() override;

    static constexpr double minInspectorWidth = 350;
    static constexpr double maxInspectorWidth = 600;
    static constexpr int contentMinWidth = 300;
    static constexpr int animationMs = 200;

    // Told with the new collapsed state at the start of every animation.
    std::function<void(bool collapsed)> onCollapseStateChanged;

    HoverDividerSplitView *splitView() const { return splitView_; }
    QWidget *content() const { return content_; }
    QWidget *inspector() const { return inspector_; }
    bool isInspectorCollapsed() const { return collapsed_; }
    bool isAnimating() const { return isAnimating_; }
    bool isProgrammaticCollapse() const { return isProgrammaticCollapse_; }
    double lastExpandedWidth() const { return lastExpandedWidth_; }
    static double clampInspectorWidth(double width);
    // Whether the divider may collapse the panel: only during the closing animation.
    bool canCollapseInspector() const { return isProgrammaticCollapse_; }

    void syncCollapseState();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void collapse();
    void animateInspector(bool collapsed);
    void finishAnimation(bool collapsed);
    void setInspectorWidth(double width);
    void applyInspectorWidth(int width);
    void handleSplitViewDidResize();
    const void *ownWindow() const;

    NotebookDataController &dataController_;
    QWidget *content_;
    QWidget *inspector_;
    HoverDividerSplitView *splitView_;
    bool isProgrammaticCollapse_ = false;
    bool isAnimating_ = false;
    bool collapsed_ = true;
    double lastExpandedWidth_ = minInspectorWidth;
    QVariantAnimation animation_;
    QPointer<QGraphicsOpacityEffect> fade_;
};

} // namespace vorn

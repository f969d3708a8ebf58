#pragma once

#include <QMargins>
#include <QVariantAnimation>
#include <QWidget>

namespace vorn {

class NotebookAgentController;
class NotebookDataController;
class NotebookInnerSplitController;
class NotebookMainPaneController;

// The content pane of a notebook window: the agent-panel split in a container inset from its
// edges. When the panel opens or closes, the insets and the main pane's corner radius move in
// 0.2 s to their values for the new state.
class NotebookContentController final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookContentController(NotebookDataController &dataController, QWidget *parent = nullptr);
    ~NotebookContentController() override;

    // Room for the window's title band: 40 points in the flat window look, the one whose 44-point
    // tab strip and content 50 points down the document windows use; the glass look's taller
    // band would take 42.
    static constexpr int topInset = 40;
    static constexpr int animationMs = 200;
    // Container edge = own edge + constant, as (top, leading, trailing, bottom).
    struct Insets {
        int top, leading, trailing, bottom;
        friend bool operator==(const Insets &, const Insets &) = default;
    };
    static constexpr Insets closedInsets{topInset, -4, -2, -2};
    static constexpr Insets openInsets{topInset + 6, 2, -8, -8};

    QWidget *contentContainer() const { return contentContainer_; }
    NotebookInnerSplitController *innerSplitController() const { return innerSplitController_; }
    NotebookMainPaneController *mainPaneController() const { return mainPaneController_; }
    NotebookAgentController *agentController() const { return agentController_; }
    // The constants in force (the animation's target once it runs).
    const Insets &insets() const { return insets_; }

    void updateLayoutForSidebarState(bool isRightSidebarOpen);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyInsets(const Insets &insets);

    NotebookDataController &dataController_;
    QWidget *contentContainer_;
    NotebookMainPaneController *mainPaneController_;
    NotebookAgentController *agentController_;
    NotebookInnerSplitController *innerSplitController_;
    Insets insets_ = closedInsets;
    Insets presented_ = closedInsets;
    QVariantAnimation animation_;
};

} // namespace vorn

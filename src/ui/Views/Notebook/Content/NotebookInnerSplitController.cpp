/*
 * Animates the agent panel open and closed inside a splitter and remembers its last open width. A
 * change of the sidebar flag reaches syncCollapseState, which starts animateInspector;
 * finishAnimation then settles the final state and posts the unfreeze that matches the freeze sent
 * at the start. isAnimating_ is true between the two and blocks both new runs and the recording of
 * widths. collapsed_ changes only at the end, so it still holds the old state while the panel
 * moves.
 */
#include "Views/Notebook/Content/NotebookInnerSplitController.h"

#include "Platform/NotificationCenter.h"
#include "Services/Bedrock/BedrockService.h"
#include "Shared/CustomSplitView/HoverDividerSplitView.h"
#include "Shared/ObservationLoop.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace vorn {

NotebookInnerSplitController::NotebookInnerSplitController(QWidget *contentController, QWidget *inspectorController,
                                                           NotebookDataController &dataController, QWidget *parent)
    : QWidget(parent), dataController_(dataController), content_(contentController), inspector_(inspectorController),
      splitView_(new HoverDividerSplitView(this))
{
    setObjectName(QStringLiteral("NotebookInnerSplit"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitView_);
    splitView_->setOrientation(Qt::Horizontal);
    content_->setMinimumWidth(contentMinWidth);
    inspector_->setMinimumWidth(int(minInspectorWidth));
    inspector_->setMaximumWidth(int(maxInspectorWidth));
    splitView_->addWidget(content_);
    splitView_->addWidget(inspector_);
    // The main pane takes window resizing; the panel keeps its width.
    splitView_->setStretchFactor(0, 1);
    splitView_->setStretchFactor(1, 0);
    splitView_->setCollapsible(0, false);
    splitView_->setCollapsible(1, false);
    inspector_->hide();
    splitView_->setSidebarCollapsed(true);

    animation_.setDuration(animationMs);
    animation_.setEasingCurve(QEasingCurve::OutCubic);

    connect(splitView_, &QSplitter::splitterMoved, this, [this] { handleSplitViewDidResize(); });
    // The splitter emits splitterMoved for handle moves but not when its own size changes, so
    // window resizes are caught through this filter.
    splitView_->installEventFilter(this);
    // No pass at start: the panel starts collapsed and the flag false.
    (new ObservationLoop(this, [this] { syncCollapseState(); }))
        ->track(&dataController_, &NotebookDataController::isRightSidebarVisibleChanged);
}

NotebookInnerSplitController::~NotebookInnerSplitController()
{
    animation_.stop();
}

// Brings a width into 350 to 600: 200 becomes 350 and 700 becomes 600.
double NotebookInnerSplitController::clampInspectorWidth(double width)
{
    return std::min(std::max(width, minInspectorWidth), maxInspectorWidth);
}

const void *NotebookInnerSplitController::ownWindow() const
{
    return windowOf(this);
}

bool NotebookInnerSplitController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == splitView_ && event->type() == QEvent::Resize)
        handleSplitViewDidResize();
    return QWidget::eventFilter(watched, event);
}

void NotebookInnerSplitController::syncCollapseState()
{
    // Both directions do nothing if the panel is already in the wanted state or moving, so
    // repeated notifications are harmless. The credential warm-up below still runs on each pass
    // that finds the sidebar visible.
    if (!dataController_.isRightSidebarVisible()) {
        collapse();
        return;
    }
    if (!isAnimating_ && collapsed_)
        animateInspector(false);
    // The agent's first request then finds the temporary credentials ready.
    BedrockService::shared().warmUpCredentials();
}

void NotebookInnerSplitController::collapse()
{
    if (isAnimating_ || collapsed_)
        return;
    // Must come before the animation, which drives the panel's width to 0.
    lastExpandedWidth_ = clampInspectorWidth(inspector_->width());
    animateInspector(true);
}

void NotebookInnerSplitController::animateInspector(bool collapsed)
{
    isAnimating_ = true;
    isProgrammaticCollapse_ = collapsed;
    splitView_->setSidebarCollapsed(collapsed);
    // The panel may shrink below its minimum only while it moves.
    inspector_->setMinimumWidth(0);
    // With collapsing disallowed, the splitter would not let the panel's size go down to 0 at the
    // end of closing.
    splitView_->setCollapsible(1, collapsed);
    double from = inspector_->width();
    double to = 0;
    if (!collapsed) {
        // Opening starts from zero width, set before show(), and aims at the remembered width
        // rather than at whatever size the hidden panel still has.
        from = 0;
        to = clampInspectorWidth(lastExpandedWidth_);
        applyInspectorWidth(0);
        inspector_->show();
    }
    fade_ = new QGraphicsOpacityEffect(inspector_);
    fade_->setOpacity(collapsed ? 1 : 0);
    // The widget takes ownership of the effect, and clearing it in finishAnimation deletes it;
    // fade_ is a QPointer, so it becomes null rather than dangling.
    inspector_->setGraphicsEffect(fade_);
    // Called before the panel starts to move, so an owner can run its own layout animation
    // alongside this one.
    if (onCollapseStateChanged)
        onCollapseStateChanged(collapsed);
    NotificationCenter::shared().post(NotificationNames::notebookChartFreeze, ownWindow());

    // Removes the previous run's lambdas, which captured another direction and other widths.
    animation_.disconnect(this);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this, from, to, collapsed](const QVariant &value) {
        const double t = value.toDouble();
        // Opening to 400, a value of 0.5 gives a width of 200 at half opacity. The value is
        // already eased, so neither follows time linearly.
        applyInspectorWidth(int(std::lround(from + (to - from) * t)));
        if (fade_)
            fade_->setOpacity(collapsed ? 1 - t : t);
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this, collapsed] { finishAnimation(collapsed); });
    animation_.start();
}

void NotebookInnerSplitController::finishAnimation(bool collapsed)
{
    isAnimating_ = false;
    isProgrammaticCollapse_ = false;
    // Has to precede setInspectorWidth below, which returns early while collapsed_ is true; after
    // an opening, the final width would otherwise not be applied.
    collapsed_ = collapsed;
    inspector_->setGraphicsEffect(nullptr);
    fade_ = nullptr;
    splitView_->setCollapsible(1, false);
    if (collapsed) {
        // Hiding a panel that holds the keyboard would hand it on as a Tab does, selecting the
        // next field (the notebook's title) for whatever the user types next.
        if (QWidget *focused = QApplication::focusWidget(); focused && inspector_->isAncestorOf(focused))
            focused->clearFocus();
        inspector_->hide();
    } else {
        inspector_->setMinimumWidth(int(minInspectorWidth));
        setInspectorWidth(lastExpandedWidth_);
    }
    inspector_->setMinimumWidth(int(minInspectorWidth));
    splitView_->setSidebarCollapsed(collapsed);
    NotificationCenter::shared().post(NotificationNames::notebookChartUnfreeze, ownWindow());
}

// For a settled, open panel: it clamps the width, whereas the animation calls applyInspectorWidth
// directly because it needs widths below 350.
void NotebookInnerSplitController::setInspectorWidth(double width)
{
    if (splitView_->count() < 2 || collapsed_)
        return;
    applyInspectorWidth(int(std::lround(clampInspectorWidth(width))));
}

void NotebookInnerSplitController::applyInspectorWidth(int width)
{
    // The handle takes room only while the panel is shown. In a split 1000 wide with a handle of
    // 8, a width of 350 gives sizes {642, 350}. If the width exceeds the total, the main pane is
    // asked for 0, not a negative size.
    const int total = splitView_->width() - (inspector_->isVisible() ? splitView_->handleWidth() : 0);
    splitView_->setSizes({std::max(0, total - width), width});
}

void NotebookInnerSplitController::handleSplitViewDidResize()
{
    // Widths seen during an animation are passing values; recording one would make the panel
    // reopen at the wrong size.
    if (isAnimating_)
        return;
    if (!collapsed_ && inspector_->isVisible())
        lastExpandedWidth_ = clampInspectorWidth(inspector_->width());
    splitView_->setSidebarCollapsed(collapsed_);
}

} // namespace vorn

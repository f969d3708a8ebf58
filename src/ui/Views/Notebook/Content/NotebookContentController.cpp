/*
 * Builds the notebook's main pane and agent panel, hands both to the inner split, and animates the
 * margins around that split. The split reports each opening or closing through a callback, which
 * starts the corner radius and inset animations here. insets_ holds the target and presented_ what
 * is on screen, so resizes and interrupted animations carry on from the visible state.
 */
#include "Views/Notebook/Content/NotebookContentController.h"

#include "Views/Agent/NotebookAgentController.h"
#include "Views/Notebook/Content/NotebookInnerSplitController.h"
#include "Views/Notebook/Content/NotebookMainPaneController.h"

#include <QHBoxLayout>
#include <QPointer>

#include <cmath>

namespace vorn {

// The split takes both panes as arguments, so their members must stay declared before
// innerSplitController_: members are initialized in declaration order, whatever the order of this
// list.
NotebookContentController::NotebookContentController(NotebookDataController &dataController, QWidget *parent)
    : QWidget(parent), dataController_(dataController), contentContainer_(new QWidget(this)),
      mainPaneController_(new NotebookMainPaneController(dataController_)),
      agentController_(new NotebookAgentController(dataController_)),
      innerSplitController_(new NotebookInnerSplitController(mainPaneController_, agentController_, dataController_))
{
    setObjectName(QStringLiteral("NotebookContent"));
    contentContainer_->setObjectName(QStringLiteral("NotebookContentContainer"));
    innerSplitController_->onCollapseStateChanged = [self = QPointer(this)](bool collapsed) {
        if (self)
            self->updateLayoutForSidebarState(!collapsed);
    };
    auto *layout = new QHBoxLayout(contentContainer_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(innerSplitController_);

    animation_.setDuration(animationMs);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    applyInsets(insets_);
}

NotebookContentController::~NotebookContentController()
{
    animation_.stop();
}

void NotebookContentController::updateLayoutForSidebarState(bool isRightSidebarOpen)
{
    mainPaneController_->updateCornerRadius(isRightSidebarOpen ? 10 : 16, true);
    // Starting from the insets on screen, not from the old target, lets a change of direction
    // halfway continue without a jump.
    const Insets from = presented_;
    insets_ = isRightSidebarOpen ? openInsets : closedInsets;
    const Insets to = insets_;
    animation_.stop();
    // Each run connects lambdas holding its own from and to; without this, those of earlier runs
    // would fire as well and pull towards old targets.
    animation_.disconnect(this);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant &value) {
        const double t = value.toDouble();
        // Halfway from closed to open, the top inset is 40 + 6 * 0.5 = 43 and the leading one -4 +
        // 6 * 0.5 = -1.
        const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        applyInsets({mix(from.top, to.top), mix(from.leading, to.leading), mix(from.trailing, to.trailing),
                     mix(from.bottom, to.bottom)});
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this, to] { applyInsets(to); });
    animation_.start();
}

void NotebookContentController::applyInsets(const Insets &insets)
{
    presented_ = insets;
    const QRect root = rect();
    // Insets are added on all four sides, so negative trailing and bottom values move inwards
    // while a negative leading one reaches past the left edge. A pane 800 wide has right() = 799,
    // and when closed its container runs from -4 to 797.
    contentContainer_->setGeometry(QRect(QPoint(root.left() + insets.leading, root.top() + insets.top),
                                         QPoint(root.right() + insets.trailing, root.bottom() + insets.bottom)));
}

void NotebookContentController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyInsets(presented_);
}

} // namespace vorn

/*
 * Places a sidebar and a content widget in a splitter and animates the sidebar between hidden and
 * its last expanded width. A toggle leads to collapse or expand, then to animate, which sets up a
 * run; each tick goes through applyAnimationFrame, and finishAnimation restores the normal limits
 * and posts the result. While isAnimating_ is set, further requests are dropped and resizes are
 * ignored. Outside a run, drags and resizes of an expanded sidebar update the remembered width and
 * save it.
 */
#include "Shared/CustomSplitView/SidebarSplitViewController.h"

#include "Platform/NotificationCenter.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLayout>
#include <QSettings>

#include <cmath>
#include <limits>

namespace vorn {

SidebarSplitViewController::SidebarSplitViewController(QWidget *sidebarController, QWidget *contentController,
                                                       Configuration configuration, QWidget *parent)
    : QWidget(parent), sidebar_(sidebarController), content_(contentController),
      configuration_(std::move(configuration)), splitView_(new HoverDividerSplitView(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitView_);

    sidebar_->setMinimumWidth(int(std::ceil(configuration_.minWidth)));
    sidebar_->setMaximumWidth(QWIDGETSIZE_MAX);
    content_->setMinimumWidth(int(contentMinWidth));
    splitView_->addWidget(sidebar_);
    splitView_->addWidget(content_);
    // The content takes window resizing first.
    splitView_->setStretchFactor(0, 0);
    splitView_->setStretchFactor(1, 1);
    splitView_->setCollapsible(0, false);
    splitView_->setCollapsible(1, false);

    animation_.setDuration(animationMs);
    animation_.setEasingCurve(QEasingCurve::OutCubic);

    // Runs after both panes are added, because setSizes assigns widths to existing panes by index.
    restoreWidth();
    connect(splitView_, &QSplitter::splitterMoved, this, [this] { splitViewDidResize(); });
    splitView_->installEventFilter(this);
    NotificationCenter::shared().addObserver(
        NotificationNames::toggleLeftSidebar, nullptr, this, [this](const NotificationCenter::Notification &n) {
            // Each controller observes the same notification, so the posted object picks the one
            // whose window is meant; a post without an object toggles none.
            if (n.object && n.object == ownWindow())
                toggle();
        });

    // The collapsed state starts as configured, whatever was restored; no animation, no post.
    if (configuration_.startsCollapsed) {
        // The restored width stays in lastExpandedWidth_, so the first expand still opens to it.
        collapsed_ = true;
        sidebar_->hide();
    }
    splitView_->setSidebarCollapsed(collapsed_);
}

SidebarSplitViewController::~SidebarSplitViewController()
{
    animation_.stop();
    splitView_->removeEventFilter(this);
}

const void *SidebarSplitViewController::ownWindow() const
{
    return windowOf(this);
}

void SidebarSplitViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor posts no visibility, so the state is announced on each show, when the widget
    // has its window.
    postVisibility();
    splitView_->setSidebarCollapsed(collapsed_);
}

bool SidebarSplitViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == splitView_ && event->type() == QEvent::Resize)
        splitViewDidResize();
    return QWidget::eventFilter(watched, event);
}

void SidebarSplitViewController::postVisibility()
{
    NotificationCenter::shared().post(NotificationNames::sidebarVisibilityChanged, ownWindow(),
                                      {{QStringLiteral("isVisible"), !collapsed_}});
}

void SidebarSplitViewController::splitViewDidResize()
{
    // A resize in the middle of a run would otherwise record a partial width as the one to expand
    // to.
    if (isAnimating_)
        return;
    postVisibility();
    splitView_->setSidebarCollapsed(collapsed_);
    if (!collapsed_ && sidebar_->width() > 0) {
        lastExpandedWidth_ = sidebar_->width();
        saveWidth();
    }
}

void SidebarSplitViewController::toggle()
{
    if (collapsed_)
        expand();
    else
        collapse();
}

void SidebarSplitViewController::collapse()
{
    // A request during a run is dropped, not queued: a second toggle within the 100 ms has no
    // effect.
    if (isAnimating_ || collapsed_)
        return;
    // Taken before the first frame shrinks the sidebar, since expand uses it as its target.
    lastExpandedWidth_ = sidebar_->width();
    animate(true);
}

void SidebarSplitViewController::expand()
{
    if (isAnimating_ || !collapsed_)
        return;
    animate(false);
}

// Expanding clears collapsed_ here at the start, while collapsing sets it only in finishAnimation,
// so isCollapsed() is false throughout a run in either direction.
void SidebarSplitViewController::animate(bool collapsing)
{
    isAnimating_ = true;
    isProgrammaticCollapse_ = collapsing;
    splitView_->setSidebarCollapsed(collapsing);

    // The sidebar may shrink to nothing while it moves; only a programmatic collapse may
    // collapse it.
    sidebar_->setMinimumWidth(0);
    splitView_->setCollapsible(0, collapsing);
    double from = sidebar_->width();
    double to = 0;
    if (!collapsing) {
        sidebar_->show();
        from = 0;
        // With a minimum of 330, a remembered width of 400 opens to 400 and one of 280 opens to
        // 330.
        to = std::max(lastExpandedWidth_, configuration_.minWidth);
        collapsed_ = false;
    }
    // The sidebar takes ownership of the effect in setGraphicsEffect; fade_ only borrows it for
    // the frames.
    fade_ = new QGraphicsOpacityEffect(sidebar_);
    sidebar_->setGraphicsEffect(fade_);
    // Must be read before the first frame, which already adds the slide to the left margin.
    sidebarMargins_ = sidebar_->layout() ? sidebar_->layout()->contentsMargins() : QMargins();
    // Applied at once so that a sidebar just shown starts at zero width and zero opacity instead
    // of flashing at full size.
    applyAnimationFrame(from, 0, collapsing);

    NotificationCenter::shared().post(NotificationNames::sidebarAnimationWillStart, ownWindow(),
                                      {{QStringLiteral("isCollapsing"), collapsing}});

    // The handlers of an earlier run hold its own from, to and direction; left connected, they
    // would run beside the new ones on each tick.
    animation_.disconnect(this);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this, from, to, collapsing](const QVariant &value) {
        const double t = value.toDouble();
        applyAnimationFrame(from + (to - from) * t, t, collapsing);
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this, collapsing] { finishAnimation(collapsing); });
    animation_.start();
}

// One frame: the divider at `position`, the sidebar's content faded and slid by its share.
void SidebarSplitViewController::applyAnimationFrame(double position, double progress, bool collapsing)
{
    const int total = splitView_->width() - splitView_->handleWidth();
    const int sidebarWidth = int(std::lround(position));
    // In a 1000-wide split with no handle width, collapsing from 400 gives 300 and 700 at progress
    // 0.25.
    splitView_->setSizes({sidebarWidth, std::max(0, total - sidebarWidth)});
    const double visible = collapsing ? 1 - progress : progress;
    if (fade_)
        fade_->setOpacity(visible);
    if (QLayout *layout = sidebar_->layout()) {
        // At that same progress the opacity is 0.75, so the left margin grows by 12 * 0.25 = 3; it
        // reaches the full 12 when the sidebar is invisible.
        const int slide = int(std::lround(slideDistance * (1 - visible)));
        layout->setContentsMargins(sidebarMargins_.left() + slide, sidebarMargins_.top(), sidebarMargins_.right(),
                                   sidebarMargins_.bottom());
    }
}

void SidebarSplitViewController::finishAnimation(bool collapsing)
{
    isAnimating_ = false;
    isProgrammaticCollapse_ = false;
    if (collapsing) {
        collapsed_ = true;
        // A hidden pane takes no space in a QSplitter, so the minimum width restored below does
        // not push it open again.
        sidebar_->hide();
    }
    splitView_->setCollapsible(0, false);
    sidebar_->setMinimumWidth(int(std::ceil(configuration_.minWidth)));
    sidebar_->setGraphicsEffect(nullptr);
    // Clearing the effect deletes it, so the borrowed pointer has to be dropped too.
    fade_ = nullptr;
    if (QLayout *layout = sidebar_->layout())
        layout->setContentsMargins(sidebarMargins_);
    if (!collapsing)
        saveWidth();
    // Posted after the flags, limits and margins are settled, so an observer that queries the
    // controller sees the final state.
    NotificationCenter::shared().post(NotificationNames::sidebarVisibilityChanged, ownWindow(),
                                      {{QStringLiteral("isVisible"), !collapsing}});
    NotificationCenter::shared().post(NotificationNames::sidebarAnimationDidEnd, ownWindow());
}

// The width is stored as a whole number of points; anything else gives the defaults.
void SidebarSplitViewController::restoreWidth()
{
    double width = lastExpandedWidth_;
    if (configuration_.autosaveName) {
        const QVariant stored = QSettings().value(*configuration_.autosaveName);
        bool ok = false;
        // Text is accepted beside integers because some settings backends return numbers as
        // strings. With a minimum of 330, "412" gives 412 and 200 gives 330, while "412.5", zero
        // or a negative number leaves the default.
        const int value = stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::Int ||
                                  stored.typeId() == QMetaType::LongLong
                              ? stored.toInt(&ok)
                              : 0;
        if (ok && value > 0)
            width = std::max<double>(value, configuration_.minWidth);
    }
    lastExpandedWidth_ = width;
    splitView_->setSizes({int(width), 10000});
}

void SidebarSplitViewController::saveWidth()
{
    // Rounded so that restoreWidth can read it back: 412.6 is stored as 413. Without an autosave
    // name nothing is written.
    if (configuration_.autosaveName && lastExpandedWidth_ > 0)
        QSettings().setValue(*configuration_.autosaveName, int(std::lround(lastExpandedWidth_)));
}

} // namespace vorn

/*
 * Slides the first pane of a two-pane splitter between its last width and zero. toggle() announces
 * the slide, sets the animation's range and flips collapsed_; every step then resizes both panes,
 * and the finished handler hides a collapsed sidebar and posts the closing notifications.
 * collapsed_ therefore holds the target state while a slide is still running.
 */
#include "Core/Windows/LocalSidebarSplit.h"

#include "Core/Windows/TitlebarTabsVenturaTerminalWindow.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QVariantAnimation>

namespace vorn {

LocalSidebarSplit::LocalSidebarSplit(QWidget *sidebar, QWidget *content, int minimumSidebarWidth, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent), sidebar_(sidebar), animation_(new QVariantAnimation(this)),
      minimumSidebarWidth_(minimumSidebarWidth), lastExpandedWidth_(minimumSidebarWidth)
{
    setChildrenCollapsible(false);
    setHandleWidth(2);
    addWidget(sidebar);
    addWidget(content);
    sidebar->setMinimumWidth(minimumSidebarWidth);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setSizes({minimumSidebarWidth, 1000});
    animation_->setDuration(100);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const int width = value.toInt();
        // The content gets what the sidebar and the handle leave: in a split 1000 wide with a
        // handle of 2, a sidebar step of 200 gives it 798.
        setSizes({width, std::max(0, this->width() - width - handleWidth())});
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        auto *window = TitlebarTabsVenturaTerminalWindow::of(this);
        // Hiding waits for the end of the slide, since a hidden pane would vanish at once. It also
        // comes before the notifications, so observers find the sidebar in its final state.
        if (collapsed_)
            sidebar_->hide();
        NotificationCenter::shared().post(NotificationNames::sidebarAnimationDidEnd, window);
        NotificationCenter::shared().post(NotificationNames::sidebarVisibilityChanged, window,
                                          {{QStringLiteral("isVisible"), !collapsed_}});
    });
    NotificationCenter::shared().addObserver(NotificationNames::toggleLeftSidebar, nullptr, this,
                                             [this](const NotificationCenter::Notification &notification) {
                                                 if (notification.object == TitlebarTabsVenturaTerminalWindow::of(this))
                                                     toggle();
                                             });
}

void LocalSidebarSplit::toggle()
{
    // A toggle during a slide is dropped, not queued. The sidebar pointer is a QPointer and turns
    // null if the widget is destroyed elsewhere.
    if (animation_->state() == QAbstractAnimation::Running || !sidebar_)
        return;
    const bool collapsing = !collapsed_;
    auto *window = TitlebarTabsVenturaTerminalWindow::of(this);
    // Posted before any width changes, so that observers can start their own movement together
    // with this one.
    NotificationCenter::shared().post(NotificationNames::sidebarAnimationWillStart, window,
                                      {{QStringLiteral("isCollapsing"), collapsing}});
    if (collapsing) {
        lastExpandedWidth_ = sidebar_->width();
        // The panes are not collapsible, so the splitter would stop at the minimum width if it
        // were not lifted first.
        sidebar_->setMinimumWidth(0);
        animation_->setStartValue(sidebar_->width());
        animation_->setEndValue(0);
    } else {
        sidebar_->show();
        animation_->setStartValue(0);
        // A sidebar collapsed at 260 comes back at 260; the minimum is a floor for a remembered
        // width that is smaller.
        animation_->setEndValue(std::max(lastExpandedWidth_, minimumSidebarWidth_));
    }
    collapsed_ = collapsing;
    // The minimum returns only after the sidebar has opened, as restoring it earlier would make
    // the pane jump to that width on the first step. The single-shot connection keeps one handler
    // per expansion from piling up.
    if (!collapsing)
        connect(animation_, &QVariantAnimation::finished, sidebar_, [this] { sidebar_->setMinimumWidth(minimumSidebarWidth_); },
                Qt::SingleShotConnection);
    animation_->start();
}

} // namespace vorn

/*
 * Moves a single tooltip through pending, visible and hidden. A request first clears whatever was
 * there, then records its owner, and either shows at once or leaves a task with the clock. That
 * task checks the owner again when it runs, because the control may have gone or another may have
 * taken over meanwhile.
 */
#include "Shared/TooltipCoordinator.h"

#include <QApplication>
#include <QMouseEvent>

namespace vorn {

TooltipCoordinator &TooltipCoordinator::shared()
{
    // Never deleted, so no destructor runs during static teardown. The application object must
    // exist before the first call, as the constructor installs a filter on it.
    static TooltipCoordinator *const coordinator = new TooltipCoordinator(TooltipClock::system());
    return *coordinator;
}

TooltipCoordinator::TooltipCoordinator(TooltipClock &clock, QObject *parent) : QObject(parent), clock_(clock)
{
    // The application-wide click monitor; it is never removed.
    qApp->installEventFilter(this);
}

bool TooltipCoordinator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        // The hide is queued so that it runs on a later turn of the event loop, not in the middle
        // of delivering the press.
        if (button == Qt::LeftButton || button == Qt::RightButton)
            QMetaObject::invokeMethod(this, [this] { hideTooltip(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TooltipCoordinator::cancelShowTask()
{
    if (showTask_) {
        (*showTask_)();
        showTask_.reset();
    }
}

void TooltipCoordinator::setCurrentTooltip(TooltipWindow *window, bool animated)
{
    currentTooltip_ = window;
    currentTooltipFadedIn_ = animated;
    disconnect(ownerGone_);
    if (QWidget *owner = currentOwner_.data())
        ownerGone_ = connect(owner, &QObject::destroyed, this, [this, owner] {
            // The guarded pointer is already null when destroyed is emitted, so the raw address is
            // compared. It is not dereferenced.
            if (currentOwnerAddress_ == owner)
                hideTooltip();
        });
}

void TooltipCoordinator::scheduleTooltip(const QString &text, QWidget *relativeTo, TooltipPosition position,
                                         std::optional<TooltipPosition> alignment, double spacing,
                                         std::optional<KeyboardShortcut> shortcut, double delay)
{
    cancelShowTask();
    // This must come before the owner is recorded, because it clears the owner. If it takes down a
    // visible tooltip it also stamps the dismiss time, so going straight from one control to the
    // next counts as warm.
    hideTooltip();
    currentOwner_ = relativeTo;
    currentOwnerAddress_ = relativeTo;

    // The limit is exclusive: 499 ms after the last dismissal shows at once without a fade, 500 ms
    // waits the full delay.
    if (lastTooltipDismissTime_ && clock_.now() - *lastTooltipDismissTime_ < warmupDuration) {
        auto *window = new TooltipWindow(text, shortcut);
        window->show(relativeTo, position, alignment, spacing, false);
        setCurrentTooltip(window, false);
        return;
    }

    // Seconds become whole milliseconds: 0.35 gives 350, and a negative delay gives 0.
    const auto wait = std::chrono::milliseconds(std::llround(std::max(0.0, delay) * 1000));
    QPointer<TooltipCoordinator> self(this);
    QPointer<QWidget> anchor(relativeTo);
    showTask_ = clock_.schedule(wait, [self, anchor, relativeTo, text, shortcut, position, alignment, spacing] {
        if (!self || !self->showTask_)
            return;
        // Cleared before the checks, so nothing stays marked as pending even when they reject the
        // tooltip.
        self->showTask_.reset();
        if (!anchor || self->currentOwner_ != anchor || self->currentOwnerAddress_ != relativeTo)
            return;
        // In a window: shown, and still under a top-level.
        if (!anchor->isVisible())
            return;
        auto *window = new TooltipWindow(text, shortcut);
        window->show(anchor, position, alignment, spacing, true);
        self->setCurrentTooltip(window, true);
    });
}

void TooltipCoordinator::hideTooltip()
{
    disconnect(ownerGone_);
    cancelShowTask();
    currentOwner_ = nullptr;
    currentOwnerAddress_ = nullptr;
    if (currentTooltip_) {
        // Only a tooltip that was up starts the warm period; cancelling a pending one does not.
        lastTooltipDismissTime_ = clock_.now();
        // The window fades out and deletes itself, so the pointer is dropped right away and a new
        // tooltip can take over during the fade.
        currentTooltip_->hide();
        currentTooltip_ = nullptr;
    }
}

void TooltipCoordinator::hideTooltip(QWidget *owner)
{
    if (owner && owner == currentOwnerAddress_ && owner == currentOwner_)
        hideTooltip();
}

void TooltipCoordinator::showTooltipImmediately(const QString &text, QPoint at, QWidget *relativeTo)
{
    cancelShowTask();
    hideTooltip();
    currentOwner_ = relativeTo;
    currentOwnerAddress_ = relativeTo;
    if (!relativeTo || !relativeTo->isVisible())
        return;
    const QPoint point = relativeTo->mapToGlobal(at);
    auto *window = new TooltipWindow(text, std::nullopt);
    // The window has its final width once constructed. For a point at (400, 300) and a width of
    // 100, it goes to (350, 302).
    window->showAt(relativeTo, QPoint(point.x() - window->width() / 2, point.y() + 2));
    setCurrentTooltip(window, true);
}

} // namespace vorn

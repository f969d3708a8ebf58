#pragma once

#include "Shared/KeyboardShortcut.h"
#include "Shared/TooltipClock.h"
#include "Shared/TooltipPosition.h"
#include "Shared/TooltipWindow.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace vorn {

// Owns the one tooltip that may show at a time: waits out the hover delay, shows and hides,
// shows at once while warm (within 0.5 s of the last tooltip vanishing), and hides on any left
// or right click in the application (the click still reaches its target). Main thread only.
class TooltipCoordinator final : public QObject {
    Q_OBJECT
public:
    // Created on first use on the system clock; lives as long as the process.
    static TooltipCoordinator &shared();

    explicit TooltipCoordinator(TooltipClock &clock, QObject *parent = nullptr);

    void scheduleTooltip(const QString &text, QWidget *relativeTo, TooltipPosition position,
                         std::optional<TooltipPosition> alignment, double spacing,
                         std::optional<KeyboardShortcut> shortcut, double delay);
    // Hides the visible tooltip and cancels a pending one.
    void hideTooltip();
    // hideTooltip() when `owner` owns the visible or pending tooltip; nothing otherwise.
    void hideTooltip(QWidget *owner);
    // Shows `text` at once, centred under `at` (in `relativeTo`'s coordinates).
    void showTooltipImmediately(const QString &text, QPoint at, QWidget *relativeTo);

    TooltipWindow *currentTooltip() const { return currentTooltip_; }
    QWidget *currentOwner() const { return currentOwner_; }
    bool hasPendingShow() const { return showTask_.has_value(); }
    std::optional<TooltipClock::TimePoint> lastTooltipDismissTime() const { return lastTooltipDismissTime_; }
    // True when the visible tooltip was shown with a fade.
    bool currentTooltipFadedIn() const { return currentTooltipFadedIn_; }

    static constexpr std::chrono::milliseconds warmupDuration{500};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cancelShowTask();
    void setCurrentTooltip(TooltipWindow *window, bool animated);

    TooltipClock &clock_;
    QPointer<TooltipWindow> currentTooltip_;
    QPointer<QWidget> currentOwner_;
    // Identifies the owner even after it is gone, so a new widget at its address is not it.
    const QWidget *currentOwnerAddress_ = nullptr;
    std::optional<TooltipClock::Cancel> showTask_;
    std::optional<TooltipClock::TimePoint> lastTooltipDismissTime_;
    bool currentTooltipFadedIn_ = false;
    // The shown tooltip's owner being destroyed: a control deleted under the pointer sends no leave.
    QMetaObject::Connection ownerGone_;
};

} // namespace vorn

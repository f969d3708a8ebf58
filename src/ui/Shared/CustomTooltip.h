#pragma once

#include "Shared/KeyboardShortcut.h"
#include "Shared/TooltipPosition.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace vorn {

class TooltipCoordinator;

// The hover tracking of one widget's tooltip: pointer entry schedules the tooltip on a later
// turn, exit and left or right presses hide it (only if this widget still owns it). Lives as
// the widget's child; a widget keeps only its latest tracker.
class TooltipHoverTracker final : public QObject {
    Q_OBJECT
public:
    struct Values {
        QString text;
        std::optional<KeyboardShortcut> shortcut;
        TooltipPosition position = TooltipPosition::bottom;
        std::optional<TooltipPosition> alignment;
        double delay = 1.0;
        double spacing = 8;
        // Entries count only in the active window (the declarative form), or always.
        bool onlyInActiveWindow = true;
    };

    TooltipHoverTracker(QWidget *owner, Values values, TooltipCoordinator &coordinator);

    const Values &values() const { return values_; }
    QWidget *owner() const { return owner_; }
    // The tracker `widget` carries, if any.
    static TooltipHoverTracker *of(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> owner_;
    Values values_;
    TooltipCoordinator &coordinator_;
};

struct CustomHelpOptions {
    double delay = 1.5;
    TooltipPosition position = TooltipPosition::bottom;
    std::optional<KeyboardShortcut> shortcut;
    std::optional<TooltipPosition> alignment;
    double spacing = 8;
};

// The declarative form: `widget` shows `text` as the kit's tooltip (only in the active window).
void customHelp(QWidget *widget, const QString &text, const CustomHelpOptions &options = {});

struct CustomTooltipOptions {
    std::optional<KeyboardShortcut> shortcut;
    TooltipPosition position = TooltipPosition::bottom;
    double delay = 1.5;
    double spacing = 8;
};

// The view form: clears the native tooltip and tracks hover always; no alignment. Installing
// again replaces the earlier tracker, which then hears nothing more.
void installCustomTooltip(QWidget *widget, const QString &text, const CustomTooltipOptions &options = {});

} // namespace vorn

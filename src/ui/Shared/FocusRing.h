#pragma once

#include <QPainterPath>

class QPainter;
class QWidget;

namespace vorn {

// Keyboard focus is always visible. Installed once for the application, it marks the focused
// control with a ring in the accent colour when the control draws no focus of its own (a button
// or any widget without a caret), and keeps buttons from taking the focus on a click, as the
// platform's buttons do: a key typed after clicking one goes where the focus was; scroll areas
// holding widgets take no focus (their widgets do). Widgets that paint their own ring (rows,
// fields) use paint() and set the "paintsOwnFocusRing" property.
class FocusRing final {
public:
    static void install();
    static bool isInstalled();
    // Takes the ring away and gives buttons and scroll areas back their focus (tests that
    // installed it).
    static void uninstall();

    // The ring along `shape`, for widgets that draw it themselves.
    static void paint(QPainter &painter, const QPainterPath &shape);
    // The ring shown over `widget` now, if any (tests).
    static QWidget *ringOver(const QWidget *widget);
};

} // namespace vorn

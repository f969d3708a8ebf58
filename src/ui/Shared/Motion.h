#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

#include <optional>

class QObject;
class QPropertyAnimation;
class QWidget;

namespace vorn::Motion {

// The GNOME "enable-animations" setting read through the desktop portal; motion is on when the
// portal does not answer. Read once per process unless overridden.
bool prefersReducedMotion();
// For tests and the app setting: nullopt reads the desktop again.
void overrideReducedMotion(std::optional<bool> reduced);

// The timing curve of the cubic Bézier with control points (x1, y1) and (x2, y2) from (0, 0) to (1, 1).
QEasingCurve cubicBezier(double x1, double y1, double x2, double y2);

// Animates `property` of `target` to `end` over `ms` milliseconds. One animation per target and
// property, kept as a child of the target named "motion:<property>", so a new call retargets a
// running one. With reduced motion, or `ms` 0, the property takes its end value at once and
// nothing runs. Returns the animation (nullptr when none runs).
QPropertyAnimation *animate(QObject *target, const QByteArray &property, const QVariant &end, int ms,
                            const QEasingCurve &curve = QEasingCurve::InOutQuad);
// The running or last animation of `property` on `target`, for callers that follow it.
QPropertyAnimation *animationOf(const QObject *target, const QByteArray &property);

// Fades a widget's opacity to `opacity` over `ms` through a QGraphicsOpacityEffect; a widget faded
// to 0 is hidden when `hideAtZero`, so it takes no clicks, and is shown again before a fade in.
void fadeTo(QWidget *widget, double opacity, int ms, bool hideAtZero = true);
// The widget's current opacity: its effect's, 1 without one, 0 when hidden.
double opacityOf(const QWidget *widget);

} // namespace vorn::Motion

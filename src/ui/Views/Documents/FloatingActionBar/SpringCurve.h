#pragma once

#include <QEasingCurve>

namespace vorn {

// The declarative framework's springs as easing curves: a damped oscillation that settles on
// the target, overshooting when the damping fraction is below 1.
QEasingCurve springCurve(double dampingFraction);
// How long a spring of `response` seconds takes to settle, in milliseconds.
int springDuration(double response, double dampingFraction);

} // namespace vorn

#pragma once

#include <QEasingCurve>

namespace vorn {

// A damped spring of unit mass released from rest towards its target, described as the
// declarative framework describes one: `response` is the period of its undamped oscillation in
// seconds, `dampingFraction` 1 damps it critically and below 1 lets it overshoot. Its motion is
// the exact solution of the spring's equation, handed to animations as an easing curve over the
// time it takes to settle.
struct Spring {
    double response = 0.5;
    double dampingFraction = 0.825;

    // The spring of that mass, stiffness and damping.
    static Spring interpolating(double mass, double stiffness, double damping);

    // Progress towards the target (0 at release, 1 at the target) `seconds` after release, and
    // its rate per second.
    double value(double seconds) const;
    double velocity(double seconds) const;
    // How long until it stays within 0.2 % of the distance from its target, in milliseconds.
    int settlingMs() const;
    // value() over settlingMs() as a curve from (0, 0) to (1, 1).
    QEasingCurve curve() const;
};

// The curve of a spring with that damping fraction; its shape does not depend on the response.
QEasingCurve springCurve(double dampingFraction);
// How long a spring of `response` seconds takes to settle, in milliseconds.
int springDuration(double response, double dampingFraction);

} // namespace vorn

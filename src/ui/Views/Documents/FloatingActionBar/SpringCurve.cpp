#include "Views/Documents/FloatingActionBar/SpringCurve.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Progress of a unit spring at t in [0, 1] of its settling time; zeta below 1 overshoots.
double underdamped(double t, double zeta)
{
    constexpr double cycles = 1.6;
    const double omega = 2 * M_PI * cycles;
    const double decay = std::max(zeta, 0.05) * omega * 1.6;
    return 1 - std::exp(-decay * t) * std::cos(omega * std::sqrt(std::max(0.0, 1 - zeta * zeta)) * t);
}

double criticallyDamped(double t)
{
    constexpr double k = 8;
    return 1 - (1 + k * t) * std::exp(-k * t);
}

double zeta07(qreal t) { return t >= 1 ? 1 : underdamped(t, 0.7); }
double zeta0825(qreal t) { return t >= 1 ? 1 : underdamped(t, 0.825); }
double zeta08(qreal t) { return t >= 1 ? 1 : underdamped(t, 0.8); }
double zeta1(qreal t) { return t >= 1 ? 1 : criticallyDamped(t); }

} // namespace

QEasingCurve springCurve(double dampingFraction)
{
    QEasingCurve curve;
    if (dampingFraction >= 1)
        curve.setCustomType(zeta1);
    else if (dampingFraction < 0.75)
        curve.setCustomType(zeta07);
    else if (dampingFraction < 0.81)
        curve.setCustomType(zeta08);
    else
        curve.setCustomType(zeta0825);
    return curve;
}

int springDuration(double response, double dampingFraction)
{
    return int(std::lround(response * 1000 * (dampingFraction >= 1 ? 1.0 : 1.4)));
}

} // namespace vorn

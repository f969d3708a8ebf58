#include "Views/Documents/FloatingActionBar/SpringCurve.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

constexpr double settledWithin = 0.002;
// Qt 6.4's animations crash on a Bézier easing curve of 12 pieces or more.
constexpr int curveSegments = 10;

} // namespace

Spring Spring::interpolating(double mass, double stiffness, double damping)
{
    return Spring{2 * M_PI * std::sqrt(mass / stiffness), damping / (2 * std::sqrt(stiffness * mass))};
}

// x'' = -w0^2 (x - 1) - 2 zeta w0 x' with x(0) = 0, x'(0) = 0, solved in closed form.
double Spring::value(double t) const
{
    const double w0 = 2 * M_PI / response;
    const double zeta = dampingFraction;
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
    }
    if (zeta == 1)
        return 1 - (1 + w0 * t) * std::exp(-w0 * t);
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -w0 * (zeta - root);
    const double r2 = -w0 * (zeta + root);
    return 1 + (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r1 - r2);
}

double Spring::velocity(double t) const
{
    const double w0 = 2 * M_PI / response;
    const double zeta = dampingFraction;
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        return std::exp(-zeta * w0 * t) * std::sin(wd * t) * w0 * w0 / wd;
    }
    if (zeta == 1)
        return w0 * w0 * t * std::exp(-w0 * t);
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -w0 * (zeta - root);
    const double r2 = -w0 * (zeta + root);
    return r1 * r2 * (std::exp(r1 * t) - std::exp(r2 * t)) / (r1 - r2);
}

int Spring::settlingMs() const
{
    // The last moment it is farther than the bound, found in steps of a thousandth of the
    // response until the decay alone keeps it within (the overdamped slow root or the envelope).
    const double w0 = 2 * M_PI / response;
    const double zeta = std::max(dampingFraction, 0.01);
    const double decay = zeta <= 1 ? zeta * w0 : w0 * (zeta - std::sqrt(zeta * zeta - 1));
    const double amplitude = zeta < 1 ? 1 / std::sqrt(1 - zeta * zeta) : zeta == 1 ? 1 : 1 + zeta;
    // Twice the envelope's time, which also covers the polynomial factor of critical damping.
    const double bound = 2 * std::log(amplitude / settledWithin) / decay;
    const double step = response / 1000;
    double last = 0;
    for (double t = 0; t <= bound + 4 * step; t += step)
        if (std::abs(1 - value(t)) > settledWithin)
            last = t;
    return std::max(1, int(std::ceil((last + step) * 1000)));
}

QEasingCurve Spring::curve() const
{
    // Cubic pieces through the exact values with the exact slopes at their ends, shorter early
    // where a spring moves fastest. The control points sit a little short of the thirds of each
    // piece: at the thirds progress would be linear in the curve's parameter, which Qt's cubic
    // solver cannot invert.
    const double duration = settlingMs() / 1000.0;
    QEasingCurve curve(QEasingCurve::BezierSpline);
    const auto at = [](int i) { return double(i) * i / (curveSegments * curveSegments); };
    const auto point = [&](int i) { return QPointF(at(i), i == curveSegments ? 1 : value(duration * at(i))); };
    const auto slope = [&](int i) { return i == curveSegments ? 0 : velocity(duration * at(i)) * duration; };
    for (int i = 0; i < curveSegments; ++i) {
        const QPointF from = point(i);
        const QPointF to = point(i + 1);
        const double reach = 0.3 * (to.x() - from.x());
        curve.addCubicBezierSegment(QPointF(from.x() + reach, from.y() + slope(i) * reach),
                                    QPointF(to.x() - reach, to.y() - slope(i + 1) * reach), to);
    }
    return curve;
}

QEasingCurve springCurve(double dampingFraction)
{
    return Spring{1, dampingFraction}.curve();
}

int springDuration(double response, double dampingFraction)
{
    return Spring{response, dampingFraction}.settlingMs();
}

} // namespace vorn

#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>

namespace vorn::SoftShadow {

// The soft shadow of a rounded rectangle of `size` points with corners of `radius`: the shape
// drawn as an alpha mask in `color` (its alpha the shadow's opacity) and blurred by `passes`
// passes of a box `boxRadius` points wide on each side, in each direction (three passes are
// near enough a Gaussian), at `ratio` pixels a point. The image reaches margin() beyond the
// shape on every side and carries `ratio` as its device pixel ratio.
QImage image(QSizeF size, double radius, double boxRadius, int passes, const QColor &color, qreal ratio);
// How far image() reaches beyond the shape, in points.
double margin(double boxRadius, int passes, qreal ratio);
// The box radius whose `passes` passes blur as a Gaussian of standard deviation `sigma` does.
double boxRadiusForGaussian(double sigma, int passes);

} // namespace vorn::SoftShadow

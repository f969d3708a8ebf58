#include "Shared/SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorn::SoftShadow {

namespace {

int boxPixels(double boxRadius, qreal ratio)
{
    return std::max(1, int(std::ceil(boxRadius * ratio - 1e-9)));
}

// One pass of a box of 2 * box + 1 pixels along rows or columns, by a running sum.
void boxPass(QImage &mask, int box, bool horizontal)
{
    const int width = mask.width(), height = mask.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int span = 2 * box + 1;
    std::vector<uchar> source(static_cast<size_t>(length));
    uchar *bits = mask.bits();
    const qsizetype stride = mask.bytesPerLine();
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> uchar & {
            return horizontal ? bits[line * stride + i] : bits[i * stride + line];
        };
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = at(i);
        int sum = 0;
        for (int i = 0; i <= std::min(box, length - 1); ++i)
            sum += source[size_t(i)];
        for (int i = 0; i < length; ++i) {
            at(i) = uchar(sum / span);
            if (const int enter = i + box + 1; enter < length)
                sum += source[size_t(enter)];
            if (const int leave = i - box; leave >= 0)
                sum -= source[size_t(leave)];
        }
    }
}

} // namespace

double margin(double boxRadius, int passes, qreal ratio)
{
    // A pixel of room past the blur's reach, so the edge of the image is always clear.
    return (passes + 1) * boxPixels(boxRadius, ratio) / ratio;
}

double boxRadiusForGaussian(double sigma, int passes)
{
    // A box of 2r + 1 samples has a variance of r (r + 1) / 3; passes add their variances.
    const double perPass = sigma * sigma / passes;
    return (-1 + std::sqrt(1 + 12 * perPass)) / 2;
}

QImage image(QSizeF size, double radius, double boxRadius, int passes, const QColor &color, qreal ratio)
{
    const int box = boxPixels(boxRadius, ratio);
    const int pad = (passes + 1) * box;
    const QSize pixels = (size * ratio).toSize() + QSize(2 * pad, 2 * pad);
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        painter.drawRoundedRect(QRectF(pad, pad, size.width() * ratio, size.height() * ratio), radius * ratio, radius * ratio);
    }
    for (int pass = 0; pass < passes; ++pass) {
        boxPass(mask, box, true);
        boxPass(mask, box, false);
    }
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter painter(&shadow);
    // The mask's alpha carries the colour: a source-in fill over it.
    painter.drawImage(0, 0, mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shadow.rect(), color);
    painter.end();
    shadow.setDevicePixelRatio(ratio);
    return shadow;
}

} // namespace vorn::SoftShadow

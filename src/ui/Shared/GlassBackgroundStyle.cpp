#include "Shared/GlassBackgroundStyle.h"

#include "Shared/Palette.h"
#include "Shared/RoundedCorners.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

QPainterPath rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath roundedTop(const QRectF &rect, double radius)
{
    return RoundedCorners{radius, radius, 0, 0}.path(rect).translated(rect.topLeft());
}

// The dark look: the thin material, then a highlight from control background 5% at the top to
// clear at the bottom, added with plus-lighter.
void paintDark(QPainter &painter, const QRectF &rect, const QPainterPath &material, const QPainterPath &highlight)
{
    // Nothing here blurs what lies behind, so the translucent material stands on the window's
    // own background: opaque, as the light look's white is.
    painter.fillPath(material, Palette::color(NamedColor::windowBackground, true));
    painter.fillPath(material, Palette::color(NamedColor::thinMaterial, true));
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, Palette::withOpacity(Palette::color(NamedColor::controlBackground, true), 0.05));
    gradient.setColorAt(1, Qt::transparent);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.fillPath(highlight, gradient);
    painter.restore();
}

} // namespace

void GlassBackgroundStyle::paint(QPainter &painter, const QRectF &rect, bool dark) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (dark)
        paintDark(painter, rect, rounded(rect, cornerRadius), rounded(rect, cornerRadius + 2));
    else
        painter.fillPath(rounded(rect, cornerRadius), Qt::white);
    painter.restore();
}

void GlassBackgroundStyleRoundedTop::paint(QPainter &painter, const QRectF &rect, bool dark) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (dark)
        paintDark(painter, rect, roundedTop(rect, 10), roundedTop(rect, 12));
    else
        painter.fillPath(roundedTop(rect, 10), Qt::white);
    painter.restore();
}

} // namespace vorn

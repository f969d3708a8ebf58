#pragma once

#include "Shared/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

// The framed boxes floating over the editor (the AI prompt and the fix popup): the control
// background in a rounded rectangle with a hairline separator, over a soft black shadow made of
// `shadowRings` one-point rings below the box (offset down by `shadowDrop`).
inline void paintFloatingBox(QPainter &painter, const QRectF &box, double radius, int shadowRings, double ringOpacity,
                             double shadowDrop)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    for (int i = 1; i <= shadowRings; ++i) {
        QPainterPath halo;
        halo.addRoundedRect(box.translated(0, shadowDrop).adjusted(-i, -i, i, i), radius + i, radius + i);
        painter.fillPath(halo, Palette::black(ringOpacity));
    }
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, Palette::color(NamedColor::controlBackground, dark));
    painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 0.5));
    painter.drawPath(shape);
}

} // namespace vorn

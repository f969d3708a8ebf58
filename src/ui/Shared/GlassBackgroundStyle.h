#pragma once

#include <QRectF>

class QPainter;

namespace vorn {

// The translucent backing of floating panels and bars, in the look of systems before the glass
// effect: in dark, the thin material with a faint highlight fading down from the top; in
// light, a plain white fill. Materials are translucent fills here; nothing behind is blurred.
struct GlassBackgroundStyle {
    double cornerRadius = 6;

    void paint(QPainter &painter, const QRectF &rect, bool dark) const;
};

// The same backing with only the top corners rounded (10 points), as the action bar's top strip.
struct GlassBackgroundStyleRoundedTop {
    void paint(QPainter &painter, const QRectF &rect, bool dark) const;
};

} // namespace vorn

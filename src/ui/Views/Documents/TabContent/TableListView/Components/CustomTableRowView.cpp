/*
 * Holds the stateless painting of row stripes, row tints and the active cell's frame, with the
 * caller passing the painter, the rectangle and the appearance.
 */
#include "Views/Documents/TabContent/TableListView/Components/CustomTableRowView.h"

#include "Shared/Palette.h"
#include "Utilities/AppearanceColors.h"

#include <QPainter>

namespace vorn::CustomTableRowView {

QColor stripeColor(bool dark)
{
    return Palette::resolved(AppearanceColors::alternatingRowStripeColor, dark);
}

QColor rowSelectionColor(bool dark)
{
    return Palette::withOpacity(Palette::color(dark ? NamedColor::control : NamedColor::controlAccent, dark), 0.08);
}

void drawStripe(QPainter &painter, const QRectF &rowRect, bool dark)
{
    painter.fillRect(rowRect, stripeColor(dark));
}

void drawFullRowSelection(QPainter &painter, const QRectF &rowRect, bool dark)
{
    // The last point stays untinted, so a 28-point row is filled for 27 and neighbouring selected
    // rows remain distinguishable.
    painter.fillRect(rowRect.adjusted(0, 0, 0, -1), rowSelectionColor(dark));
}

void drawCellSelection(QPainter &painter, const QRectF &cellRect, bool dark)
{
    const QColor accent = Palette::color(NamedColor::controlAccent, dark);
    // Saving keeps the pen, brush and antialiasing from leaking into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::withOpacity(accent, 0.6), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cellRect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillRect(cellRect.adjusted(1, 1, -1, -1), Palette::withOpacity(accent, 0.1));
    painter.restore();
}

} // namespace vorn::CustomTableRowView

/*
 * Paints a rounded translucent pill as a widget background, reading its colours from the shared
 * palette at each paint, so a change of appearance needs no more than a repaint.
 */
#include "Views/Canvas/ThemedPillView.h"

#include "Shared/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace vorn {

ThemedPillView::ThemedPillView(qreal cornerRadius, QWidget *parent) : QWidget(parent), cornerRadius_(cornerRadius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    Palette::repaintOnAppearanceChange(this);
}

ThemedPillView *ThemedPillView::makePill(qreal cornerRadius, QWidget *parent)
{
    return new ThemedPillView(cornerRadius, parent);
}

QColor ThemedPillView::borderColor() const
{
    const bool dark = Palette::shared().isDarkMode();
    return dark ? Palette::color(NamedColor::separator, true) : QColor(Qt::white);
}

void ThemedPillView::paintEvent(QPaintEvent *)
{
    const bool dark = Palette::shared().isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Strokes are centred on this rectangle's edge, so the half-point inset keeps the thin border
    // whole inside the widget.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A faint shadow ring stands in for the platform's soft shadow.
    painter.setPen(QPen(Palette::black(0.05), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, cornerRadius_, cornerRadius_);
    // Painted after the ring, so the fill and border lie over the ring's inner half.
    painter.setPen(QPen(borderColor(), 0.5));
    painter.setBrush(Palette::color(NamedColor::regularMaterial, dark));
    painter.drawRoundedRect(body, cornerRadius_, cornerRadius_);
}

} // namespace vorn

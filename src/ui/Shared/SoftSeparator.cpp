/*
 * Paints a one-pixel-high gradient line that takes its colour from the shared palette at each
 * paint, so a change of appearance only needs a repaint; its opacity is applied on the painter.
 */
#include "Shared/SoftSeparator.h"

#include "Shared/Palette.h"

#include <QLinearGradient>
#include <QPainter>

namespace vorn {

SoftSeparator::SoftSeparator(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContentsMargins(8, 0, 8, 0);
    Palette::repaintOnAppearanceChange(this);
}

void SoftSeparator::setOpacity(double opacity)
{
    if (opacity_ == opacity)
        return;
    opacity_ = opacity;
    update();
}

void SoftSeparator::paintEvent(QPaintEvent *)
{
    const QRectF line = QRectF(rect()).marginsRemoved(QMarginsF(8, 0, 8, 0));
    if (line.width() <= 0 || opacity_ <= 0)
        return;
    const QColor color = Palette::shared().color(NamedColor::separator);
    QLinearGradient gradient(line.topLeft(), line.topRight());
    // With a widget 116 wide the line spans x 8 to 108, so the colour is full from 28 to 58.
    gradient.setColorAt(0, Palette::withOpacity(color, 0));
    gradient.setColorAt(0.2, color);
    gradient.setColorAt(0.5, color);
    gradient.setColorAt(1, Palette::withOpacity(color, 0));
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.fillRect(line, gradient);
}

} // namespace vorn

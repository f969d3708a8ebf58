/*
 * Paints a rounded rectangle with a dashed outline and an optional fill, and puts back the
 * painter's earlier pen, brush and hints when it is done.
 */
#include "Views/Notebook/Shared/DashedShape.h"

#include <QPainter>

namespace vorn {

QPen DashedShape::pen() const
{
    QPen pen(stroke, lineWidth);
    pen.setDashPattern(dashPattern());
    return pen;
}

void DashedShape::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen());
    painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter.restore();
}

} // namespace vorn

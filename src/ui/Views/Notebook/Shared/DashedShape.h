#pragma once

#include <QColor>
#include <QList>
#include <QPen>
#include <QRectF>

#include <optional>

class QPainter;

namespace vorn {

// A dashed rounded outline of the division preview, painted by the drag overlay.
struct DashedShape {
    QRectF rect;
    std::optional<QColor> fill;
    QColor stroke;

    static constexpr double cornerRadius = 10;
    static constexpr double lineWidth = 1.5;
    // 4 points on, 3 off; Qt counts dashes in pen widths.
    static QList<qreal> dashPattern() { return {4 / lineWidth, 3 / lineWidth}; }

    QPen pen() const;
    void paint(QPainter &painter) const;
};

} // namespace vorn

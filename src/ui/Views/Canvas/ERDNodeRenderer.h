#pragma once

#include "Models/Canvas/CanvasNode.h"

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QString>

#include <optional>

class QPainter;

namespace vorn {

// Draws one table card in y-up canvas coordinates: the painter's transform maps canvas to the
// widget, flipped, so text and icons are drawn upright in a local flip of their own.
class ERDNodeRenderer {
public:
    enum class PortSide { left, right };

    static const QColor accent;
    // How far a card's shadow can reach past its frame, in canvas points.
    static double shadowReach();

    static void draw(QPainter &painter, const CanvasNode &node, const ERDTableData &tableData, bool isSelected,
                     std::optional<int> hoveredColumnIndex, bool isDark);

    // The vertical centre of the named column's row on the given side; none when no column has
    // that name.
    static std::optional<QPointF> portPosition(const QString &column, const CanvasNode &node,
                                               const ERDTableData &tableData, PortSide side);

    // A symbol as a ready image at `pointSize` canvas points in `color`, kept for the process by
    // name, size and colour; none for a name the icon table lacks.
    static std::optional<QPixmap> cachedSymbol(const QString &name, const QColor &color, double pointSize);

    // Text and images at a y-up canvas point, drawn upright; `origin` is their lower-left corner.
    static void drawText(QPainter &painter, const QString &text, const QFont &font, const QColor &color, QPointF origin);
    static void drawImage(QPainter &painter, const QPixmap &image, const QRectF &rect);

    ERDNodeRenderer() = delete;
};

} // namespace vorn

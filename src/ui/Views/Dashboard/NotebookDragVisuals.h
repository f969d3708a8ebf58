#pragma once

#include "Models/NotebookBlockKind.h"
#include "Shared/Symbol.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QFont;
class QPainter;

namespace vorn {

// The floating card of a block drag: what it shows, resolved when it is made, and where it
// lies in the coordinates of the widget that paints it. Painted by the drag overlay.
struct DragCard {
    QRectF frame;
    QString title;
    std::optional<Symbol> icon; // none when the symbol name is unknown: the card shows only the title
    double zPosition = 0;
    QColor background;
    QColor titleColor;

    static constexpr double cornerRadius = 8;
    static constexpr double iconX = 10, iconSize = 16, titleX = 32, titleTrailing = 12;
    static constexpr double shadowOpacity = 0.2, shadowBlur = 6, shadowOffsetY = 1; // downwards

    QRectF iconRect() const;
    QRectF titleRect() const;
    // The title cut with an ellipsis at the end to the title's width.
    QString displayedTitle() const;
    static QFont titleFont();
};

// Drawing shared by the notebook's and the dashboard's block drags.
namespace NotebookDragVisuals {

// A new card at origin (0, 0) of `size` (180 by 36 when none); the caller places it.
DragCard dragCard(const QString &title, QStringView iconName, std::optional<QSizeF> size, double zPosition);
QString dragIconName(NotebookBlockKind kind, bool filled);
// The scroll step for a pointer `point.y()` below the visible area's top edge: grows linearly
// from 0 at the inner border of an edge zone to `speed` at the edge, and beyond it outside.
double autoScrollDelta(QPointF point, double visibleHeight, double edgeZone, double speed);
void paintDragCard(QPainter &painter, const DragCard &card);

} // namespace NotebookDragVisuals

} // namespace vorn

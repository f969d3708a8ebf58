#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

class QPainter;

namespace vorn {

// The row's own drawing: its stripe, the light full-row tint of a selected row, and the framed
// cell of the active cell.
namespace CustomTableRowView {

QColor stripeColor(bool dark);
QColor rowSelectionColor(bool dark);
void drawStripe(QPainter &painter, const QRectF &rowRect, bool dark);
void drawFullRowSelection(QPainter &painter, const QRectF &rowRect, bool dark);
void drawCellSelection(QPainter &painter, const QRectF &cellRect, bool dark);

} // namespace CustomTableRowView

} // namespace vorn

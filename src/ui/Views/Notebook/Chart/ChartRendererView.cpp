/*
 * Holds what the chart views share: the points and type they draw, an antialiased painter for each
 * paint event, and a helper that fills bars. A paint event hands its painter to the subclass's
 * paintChart, and setData replaces the points and schedules a repaint.
 */
#include "Views/Notebook/Chart/ChartRendererView.h"

#include "Shared/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vorn {

ChartRendererView::ChartRendererView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent)
    : QWidget(parent), data_(std::move(data)), chartType_(chartType)
{
    setAttribute(Qt::WA_TranslucentBackground);
    Palette::repaintOnAppearanceChange(this);
}

void ChartRendererView::setData(QList<ChartDataPoint> data)
{
    data_ = std::move(data);
    update();
}

void ChartRendererView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintChart(painter);
}

void ChartRendererView::fillBar(QPainter &painter, const QRectF &rect, const QColor &color, bool rounded)
{
    if (rect.isEmpty())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (!rounded) {
        painter.drawRect(rect);
        return;
    }
    // The radius never exceeds half a side, so a bar 4 wide gets 2 rather than 3.
    const double radius = std::min({3.0, rect.width() / 2, rect.height() / 2});
    painter.drawRoundedRect(rect, radius, radius);
}

} // namespace vorn

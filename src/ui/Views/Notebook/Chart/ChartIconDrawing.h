#pragma once

#include "Models/ChartType.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace vorn {

// The schematic picture of each chart type in the accent colour, every position a fraction of
// the rectangle (y measured upwards from its bottom edge); only line widths, dot sizes, corner
// radii and the pie's margin are fixed. `mini` is the chart type button's tiny picture.
namespace ChartIconDrawing {

struct Colors {
    QColor stroke, fill, fillStrong, third;
};
// The accent colour at the alphas of the appearance.
Colors colors(const QColor &accent, bool dark);
void draw(ChartType type, const QRectF &rect, QPainter &painter, bool mini, bool dark);
// The same in the application's appearance and accent colour.
void draw(ChartType type, const QRectF &rect, QPainter &painter, bool mini);

} // namespace ChartIconDrawing

// The 14 x 12 picture inside the chart type button.
class ChartTypeMiniIcon final : public QWidget {
    Q_OBJECT
public:
    explicit ChartTypeMiniIcon(ChartType chartType, QWidget *parent = nullptr);
    ChartType chartType() const { return chartType_; }
    void setChartType(ChartType type);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChartType chartType_;
};

// The picture on a tile of the chart type popover.
class ChartTypeTileDrawingView final : public QWidget {
    Q_OBJECT
public:
    explicit ChartTypeTileDrawingView(ChartType chartType, QWidget *parent = nullptr);
    ChartType chartType() const { return chartType_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChartType chartType_;
};

} // namespace vorn

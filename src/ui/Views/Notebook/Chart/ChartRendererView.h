#pragma once

#include "Models/ChartDataPoint.h"
#include "Models/ChartType.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

class QPainter;

namespace vorn {

// A painted chart over a list of points. It keeps nothing between paints but its input: each
// paint derives the whole drawing from the points, the chart type and the size, and draws it
// without animation. Transparent: the host's background shows through.
class ChartRendererView : public QWidget {
    Q_OBJECT
public:
    // Where a mark is drawn at the current size and the colour it is filled with there.
    struct MarkProbe {
        QPointF centre;
        QColor color;
        // A bar's rectangle; empty for marks of other shapes.
        QRectF bounds;
    };

    const QList<ChartDataPoint> &data() const { return data_; }
    void setData(QList<ChartDataPoint> data);
    ChartType chartType() const { return chartType_; }

    // The centres of the marks this chart draws at its current size.
    virtual QList<MarkProbe> markProbes() const = 0;

protected:
    ChartRendererView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    virtual void paintChart(QPainter &painter) const = 0;

    // Fills `rect`, clipped to a radius-3 rounded rectangle when `rounded`.
    static void fillBar(QPainter &painter, const QRectF &rect, const QColor &color, bool rounded);

private:
    QList<ChartDataPoint> data_;
    ChartType chartType_;
};

} // namespace vorn

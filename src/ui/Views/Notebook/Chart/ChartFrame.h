#pragma once

#include "Models/ChartDataPoint.h"
#include "Views/Notebook/Chart/ChartGeometry.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class QPainter;

namespace vorn {

// The frame the column, line, area, histogram and scatter charts share, and whose value axis
// and legend the horizontal bar chart shares: a value axis with grid lines at the leading edge
// (or along the bottom), category labels at every stride-th point under the plot, and a legend
// of the series below when there are several. Layout is computed once per size and painted as is.
class ChartFrame {
public:
    enum class ValueAxis { leading, bottom };

    struct Options {
        ValueAxis valueAxis = ValueAxis::leading;
        bool percentLabels = false;
        bool legend = false;
        // Category labels under the plot (the bar chart has its label column instead).
        bool categoryAxis = true;
    };

    // Lays the frame out in `bounds` for `data` (the chart's input) on `scale`.
    ChartFrame(const QList<ChartDataPoint> &data, const QRectF &bounds, ChartGeometry::ValueScale scale, Options options);

    const QRectF &plot() const { return plot_; }
    const ChartGeometry::ValueScale &scale() const { return scale_; }
    int stride() const { return stride_; }
    const QStringList &categories() const { return categories_; }
    const QStringList &seriesNames() const { return seriesNames_; }
    // The rectangle of the legend below the plot (empty without one).
    const QRectF &legendRect() const { return legend_; }

    // The value labels' text, in the options' format.
    QString valueLabel(double value) const;

    // Grid lines and value labels, then category labels; the marks go on top of these.
    void paintAxes(QPainter &painter) const;
    void paintLegend(QPainter &painter) const;

    // Lays out and paints a legend of `names` coloured by their palette index in `rect`.
    static void paintLegend(QPainter &painter, const QRectF &rect, const QStringList &names);
    static double legendHeight(const QStringList &names, double width);

    static QFont labelFont();
    // Colour i of the series palette (the 16th series takes the first colour again).
    static QColor seriesColor(qsizetype index);
    static QColor accentColor();
    // The accent colour for -1, else the series' colour.
    static QColor markColor(qsizetype series);

private:
    QList<ChartDataPoint> data_;
    Options options_;
    ChartGeometry::ValueScale scale_;
    QStringList categories_;
    QStringList seriesNames_;
    int stride_ = 1;
    // The most a value label may take; longer ones are elided to it.
    double valueLabelWidth_ = 0;
    QRectF plot_;
    QRectF legend_;
};

} // namespace vorn

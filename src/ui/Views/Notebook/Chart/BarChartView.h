#pragma once

#include "Views/Notebook/Chart/ChartRendererView.h"

namespace vorn {

// Vertical columns of the three column types: side by side or stacked by series, 100% types as shares.
class BarChartView final : public ChartRendererView {
    Q_OBJECT
public:
    explicit BarChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent = nullptr);

    QList<MarkProbe> markProbes() const override;

protected:
    void paintChart(QPainter &painter) const override;
};

} // namespace vorn

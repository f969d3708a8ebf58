#pragma once

#include "Views/Notebook/Chart/ChartRendererView.h"

namespace vorn {

// One accent bar per point, points sharing an x stacked.
class HistogramChartView final : public ChartRendererView {
    Q_OBJECT
public:
    explicit HistogramChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent = nullptr);

    QList<MarkProbe> markProbes() const override;

protected:
    void paintChart(QPainter &painter) const override;
};

} // namespace vorn

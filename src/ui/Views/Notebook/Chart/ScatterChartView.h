#pragma once

#include "Views/Notebook/Chart/ChartRendererView.h"

namespace vorn {

// One accent point per point, x placed as categories in order of first appearance.
class ScatterChartView final : public ChartRendererView {
    Q_OBJECT
public:
    explicit ScatterChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent = nullptr);

    QList<MarkProbe> markProbes() const override;

protected:
    void paintChart(QPainter &painter) const override;
};

} // namespace vorn

#pragma once

#include "Views/Notebook/Chart/ChartRendererView.h"

namespace vorn {

// One line with its points per series, in data order; a series lacking a category has no point there.
class LineChartView final : public ChartRendererView {
    Q_OBJECT
public:
    explicit LineChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent = nullptr);

    QList<MarkProbe> markProbes() const override;

protected:
    void paintChart(QPainter &painter) const override;
};

} // namespace vorn

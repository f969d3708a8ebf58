#pragma once

#include "Views/Notebook/Chart/ChartRendererView.h"

namespace vorn {

// Horizontal bars of the three bar types beside a column of category labels, one per category.
class HorizontalBarChartView final : public ChartRendererView {
    Q_OBJECT
public:
    explicit HorizontalBarChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent = nullptr);

    QList<MarkProbe> markProbes() const override;

protected:
    void paintChart(QPainter &painter) const override;
};

} // namespace vorn

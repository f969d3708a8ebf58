#pragma once

#include "Views/Notebook/Chart/ChartRendererView.h"

namespace vorn {

// A ring of the positive points, coloured by their position among them, with a legend below.
class PieChartView final : public ChartRendererView {
    Q_OBJECT
public:
    explicit PieChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent = nullptr);

    QList<MarkProbe> markProbes() const override;

protected:
    void paintChart(QPainter &painter) const override;
};

} // namespace vorn

#pragma once

#include "Views/Notebook/Chart/ChartRendererView.h"

namespace vorn {

// Stacked areas, every series filled with zeros where it lacks a category; the 100% type as shares.
class AreaChartView final : public ChartRendererView {
    Q_OBJECT
public:
    explicit AreaChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent = nullptr);

    QList<MarkProbe> markProbes() const override;

protected:
    void paintChart(QPainter &painter) const override;
};

} // namespace vorn

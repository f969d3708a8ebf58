/*
 * Draws horizontal bars with their category labels in a column at the left. layoutBars splits the
 * width between labels and chart, and both markProbes and paintChart go through it, so probes and
 * painted bars agree. Painting goes from the axes over the bars and labels to the legend.
 */
#include "Views/Notebook/Chart/HorizontalBarChartView.h"

#include "Shared/Palette.h"
#include "Views/Notebook/Chart/ChartFrame.h"
#include "Views/Notebook/Chart/ChartGeometry.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vorn {

namespace {

constexpr double labelSpacing = 8;

struct BarLayout {
    ChartFrame frame;
    QList<ChartGeometry::BarMark> marks;
    QRectF labelColumn;
};

BarLayout layoutBars(const QList<ChartDataPoint> &data, ChartType type, const QRectF &bounds)
{
    // A hundred-percent chart uses the fixed unit scale and percent labels; the other types get a
    // scale derived from the extent of the displayed values.
    const bool hundredPercent = ChartGeometry::isHundredPercent(type);
    // Bars and extent use these display values, while the frame, style, label width and thickness
    // are taken from the original points.
    const QList<ChartDataPoint> display = ChartGeometry::barDisplayData(data, type);
    const ChartGeometry::BarStyle style = ChartGeometry::barStyle(data, type);
    const auto [low, high] = ChartGeometry::valueExtent(display, style.stacked);
    const double labelWidth = ChartGeometry::labelAreaWidth(data);
    // With a label width of 60 the chart's left edge moves in by 60 + 8 = 68; the other edges
    // stay.
    const QRectF chartBounds = bounds.adjusted(labelWidth + labelSpacing, 0, 0, 0);
    // The frame's own category axis is off because paintChart draws those labels itself.
    ChartFrame frame(data, chartBounds, hundredPercent ? ChartGeometry::unitScale() : ChartGeometry::niceScale(low, high),
                     {.valueAxis = ChartFrame::ValueAxis::bottom,
                      .percentLabels = hundredPercent,
                      .legend = ChartDataPoint::hasMultipleSeries(data),
                      .categoryAxis = false});
    QList<ChartGeometry::BarMark> marks = ChartGeometry::barMarks(display, frame.categories(), frame.seriesNames(), style,
                                                                  frame.scale(), frame.plot(),
                                                                  ChartGeometry::barThickness(data, type));
    // The labels stand beside the plot's rows, clear of the value labels and legend below it.
    const QRectF labelColumn(bounds.left(), frame.plot().top(), labelWidth, frame.plot().height());
    return {std::move(frame), std::move(marks), labelColumn};
}

} // namespace

HorizontalBarChartView::HorizontalBarChartView(QList<ChartDataPoint> data, ChartType chartType, QWidget *parent)
    : ChartRendererView(std::move(data), chartType, parent)
{
}

QList<ChartRendererView::MarkProbe> HorizontalBarChartView::markProbes() const
{
    QList<MarkProbe> probes;
    for (const ChartGeometry::BarMark &mark : layoutBars(data(), chartType(), rect()).marks)
        probes.append({mark.rect.center(), ChartFrame::markColor(mark.series), mark.rect});
    return probes;
}

void HorizontalBarChartView::paintChart(QPainter &painter) const
{
    const BarLayout layout = layoutBars(data(), chartType(), rect());
    layout.frame.paintAxes(painter);
    for (const ChartGeometry::BarMark &mark : layout.marks)
        fillBar(painter, mark.rect, ChartFrame::markColor(mark.series), mark.rounded);
    // Every category is labelled, right-aligned next to its row.
    const QStringList categories = layout.frame.categories();
    // Without categories the row height below would be a division by zero.
    if (!categories.isEmpty()) {
        painter.setFont(ChartFrame::labelFont());
        painter.setPen(Palette::shared().color(NamedColor::secondaryLabel));
        // The column is as high as the plot and is split evenly: 3 categories in 120 get rows of
        // 40, starting 0, 40 and 80 below its top.
        const double row = layout.labelColumn.height() / double(categories.size());
        for (qsizetype i = 0; i < categories.size(); ++i) {
            const QRectF cell(layout.labelColumn.left(), layout.labelColumn.top() + row * double(i), layout.labelColumn.width(), row);
            painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             ChartDataPoint{.x = categories.at(i)}.truncatedX());
        }
    }
    layout.frame.paintLegend(painter);
}

} // namespace vorn

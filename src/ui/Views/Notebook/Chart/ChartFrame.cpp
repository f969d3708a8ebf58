/*
 * Divides a chart's bounds into plot, axis labels and legend, then paints everything but the
 * marks. The constructor does the measuring: it takes the legend off the bottom, then the label
 * bands, and leaves the rest as the plot. Painting reuses those stored rectangles and the same
 * scale, so marks mapped through plot() and scale() line up with the grid. Legend measuring and
 * legend painting go through one layout function, which keeps the reserved height and the drawn
 * rows in agreement.
 */
#include "Views/Notebook/Chart/ChartFrame.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Views/Notebook/Chart/ChartNumberFormat.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

constexpr double legendSwatch = 8;
constexpr double legendGap = 4;
constexpr double legendItemSpacing = 12;
constexpr double legendRowHeight = 16;
constexpr double legendTopSpacing = 8;
// Between the value labels and the plot, and between the plot and the category labels.
constexpr double labelGap = 6;
// The most of the chart's width the value labels may take; longer labels are elided, so a
// huge value cannot squeeze the plot away.
constexpr double valueLabelShare = 1.0 / 3;

// One swatch with its name; the index points into the names and also picks the palette colour, so
// both survive wrapping.
struct LegendItem {
    QRectF swatch;
    QRectF text;
    qsizetype index;
};

// Flows the items left to right and wraps at the right edge. With a width of 100 and two names 40
// wide, each item takes 8 + 4 + 40 = 52; the second would start at 64 and end at 116, so it moves
// to the row at y = 16.
QList<LegendItem> legendItems(const QStringList &names, const QRectF &rect)
{
    const QFontMetricsF metrics(ChartFrame::labelFont());
    QList<LegendItem> items;
    double x = rect.left();
    double y = rect.top();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A name is cut to what one row can hold beside its swatch, and never below zero in a very
        // narrow rectangle.
        const double textWidth = std::min(metrics.horizontalAdvance(names.at(i)), std::max(rect.width() - legendSwatch - legendGap, 0.0));
        const double width = legendSwatch + legendGap + textWidth;
        // The first item of a row is not wrapped, even when it is too wide; otherwise it would
        // leave an empty row above it.
        if (x > rect.left() && x + width > rect.right()) {
            x = rect.left();
            y += legendRowHeight;
        }
        const double middle = y + legendRowHeight / 2;
        items.append({QRectF(x, middle - legendSwatch / 2, legendSwatch, legendSwatch),
                      QRectF(x + legendSwatch + legendGap, y, textWidth, legendRowHeight), i});
        x += width + legendItemSpacing;
    }
    return items;
}

} // namespace

// Measures with valueLabel, which reads options_, so the options must be set before the body runs.
// The scale is taken as given: its ticks decide how much room the labels need.
ChartFrame::ChartFrame(const QList<ChartDataPoint> &data, const QRectF &bounds, ChartGeometry::ValueScale scale, Options options)
    : data_(data),
      options_(options),
      scale_(std::move(scale)),
      categories_(ChartGeometry::categories(data)),
      seriesNames_(ChartDataPoint::seriesNames(data)),
      stride_(ChartDataPoint::xAxisStride(data, bounds.width()))
{
    const QFontMetricsF metrics(labelFont());
    double bottom = bounds.bottom();
    // The legend comes off first, since the plot and its label bands are measured up from what
    // remains.
    if (options_.legend) {
        const double height = legendHeight(seriesNames_, bounds.width());
        legend_ = QRectF(bounds.left(), bottom - height, bounds.width(), height);
        bottom -= height + legendTopSpacing;
    }
    const double labelHeight = metrics.height();
    const double maxLabelWidth = std::floor(bounds.width() * valueLabelShare);
    if (options_.valueAxis == ValueAxis::leading) {
        double labelWidth = 0;
        for (double tick : scale_.ticks)
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(valueLabel(tick)));
        // The gap counts towards the labels' share: at a width of 310 the share is 103, so labels
        // get at most 97 and the plot starts no further in than 103.
        valueLabelWidth_ = std::min(std::ceil(labelWidth), std::max(maxLabelWidth - labelGap, 0.0));
        const double categoryBand = options_.categoryAxis ? labelHeight + labelGap : 0;
        // Half a label's height stays free at the top, because the label of the highest tick is
        // centred on its grid line and would otherwise be cut off.
        plot_ = QRectF(QPointF(bounds.left() + valueLabelWidth_ + labelGap, bounds.top() + labelHeight / 2),
                       QPointF(bounds.right(), bottom - categoryBand));
    } else {
        // The last value label is centred on the plot's trailing edge: leave it half its width.
        valueLabelWidth_ = maxLabelWidth;
        const double lastWidth =
            scale_.ticks.isEmpty() ? 0 : std::min(metrics.horizontalAdvance(valueLabel(scale_.ticks.last())), valueLabelWidth_);
        plot_ = QRectF(QPointF(bounds.left(), bounds.top()), QPointF(bounds.right() - lastWidth / 2, bottom - labelHeight - labelGap));
    }
    // Bounds too small for the labels would give a negative size and turn the mapping around; the
    // plot collapses to zero instead.
    if (plot_.width() < 0)
        plot_.setWidth(0);
    if (plot_.height() < 0)
        plot_.setHeight(0);
}

QString ChartFrame::valueLabel(double value) const
{
    return options_.percentLabels ? ChartNumberFormat::percent(value) : ChartNumberFormat::compact(value);
}

void ChartFrame::paintAxes(QPainter &painter) const
{
    painter.save();
    const QFontMetricsF metrics(labelFont());
    painter.setFont(labelFont());
    const QColor grid = Palette::shared().color(NamedColor::separator);
    const QColor text = Palette::shared().color(NamedColor::secondaryLabel);
    // Along the bottom the labels stand side by side: each keeps to the room between two ticks.
    double labelRoom = valueLabelWidth_;
    // A row of n ticks has n - 1 spaces: five ticks over a plot 400 wide leave 400 / 4 - 6 = 94
    // for a label.
    if (options_.valueAxis == ValueAxis::bottom && scale_.ticks.size() > 1)
        labelRoom = std::min(labelRoom, std::max(plot_.width() / double(scale_.ticks.size() - 1) - labelGap, 0.0));
    for (double tick : scale_.ticks) {
        // The extra unit is slack for rounding, so a label that just fits is not elided.
        const QString label = metrics.elidedText(valueLabel(tick), Qt::ElideRight, labelRoom + 1);
        if (options_.valueAxis == ValueAxis::leading) {
            // Start is the bottom and end the top, because y grows downwards while values grow
            // upwards.
            const double y = scale_.map(tick, plot_.bottom(), plot_.top());
            painter.setPen(QPen(grid, 0.5));
            painter.drawLine(QPointF(plot_.left(), y), QPointF(plot_.right(), y));
            painter.setPen(text);
            painter.drawText(QRectF(0, y - metrics.height() / 2, plot_.left() - labelGap, metrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter, label);
        } else {
            const double x = scale_.map(tick, plot_.left(), plot_.right());
            painter.setPen(QPen(grid, 0.5));
            painter.drawLine(QPointF(x, plot_.top()), QPointF(x, plot_.bottom()));
            painter.setPen(text);
            const double width = metrics.horizontalAdvance(label) + 2;
            painter.drawText(QRectF(x - width / 2, plot_.bottom() + labelGap, width, metrics.height()), Qt::AlignCenter, label);
        }
    }
    if (options_.categoryAxis) {
        painter.setPen(text);
        // Without categories there is no band to compute, and the check avoids dividing by zero.
        const double band = categories_.isEmpty() ? 0 : plot_.width() / double(categories_.size());
        for (const ChartGeometry::CategoryLabel &label : ChartGeometry::categoryLabels(data_, stride_)) {
            const double centre = ChartGeometry::categoryCentre(label.category, categories_.size(), plot_);
            // A label may be wider than its band; it stays on one line and is cut at the frame.
            const double width = std::max(band, metrics.horizontalAdvance(label.text) + 2);
            painter.drawText(QRectF(centre - width / 2, plot_.bottom() + labelGap, width, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, label.text);
        }
    }
    painter.restore();
}

void ChartFrame::paintLegend(QPainter &painter) const
{
    // The names and width are those the constructor measured with, so the rows fill the reserved
    // rectangle.
    if (options_.legend)
        paintLegend(painter, legend_, seriesNames_);
}

void ChartFrame::paintLegend(QPainter &painter, const QRectF &rect, const QStringList &names)
{
    painter.save();
    painter.setFont(labelFont());
    const QFontMetricsF metrics(labelFont());
    for (const LegendItem &item : legendItems(names, rect)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(seriesColor(item.index));
        painter.drawEllipse(item.swatch);
        painter.setPen(Palette::shared().color(NamedColor::secondaryLabel));
        painter.drawText(item.text, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(names.at(item.index), Qt::ElideRight, item.text.width() + 1));
    }
    painter.restore();
}

// Runs the real layout in a rectangle of no height and takes the bottom of the last item: two rows
// give 32, no names give 0.
double ChartFrame::legendHeight(const QStringList &names, double width)
{
    const QList<LegendItem> items = legendItems(names, QRectF(0, 0, width, 0));
    return items.isEmpty() ? 0 : items.last().text.bottom();
}

QFont ChartFrame::labelFont()
{
    return TextStyles::font(TextStyle::caption);
}

QColor ChartFrame::seriesColor(qsizetype index)
{
    const SRGBColor color = ChartDataPoint::paletteColor(index);
    QColor result = QColor::fromRgb(QRgb(color.rgb));
    // The conversion from QRgb yields an opaque colour, so the palette's alpha has to be set
    // separately.
    result.setAlphaF(float(color.alpha));
    return result;
}

QColor ChartFrame::accentColor()
{
    return Palette::shared().color(NamedColor::controlAccent);
}

QColor ChartFrame::markColor(qsizetype series)
{
    // Marks and lines that are not coloured by series carry -1, which must not reach the palette
    // lookup.
    return series < 0 ? accentColor() : seriesColor(series);
}

} // namespace vorn

/*
 * Paints an empty chart: a faint grid, two dashed axes with arrowheads and a tag on each axis that
 * names its column or says that none is set. The plot rectangle is worked out from the widget's
 * current size, and the grid, axes and arrowheads are all derived from it. The axis inset reserves
 * a band on the left and at the bottom, and the tags are placed in those bands. Nothing is cached
 * between paints, so a resize needs no bookkeeping.
 */
#include "Views/Notebook/Chart/ChartEmptyStateView.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

// Free space above and to the right of the plot; the other two sides use the axis inset.
constexpr double plotMargin = 12;
constexpr double tagPaddingX = 8;
constexpr double tagPaddingY = 4;
constexpr double tagRadius = 4;
constexpr double captionSpacing = 6;

QFont tagFont()
{
    QFont font = TextStyles::font(TextStyle::caption2);
    font.setWeight(QFont::Medium);
    return font;
}

// The padding counts on both sides: a text 40 wide and 12 high gives a tag of 56 by 20. The font
// has to be the one the text is later drawn with, or the box will not fit it.
QSizeF tagSize(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text) + 2 * tagPaddingX, metrics.height() + 2 * tagPaddingY};
}

} // namespace

ChartEmptyStateView::ChartEmptyStateView(std::optional<QString> xAxisColumn, std::optional<QString> yAxisColumn,
                                         double axisInset, double gridSpacing, QWidget *parent)
    : QWidget(parent), xAxisColumn_(std::move(xAxisColumn)), yAxisColumn_(std::move(yAxisColumn)), axisInset_(axisInset),
      gridSpacing_(gridSpacing)
{
    Palette::repaintOnAppearanceChange(this);
}

// At 400 by 300 with an inset of 40 the plot runs from 40 to 388 across and from 12 to 260 down. A
// widget too small for its margins gives a rectangle with negative sides, for which the grid
// methods return empty lists.
QRectF ChartEmptyStateView::plotArea(QSizeF size) const
{
    return QRectF(QPointF(axisInset_, plotMargin), QPointF(size.width() - plotMargin, size.height() - axisInset_));
}

// Starts one step in from the y-axis and stops before the right edge, so no line covers the axis.
// With a plot from 40 to 388 and a spacing of 50 the lines stand at 90, 140 and so on up to 340.
// The spacing must be above zero for the loop to end.
QList<double> ChartEmptyStateView::verticalGridLines(QSizeF size) const
{
    const QRectF plot = plotArea(size);
    QList<double> lines;
    for (double x = plot.left() + gridSpacing_; x < plot.right(); x += gridSpacing_)
        lines.append(x);
    return lines;
}

// Counts upwards from the x-axis, so the list runs from the largest y to the smallest. For a plot
// from 12 to 260 and a spacing of 50 it holds 210, 160, 110 and 60.
QList<double> ChartEmptyStateView::horizontalGridLines(QSizeF size) const
{
    const QRectF plot = plotArea(size);
    QList<double> lines;
    for (double y = plot.bottom() - gridSpacing_; y > plot.top(); y -= gridSpacing_)
        lines.append(y);
    return lines;
}

void ChartEmptyStateView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = this->size();
    const QRectF plot = plotArea(size);
    const QColor secondary = Palette::shared().color(NamedColor::secondaryLabel);

    QPainterPath grid;
    for (double x : verticalGridLines(size)) {
        grid.moveTo(x, plot.top());
        grid.lineTo(x, plot.bottom());
    }
    for (double y : horizontalGridLines(size)) {
        grid.moveTo(plot.left(), y);
        grid.lineTo(plot.right(), y);
    }
    painter.strokePath(grid, QPen(Palette::withOpacity(secondary, 0.08), 0.5));

    const QColor axisColor = Palette::withOpacity(secondary, 0.3);
    QPen dashed(axisColor, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt measures dash patterns in pen widths; with a width of 1 this means 6 drawn and 4 left
    // open.
    dashed.setDashPattern({6, 4});
    dashed.setMiterLimit(10);
    painter.setPen(dashed);
    // Both axes are drawn outwards from the shared corner, so each begins there with a full dash.
    painter.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.left(), plot.top()));
    painter.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
    // The arrowheads need a solid pen, as their strokes are under 10 long and the dash pattern
    // would break them up.
    painter.setPen(QPen(axisColor, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    const QPointF up[] = {{plot.left() - 5, plot.top() + 8}, {plot.left(), plot.top()}, {plot.left() + 5, plot.top() + 8}};
    painter.drawPolyline(up, 3);
    const QPointF right[] = {{plot.right() - 8, plot.bottom() - 5}, {plot.right(), plot.bottom()}, {plot.right() - 8, plot.bottom() + 5}};
    painter.drawPolyline(right, 3);

    // The y tag reads bottom to top, centred in the left band.
    painter.save();
    // Moving the origin to the tag's centre before turning lets paintTag() draw at (0, 0) as if
    // the text were level. The restore below is needed because the x tag is placed in the widget's
    // own frame.
    painter.translate(axisInset_ / 2, size.height() / 2);
    painter.rotate(-90);
    paintTag(painter, QPointF(0, 0), yAxisColumn_.value_or(QStringLiteral("No Y-axis")), !yAxisColumn_);
    painter.restore();

    const QPointF xCentre((axisInset_ + size.width() - plotMargin) / 2, size.height() - axisInset_ / 2 + 2);
    if (xAxisColumn_) {
        const QFont captionFont = TextStyles::font(TextStyle::caption2);
        const QString caption = QStringLiteral("X-axis");
        const double captionWidth = QFontMetricsF(captionFont).horizontalAdvance(caption);
        const QSizeF tag = tagSize(*xAxisColumn_, tagFont());
        // Caption, gap and tag are centred as one group. With a caption of 30, a tag of 56 and a
        // centre at 214 the total is 92, so the group runs from 168 to 260 and the tag's own
        // centre is 232.
        const double total = captionWidth + captionSpacing + tag.width();
        const double left = xCentre.x() - total / 2;
        painter.setFont(captionFont);
        painter.setPen(Palette::shared().color(NamedColor::tertiaryLabel));
        painter.drawText(QRectF(left, xCentre.y() - tag.height() / 2, captionWidth + 1, tag.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
        paintTag(painter, QPointF(left + captionWidth + captionSpacing + tag.width() / 2, xCentre.y()), *xAxisColumn_, false);
    } else {
        paintTag(painter, xCentre, QStringLiteral("No X-axis"), true);
    }
}

// Draws the tag around its centre and restores the painter, so its pen, brush and font do not leak
// into the caller's drawing. A missing column gets a dashed outline and no fill, a present one a
// fill and no outline.
void ChartEmptyStateView::paintTag(QPainter &painter, QPointF centre, const QString &text, bool missing)
{
    const QFont font = missing ? TextStyles::font(TextStyle::caption2) : tagFont();
    const QSizeF size = tagSize(text, font);
    const QRectF rect(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
    painter.save();
    if (missing) {
        QPen pen(Palette::shared().color(NamedColor::quaternaryLabel), 1, Qt::CustomDashLine);
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the outline within the measured box; the filled variant has
        // no pen and uses the box as it is.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), tagRadius, tagRadius);
        painter.setPen(Palette::shared().color(NamedColor::tertiaryLabel));
    } else {
        painter.setPen(Qt::NoPen);
        // The quinary fill: the label colour at a low opacity.
        painter.setBrush(Palette::withOpacity(Palette::shared().color(NamedColor::label), 0.05));
        painter.drawRoundedRect(rect, tagRadius, tagRadius);
        painter.setPen(Palette::shared().color(NamedColor::secondaryLabel));
    }
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace vorn

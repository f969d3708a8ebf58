/*
 * Paints a small schematic picture for each chart type from fixed sample shapes, so no chart data
 * is read. A draw call moves the painter's origin to the rectangle's bottom-left corner, flips the
 * y axis, and hands a Canvas with the four accent shades to one picture function chosen by type.
 * The picture functions work out positions from the canvas width and height and paint through
 * Canvas's helpers or directly on its painter. The two widgets at the end call draw from their
 * paint events, so colours are resolved at each repaint.
 */
#include "Views/Notebook/Chart/ChartIconDrawing.h"

#include "Shared/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace vorn {

namespace ChartIconDrawing {

namespace {

// Draws in a frame whose origin is the rectangle's bottom-left corner with y growing upwards.
struct Canvas {
    // Held by reference, so a Canvas must not outlive the draw call whose painter it wraps.
    QPainter &p;
    double w, h;
    Colors c;

    // Takes two opposite corners, unlike rounded, which takes a corner and a size. The fill goes
    // first so the outline stays visible on top, and the brush is cleared so that drawRect does
    // not paint over the fill.
    void plain(double x0, double y0, double x1, double y1, const QColor &fillColor)
    {
        const QRectF r(x0, y0, x1 - x0, y1 - y0);
        p.fillRect(r, fillColor);
        p.setPen(QPen(c.stroke, 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    void rounded(double x, double y, double width, double height)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, width, height), 1.5, 1.5);
        p.fillPath(path, c.fill);
        p.strokePath(path, QPen(c.stroke, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    void dot(double x, double y, double diameter, const QColor &color)
    {
        QPainterPath path;
        path.addEllipse(QPointF(x, y), diameter / 2, diameter / 2);
        p.fillPath(path, color);
    }
    // Points are fractions of the canvas, scaled here to canvas units; dot, plain and rounded
    // expect units that are already scaled. Closing matters for paths to be filled, while open
    // ones serve as strokes.
    QPainterPath polyline(std::initializer_list<QPointF> points, bool close = false)
    {
        QPainterPath path;
        bool first = true;
        for (const QPointF &point : points) {
            const QPointF scaled(point.x() * w, point.y() * h);
            first ? path.moveTo(scaled) : path.lineTo(scaled);
            first = false;
        }
        if (close)
            path.closeSubpath();
        return path;
    }
    void strokeLine(const QPainterPath &path, double width)
    {
        p.strokePath(path, QPen(c.stroke, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
};

void verticalBars(Canvas &k)
{
    // Five columns and four gaps fill the width exactly: the gaps take 0.24 of it, leaving 0.152
    // for each column, and the last one ends at 4 * 0.212 + 0.152 = 1.
    const double g = 0.06 * k.w, c = (k.w - 4 * g) / 5;
    const double heights[] = {0.4, 0.7, 0.85, 0.55, 0.72};
    for (int i = 0; i < 5; ++i)
        k.rounded(i * (c + g), 0, c, heights[i] * k.h);
}

void stackedColumns(Canvas &k)
{
    const double g = 0.08 * k.w, c = (k.w - 3 * g) / 4;
    // Each pair holds the top of the lower segment and the top of the whole column, not two
    // segment heights: {0.3, 0.65} paints 0 to 0.3 strongly and 0.3 to 0.65 lightly.
    const double ab[][2] = {{0.3, 0.65}, {0.4, 0.85}, {0.25, 0.55}, {0.35, 0.75}};
    for (int i = 0; i < 4; ++i) {
        const double x = i * (c + g);
        k.plain(x, 0, x + c, ab[i][0] * k.h, k.c.fillStrong);
        k.plain(x, ab[i][0] * k.h, x + c, ab[i][1] * k.h, k.c.fill);
    }
}

void fullStackedColumns(Canvas &k)
{
    const double g = 0.06 * k.w, c = (k.w - 4 * g) / 5;
    // Only the dividing height varies, since the upper segment runs on to the full height in each
    // column.
    const double a[] = {0.4, 0.55, 0.35, 0.6, 0.45};
    for (int i = 0; i < 5; ++i) {
        const double x = i * (c + g);
        k.plain(x, 0, x + c, a[i] * k.h, k.c.fillStrong);
        k.plain(x, a[i] * k.h, x + c, k.h, k.c.fill);
    }
}

void horizontalBars(Canvas &k)
{
    const double g = 0.08 * k.h, t = (k.h - 3 * g) / 4;
    const double widths[] = {0.6, 0.85, 0.45, 0.72};
    // With y growing upwards, the first bar is placed by subtracting from the height, so index 0
    // is on top; the last one lands at h - 4t - 3g = 0.
    for (int i = 0; i < 4; ++i)
        k.rounded(0, k.h - (i + 1) * t - i * g, widths[i] * k.w, t);
}

// The three bars of the stacked bar pictures, top to bottom: their lower edges.
std::array<double, 3> barBottoms(const Canvas &k, double &t)
{
    const double g = 0.1 * k.h;
    t = (k.h - 2 * g) / 3;
    return {k.h - t, k.h - 2 * t - g, 0};
}

void stackedBars(Canvas &k)
{
    double t = 0;
    const auto bottoms = barBottoms(k, t);
    const double ab[][2] = {{0.35, 0.7}, {0.45, 0.85}, {0.3, 0.6}};
    for (int i = 0; i < 3; ++i) {
        k.plain(0, bottoms[i], ab[i][0] * k.w, bottoms[i] + t, k.c.fillStrong);
        k.plain(ab[i][0] * k.w, bottoms[i], ab[i][1] * k.w, bottoms[i] + t, k.c.fill);
    }
}

void fullStackedBars(Canvas &k)
{
    double t = 0;
    const auto bottoms = barBottoms(k, t);
    const double a[] = {0.45, 0.6, 0.35};
    for (int i = 0; i < 3; ++i) {
        k.plain(0, bottoms[i], a[i] * k.w, bottoms[i] + t, k.c.fillStrong);
        k.plain(a[i] * k.w, bottoms[i], k.w, bottoms[i] + t, k.c.fill);
    }
}

void line(Canvas &k, bool mini)
{
    const auto path = k.polyline({{0, 0.25}, {0.15, 0.5}, {0.35, 0.35}, {0.55, 0.7}, {0.75, 0.55}, {1, 0.8}});
    k.strokeLine(path, mini ? 1.5 : 2);
    if (mini)
        return;
    // The path holds one element per point, as it has only a move and straight lines, and its
    // coordinates are already scaled, so they go to dot unchanged.
    for (int i = 0; i < path.elementCount(); ++i)
        k.dot(path.elementAt(i).x, path.elementAt(i).y, 4, k.c.stroke);
}

void area(Canvas &k)
{
    // The filled shape adds the two baseline corners; the stroke below repeats just the upper
    // edge, which keeps the sides and the baseline without an outline.
    k.p.fillPath(k.polyline({{0, 0}, {0, 0.2}, {0.2, 0.5}, {0.4, 0.35}, {0.6, 0.7}, {0.8, 0.55}, {1, 0.75}, {1, 0}}, true), k.c.fill);
    k.strokeLine(k.polyline({{0, 0.2}, {0.2, 0.5}, {0.4, 0.35}, {0.6, 0.7}, {0.8, 0.55}, {1, 0.75}}), 1.5);
}

void fullArea(Canvas &k)
{
    // The upper band is traced along its lower edge from left to right, then back along its upper
    // edge. Its lower edge uses the same points as the top of the band below, so both must change
    // together or a gap or overlap appears.
    k.p.fillPath(k.polyline({{0, 0.45}, {0.25, 0.4}, {0.5, 0.55}, {0.75, 0.5}, {1, 0.6}, {1, 0.95}, {0.75, 0.8}, {0.5, 0.9}, {0.25, 0.75},
                             {0, 0.85}},
                            true),
                 k.c.fill);
    k.p.fillPath(k.polyline({{0, 0}, {0, 0.45}, {0.25, 0.4}, {0.5, 0.55}, {0.75, 0.5}, {1, 0.6}, {1, 0}}, true), k.c.fillStrong);
    k.strokeLine(k.polyline({{0, 0.45}, {0.25, 0.4}, {0.5, 0.55}, {0.75, 0.5}, {1, 0.6}}), 1);
    k.strokeLine(k.polyline({{0, 0.85}, {0.25, 0.75}, {0.5, 0.9}, {0.75, 0.8}, {1, 0.95}}), 1);
}

void histogram(Canvas &k)
{
    const double heights[] = {0.15, 0.3, 0.55, 0.85, 0.65, 0.35, 0.15};
    // Bins touch, with no gap between them, which sets this picture apart from the column ones.
    const double bin = k.w / 7;
    for (int i = 0; i < 7; ++i)
        k.plain(i * bin, 0, (i + 1) * bin, heights[i] * k.h, k.c.fill);
}

void scatter(Canvas &k)
{
    const double points[][2] = {{0.1, 0.2},  {0.2, 0.35}, {0.25, 0.15}, {0.35, 0.5}, {0.4, 0.4},  {0.5, 0.55},
                                {0.55, 0.7}, {0.6, 0.45}, {0.7, 0.65},  {0.75, 0.8}, {0.85, 0.6}, {0.9, 0.75}};
    // Centres scale with the canvas but the diameter stays at 5, so the dots remain round when the
    // rectangle is not square.
    for (const auto &point : points)
        k.dot(point[0] * k.w, point[1] * k.h, 5, k.c.stroke);
}

void pie(Canvas &k)
{
    const QPointF centre(0.5 * k.w, 0.5 * k.h);
    // The shorter side sets the radius, and the margin of 1 leaves room for the outline.
    const double r = std::min(k.w, k.h) / 2 - 1;
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Angles counter-clockwise from +x in the upward frame; QPainterPath's arcs run
    // counter-clockwise in a downward frame, so the sweep is negated under the flip.
    const struct {
        double from, to;
        QColor color;
    } slices[] = {{0, 0.8, k.c.fillStrong}, {0.8, 1.3, k.c.fill}, {1.3, 2.0, k.c.third}};
    for (const auto &slice : slices) {
        QPainterPath path(centre);
        // As the path starts at the centre, arcTo first adds a straight line to the start of the
        // arc; closing the path adds the second radius.
        path.arcTo(box, -slice.from * 180, -(slice.to - slice.from) * 180);
        path.closeSubpath();
        k.p.fillPath(path, slice.color);
        k.p.strokePath(path, QPen(k.c.stroke, 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
}

void pivotTable(Canvas &k)
{
    const double cw = k.w / 4, rh = k.h / 3;
    QColor grid = k.c.stroke;
    // Replaces the stroke's alpha instead of multiplying it, so the grid is equally faint in both
    // appearances.
    grid.setAlphaF(0.4);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QRectF cell(column * cw, row * rh, cw, rh);
            // Row 2 is the top row because y grows upwards; together with the left column it forms
            // the shaded header.
            if (column == 0 || row == 2)
                k.p.fillRect(cell, k.c.fill);
            k.p.setPen(QPen(grid, 0.5));
            k.p.setBrush(Qt::NoBrush);
            k.p.drawRect(cell);
        }
    }
}

} // namespace

Colors colors(const QColor &accent, bool dark)
{
    // The order must follow the fields of Colors: stroke, fill, fillStrong, third.
    return {Palette::withOpacity(accent, dark ? 0.7 : 0.55), Palette::withOpacity(accent, dark ? 0.35 : 0.2),
            Palette::withOpacity(accent, dark ? 0.5 : 0.35), Palette::withOpacity(accent, dark ? 0.15 : 0.1)};
}

void draw(ChartType type, const QRectF &rect, QPainter &painter, bool mini, bool dark)
{
    QColor accent = Palette::color(NamedColor::controlAccent, dark);
    accent.setAlphaF(1);
    // Saving and restoring keeps the flip, the render hint and the pens and brushes set by the
    // pictures from reaching the caller's later painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The translation has to come before the flip: a canvas y then lands at bottom - y, so in a
    // rectangle from 0 to 12 the canvas height 12 maps to 0, the top edge.
    painter.translate(rect.left(), rect.bottom());
    painter.scale(1, -1);
    Canvas canvas{painter, rect.width(), rect.height(), colors(accent, dark)};
    // Without a default case, a value outside the enumerators paints nothing.
    switch (type) {
    case ChartType::groupedColumn: verticalBars(canvas); break;
    case ChartType::stackedColumn: stackedColumns(canvas); break;
    case ChartType::hundredPercentStackedColumn: fullStackedColumns(canvas); break;
    case ChartType::groupedBar: horizontalBars(canvas); break;
    case ChartType::stackedBar: stackedBars(canvas); break;
    case ChartType::hundredPercentStackedBar: fullStackedBars(canvas); break;
    case ChartType::line: line(canvas, mini); break;
    case ChartType::stackedArea: area(canvas); break;
    case ChartType::hundredPercentStackedArea: fullArea(canvas); break;
    case ChartType::histogram: histogram(canvas); break;
    case ChartType::scatter: scatter(canvas); break;
    case ChartType::pie: pie(canvas); break;
    case ChartType::pivotTable: pivotTable(canvas); break;
    }
    painter.restore();
}

void draw(ChartType type, const QRectF &rect, QPainter &painter, bool mini)
{
    draw(type, rect, painter, mini, Palette::shared().isDarkMode());
}

} // namespace ChartIconDrawing

ChartTypeMiniIcon::ChartTypeMiniIcon(ChartType chartType, QWidget *parent) : QWidget(parent), chartType_(chartType)
{
    setFixedSize(14, 12);
    Palette::repaintOnAppearanceChange(this);
}

void ChartTypeMiniIcon::setChartType(ChartType type)
{
    chartType_ = type;
    update();
}

void ChartTypeMiniIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Converting to QRectF first makes bottom() equal top plus height, 12 here, where QRect's own
    // bottom() would give 11.
    ChartIconDrawing::draw(chartType_, QRectF(rect()), painter, true);
}

// Sets no size of its own; the picture stretches to whatever size the tile gets.
ChartTypeTileDrawingView::ChartTypeTileDrawingView(ChartType chartType, QWidget *parent) : QWidget(parent), chartType_(chartType)
{
    Palette::repaintOnAppearanceChange(this);
}

void ChartTypeTileDrawingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ChartIconDrawing::draw(chartType_, QRectF(rect()), painter, false);
}

} // namespace vorn

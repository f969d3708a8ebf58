#pragma once

#include "Utilities/AppearanceColors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>

namespace vorn {

// One point of a chart: its category or x value, its number and its series (may be empty).
struct ChartDataPoint {
    // Fresh for every point made, so views can tell points apart; never stored.
    QUuid id = QUuid::createUuid();
    QString x;
    double y = 0;
    QString series;

    // x for axis labels: at most 16 user-perceived characters, else the first 14 and "…".
    QString truncatedX() const;

    // The 15 series colours; the series at position i of seriesNames takes colour i % 15.
    static const std::array<SRGBColor, 15> &seriesPalette();
    static SRGBColor paletteColor(qsizetype index);

    // All pure: none changes its argument.
    static bool hasMultipleSeries(const QList<ChartDataPoint> &points);
    // Distinct series in order of first appearance.
    static QStringList seriesNames(const QList<ChartDataPoint> &points);
    // The points followed by a zero point for every missing (category, series) pair, category by
    // category in order of first appearance.
    static QList<ChartDataPoint> fillMissingSeries(const QList<ChartDataPoint> &points);
    // The filled points, each y its share of its category's total (0 when that total is <= 0).
    static QList<ChartDataPoint> normalized(const QList<ChartDataPoint> &points);
    // Label every stride-th point so that the labels fit a plot of the given width; at least 1.
    static int xAxisStride(const QList<ChartDataPoint> &points, double availableWidth);
};

// Counts user-perceived characters (graphemes) of a text.
qsizetype graphemeCount(const QString &text);

} // namespace vorn

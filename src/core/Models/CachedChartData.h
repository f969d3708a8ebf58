#pragma once

#include "Models/ChartDataPoint.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vorn {

// A chart block's last points, kept as JSON in the block's cachedResultJSON.
struct CachedChartData {
    struct Point {
        QString x;
        double y = 0;
        QString series;
        friend bool operator==(const Point &, const Point &) = default;
    };
    QList<Point> points;

    // Every point in order; the points' ids are not kept.
    static CachedChartData from(const QList<ChartDataPoint> &points);
    // The points in order, each with a new id.
    QList<ChartDataPoint> toChartData() const;

    // {"points":[{"x","y","series"}]}; none when a y is NaN or infinite (JSON has no form for it).
    std::optional<QString> jsonText() const;
    // None for text that is not this record, with every member of its type.
    static std::optional<CachedChartData> fromJSONText(QStringView text);

    friend bool operator==(const CachedChartData &, const CachedChartData &) = default;
};

} // namespace vorn

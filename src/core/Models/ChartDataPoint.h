#pragma once

#include <QString>
#include <QUuid>

namespace vorn {

// One point of a chart: its category or x value, its number and its series (may be empty).
struct ChartDataPoint {
    // Fresh for every point made, so views can tell points apart.
    QUuid id = QUuid::createUuid();
    QString x;
    double y = 0;
    QString series;
};

} // namespace vorn

#pragma once

#include "Models/ChartFieldDefinition.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// How a chart block draws its data. Coded by its raw value; two cases keep the legacy raw
// values "bar" and "area", and their case names are not raw values.
enum class ChartType {
    groupedColumn,
    stackedColumn,
    hundredPercentStackedColumn,
    groupedBar,
    stackedBar,
    hundredPercentStackedBar,
    line,
    stackedArea,
    hundredPercentStackedArea,
    histogram,
    scatter,
    pie,
    pivotTable,
};

// Declaration order.
inline constexpr std::array<ChartType, 13> allChartTypes{
    ChartType::groupedColumn, ChartType::stackedColumn, ChartType::hundredPercentStackedColumn,
    ChartType::groupedBar,    ChartType::stackedBar,    ChartType::hundredPercentStackedBar,
    ChartType::line,          ChartType::stackedArea,   ChartType::hundredPercentStackedArea,
    ChartType::histogram,     ChartType::scatter,       ChartType::pie,
    ChartType::pivotTable};
inline constexpr const auto &allCasesOf(ChartType) { return allChartTypes; }

QString rawValue(ChartType value);
// Exact, case-sensitive match of a whole raw value.
std::optional<ChartType> chartTypeFromRawValue(QStringView text);
QString displayName(ChartType value);
// The type's field slots, in panel order.
QList<ChartFieldDefinition> fieldDefinitions(ChartType value);

} // namespace vorn

#pragma once

#include "Database/FilterOperator.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The comparison of a chart or single-value filter. Coded by its raw value.
enum class ChartFilterOperator {
    equals,
    notEquals,
    greaterThan,
    greaterThanOrEquals,
    lessThan,
    lessThanOrEquals,
    like,
    isNull,
    isNotNull,
};

// Declaration order.
inline constexpr std::array<ChartFilterOperator, 9> allChartFilterOperators{
    ChartFilterOperator::equals,      ChartFilterOperator::notEquals,          ChartFilterOperator::greaterThan,
    ChartFilterOperator::greaterThanOrEquals, ChartFilterOperator::lessThan, ChartFilterOperator::lessThanOrEquals,
    ChartFilterOperator::like,        ChartFilterOperator::isNull,             ChartFilterOperator::isNotNull};
inline constexpr const auto &allCasesOf(ChartFilterOperator) { return allChartFilterOperators; }

QString rawValue(ChartFilterOperator value);
// Exact, case-sensitive match of a whole raw value.
std::optional<ChartFilterOperator> chartFilterOperatorFromRawValue(QStringView text);
QString displayName(ChartFilterOperator value);
// "=", "!=", ..., "ILIKE", "IS NULL", "IS NOT NULL".
QString sqlOperator(ChartFilterOperator value);
// False for the two null tests.
bool needsValue(ChartFilterOperator value);
// The engine-neutral operator the Convex filter documents are built from.
FilterOperator toFilterOperator(ChartFilterOperator value);

} // namespace vorn

#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The measure function of chart and single-value blocks. Stored and coded by its raw value.
enum class AggregationFunction { sum, average, count, countDistinct, min, max, none };

// Declaration order.
inline constexpr std::array<AggregationFunction, 7> allAggregationFunctions{
    AggregationFunction::sum, AggregationFunction::average, AggregationFunction::count,
    AggregationFunction::countDistinct, AggregationFunction::min, AggregationFunction::max,
    AggregationFunction::none};
inline constexpr const auto &allCasesOf(AggregationFunction) { return allAggregationFunctions; }

QString rawValue(AggregationFunction value);
// Exact, case-sensitive match of a whole raw value.
std::optional<AggregationFunction> aggregationFunctionFromRawValue(QStringView text);
// Appended to a column name to name its aggregate ("amount" + "_sum"); empty for none.
QString sqlAliasSuffix(AggregationFunction value);

} // namespace vorn

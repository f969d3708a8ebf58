#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

enum class ChartType;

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
QString displayName(AggregationFunction value);
// Appended to a column name to name its aggregate ("amount" + "_sum"); empty for none.
QString sqlAliasSuffix(AggregationFunction value);
// The aggregate over a double-quoted column ("SUM(\"amount\")"); count over "*" is COUNT(*),
// and none is the quoted column alone.
QString sqlExpression(AggregationFunction value, const QString &column);

// Plain substring tests on an engine's type name, lower-cased.
bool isNumericDataType(QStringView dataType);
bool isDateDataType(QStringView dataType);
// sum for a numeric column, else count; a pie counts whatever the column.
AggregationFunction defaultAggregation(QStringView dataType);
AggregationFunction defaultAggregation(QStringView dataType, ChartType chartType);
// What a column of that type is offered, in menu order.
QList<AggregationFunction> availableAggregations(QStringView dataType, std::optional<ChartType> chartType = std::nullopt);

} // namespace vorn

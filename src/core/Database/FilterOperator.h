#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The comparisons of the filter builder, in the order of its operator menu. Each driver decides
// what they mean in its query language.
enum class FilterOperator {
    equals,
    notEquals,
    startsWith,
    endsWith,
    greaterThan,
    greaterThanOrEquals,
    lessThan,
    lessThanOrEquals,
    like,
    ilike,
    notLike,
    isIn,
    isNull,
    isNotNull,
};

inline constexpr std::array<FilterOperator, 14> allFilterOperators{
    FilterOperator::equals,      FilterOperator::notEquals,
    FilterOperator::startsWith,  FilterOperator::endsWith,
    FilterOperator::greaterThan, FilterOperator::greaterThanOrEquals,
    FilterOperator::lessThan,    FilterOperator::lessThanOrEquals,
    FilterOperator::like,        FilterOperator::ilike,
    FilterOperator::notLike,     FilterOperator::isIn,
    FilterOperator::isNull,      FilterOperator::isNotNull};

// The text the filter builder shows: "equals", "not equals", ..., "greater or equals" (no
// "than"), "less than or equals", ..., "in", "is null", "is not null".
QString rawValue(FilterOperator filterOperator);
std::optional<FilterOperator> filterOperatorFromRawValue(QStringView text);

inline size_t qHash(FilterOperator value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

} // namespace vorn

/*
 * Maps each filter operator to its stored text, its label, its SQL spelling and the database
 * layer's own operator. The mappings are switches without a default, so a compiler that warns
 * about unhandled enumerators can point at a forgotten case. The last enumerator breaks out to the
 * return below the switch, which gives every path a result.
 */
#include "Models/ChartFilterOperator.h"

#include "Utilities/RawValue.h"

namespace vorn {

// These texts are what ChartFilterCondition writes to JSON, so changing one makes stored filters
// unreadable. They are not uniform ("greater or equals" but "less than or equals") and must be
// kept to the letter.
QString rawValue(ChartFilterOperator value)
{
    switch (value) {
    case ChartFilterOperator::equals:
        return QStringLiteral("equals");
    case ChartFilterOperator::notEquals:
        return QStringLiteral("not equals");
    case ChartFilterOperator::greaterThan:
        return QStringLiteral("greater than");
    case ChartFilterOperator::greaterThanOrEquals:
        return QStringLiteral("greater or equals");
    case ChartFilterOperator::lessThan:
        return QStringLiteral("less than");
    case ChartFilterOperator::lessThanOrEquals:
        return QStringLiteral("less than or equals");
    case ChartFilterOperator::like:
        return QStringLiteral("like");
    case ChartFilterOperator::isNull:
        return QStringLiteral("is null");
    case ChartFilterOperator::isNotNull:
        break;
    }
    return QStringLiteral("is not null");
}

// The candidates come from allChartFilterOperators, so a new operator has to be added to that
// array as well as to the switches.
std::optional<ChartFilterOperator> chartFilterOperatorFromRawValue(QStringView text)
{
    return fromRawValue(allChartFilterOperators, text);
}

// Labels for people only, free to change without touching stored data. The like operator reads
// "Contains" because sqlFragment puts a percent sign on both sides of its value.
QString displayName(ChartFilterOperator value)
{
    switch (value) {
    case ChartFilterOperator::equals:
        return QStringLiteral("Is equal to");
    case ChartFilterOperator::notEquals:
        return QStringLiteral("Is not equal to");
    case ChartFilterOperator::greaterThan:
        return QStringLiteral("Greater than");
    case ChartFilterOperator::greaterThanOrEquals:
        return QStringLiteral("Greater or equal to");
    case ChartFilterOperator::lessThan:
        return QStringLiteral("Less than");
    case ChartFilterOperator::lessThanOrEquals:
        return QStringLiteral("Less than or equal to");
    case ChartFilterOperator::like:
        return QStringLiteral("Contains");
    case ChartFilterOperator::isNull:
        return QStringLiteral("Is empty");
    case ChartFilterOperator::isNotNull:
        break;
    }
    return QStringLiteral("Is not empty");
}

// For like, ChartFilterCondition::sqlFragment writes ILIKE itself, as it also has to build the
// pattern; the two spellings must stay the same.
QString sqlOperator(ChartFilterOperator value)
{
    switch (value) {
    case ChartFilterOperator::equals:
        return QStringLiteral("=");
    case ChartFilterOperator::notEquals:
        return QStringLiteral("!=");
    case ChartFilterOperator::greaterThan:
        return QStringLiteral(">");
    case ChartFilterOperator::greaterThanOrEquals:
        return QStringLiteral(">=");
    case ChartFilterOperator::lessThan:
        return QStringLiteral("<");
    case ChartFilterOperator::lessThanOrEquals:
        return QStringLiteral("<=");
    case ChartFilterOperator::like:
        return QStringLiteral("ILIKE");
    case ChartFilterOperator::isNull:
        return QStringLiteral("IS NULL");
    case ChartFilterOperator::isNotNull:
        break;
    }
    return QStringLiteral("IS NOT NULL");
}

// Decides both whether sqlFragment appends a value and whether isComplete asks for one, so the two
// cannot disagree.
bool needsValue(ChartFilterOperator value)
{
    return value != ChartFilterOperator::isNull && value != ChartFilterOperator::isNotNull;
}

FilterOperator toFilterOperator(ChartFilterOperator value)
{
    switch (value) {
    case ChartFilterOperator::equals:
        return FilterOperator::equals;
    case ChartFilterOperator::notEquals:
        return FilterOperator::notEquals;
    case ChartFilterOperator::greaterThan:
        return FilterOperator::greaterThan;
    case ChartFilterOperator::greaterThanOrEquals:
        return FilterOperator::greaterThanOrEquals;
    case ChartFilterOperator::lessThan:
        return FilterOperator::lessThan;
    case ChartFilterOperator::lessThanOrEquals:
        return FilterOperator::lessThanOrEquals;
    // Becomes ilike, not like, so that matching ignores case here just as in the SQL text.
    case ChartFilterOperator::like:
        return FilterOperator::ilike;
    case ChartFilterOperator::isNull:
        return FilterOperator::isNull;
    case ChartFilterOperator::isNotNull:
        break;
    }
    return FilterOperator::isNotNull;
}

} // namespace vorn

/*
 * Turns a filter operator into its display text through a switch, and text back into an operator
 * by handing fromRawValue the array of cases.
 */
#include "Database/FilterOperator.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(FilterOperator filterOperator)
{
    switch (filterOperator) {
    case FilterOperator::equals: return QStringLiteral("equals");
    case FilterOperator::notEquals: return QStringLiteral("not equals");
    case FilterOperator::startsWith: return QStringLiteral("starts with");
    case FilterOperator::endsWith: return QStringLiteral("ends with");
    case FilterOperator::greaterThan: return QStringLiteral("greater than");
    case FilterOperator::greaterThanOrEquals: return QStringLiteral("greater or equals");
    case FilterOperator::lessThan: return QStringLiteral("less than");
    case FilterOperator::lessThanOrEquals: return QStringLiteral("less than or equals");
    case FilterOperator::like: return QStringLiteral("like");
    case FilterOperator::ilike: return QStringLiteral("ilike");
    case FilterOperator::notLike: return QStringLiteral("not like");
    case FilterOperator::isIn: return QStringLiteral("in");
    case FilterOperator::isNull: return QStringLiteral("is null");
    case FilterOperator::isNotNull: return QStringLiteral("is not null");
    }
    // Each enumerator returns above, so a new operator needs its own case; falling through to here
    // is undefined behaviour.
    Q_UNREACHABLE();
}

std::optional<FilterOperator> filterOperatorFromRawValue(QStringView text)
{
    // The array is the only set of candidates handed over, so a new operator has to be added there
    // as well as to the switch.
    return fromRawValue(allFilterOperators, text);
}

} // namespace vorn

/*
 * Builds one filter condition, giving it a fresh random id and moving both strings in instead of
 * copying them.
 */
#include "Database/FilterCondition.h"

namespace vorn {

FilterCondition::FilterCondition(FilterConjunction conjunction, QString field,
                                 FilterOperator filterOperator, QString value)
    : id(QUuid::createUuid()),
      conjunction(conjunction),
      field(std::move(field)),
      filterOperator(filterOperator),
      value(std::move(value))
{
}

} // namespace vorn

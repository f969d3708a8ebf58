#pragma once

#include "Database/FilterConjunction.h"
#include "Database/FilterOperator.h"

#include <QString>
#include <QUuid>

namespace vorn {

// One row of the table filter builder.
struct FilterCondition {
    // A fresh random id per created condition; copies keep it.
    QUuid id;
    FilterConjunction conjunction;
    // The column or document field the condition tests.
    QString field;
    FilterOperator filterOperator;
    // The operand exactly as typed; isNull and isNotNull ignore it.
    QString value;

    FilterCondition(FilterConjunction conjunction, QString field, FilterOperator filterOperator,
                    QString value);

    // All five fields, the id included: two conditions created alike are not equal.
    friend bool operator==(const FilterCondition &, const FilterCondition &) = default;
};

} // namespace vorn

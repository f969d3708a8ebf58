#include "Models/AggregationFunction.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(AggregationFunction value)
{
    switch (value) {
    case AggregationFunction::sum:
        return QStringLiteral("sum");
    case AggregationFunction::average:
        return QStringLiteral("average");
    case AggregationFunction::count:
        return QStringLiteral("count");
    case AggregationFunction::countDistinct:
        return QStringLiteral("countDistinct");
    case AggregationFunction::min:
        return QStringLiteral("min");
    case AggregationFunction::max:
        return QStringLiteral("max");
    case AggregationFunction::none:
        break;
    }
    return QStringLiteral("none");
}

std::optional<AggregationFunction> aggregationFunctionFromRawValue(QStringView text)
{
    return fromRawValue(allAggregationFunctions, text);
}

QString sqlAliasSuffix(AggregationFunction value)
{
    switch (value) {
    case AggregationFunction::sum:
        return QStringLiteral("_sum");
    case AggregationFunction::average:
        return QStringLiteral("_avg");
    case AggregationFunction::count:
        return QStringLiteral("_count");
    case AggregationFunction::countDistinct:
        return QStringLiteral("_count_distinct");
    case AggregationFunction::min:
        return QStringLiteral("_min");
    case AggregationFunction::max:
        return QStringLiteral("_max");
    case AggregationFunction::none:
        break;
    }
    return {};
}

} // namespace vorn

/*
 * Turns an aggregation choice into its stored text, its label, an alias suffix and a SQL
 * expression, and decides which choices suit a column. The suitability functions work from the
 * database's type name alone, sorting it into numeric, date or other by the words it contains. The
 * chart type then adjusts the result for pie charts. In each case the default picked for a column
 * is also in the list offered for it.
 */
#include "Models/AggregationFunction.h"

#include "Models/ChartType.h"
#include "Utilities/RawValue.h"
#include "Utilities/SQLIdentifier.h"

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
    // Leaves the switch for the shared return below, which therefore also answers for a value
    // outside the enumerators.
    case AggregationFunction::none:
        break;
    }
    return QStringLiteral("none");
}

std::optional<AggregationFunction> aggregationFunctionFromRawValue(QStringView text)
{
    return fromRawValue(allAggregationFunctions, text);
}

QString displayName(AggregationFunction value)
{
    switch (value) {
    case AggregationFunction::sum:
        return QStringLiteral("Sum");
    case AggregationFunction::average:
        return QStringLiteral("Average");
    case AggregationFunction::count:
        return QStringLiteral("Count");
    case AggregationFunction::countDistinct:
        return QStringLiteral("Count distinct");
    case AggregationFunction::min:
        return QStringLiteral("Min");
    case AggregationFunction::max:
        return QStringLiteral("Max");
    case AggregationFunction::none:
        break;
    }
    return QStringLiteral("No aggregation");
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
    // No aggregation adds no suffix, so a name it is appended to stays as it was.
    return {};
}

QString sqlExpression(AggregationFunction value, const QString &column)
{
    // Tested before quoting, since a quoted star would name a column called "*". Only count treats
    // the star specially; COUNT over a named column skips its NULLs, while COUNT(*) counts rows.
    if (value == AggregationFunction::count && column == u"*")
        return QStringLiteral("COUNT(*)");
    const QString quoted = doubleQuotedIdentifier(column);
    switch (value) {
    case AggregationFunction::sum:
        return QStringLiteral("SUM(") + quoted + u')';
    case AggregationFunction::average:
        return QStringLiteral("AVG(") + quoted + u')';
    case AggregationFunction::count:
        return QStringLiteral("COUNT(") + quoted + u')';
    case AggregationFunction::countDistinct:
        return QStringLiteral("COUNT(DISTINCT ") + quoted + u')';
    case AggregationFunction::min:
        return QStringLiteral("MIN(") + quoted + u')';
    case AggregationFunction::max:
        return QStringLiteral("MAX(") + quoted + u')';
    case AggregationFunction::none:
        break;
    }
    // Without an aggregation the expression is just the quoted column.
    return quoted;
}

namespace {
// Only the type name is lower-cased, so the needles must be given in lower case.
bool containsAny(QStringView dataType, std::initializer_list<const char16_t *> needles)
{
    const QString lower = dataType.toString().toLower();
    for (const char16_t *needle : needles) {
        if (lower.contains(QStringView(needle)))
            return true;
    }
    return false;
}
} // namespace

bool isNumericDataType(QStringView dataType)
{
    // MySQL names a result's integer fields by their protocol types ("tiny" to "longlong"),
    // matched whole: "long" is also the start of "longtext".
    static const QStringList mysqlIntegers{QStringLiteral("tiny"), QStringLiteral("short"), QStringLiteral("long"),
                                           QStringLiteral("longlong")};
    // "BIGINT(20)" matches through "int", wherever it stands in the name. "LONG" matches only
    // through the whole-name list, and "longtext" matches neither.
    return containsAny(dataType, {u"int", u"float", u"double", u"decimal", u"numeric", u"real", u"number", u"serial", u"money"}) ||
           mysqlIntegers.contains(dataType.toString(), Qt::CaseInsensitive);
}

bool isDateDataType(QStringView dataType)
{
    // "time" also catches names such as "datetime" and "timestamptz".
    return containsAny(dataType, {u"date", u"time", u"timestamp"});
}

AggregationFunction defaultAggregation(QStringView dataType)
{
    // Count is the fallback because it works on values of any type.
    return isNumericDataType(dataType) ? AggregationFunction::sum : AggregationFunction::count;
}

AggregationFunction defaultAggregation(QStringView dataType, ChartType chartType)
{
    // A pie chart starts with count even for a numeric column, where other charts start with sum.
    return chartType == ChartType::pie ? AggregationFunction::count : defaultAggregation(dataType);
}

QList<AggregationFunction> availableAggregations(QStringView dataType, std::optional<ChartType> chartType)
{
    using enum AggregationFunction;
    // The numeric test comes first, so a type name that matches both tests gets the full list.
    if (isNumericDataType(dataType))
        return {sum, average, count, countDistinct, min, max, none};
    // Dates can be ordered but not added up, so min and max are offered without sum and average.
    if (isDateDataType(dataType))
        return {count, countDistinct, min, max, none};
    // The chart type matters only here, for columns neither numeric nor date: "varchar" gains sum
    // on a pie chart. An absent chart type compares unequal and falls through to the shorter list.
    if (chartType == ChartType::pie)
        return {sum, count, countDistinct, none};
    return {count, countDistinct, none};
}

} // namespace vorn

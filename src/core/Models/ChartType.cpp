/*
 * Gives each chart type its stored text, its label and the field slots that its configuration
 * fills. The two text mappings list every type without a default, while the slot mapping names the
 * special types and lets the others share one pair of slots. Stored text and label are
 * independent, so a label can change without affecting saved charts.
 */
#include "Models/ChartType.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(ChartType value)
{
    switch (value) {
    // Not to be confused with groupedBar below, whose text is "groupedBar". Exchanging the two
    // would make saved charts load as the other type.
    case ChartType::groupedColumn:
        return QStringLiteral("bar");
    case ChartType::stackedColumn:
        return QStringLiteral("stackedColumn");
    case ChartType::hundredPercentStackedColumn:
        return QStringLiteral("hundredPercentStackedColumn");
    case ChartType::groupedBar:
        return QStringLiteral("groupedBar");
    case ChartType::stackedBar:
        return QStringLiteral("stackedBar");
    case ChartType::hundredPercentStackedBar:
        return QStringLiteral("hundredPercentStackedBar");
    case ChartType::line:
        return QStringLiteral("line");
    case ChartType::stackedArea:
        return QStringLiteral("area");
    case ChartType::hundredPercentStackedArea:
        return QStringLiteral("hundredPercentStackedArea");
    case ChartType::histogram:
        return QStringLiteral("histogram");
    case ChartType::scatter:
        return QStringLiteral("scatter");
    case ChartType::pie:
        return QStringLiteral("pie");
    case ChartType::pivotTable:
        break;
    }
    return QStringLiteral("pivotTable");
}

// Goes by the stored texts, not the enumerator names: "bar" yields groupedColumn, whereas
// "groupedColumn" yields nothing.
std::optional<ChartType> chartTypeFromRawValue(QStringView text)
{
    return fromRawValue(allChartTypes, text);
}

QString displayName(ChartType value)
{
    switch (value) {
    case ChartType::groupedColumn:
        return QStringLiteral("Grouped column");
    case ChartType::stackedColumn:
        return QStringLiteral("Stacked column");
    case ChartType::hundredPercentStackedColumn:
        return QStringLiteral("100% Stacked column");
    case ChartType::groupedBar:
        return QStringLiteral("Grouped bar");
    case ChartType::stackedBar:
        return QStringLiteral("Stacked bar");
    case ChartType::hundredPercentStackedBar:
        return QStringLiteral("100% Stacked bar");
    case ChartType::line:
        return QStringLiteral("Line");
    case ChartType::stackedArea:
        return QStringLiteral("Stacked area");
    case ChartType::hundredPercentStackedArea:
        return QStringLiteral("100% Stacked area");
    case ChartType::histogram:
        return QStringLiteral("Histogram");
    case ChartType::scatter:
        return QStringLiteral("Scatter");
    case ChartType::pie:
        return QStringLiteral("Pie");
    case ChartType::pivotTable:
        break;
    }
    return QStringLiteral("Pivot table");
}

// The keys are what a configuration stores its columns under, so they must stay stable; labels may
// vary by type, and the order of the list is the order in the panel.
QList<ChartFieldDefinition> fieldDefinitions(ChartType value)
{
    using enum ChartFieldDefinition::Cardinality;
    // Every slot made here offers all columns of the source, numeric or not.
    const auto slot = [](const char16_t *key, const char16_t *label, ChartFieldDefinition::Cardinality cardinality) {
        return ChartFieldDefinition{QString::fromUtf16(key), QString::fromUtf16(label), cardinality,
                                    ChartFieldDefinition::ColumnFilter::all};
    };
    switch (value) {
    // The only type without a measure slot, so none of its columns carries an aggregation.
    case ChartType::histogram:
        return {slot(u"xAxis", u"X-axis", single)};
    case ChartType::scatter:
        return {slot(u"xAxis", u"X-axis", single), slot(u"yAxis", u"Y-axis", single)};
    // Same keys as the scatter chart under other labels, so both types find their columns in the
    // same places.
    case ChartType::pie:
        return {slot(u"xAxis", u"Label", single), slot(u"yAxis", u"Size", single)};
    // All three slots take several columns, but only "values" counts as a measure in
    // isMeasureField.
    case ChartType::pivotTable:
        return {slot(u"rows", u"Rows", multiple), slot(u"columns", u"Columns", multiple),
                slot(u"values", u"Values", multiple)};
    // Nine types end here. A new type does too without any compiler warning, so check whether this
    // pair suits it.
    default:
        // The category pair of the column, bar, line and area charts.
        return {slot(u"xAxis", u"X-axis", single), slot(u"yAxis", u"Y-axis", multiple)};
    }
}

} // namespace vorn

#pragma once

#include <QString>

namespace vorn {

// One field slot of a chart type: the key under which a configuration keeps its columns.
struct ChartFieldDefinition {
    enum class Cardinality { single, multiple };
    // Which of the source's columns the configuration panel offers for the slot.
    enum class ColumnFilter { all, numeric };

    QString key;
    QString label;
    Cardinality cardinality = Cardinality::single;
    ColumnFilter columnFilter = ColumnFilter::all;

    // Measures ("yAxis", "values") carry aggregations; every other slot is a dimension.
    bool isMeasureField() const { return key == u"yAxis" || key == u"values"; }

    friend bool operator==(const ChartFieldDefinition &, const ChartFieldDefinition &) = default;
};

} // namespace vorn

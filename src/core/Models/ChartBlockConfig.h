#pragma once

#include "Models/AggregationFunction.h"
#include "Models/ChartFilterCondition.h"
#include "Models/ChartType.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// A chart block's configuration, kept as JSON in the block's configJSON. A chart drawn from a
// query block keeps empty texts in the connection members and the query block's output name in
// connectionName and tableName.
struct ChartBlockConfig {
    QString connectionKeychainId;
    QString connectionName;
    // A DatabaseType's raw value.
    QString databaseType;
    QString databaseName;
    std::optional<QString> schemaName;
    QString tableName;
    // Slot key (a ChartFieldDefinition's key) to its columns.
    QMap<QString, QStringList> fields;
    // Slot key to column to the column's aggregation.
    QMap<QString, QMap<QString, AggregationFunction>> fieldAggregations;
    ChartType chartType = ChartType::groupedColumn;
    qint64 rowLimit = 500;
    QList<ChartFilterCondition> filters;
    // The id (canonical upper-case text) of the query block whose last result is drawn.
    std::optional<QString> sourceQueryBlockId;

    // The first column of slot "xAxis" / "yAxis"; setting stores a one-column slot, setting
    // none removes the slot.
    std::optional<QString> xAxisColumn() const { return firstColumn(QStringLiteral("xAxis")); }
    std::optional<QString> yAxisColumn() const { return firstColumn(QStringLiteral("yAxis")); }
    void setXAxisColumn(const std::optional<QString> &column) { setOnlyColumn(QStringLiteral("xAxis"), column); }
    void setYAxisColumn(const std::optional<QString> &column) { setOnlyColumn(QStringLiteral("yAxis"), column); }

    std::optional<AggregationFunction> aggregation(const QString &field, const QString &column) const;
    void setAggregation(AggregationFunction aggregation, const QString &field, const QString &column);

    // Every member in declaration order, schemaName and sourceQueryBlockId only when set.
    nlohmann::ordered_json toJson() const;
    // None when a required member is missing or null, a member has the wrong type, or a chart
    // type, operator, aggregation or filter id is not one of its values. Without "fields" the
    // legacy "xAxisColumn" and "yAxisColumn" fill the two axis slots.
    static std::optional<ChartBlockConfig> fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const ChartBlockConfig &, const ChartBlockConfig &) = default;

private:
    std::optional<QString> firstColumn(const QString &slot) const;
    void setOnlyColumn(const QString &slot, const std::optional<QString> &column);
};

} // namespace vorn

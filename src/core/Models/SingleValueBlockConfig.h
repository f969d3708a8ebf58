#pragma once

#include "Models/AggregationFunction.h"
#include "Models/ChartFilterCondition.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// A single-value block's configuration, kept as JSON in the block's configJSON: one aggregate
// of a table's column, or of a query block's last result. A value drawn from a query block keeps
// empty texts in the connection members and the query block's output name in connectionName and
// tableName.
struct SingleValueBlockConfig {
    QString connectionKeychainId;
    QString connectionName;
    // A DatabaseType's raw value.
    QString databaseType;
    QString databaseName;
    std::optional<QString> schemaName;
    QString tableName;
    std::optional<QString> column;
    AggregationFunction aggregation = AggregationFunction::count;
    QList<ChartFilterCondition> filters;
    // The caption; when absent the display chooses its own.
    std::optional<QString> label;
    // The id (canonical upper-case text) of the query block whose last result is aggregated.
    std::optional<QString> sourceQueryBlockId;

    // Every member in declaration order, the optional ones only when set.
    nlohmann::ordered_json toJson() const;
    // No defaults on reading: none unless every non-optional member (aggregation and filters
    // included) is there with its type and values.
    static std::optional<SingleValueBlockConfig> fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const SingleValueBlockConfig &, const SingleValueBlockConfig &) = default;
};

} // namespace vorn

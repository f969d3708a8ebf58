#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// A query block's configuration, kept as JSON in the block's configJSON: the query, where it
// runs, and the name its last result is offered under to chart and single-value blocks.
struct QueryBlockConfig {
    QString connectionKeychainId;
    QString connectionName;
    // A DatabaseType's raw value.
    QString databaseType;
    QString databaseName;
    std::optional<QString> schemaName;
    QString queryText;
    QString outputName;
    qint64 rowLimit = 500;

    // Every member in declaration order, schemaName only when set.
    nlohmann::ordered_json toJson() const;
    // No defaults on reading: none unless every member but schemaName is there with its type.
    static std::optional<QueryBlockConfig> fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const QueryBlockConfig &, const QueryBlockConfig &) = default;
};

} // namespace vorn

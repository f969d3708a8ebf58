#pragma once

#include "Protocols/QueryOrigin.h"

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
    // Whether a person wrote the text. The agent's text stays untyped, wherever and whenever the
    // block runs, until a person changes it. Stored as "writtenByAgent": true, and only then, so
    // a person's block is stored as before and a block stored without it is a person's.
    QueryOrigin origin = QueryOrigin::typed;

    // Every member in declaration order, schemaName and the agent's mark only when set.
    nlohmann::ordered_json toJson() const;
    // No defaults on reading: none unless every member but the optional ones is there with its
    // type.
    static std::optional<QueryBlockConfig> fromJson(const nlohmann::ordered_json &json);

    friend bool operator==(const QueryBlockConfig &, const QueryBlockConfig &) = default;
};

} // namespace vorn

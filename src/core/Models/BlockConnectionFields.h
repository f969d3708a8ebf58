#pragma once

#include "Utilities/JSONObjectReader.h"

#include <nlohmann/json.hpp>

namespace vorn::BlockConnectionFields {

// The connection a block reads from, as every block configuration stores it: keychain id,
// name, engine, database and optional schema, first in the object and in this order.
template <typename Config>
void write(nlohmann::ordered_json &json, const Config &config)
{
    json["connectionKeychainId"] = JSONObjectReader::string(config.connectionKeychainId);
    json["connectionName"] = JSONObjectReader::string(config.connectionName);
    json["databaseType"] = JSONObjectReader::string(config.databaseType);
    json["databaseName"] = JSONObjectReader::string(config.databaseName);
    if (config.schemaName)
        json["schemaName"] = JSONObjectReader::string(*config.schemaName);
}

template <typename Config>
void read(JSONObjectReader &reader, Config &config)
{
    config.connectionKeychainId = reader.requiredString("connectionKeychainId");
    config.connectionName = reader.requiredString("connectionName");
    config.databaseType = reader.requiredString("databaseType");
    config.databaseName = reader.requiredString("databaseName");
    config.schemaName = reader.optionalString("schemaName");
}

} // namespace vorn::BlockConnectionFields

#include "Models/QueryBlockConfig.h"

#include "Utilities/JSONObjectReader.h"

namespace vorn {

using Json = nlohmann::ordered_json;

Json QueryBlockConfig::toJson() const
{
    Json json = Json::object();
    json["connectionKeychainId"] = JSONObjectReader::string(connectionKeychainId);
    json["connectionName"] = JSONObjectReader::string(connectionName);
    json["databaseType"] = JSONObjectReader::string(databaseType);
    json["databaseName"] = JSONObjectReader::string(databaseName);
    if (schemaName)
        json["schemaName"] = JSONObjectReader::string(*schemaName);
    json["queryText"] = JSONObjectReader::string(queryText);
    json["outputName"] = JSONObjectReader::string(outputName);
    json["rowLimit"] = rowLimit;
    return json;
}

std::optional<QueryBlockConfig> QueryBlockConfig::fromJson(const Json &json)
{
    JSONObjectReader reader(json);
    QueryBlockConfig config;
    config.connectionKeychainId = reader.requiredString("connectionKeychainId");
    config.connectionName = reader.requiredString("connectionName");
    config.databaseType = reader.requiredString("databaseType");
    config.databaseName = reader.requiredString("databaseName");
    config.schemaName = reader.optionalString("schemaName");
    config.queryText = reader.requiredString("queryText");
    config.outputName = reader.requiredString("outputName");
    config.rowLimit = reader.requiredInteger("rowLimit");
    if (!reader.ok())
        return std::nullopt;
    return config;
}

} // namespace vorn

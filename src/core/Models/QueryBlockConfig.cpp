/*
 * Writes a query block's configuration to ordered JSON and reads it back. The two methods must
 * agree on member names, and BlockConnectionFields handles the connection members in both
 * directions.
 */
#include "Models/QueryBlockConfig.h"

#include "Models/BlockConnectionFields.h"
#include "Utilities/JSONObjectReader.h"

namespace vorn {

using Json = nlohmann::ordered_json;

Json QueryBlockConfig::toJson() const
{
    Json json = Json::object();
    // ordered_json keeps insertion order, so the order of these statements is the order of the
    // output.
    BlockConnectionFields::write(json, *this);
    json["queryText"] = JSONObjectReader::string(queryText);
    json["outputName"] = JSONObjectReader::string(outputName);
    json["rowLimit"] = rowLimit;
    if (origin == QueryOrigin::untyped)
        json["writtenByAgent"] = true;
    return json;
}

std::optional<QueryBlockConfig> QueryBlockConfig::fromJson(const Json &json)
{
    JSONObjectReader reader(json);
    QueryBlockConfig config;
    BlockConnectionFields::read(reader, config);
    config.queryText = reader.requiredString("queryText");
    config.outputName = reader.requiredString("outputName");
    config.rowLimit = reader.requiredInteger("rowLimit");
    config.origin = reader.optionalBoolean("writtenByAgent").value_or(false) ? QueryOrigin::untyped : QueryOrigin::typed;
    // Asked once after all reads; until then config may be only partly filled.
    if (!reader.ok())
        return std::nullopt;
    return config;
}

} // namespace vorn

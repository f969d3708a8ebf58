/*
 * Converts a single-value block's configuration to and from ordered JSON. BlockConnectionFields
 * handles the connection members in both directions, the code here the rest. Reading gathers the
 * members first, checks the reader once and then decodes the aggregation and filters, so the
 * caller gets a whole configuration or none.
 */
#include "Models/SingleValueBlockConfig.h"

#include "Models/BlockConnectionFields.h"
#include "Utilities/JSONObjectReader.h"

namespace vorn {

using Json = nlohmann::ordered_json;

Json SingleValueBlockConfig::toJson() const
{
    Json json = Json::object();
    BlockConnectionFields::write(json, *this);
    json["tableName"] = JSONObjectReader::string(tableName);
    if (column)
        json["column"] = JSONObjectReader::string(*column);
    json["aggregation"] = JSONObjectReader::string(rawValue(aggregation));
    json["filters"] = ChartFilterCondition::listToJson(filters);
    if (label)
        json["label"] = JSONObjectReader::string(*label);
    if (sourceQueryBlockId)
        json["sourceQueryBlockId"] = JSONObjectReader::string(*sourceQueryBlockId);
    return json;
}

std::optional<SingleValueBlockConfig> SingleValueBlockConfig::fromJson(const Json &json)
{
    JSONObjectReader reader(json);
    SingleValueBlockConfig config;
    BlockConnectionFields::read(reader, config);
    config.tableName = reader.requiredString("tableName");
    config.column = reader.optionalString("column");
    const QString aggregation = reader.requiredString("aggregation");
    const Json *filters = reader.member("filters", true);
    config.label = reader.optionalString("label");
    config.sourceQueryBlockId = reader.optionalString("sourceQueryBlockId");
    // One check covers all the reads above, and it has to come before filters is dereferenced.
    if (!reader.ok())
        return std::nullopt;
    const auto known = aggregationFunctionFromRawValue(aggregation);
    auto decodedFilters = ChartFilterCondition::listFromJson(*filters);
    // An unknown aggregation name or an undecodable filter list rejects the whole configuration;
    // the default count is never used in its place.
    if (!known || !decodedFilters)
        return std::nullopt;
    config.aggregation = *known;
    config.filters = std::move(*decodedFilters);
    return config;
}

} // namespace vorn

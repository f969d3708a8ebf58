/*
 * Looks up and edits a chart's slots and converts the whole configuration to and from JSON.
 * Writing fills an ordered object, so the keys come out in the order of the statements. Reading
 * fails in two ways: shapes and raw values tested here return none at once, while values taken
 * through the reader's accessors are stored first and judged together by the ok() call at the end.
 */
#include "Models/ChartBlockConfig.h"

#include "Models/BlockConnectionFields.h"
#include "Utilities/JSONObjectReader.h"

namespace vorn {

using Json = nlohmann::ordered_json;

std::optional<AggregationFunction> ChartBlockConfig::aggregation(const QString &field, const QString &column) const
{
    // An unknown slot and a slot without an entry for the column both give none.
    const auto slot = fieldAggregations.constFind(field);
    if (slot == fieldAggregations.constEnd())
        return std::nullopt;
    const auto found = slot->constFind(column);
    if (found == slot->constEnd())
        return std::nullopt;
    return *found;
}

void ChartBlockConfig::setAggregation(AggregationFunction aggregation, const QString &field, const QString &column)
{
    // operator[] creates the slot's inner map on first use, and insert replaces an earlier
    // aggregation of the same column.
    fieldAggregations[field].insert(column, aggregation);
}

std::optional<QString> ChartBlockConfig::firstColumn(const QString &slot) const
{
    const auto found = fields.constFind(slot);
    // A slot can exist with an empty list, since fromJson keeps an empty array as one, and first()
    // needs an element.
    if (found == fields.constEnd() || found->isEmpty())
        return std::nullopt;
    return found->first();
}

void ChartBlockConfig::setOnlyColumn(const QString &slot, const std::optional<QString> &column)
{
    // Replaces the whole list, so a slot of several columns ends with one. None drops the key
    // instead of storing an empty list, which toJson would write as an empty array and operator==
    // would count as a difference.
    if (column)
        fields.insert(slot, QStringList{*column});
    else
        fields.remove(slot);
}

Json ChartBlockConfig::toJson() const
{
    Json json = Json::object();
    BlockConnectionFields::write(json, *this);
    json["tableName"] = JSONObjectReader::string(tableName);
    Json slotObjects = Json::object();
    // QMap iterates in ascending key order, so slots are written sorted however they were
    // inserted; the columns inside a slot keep their list order.
    for (auto slot = fields.cbegin(); slot != fields.cend(); ++slot) {
        Json columns = Json::array();
        for (const QString &column : *slot)
            columns.push_back(JSONObjectReader::string(column));
        slotObjects[slot.key().toStdString()] = std::move(columns);
    }
    json["fields"] = std::move(slotObjects);
    Json aggregations = Json::object();
    for (auto slot = fieldAggregations.cbegin(); slot != fieldAggregations.cend(); ++slot) {
        Json columns = Json::object();
        for (auto column = slot->cbegin(); column != slot->cend(); ++column)
            columns[column.key().toStdString()] = JSONObjectReader::string(rawValue(column.value()));
        aggregations[slot.key().toStdString()] = std::move(columns);
    }
    json["fieldAggregations"] = std::move(aggregations);
    json["chartType"] = JSONObjectReader::string(rawValue(chartType));
    json["rowLimit"] = rowLimit;
    json["filters"] = ChartFilterCondition::listToJson(filters);
    if (sourceQueryBlockId)
        json["sourceQueryBlockId"] = JSONObjectReader::string(*sourceQueryBlockId);
    return json;
}

std::optional<ChartBlockConfig> ChartBlockConfig::fromJson(const Json &json)
{
    JSONObjectReader reader(json);
    ChartBlockConfig config;
    BlockConnectionFields::read(reader, config);
    config.tableName = reader.requiredString("tableName");
    if (const auto chartType = reader.optionalString("chartType")) {
        // Without a chart type the member's default stays, but a text that names no known type
        // rejects the whole configuration.
        const auto known = chartTypeFromRawValue(*chartType);
        if (!known)
            return std::nullopt;
        config.chartType = *known;
    }
    // Repeats the default of the rowLimit member in the header; the two have to change together.
    config.rowLimit = reader.optionalInteger("rowLimit").value_or(500);
    if (const Json *filters = reader.member("filters", false)) {
        auto decoded = ChartFilterCondition::listFromJson(*filters);
        if (!decoded)
            return std::nullopt;
        config.filters = std::move(*decoded);
    }
    if (const Json *aggregations = reader.member("fieldAggregations", false)) {
        if (!aggregations->is_object())
            return std::nullopt;
        for (const auto &[slot, columns] : aggregations->items()) {
            if (!columns.is_object())
                return std::nullopt;
            // Creating the entry before its columns are read keeps a slot whose object is empty,
            // so it is written back again.
            QMap<QString, AggregationFunction> &decoded = config.fieldAggregations[QString::fromStdString(slot)];
            for (const auto &[column, aggregation] : columns.items()) {
                const auto text = reader.stringOf(aggregation);
                // A value that yields no text and a text that names no aggregation both end as
                // none, so one test covers them.
                const auto known = text ? aggregationFunctionFromRawValue(*text) : std::nullopt;
                if (!known)
                    return std::nullopt;
                decoded.insert(QString::fromStdString(column), *known);
            }
        }
    }
    config.sourceQueryBlockId = reader.optionalString("sourceQueryBlockId");
    if (const Json *slotObjects = reader.member("fields", false)) {
        if (!slotObjects->is_object())
            return std::nullopt;
        for (const auto &[slot, columns] : slotObjects->items()) {
            if (!columns.is_array())
                return std::nullopt;
            QStringList &decoded = config.fields[QString::fromStdString(slot)];
            for (const Json &column : columns) {
                const auto text = reader.stringOf(column);
                if (!text)
                    return std::nullopt;
                decoded << *text;
            }
        }
    } else {
        // Configurations written before field slotObjects name their two axes.
        if (const auto x = reader.optionalString("xAxisColumn"))
            config.fields.insert(QStringLiteral("xAxis"), QStringList{*x});
        if (const auto y = reader.optionalString("yAxisColumn"))
            config.fields.insert(QStringLiteral("yAxis"), QStringList{*y});
    }
    // Has to follow the last read, since the required and optional members above are taken without
    // a check of their own.
    if (!reader.ok())
        return std::nullopt;
    return config;
}

} // namespace vorn

#include "Models/CachedQueryData.h"

#include "Utilities/JSONObjectReader.h"

#include <QHash>

namespace vorn {

using Json = nlohmann::ordered_json;

namespace {

std::shared_ptr<const QueryRowKeys> keysOf(const QList<CachedQueryData::Column> &columns)
{
    auto keys = std::make_shared<QueryRowKeys>();
    for (const CachedQueryData::Column &column : columns)
        keys->add(column.name);
    return keys;
}

} // namespace

CachedQueryData CachedQueryData::from(const QueryResult &result)
{
    CachedQueryData cached;
    cached.columns.reserve(result.columns.size());
    for (const QueryColumnInfo &column : result.columns)
        cached.columns.append({column.name, column.dataType, column.format, column.index});
    const auto keys = keysOf(cached.columns);
    const qsizetype count = std::min(result.rows.size(), maximumRows);
    cached.rows.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QueryRow row = result.rows.at(i);
        Row &stored = cached.rows.emplace_back(keys);
        for (auto cell = row.begin(); cell != row.end(); ++cell) {
            const std::optional<DatabaseValue> &value = cell.value().value;
            if (!value)
                continue;
            if (value->isNull())
                stored.insert(cell.key(), std::nullopt);
            else
                stored.insert(cell.key(), value->stringValue().value_or(value->description()));
        }
    }
    return cached;
}

QueryResult CachedQueryData::toQueryResult() const
{
    QueryResult result;
    result.columns.reserve(columns.size());
    // The first column of a name gives its labels.
    QHash<QString, const Column *> lookup;
    lookup.reserve(columns.size());
    for (const Column &column : columns) {
        result.columns.append({column.name, column.dataType, column.format, column.index});
        if (!lookup.contains(column.name))
            lookup.insert(column.name, &column);
    }
    const auto keys = keysOf(columns);
    const QString textType = QStringLiteral("text");
    QList<QueryRow> restored;
    QList<RawQueryRow> raw;
    restored.reserve(rows.size());
    raw.reserve(rows.size());
    for (const Row &row : rows) {
        QueryRow &cells = restored.emplace_back(keys);
        RawQueryRow &values = raw.emplace_back(keys);
        for (auto cell = row.begin(); cell != row.end(); ++cell) {
            const Column *column = lookup.value(cell.key());
            QueryRowInfo info{.value = DatabaseValue(),
                              .dataType = column ? column->dataType : textType,
                              .format = column ? column->format : std::nullopt};
            if (const std::optional<QString> &text = cell.value()) {
                info.value = DatabaseValue::ofString(*text);
                values.insert(cell.key(), info.value);
            }
            cells.insert(cell.key(), std::move(info));
        }
    }
    result.rows = QueryRows(std::move(restored));
    result.rawRows = RawQueryRows(std::move(raw));
    result.totalCount = rows.size();
    return result;
}

std::optional<QString> CachedQueryData::jsonText() const
{
    Json json = Json::object();
    Json &columnArray = json["columns"] = Json::array();
    for (const Column &column : columns) {
        Json object = Json::object();
        object["name"] = JSONObjectReader::string(column.name);
        object["dataType"] = JSONObjectReader::string(column.dataType);
        if (column.format)
            object["format"] = JSONObjectReader::string(*column.format);
        object["index"] = column.index;
        columnArray.push_back(std::move(object));
    }
    Json &rowArray = json["rows"] = Json::array();
    for (const Row &row : rows) {
        Json object = Json::object();
        for (auto cell = row.begin(); cell != row.end(); ++cell) {
            const std::optional<QString> &text = cell.value();
            object[cell.key().toStdString()] = text ? JSONObjectReader::string(*text) : Json(nullptr);
        }
        rowArray.push_back(std::move(object));
    }
    return JSONObjectReader::compactText(json);
}

std::optional<CachedQueryData> CachedQueryData::fromJSONText(QStringView text)
{
    const auto json = JSONObjectReader::parseObject(text);
    if (!json)
        return std::nullopt;
    JSONObjectReader reader(*json);
    const Json *columnArray = reader.member("columns", true);
    const Json *rowArray = reader.member("rows", true);
    if (!reader.ok() || !columnArray->is_array() || !rowArray->is_array())
        return std::nullopt;
    CachedQueryData cached;
    cached.columns.reserve(qsizetype(columnArray->size()));
    for (const Json &element : *columnArray) {
        JSONObjectReader column(element);
        Column decoded;
        decoded.name = column.requiredString("name");
        decoded.dataType = column.requiredString("dataType");
        decoded.format = column.optionalString("format");
        decoded.index = column.requiredInteger("index");
        if (!column.ok())
            return std::nullopt;
        cached.columns.append(std::move(decoded));
    }
    const auto keys = keysOf(cached.columns);
    cached.rows.reserve(qsizetype(rowArray->size()));
    for (const Json &element : *rowArray) {
        if (!element.is_object())
            return std::nullopt;
        Row &row = cached.rows.emplace_back(keys);
        for (const auto &[name, value] : element.items()) {
            const QString key = QString::fromUtf8(name.data(), qsizetype(name.size()));
            if (value.is_null()) {
                row.insert(key, std::nullopt);
            } else {
                const auto cellText = reader.stringOf(value);
                if (!cellText)
                    return std::nullopt;
                row.insert(key, *cellText);
            }
        }
    }
    return cached;
}

} // namespace vorn

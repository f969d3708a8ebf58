/*
 * Writes the listed collections as a JSON array of objects and reads such an array back. One item
 * of the wrong shape makes decode give nothing at all, so a caller never gets part of a list.
 */
#include "Models/CachedCollectionWrapper.h"

#include <nlohmann/json.hpp>

namespace vorn {

QByteArray CachedCollectionWrapper::encode(const QList<CachedCollectionWrapper> &list)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const auto &collection : list) {
        nlohmann::ordered_json item;
        item["name"] = collection.name_.toStdString();
        item["type"] = collection.type_.toStdString();
        if (collection.schema_)
            item["schema"] = collection.schema_->toStdString();
        json.push_back(std::move(item));
    }
    return QByteArray::fromStdString(json.dump());
}

std::optional<QList<CachedCollectionWrapper>> CachedCollectionWrapper::decode(const QByteArray &data)
{
    // The null and false arguments mean no callback and no exceptions. Malformed data then gives a
    // discarded value, which is no array, so the one test below covers both bad text and a wrong
    // top level.
    const auto json = nlohmann::ordered_json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (!json.is_array())
        return std::nullopt;
    QList<CachedCollectionWrapper> list;
    list.reserve(qsizetype(json.size()));
    for (const auto &item : json) {
        if (!item.is_object())
            return std::nullopt;
        const auto name = item.find("name");
        const auto type = item.find("type");
        const auto schema = item.find("schema");
        if (name == item.end() || !name->is_string() || type == item.end() || !type->is_string())
            return std::nullopt;
        std::optional<QString> schemaText;
        // A missing schema and a null one both read as absent; a number or an object here refuses
        // the whole list.
        if (schema != item.end() && !schema->is_null()) {
            if (!schema->is_string())
                return std::nullopt;
            schemaText = QString::fromStdString(schema->get<std::string>());
        }
        list.push_back(CachedCollectionWrapper(QString::fromStdString(name->get<std::string>()),
                                               QString::fromStdString(type->get<std::string>()), std::move(schemaText)));
    }
    return list;
}

} // namespace vorn

#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace vorn {

// A member's text when it is a string; none when it is missing or of another type.
inline std::optional<QString> jsonString(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// A member that is an array of strings only; none for anything else.
inline std::optional<QStringList> jsonStringList(const nlohmann::json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return std::nullopt;
    QStringList list;
    list.reserve(qsizetype(found->size()));
    for (const auto &element : *found) {
        if (!element.is_string())
            return std::nullopt;
        list << QString::fromStdString(element.get<std::string>());
    }
    return list;
}

} // namespace vorn

/*
 * Reads typed values out of the decoded JSON arguments of a tool call. Each reader looks up the
 * key, compares the stored QVariant type and returns nullopt for a missing key as well as for a
 * wrong type, so the caller cannot tell the two apart. Numbers are not parsed from strings: "5" is
 * absent for number() and integer().
 */
#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace vorn::AgentToolArguments {

// A tool argument counts only with the JSON type the tool expects; any other type is absent.
inline std::optional<QString> text(const QVariantMap &json, const QString &key)
{
    const auto found = json.constFind(key);
    if (found == json.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

inline std::optional<double> number(const QVariantMap &json, const QString &key)
{
    const auto found = json.constFind(key);
    if (found == json.constEnd())
        return std::nullopt;
    // Both numeric storage types count here: a LongLong 5 becomes 5.0 and a Double 5.5 stays 5.5.
    if (found->typeId() == QMetaType::LongLong)
        return double(found->toLongLong());
    if (found->typeId() == QMetaType::Double)
        return found->toDouble();
    return std::nullopt;
}

inline std::optional<qint64> integer(const QVariantMap &json, const QString &key)
{
    const auto found = json.constFind(key);
    // Stricter than number(): a value stored as Double is absent even when it is whole, such as
    // 5.0.
    if (found == json.constEnd() || found->typeId() != QMetaType::LongLong)
        return std::nullopt;
    return found->toLongLong();
}

inline std::optional<bool> boolean(const QVariantMap &json, const QString &key)
{
    const auto found = json.constFind(key);
    if (found == json.constEnd() || found->typeId() != QMetaType::Bool)
        return std::nullopt;
    return found->toBool();
}

// An array whose elements are all objects.
inline std::optional<QVariantList> objectList(const QVariantMap &json, const QString &key)
{
    const auto found = json.constFind(key);
    if (found == json.constEnd() || found->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = found->toList();
    // One element of another type rejects the whole list. An empty list passes and comes back
    // empty, not as nullopt.
    for (const QVariant &element : list)
        if (element.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
    return list;
}

// The standard 36-character form, hex digits in either case.
inline std::optional<QUuid> uuid(const QVariantMap &json, const QString &key)
{
    const auto value = text(json, key);
    // QUuid::fromString also takes an id in braces, which has 38 characters, so the length is
    // checked before parsing.
    if (!value || value->size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*value);
    // A failed parse yields the null id, so a null id is accepted only when the text really spells
    // it out.
    if (id.isNull() && *value != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace vorn::AgentToolArguments

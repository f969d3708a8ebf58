#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace vorn {

// A Boolean as QSettings reads it back: a bool, or the texts "true" and "false" of its file;
// anything else is absent.
inline std::optional<bool> storedBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == u"true")
            return true;
        if (value.toString() == u"false")
            return false;
    }
    return std::nullopt;
}

// An integer as QSettings reads it back: a number, or decimal text; a Boolean or other text is
// absent.
inline std::optional<int> storedInteger(const QVariant &value)
{
    bool ok = false;
    int number = 0;
    if (value.typeId() == QMetaType::QString)
        number = value.toString().toInt(&ok);
    else if (value.typeId() != QMetaType::Bool && value.canConvert<int>())
        number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace vorn

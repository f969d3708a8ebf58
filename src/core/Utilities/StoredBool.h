#pragma once

#include <QVariant>

#include <optional>

namespace vorn {

// A Boolean user default as QSettings reads it back: a bool, or "true" / "false" from its file;
// anything else counts as absent.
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

} // namespace vorn

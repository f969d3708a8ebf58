#pragma once

#include <QString>

namespace vorn {

// What a window says while the store refuses its changes (`reason` is the store's description):
// they stay in memory and are written once the store takes writes again.
inline QString saveFailureMessage(const QString &reason)
{
    return QStringLiteral("Changes are not being saved: ") + reason;
}

} // namespace vorn

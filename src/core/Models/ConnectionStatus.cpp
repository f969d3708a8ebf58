/*
 * Turns a ConnectionStatus into its display text through one switch; each listed case returns
 * directly.
 */
#include "Models/ConnectionStatus.h"

namespace vorn {

QString rawValue(ConnectionStatus status)
{
    switch (status) {
    case ConnectionStatus::connected: return QStringLiteral("Connected");
    case ConnectionStatus::connecting: return QStringLiteral("Connecting");
    case ConnectionStatus::disconnected: return QStringLiteral("Disconnected");
    case ConnectionStatus::error: return QStringLiteral("Error");
    }
    // A value outside the enum gets a null string.
    return {};
}

} // namespace vorn

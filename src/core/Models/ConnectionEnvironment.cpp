/*
 * Maps a connection's environment tag to its stored text and its colour, and finds the tag again
 * from that text by searching the header's array.
 */
#include "Models/ConnectionEnvironment.h"

#include "Utilities/RawValue.h"

namespace vorn {

// Capitalised, unlike the enumerators: `local` is stored as "Local". Since matching is
// case-sensitive, reading "local" finds nothing.
QString rawValue(ConnectionEnvironment value)
{
    switch (value) {
    case ConnectionEnvironment::local:
        return QStringLiteral("Local");
    case ConnectionEnvironment::testing:
        return QStringLiteral("Testing");
    case ConnectionEnvironment::development:
        return QStringLiteral("Development");
    case ConnectionEnvironment::staging:
        return QStringLiteral("Staging");
    case ConnectionEnvironment::production:
        return QStringLiteral("Production");
    }
    return {};
}

std::optional<ConnectionEnvironment> connectionEnvironmentFromRawValue(QStringView text)
{
    return fromRawValue(allConnectionEnvironments, text);
}

quint32 color(ConnectionEnvironment environment)
{
    switch (environment) {
    case ConnectionEnvironment::local:
        return 0x47BA7F;
    case ConnectionEnvironment::testing:
        return 0x4497EE;
    case ConnectionEnvironment::development:
        return 0x6366F1;
    case ConnectionEnvironment::staging:
        return 0xF77F3C;
    case ConnectionEnvironment::production:
        return 0xEA4C57;
    }
    // Black, for a value outside the enumeration; no environment has this colour.
    return 0;
}

} // namespace vorn

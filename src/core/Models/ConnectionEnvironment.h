#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The environment tag of a saved connection. Stored and coded by its raw value.
enum class ConnectionEnvironment { local, testing, development, staging, production };

// Declaration order.
inline constexpr std::array<ConnectionEnvironment, 5> allConnectionEnvironments{
    ConnectionEnvironment::local, ConnectionEnvironment::testing, ConnectionEnvironment::development, ConnectionEnvironment::staging, ConnectionEnvironment::production};
inline constexpr const auto &allCasesOf(ConnectionEnvironment) { return allConnectionEnvironments; }

QString rawValue(ConnectionEnvironment value);
// Exact, case-sensitive match of a whole raw value.
std::optional<ConnectionEnvironment> connectionEnvironmentFromRawValue(QStringView text);
// The tag colour as 0xRRGGBB.
quint32 color(ConnectionEnvironment environment);

} // namespace vorn

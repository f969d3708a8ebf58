#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The colour tag of a saved connection. Stored and coded by its raw value.
enum class ConnectionColor { magenta, turquoise, darkGray, blue, mint, lightBlue, lime, emerald, indigo, mauve, purple, pink, red, coral, salmon, orange, yellow, teal };

// Declaration order.
inline constexpr std::array<ConnectionColor, 18> allConnectionColors{
    ConnectionColor::magenta, ConnectionColor::turquoise, ConnectionColor::darkGray, ConnectionColor::blue, ConnectionColor::mint, ConnectionColor::lightBlue, ConnectionColor::lime, ConnectionColor::emerald, ConnectionColor::indigo, ConnectionColor::mauve, ConnectionColor::purple, ConnectionColor::pink, ConnectionColor::red, ConnectionColor::coral, ConnectionColor::salmon, ConnectionColor::orange, ConnectionColor::yellow, ConnectionColor::teal};
inline constexpr const auto &allCasesOf(ConnectionColor) { return allConnectionColors; }

QString rawValue(ConnectionColor value);
// Exact, case-sensitive match of a whole raw value.
std::optional<ConnectionColor> connectionColorFromRawValue(QStringView text);
QString displayName(ConnectionColor color);
// Opaque sRGB as 0xRRGGBB.
quint32 color(ConnectionColor color);

} // namespace vorn

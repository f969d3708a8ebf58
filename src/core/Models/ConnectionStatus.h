#pragma once

#include <QString>

namespace vorn {

// The status of an open connection, with its display texts as raw values.
enum class ConnectionStatus { connected, connecting, disconnected, error };

// "Connected", "Connecting", "Disconnected", "Error".
QString rawValue(ConnectionStatus status);

} // namespace vorn

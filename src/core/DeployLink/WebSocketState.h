#pragma once

namespace vorn::DeployLink {

// The sync connection's state, as the core reports each change.
enum class WebSocketState { connected, connecting };

} // namespace vorn::DeployLink

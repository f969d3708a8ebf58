#pragma once

#include "DeployLink/WebSocketState.h"

namespace vorn::DeployLink {

// Receives the sync connection's state changes on the core's thread, in order.
class WebSocketStateSubscriber {
public:
    virtual ~WebSocketStateSubscriber() = default;
    virtual void on_state_change(WebSocketState state) = 0;
};

} // namespace vorn::DeployLink

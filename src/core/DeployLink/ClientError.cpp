/*
 * Renders a ClientError as text: the short form is built once in the constructor so that what()
 * can hand out a stable pointer, and the quoted debug form is made on request.
 */
#include "DeployLink/ClientError.h"

#include <nlohmann/json.hpp>

namespace vorn::DeployLink {

namespace {
const char *caseName(ClientError::Kind kind)
{
    switch (kind) {
    case ClientError::Kind::InternalError:
        return "InternalError";
    case ClientError::Kind::ConvexError:
        return "ConvexError";
    case ClientError::Kind::ServerError:
        break;
    }
    return "ServerError";
}
} // namespace

// Members initialise in declaration order, so text_ must stay declared after payload_: it reads
// the member because the parameter has already been moved from.
ClientError::ClientError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), text_(std::string(caseName(kind)) + ": " + payload_)
{
}

std::string ClientError::debugDescription() const
{
    const char *field = kind_ == Kind::ConvexError ? "data" : "msg";
    // A JSON string literal is the escaped form; invalid UTF-8 is replaced, never thrown on.
    const std::string literal =
        nlohmann::json(payload_).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::string("vorn::DeployLink::ClientError::") + caseName(kind_) + "(" + field + ": " + literal + ")";
}

} // namespace vorn::DeployLink

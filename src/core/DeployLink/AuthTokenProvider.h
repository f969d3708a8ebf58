#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

namespace vorn::DeployLink {

// Supplies a user identity token when the sync connection needs one; throws ClientError.
class AuthTokenProvider {
public:
    virtual ~AuthTokenProvider() = default;
    virtual QCoro::Task<std::optional<std::string>> fetch_token(bool force_refresh) = 0;
};

} // namespace vorn::DeployLink

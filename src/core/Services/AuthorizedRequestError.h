#pragma once

#include <stdexcept>

namespace vorn {

// Why a request that needs the account's access token was not sent or not answered.
class AuthorizedRequestError : public std::runtime_error {
public:
    enum class Kind {
        // No access token is stored when the request is about to go out.
        missingAccessToken,
        // After a 401 the refresh failed or left no access token.
        refreshFailed,
    };

    explicit AuthorizedRequestError(Kind kind)
        : std::runtime_error(kind == Kind::missingAccessToken ? "No access token is stored."
                                                              : "The access token could not be refreshed."),
          kind_(kind)
    {
    }

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

} // namespace vorn

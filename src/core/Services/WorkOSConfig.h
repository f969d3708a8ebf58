#pragma once

#include <QString>

namespace vorn {

// Where the account's identity service lives and who we are to it. Each value is fixed at build
// time (CMake cache entries) and may be overridden at run time by the setting of the same name
// in the "WorkOSConfig" group, which is how tests point the service at loopback. None of them
// is a secret.
class WorkOSConfig {
public:
    WorkOSConfig() = delete;

    // Sent as "client_id".
    static QString clientId();
    // Scheme and host (tests add a path), no trailing slash; endpoint paths are appended.
    static QString identityBaseURL();
    // The sign-in landing page, ".../welcome"; identical in the authorize URL and the code grant.
    static QString redirectURI();

    static constexpr const char *settingsGroup = "WorkOSConfig";
};

} // namespace vorn

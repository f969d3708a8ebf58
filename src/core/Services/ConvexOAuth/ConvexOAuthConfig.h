#pragma once

#include <QString>
#include <QUrl>

namespace vorn {

// The Convex OAuth application the connection sheet authorises projects through. Each value is
// fixed at build time (CMake cache entries) and may be overridden at run time by the setting of
// the same name in the "ConvexOAuthConfig" group, which is how tests point the flow at loopback.
// The management API's address is the Convex driver's (ConvexSettings), so that the sheet and
// the driver always ask the same service.
class ConvexOAuthConfig {
public:
    ConvexOAuthConfig() = delete;

    // One flow's values, read once when it starts.
    struct Values {
        QString clientId;
        QString clientSecret;
        QUrl authorizationURL;
        QUrl tokenURL;
        QString redirectURI;
        // Where the token's project and deployments are read.
        QString managementAPIBaseURL;

        bool isConfigured() const { return !clientId.isEmpty() && authorizationURL.isValid() && tokenURL.isValid(); }
    };
    static Values current();

    static QString clientId();
    static QString clientSecret();
    // The authorisation endpoint for project-scoped tokens.
    static QUrl authorizationURL();
    static QUrl tokenURL();
    // The address Convex sends the browser back to; the desktop file registers the scheme.
    static QString redirectURI();

    static constexpr const char *settingsGroup = "ConvexOAuthConfig";
};

} // namespace vorn

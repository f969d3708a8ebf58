/*
 * Supplies the addresses and credentials of the Convex sign-in. current() gathers them into one
 * Values, so that a flow keeps the same set even if a setting changes while the browser is open.
 */
#include "Services/ConvexOAuth/ConvexOAuthConfig.h"

#include "BuildConfiguration.h"
#include "Drivers/Convex/ConvexSettings.h"

#include <QSettings>

namespace vorn {

namespace {

// Reads the stored setting anew on each call. An empty one counts as unset, so an override can
// replace a built-in value but not blank it.
QString setting(const char *key, const char *builtIn)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(ConvexOAuthConfig::settingsGroup));
    const QString value = settings.value(QLatin1String(key)).toString();
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

} // namespace

QString ConvexOAuthConfig::clientId()
{
    return setting("clientId", BuildConfiguration::convexOAuthClientId);
}

QString ConvexOAuthConfig::clientSecret()
{
    return setting("clientSecret", BuildConfiguration::convexOAuthClientSecret);
}

QUrl ConvexOAuthConfig::authorizationURL()
{
    return QUrl(setting("authorizationURL", BuildConfiguration::convexOAuthAuthorizationURL));
}

QUrl ConvexOAuthConfig::tokenURL()
{
    return QUrl(setting("tokenURL", BuildConfiguration::convexOAuthTokenURL));
}

QString ConvexOAuthConfig::redirectURI()
{
    // Kept out of the settings, since its scheme has to match the one registered with the desktop.
    return QStringLiteral("vorn://convex/callback");
}

ConvexOAuthConfig::Values ConvexOAuthConfig::current()
{
    return {clientId(), clientSecret(), authorizationURL(), tokenURL(), redirectURI(), ConvexSettings::managementAPIBaseURL()};
}

} // namespace vorn

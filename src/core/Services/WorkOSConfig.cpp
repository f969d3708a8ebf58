/*
 * Looks up each identity-service value in the user's settings on every call and falls back to the
 * build-time constant when the stored text is missing or empty, so a changed setting needs no
 * restart.
 */
#include "Services/WorkOSConfig.h"

#include "BuildConfiguration.h"

#include <QSettings>

namespace vorn {

namespace {

QString setting(const char *key, const char *builtIn)
{
    QSettings settings;
    settings.beginGroup(QLatin1String(WorkOSConfig::settingsGroup));
    const QString value = settings.value(QLatin1String(key)).toString();
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}

} // namespace

QString WorkOSConfig::clientId()
{
    return setting("clientId", BuildConfiguration::workOSClientId);
}

QString WorkOSConfig::identityBaseURL()
{
    QString base = setting("identityBaseURL", BuildConfiguration::workOSIdentityBaseURL);
    // Loops because an override may end in several slashes.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString WorkOSConfig::redirectURI()
{
    return setting("redirectURI", BuildConfiguration::workOSRedirectURI);
}

} // namespace vorn

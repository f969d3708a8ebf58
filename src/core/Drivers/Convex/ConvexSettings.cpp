/*
 * Looks up the two Convex service addresses in the user's settings on each call, falling back to
 * the build's values, and converts between deployment ids and URLs by plain text joining and
 * cutting.
 */
#include "Drivers/Convex/ConvexSettings.h"

#include "BuildConfiguration.h"

#include <QSettings>

namespace vorn::ConvexSettings {

QString deploymentDomainSuffix()
{
    return QSettings()
        .value(QStringLiteral("convexDeploymentDomainSuffix"), QString::fromUtf8(BuildConfiguration::convexDeploymentDomainSuffix))
        .toString();
}

QString managementAPIBaseURL()
{
    return QSettings()
        .value(QStringLiteral("convexManagementAPIBaseURL"), QString::fromUtf8(BuildConfiguration::convexManagementAPIURL))
        .toString();
}

QString deploymentUrl(const QString &deploymentId, const QString &suffix) { return QStringLiteral("https://") + deploymentId + suffix; }

QString deploymentId(const QString &deploymentUrl, const QString &suffix)
{
    QString id = deploymentUrl;
    id.remove(QStringLiteral("https://"));
    if (!suffix.isEmpty())
        id.remove(suffix);
    return id;
}

} // namespace vorn::ConvexSettings

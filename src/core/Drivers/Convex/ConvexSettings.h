#pragma once

#include <QString>

namespace vorn::ConvexSettings {

// The Convex cloud's deployment domain (a leading "."): a deployment's URL is "https://" +
// its id + this suffix. The setting "convexDeploymentDomainSuffix" overrides the build's value.
QString deploymentDomainSuffix();
// The management API's base URL, no trailing "/" (setting "convexManagementAPIBaseURL").
QString managementAPIBaseURL();

QString deploymentUrl(const QString &deploymentId, const QString &suffix = deploymentDomainSuffix());
// Removes every "https://" and every domain suffix.
QString deploymentId(const QString &deploymentUrl, const QString &suffix = deploymentDomainSuffix());

} // namespace vorn::ConvexSettings

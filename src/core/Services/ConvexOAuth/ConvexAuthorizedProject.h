#pragma once

#include "Drivers/Convex/ConvexDeployment.h"
#include "Drivers/Convex/ConvexToken.h"

#include <QString>

#include <optional>
#include <vector>

namespace vorn {

// A project the user authorised in the browser: its application token and what the management
// API says of it.
struct ConvexAuthorizedProject {
    // The project-scoped application token: the credential the driver authenticates with.
    QString accessToken;
    qint64 projectId = 0;
    std::optional<QString> teamName;
    std::optional<QString> projectName;
    // As the management API lists them.
    std::vector<ConvexDeployment> deployments;

    // The deployments as the token embeds them: each named by its label (its cloud name where
    // the type has none), so that every one can be chosen as a database.
    std::vector<EmbeddedDeployment> embeddedDeployments() const;
    // The connection token: access token, "|m=" and the project metadata.
    QString connectionToken() const;
    // "team / project", or whichever of the two is known, or the project id.
    QString displayName() const;
};

} // namespace vorn

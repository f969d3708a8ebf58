/*
 * Turns the result of a Convex authorisation into what a saved connection needs: the embedded
 * deployment list, the token that carries it, and a name to show. The token is built from the
 * list, so a change to how deployments are labelled also changes newly made tokens.
 */
#include "Services/ConvexOAuth/ConvexAuthorizedProject.h"

namespace vorn {

std::vector<EmbeddedDeployment> ConvexAuthorizedProject::embeddedDeployments() const
{
    std::vector<EmbeddedDeployment> embedded;
    embedded.reserve(deployments.size());
    for (const ConvexDeployment &deployment : deployments) {
        QString label = getDeploymentLabel(deployment);
        // A deployment without a label takes its own name, as an empty one could not be told apart
        // in a list.
        if (label.isEmpty())
            label = deployment.name;
        embedded.push_back({std::move(label), deployment.deploymentType, deployment.projectId, deployment.name});
    }
    return embedded;
}

QString ConvexAuthorizedProject::connectionToken() const
{
    auto embedded = embeddedDeployments();
    // An empty list is passed as absent rather than as an empty array.
    return encodeEmbeddedToken(accessToken, {.projectId = projectId,
                                             .teamName = teamName,
                                             .projectName = projectName,
                                             .deployments = embedded.empty() ? std::nullopt : std::optional(std::move(embedded))});
}

QString ConvexAuthorizedProject::displayName() const
{
    if (teamName && projectName)
        return *teamName + QStringLiteral(" / ") + *projectName;
    if (projectName)
        return *projectName;
    return QStringLiteral("Project %1").arg(projectId);
}

} // namespace vorn

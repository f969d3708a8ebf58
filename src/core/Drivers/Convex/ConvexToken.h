#pragma once

#include "Drivers/Convex/ConvexDeployment.h"

#include <QString>

#include <optional>
#include <vector>

namespace vorn {

// A project deployment as the connection token remembers it.
struct EmbeddedDeployment {
    QString name;
    QString deploymentType;
    qint64 projectId = 0;
    // The first label of the deployment's host name.
    QString deploymentId;

    bool operator==(const EmbeddedDeployment &) const = default;
};

// The project metadata a token carries after its deploy key: "deployKey|m=" + base64(JSON).
struct EmbeddedMeta {
    qint64 projectId = 0;
    std::optional<QString> teamName;
    std::optional<QString> projectName;
    std::optional<std::vector<EmbeddedDeployment>> deployments;

    bool operator==(const EmbeddedMeta &) const = default;
};

struct DeployKeyAndMeta {
    QString deployKey;
    std::optional<EmbeddedMeta> meta;
};

// The deployment named after "#target=" up to the next "&", verbatim; none when empty.
std::optional<QString> parseTargetDatabase(const QString &connectionString);
// The connection string without its "#..." part.
QString connectionTokenPart(const QString &connectionString);
// Splits at the last "|m="; metadata that does not decode is reported only as absent.
DeployKeyAndMeta parseDeployKeyAndMeta(const QString &token);
// deployKey + "|m=" + standard base64 of the compact metadata JSON.
QString encodeEmbeddedToken(const QString &deployKey, const EmbeddedMeta &meta);
// "Production", "Development (Cloud)", "Preview: <identifier>" or "" by the deployment type.
QString getDeploymentLabel(const ConvexDeployment &deployment, const std::optional<QString> &whoseName = std::nullopt);

} // namespace vorn

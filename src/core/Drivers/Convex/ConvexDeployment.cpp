#include "Drivers/Convex/ConvexDeployment.h"

#include <nlohmann/json.hpp>

namespace vorn {

void from_json(const nlohmann::json &json, ConvexDeployment &deployment)
{
    deployment.name = QString::fromStdString(json.at("name").get<std::string>());
    deployment.createTime = json.at("createTime").get<qint64>();
    deployment.deploymentType = QString::fromStdString(json.at("deploymentType").get<std::string>());
    deployment.projectId = json.at("projectId").get<qint64>();
    deployment.previewIdentifier.reset();
    if (const auto found = json.find("previewIdentifier"); found != json.end() && !found->is_null())
        deployment.previewIdentifier = QString::fromStdString(found->get<std::string>());
}

} // namespace vorn

#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace vorn {

// One deployment as the management API lists it; unknown keys are ignored.
struct ConvexDeployment {
    QString name;
    qint64 createTime = 0;
    QString deploymentType;
    qint64 projectId = 0;
    std::optional<QString> previewIdentifier;

    bool operator==(const ConvexDeployment &) const = default;
};

// Throws nlohmann::json's type_error or out_of_range for a missing or mistyped member.
void from_json(const nlohmann::json &json, ConvexDeployment &deployment);

} // namespace vorn

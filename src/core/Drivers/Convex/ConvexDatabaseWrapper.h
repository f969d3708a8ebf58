#pragma once

#include "Protocols/DatabaseWrapper.h"

#include <QString>

namespace vorn {

// A deployment of the project, listed, selected and switched to by its display name.
class ConvexDatabaseWrapper final : public DatabaseWrapper {
public:
    ConvexDatabaseWrapper(QString name, QString deploymentType, qint64 projectId, QString deploymentUrl)
        : name_(std::move(name)), deploymentType_(std::move(deploymentType)), projectId_(projectId),
          deploymentUrl_(std::move(deploymentUrl))
    {
    }

    QString name() const override { return name_; }
    std::optional<QString> size() const override { return std::nullopt; }
    std::optional<qint64> tableCount() const override { return std::nullopt; }
    const QString &deploymentType() const noexcept { return deploymentType_; }
    qint64 projectId() const noexcept { return projectId_; }
    const QString &deploymentUrl() const noexcept { return deploymentUrl_; }

private:
    QString name_;
    QString deploymentType_;
    qint64 projectId_;
    QString deploymentUrl_;
};

} // namespace vorn

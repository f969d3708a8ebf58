#pragma once

#include "Models/ChartBlockConfig.h"
#include "Models/NotebookBlockKind.h"
#include "Models/QueryBlockConfig.h"
#include "Models/SingleValueBlockConfig.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vorn {

// One block the agent asked to create (no target) or to replace (targetBlockId). Only the
// content field of `kind` is read.
struct BlockCreationRequest {
    NotebookBlockKind kind = NotebookBlockKind::chart;
    QString title;
    std::optional<ChartBlockConfig> config;
    std::optional<QString> textContent;
    std::optional<SingleValueBlockConfig> singleValueConfig;
    std::optional<QueryBlockConfig> queryBlockConfig;
    // Chart only: the output name of the query block the chart draws.
    std::optional<QString> sourceQueryOutputName;
    std::optional<QUuid> targetBlockId;
    friend bool operator==(const BlockCreationRequest &, const BlockCreationRequest &) = default;
};

// An empty description leaves the notebook's description as it is.
struct NotebookInfoUpdate {
    QString title;
    QString description;
    friend bool operator==(const NotebookInfoUpdate &, const NotebookInfoUpdate &) = default;
};

// One block's dashboard placement; an absent member leaves that value as it is.
struct DashboardBlockLayout {
    // The UUID text as the model sent it.
    QString blockId;
    std::optional<double> widthFraction;
    std::optional<double> height;
    std::optional<bool> inline_;
    std::optional<bool> hidden;
    friend bool operator==(const DashboardBlockLayout &, const DashboardBlockLayout &) = default;
};

// The list order is the dashboard order.
struct DashboardArrangementRequest {
    QList<DashboardBlockLayout> layouts;
    bool switchToDashboard = true;
    friend bool operator==(const DashboardArrangementRequest &, const DashboardArrangementRequest &) = default;
};

} // namespace vorn

#pragma once

#include "Models/ChartBlockConfig.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace vorn {

// What the notebook controller needs of a chart block's view model (which owns its own driver
// session and keeps its failures to itself).
class ChartBlockViewModelInterface {
public:
    virtual ~ChartBlockViewModelInterface() = default;

    virtual std::optional<ChartBlockConfig> config() const = 0;
    // Builds the points from the source query block's result or a table query.
    virtual QCoro::Task<> fetchChartData() = 0;
    // Re-reads the source query block's columns (through NotebookDataController::queryResult).
    virtual void refreshQuerySourceSchema() = 0;
    virtual QCoro::Task<> reconnectAndRefresh() = 0;
    virtual void reloadConfig() = 0;
};

} // namespace vorn

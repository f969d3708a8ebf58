#pragma once

#include "Models/SingleValueBlockConfig.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace vorn {

// What the notebook controller needs of a single-value block's view model (which owns its own
// driver session and keeps its failures to itself).
class SingleValueBlockViewModelInterface {
public:
    virtual ~SingleValueBlockViewModelInterface() = default;

    virtual std::optional<SingleValueBlockConfig> config() const = 0;
    // Computes the value from the source query block's result or an aggregate query.
    virtual QCoro::Task<> fetchSingleValue() = 0;
    virtual QCoro::Task<> reconnectAndRefresh() = 0;
    virtual void reloadConfig() = 0;
};

} // namespace vorn

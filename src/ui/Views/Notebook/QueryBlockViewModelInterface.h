#pragma once

#include "Database/QueryResult.h"
#include "Models/QueryBlockConfig.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace vorn {

// What the notebook controller needs of a query block's view model. The view model owns its
// own driver session (closed when the view model goes) and keeps its failures to itself: none
// of these members throws.
class QueryBlockViewModelInterface {
public:
    virtual ~QueryBlockViewModelInterface() = default;

    // The block's configuration as last read from the block; none when it does not decode.
    virtual std::optional<QueryBlockConfig> config() const = 0;
    // The latest result obtained in this window; none before the first successful run.
    virtual const std::optional<QueryResult> &queryResult() const = 0;
    // The failure of the latest run, cleared when a run starts; none by default.
    virtual std::optional<QString> queryError() const { return std::nullopt; }
    // Runs the block's query; on success stores the result and tells the controller
    // (queryBlockDidUpdate) while it lives.
    virtual QCoro::Task<> executeQuery() = 0;
    // With a configuration naming a connection: reconnects the session and loads again.
    virtual QCoro::Task<> reconnectAndRefresh() = 0;
    // Reads the configuration again from the block and starts reconnecting and loading with it.
    virtual void reloadConfig() = 0;
};

} // namespace vorn

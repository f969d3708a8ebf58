#pragma once

#include "Concurrency/CancellationToken.h"
#include "Database/QueryResult.h"

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace vorn {

// A live view of a collection. The driver keeps delivering results until `cancellation` is
// cancelled; both callbacks may be called on the driver's thread and must be safe there (the
// Convex driver calls them on the main thread and waits for each before the next).
struct CollectionSubscription {
    QString collectionName;
    std::optional<QString> databaseSchema;
    std::optional<QString> filter;
    qint64 limit = 0;
    std::optional<QString> sortBy;
    std::optional<bool> ascending;
    std::optional<qint64> page;
    std::function<void(QueryResult)> onUpdate;
    std::function<void(std::exception_ptr)> onError;
    CancellationToken cancellation;
};

} // namespace vorn

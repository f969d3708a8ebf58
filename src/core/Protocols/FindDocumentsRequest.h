#pragma once

#include "Concurrency/CancellationToken.h"
#include "Database/DatabaseError.h"
#include "Database/DatabaseValue.h"

#include <QString>

#include <optional>

namespace vorn {

// One page of a table or collection: findDocuments({.collection = "t", .skip = 300, .limit = 300}).
struct FindDocumentsRequest {
    QString collection;
    std::optional<QString> databaseSchema;
    DatabaseValue::Object filter;
    qint64 skip = 0;
    qint64 limit = 0;
    std::optional<QString> sortBy;
    std::optional<bool> ascending;
    // Cancelled by a caller whose newer request supersedes this one. A driver checks it before it
    // starts the read (after waiting its turn), so superseded pages never queue up on the server.
    CancellationToken cancellation;

    static DatabaseError supersededError()
    {
        return DatabaseError::operationFailed(QStringLiteral("The page read was superseded by a newer one"));
    }
    // Throws supersededError() when the request was cancelled.
    void throwIfCancelled() const
    {
        if (cancellation.isCancelled())
            throw supersededError();
    }
};

} // namespace vorn

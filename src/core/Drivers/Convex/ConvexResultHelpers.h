#pragma once

#include "Database/DatabaseError.h"
#include "Database/QueryResult.h"
#include "DeployLink/ClientError.h"
#include "DeployLink/ConvexValue.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>
#include <utility>

namespace vorn {

// The raw cell of a decoded value; none for no value and for Convex null.
std::optional<DatabaseValue> makeDatabaseValue(const DeployLink::ConvexValue *value);

// A value of any shape as a result: an object, or an array of objects, as rows (columns "_id",
// "_creationTime", then the other keys as first seen); any other value under the one column
// "value". A null pointer gives the empty result.
QueryResult convertArbitraryToQueryResult(const DeployLink::ConvexValue *value);
// The same for a list of objects already taken apart (a page's documents).
QueryResult convertObjectsToQueryResult(const std::vector<const DeployLink::ConvexValue::Object *> &objects);

// A bridge error as the operationFailed the user sees.
DatabaseError convexOperationFailed(const DeployLink::ClientError &error);

// Runs the work, turning a bridge error raised in it into convexOperationFailed; other errors
// pass unchanged.
template <typename Work>
auto wrapConvexError(Work work) -> decltype(work())
{
    try {
        co_return co_await work();
    } catch (const DeployLink::ClientError &error) {
        throw convexOperationFailed(error);
    }
}

} // namespace vorn

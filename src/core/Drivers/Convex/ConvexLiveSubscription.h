#pragma once

#include "DeployLink/ConvexEncodable.h"
#include "DeployLink/ConvexValue.h"

#include <QString>

#include <cstddef>
#include <exception>
#include <optional>

namespace vorn::ConvexLiveSubscription {

inline const QString queryName = QStringLiteral("_system/frontend/paginatedTableDocuments");

// The arguments of a live page: "numItems" goes out as a single-precision number.
DeployLink::ConvexArguments arguments(const QString &table, const QString &filterKey, const std::optional<QString> &cursor,
                                      qint64 limit, const std::optional<QString> &componentId);

// What tells two payloads apart: the hash of their canonical text (members in key order).
std::size_t payloadHash(const DeployLink::ConvexValue &payload);

// The page object of a payload: its "value" member when it has one, else the payload.
const DeployLink::ConvexValue &innerPayload(const DeployLink::ConvexValue &payload);

// What the tab's error callback gets when the stream fails: bridge errors as operationFailed
// with their message (a function error's data text unchanged), any other error as it is.
std::exception_ptr endingError(std::exception_ptr failure);

} // namespace vorn::ConvexLiveSubscription

#pragma once

#include "DeployLink/ClientError.h"

#include <QString>

#include <optional>

namespace vorn {

// The message shown for a bridge error: a JSON string's text, or a function error without its
// first line and its "Uncaught Error: " prefix.
QString extractConvexErrorMessage(const DeployLink::ClientError &error);
// Text that reads as a Convex JavaScript query (not a JSON filter or JSON query).
bool isJavaScriptQuery(const std::optional<QString> &text);
// A JSON query ({"table": ...}) or a JavaScript query: text the table view runs as a query.
bool isExecutableRawQuery(const std::optional<QString> &text);

} // namespace vorn

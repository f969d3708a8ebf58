#pragma once

#include "Database/DatabaseSchemaResult.h"
#include "Database/QueryColumnInfo.h"
#include "Database/QueryResult.h"

#include <QList>

#include <optional>

namespace vorn {

// How a table tab's page relates to its table's schema.
struct ResultColumns {
    // One result column per schema column, in schema order.
    static QList<QueryColumnInfo> queryColumns(const DatabaseSchemaResult &schema);
    // Whether the page's column names and the schema's differ as sets; false when either is
    // missing or the page has no columns.
    static bool hasColumnMismatch(const QueryResult *result, const DatabaseSchemaResult *schema);
};

} // namespace vorn

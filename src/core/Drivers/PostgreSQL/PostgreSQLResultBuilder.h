#pragma once

#include "Database/QueryResult.h"
#include "Drivers/PostgreSQL/PostgreSQLRowKey.h"

#include <libpq-fe.h>

namespace vorn {

// One statement's rows as a QueryResult: columns from the result's description when it has
// rows (none otherwise), every cell decoded, rows keyed by column name (the first of several
// columns of one name keeps the key).
class PostgreSQLResultBuilder {
public:
    static QueryResult build(const PGresult *result);
    // Gives `built` (made by build from `result`) each row's exact key: the server's own text of
    // the table key's columns, found by the table and column numbers the result names, whatever
    // the query calls them. Nothing when the result lacks a key column.
    static void addRowKeys(QueryResult &built, const PGresult *result, const PostgreSQLRowKey &key);
};

} // namespace vorn

#pragma once

#include "Database/QueryResult.h"

#include <libpq-fe.h>

namespace vorn {

// One statement's rows as a QueryResult: columns from the result's description when it has
// rows (none otherwise), every cell decoded, rows keyed by column name (the first of several
// columns of one name keeps the key).
class PostgreSQLResultBuilder {
public:
    static QueryResult build(const PGresult *result);
};

} // namespace vorn

#pragma once

#include <QString>

#include <libpq-fe.h>

namespace vorn {

// The SQL names of PostgreSQL's built-in types in capitals ("INTEGER" for int4, "TEXT[]" for
// text[]), and "UNKNOWN <oid>" for every other type (enums, domains, composites, extensions).
class PostgreSQLTypeNames {
public:
    static QString sqlName(Oid type);
};

} // namespace vorn

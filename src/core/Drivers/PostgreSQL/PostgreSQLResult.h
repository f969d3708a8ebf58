#pragma once

#include <libpq-fe.h>

#include <memory>

namespace vorn {

struct PostgreSQLResultDeleter {
    void operator()(PGresult *result) const { PQclear(result); }
};
// One complete result of the client library.
using PostgreSQLResult = std::unique_ptr<PGresult, PostgreSQLResultDeleter>;

} // namespace vorn

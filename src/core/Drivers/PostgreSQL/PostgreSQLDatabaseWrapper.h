#pragma once

#include "Protocols/DatabaseWrapper.h"

namespace vorn {

// One database of the server: its name, and in the metadata list its pg_size_pretty size and
// its number of base tables.
using PostgreSQLDatabaseWrapper = PlainDatabaseWrapper;

} // namespace vorn

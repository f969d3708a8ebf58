#pragma once

#include "Protocols/DatabaseWrapper.h"

namespace vorn {

// The one database of a SQLite connection: named by the opened file's name, with no size and no
// table count.
class SQLiteDatabaseWrapper final : public PlainDatabaseWrapper {
public:
    explicit SQLiteDatabaseWrapper(QString fileName) : PlainDatabaseWrapper(std::move(fileName)) {}
};

} // namespace vorn

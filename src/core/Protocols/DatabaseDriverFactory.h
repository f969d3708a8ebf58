#pragma once

#include "Models/DatabaseType.h"
#include "Protocols/DatabaseDriver.h"

#include <memory>

namespace vorn {

// The only place that turns an engine kind into a new, unconnected driver.
class DatabaseDriverFactory {
public:
    // Throws DatabaseError (notImplemented) for an engine whose driver this build lacks.
    static std::unique_ptr<DatabaseDriver> createDriver(DatabaseType type);
};

} // namespace vorn

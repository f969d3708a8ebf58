#pragma once

#include "Models/DatabaseType.h"

#include <QString>

namespace vorn {

// A driver's answer to getBuildInfo(): the server's version as the engine reports it, and the
// engine of the driver that answered (postgres also on a Supabase connection).
struct BuildInfo {
    QString version;
    DatabaseType databaseType;

    bool operator==(const BuildInfo &) const = default;
};

} // namespace vorn

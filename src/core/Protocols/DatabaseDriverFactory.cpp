#include "Protocols/DatabaseDriverFactory.h"

#include "Drivers/MongoDBDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/SQLite/SQLiteDriver.h"

namespace vorn {

namespace {
[[noreturn]] void missing(const char *engine)
{
    throw DatabaseError::notImplemented(QStringLiteral("%1 driver not yet implemented").arg(QLatin1String(engine)));
}
} // namespace

std::unique_ptr<DatabaseDriver> DatabaseDriverFactory::createDriver(DatabaseType type)
{
    switch (type) {
    case DatabaseType::convex:
        missing("Convex");
    case DatabaseType::supabase:
    case DatabaseType::postgres:
        return std::make_unique<PostgreSQLDriver>();
    case DatabaseType::mongodb:
        return std::make_unique<MongoDBDriver>();
    case DatabaseType::sqlite:
        return std::make_unique<SQLiteDriver>();
    case DatabaseType::mysql:
        missing("MySQL");
    }
    missing("Unknown");
}

} // namespace vorn

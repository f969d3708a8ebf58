/*
 * Maps each engine kind to a newly made driver object, which the caller then owns; a value that
 * matches no case ends in an exception instead of a null pointer.
 */
#include "Protocols/DatabaseDriverFactory.h"

#include "Drivers/Convex/ConvexDriver.h"
#include "Drivers/MongoDB/MongoDBDriver.h"
#include "Drivers/MySQL/MySQLDriver.h"
#include "Drivers/PostgreSQL/PostgreSQLDriver.h"
#include "Drivers/SQLite/SQLiteDriver.h"

namespace vorn {

namespace {
// Being noreturn lets createDriver end with this call and no return statement.
[[noreturn]] void missing(const char *engine)
{
    throw DatabaseError::notImplemented(QStringLiteral("%1 driver not yet implemented").arg(QLatin1String(engine)));
}
} // namespace

std::unique_ptr<DatabaseDriver> DatabaseDriverFactory::createDriver(DatabaseType type)
{
    switch (type) {
    case DatabaseType::convex:
        return std::make_unique<ConvexDriver>();
    // Supabase shares the PostgreSQL driver, so a change there affects both kinds.
    case DatabaseType::supabase:
    case DatabaseType::postgres:
        return std::make_unique<PostgreSQLDriver>();
    case DatabaseType::mongodb:
        return std::make_unique<MongoDBDriver>();
    case DatabaseType::sqlite:
        return std::make_unique<SQLiteDriver>();
    case DatabaseType::mysql:
        return std::make_unique<MySQLDriver>();
    }
    // Reached just for a value outside the cases above, such as a bad cast from an integer.
    missing("Unknown");
}

} // namespace vorn

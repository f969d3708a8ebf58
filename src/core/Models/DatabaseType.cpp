/*
 * Answers per-engine questions about names, colours, URI parts and abilities, each as a plain
 * function of the DatabaseType with no state. The full switches end in Q_UNREACHABLE, so a new
 * engine needs a case in each of them. The functions that test for particular engines instead give
 * a new one their fallback answer, which has to be checked by hand.
 */
#include "Models/DatabaseType.h"

#include "Utilities/RawValue.h"

namespace vorn {

// This is the stored form, so changing a text breaks the lookup of values saved earlier. "MongoDB"
// is the one with capitals.
QString rawValue(DatabaseType type)
{
    switch (type) {
    case DatabaseType::convex: return QStringLiteral("convex");
    case DatabaseType::supabase: return QStringLiteral("supabase");
    case DatabaseType::postgres: return QStringLiteral("postgres");
    case DatabaseType::mongodb: return QStringLiteral("MongoDB");
    case DatabaseType::sqlite: return QStringLiteral("sqlite");
    case DatabaseType::mysql: return QStringLiteral("mysql");
    }
    // Reaching this is undefined behaviour, so a number cast to DatabaseType has to be checked
    // first.
    Q_UNREACHABLE();
}

// Candidates come from allDatabaseTypes, so an engine has to be listed there to be found.
std::optional<DatabaseType> databaseTypeFromRawValue(QStringView text)
{
    return fromRawValue(allDatabaseTypes, text);
}

QString displayName(DatabaseType type)
{
    switch (type) {
    case DatabaseType::convex: return QStringLiteral("Convex");
    case DatabaseType::supabase: return QStringLiteral("Supabase");
    case DatabaseType::postgres: return QStringLiteral("PostgreSQL");
    case DatabaseType::mongodb: return QStringLiteral("MongoDB");
    case DatabaseType::sqlite: return QStringLiteral("SQLite");
    case DatabaseType::mysql: return QStringLiteral("MySQL");
    }
    Q_UNREACHABLE();
}

// MongoDB is the exception because its raw value has capitals; the other raw values already are
// the logo names, so sqlite gives "sqlite".
QString icon(DatabaseType type)
{
    return type == DatabaseType::mongodb ? QStringLiteral("mongodb") : rawValue(type);
}

// An engine not named here falls into the database group.
DatabaseCategory category(DatabaseType type)
{
    return type == DatabaseType::convex || type == DatabaseType::supabase ? DatabaseCategory::cloud
                                                                          : DatabaseCategory::database;
}

DatabaseTypeStatus status(DatabaseType type)
{
    return type == DatabaseType::supabase ? DatabaseTypeStatus::comingSoon : DatabaseTypeStatus::available;
}

quint32 backgroundColor(DatabaseType type)
{
    switch (type) {
    case DatabaseType::convex: return 0x1E1B1A;
    case DatabaseType::supabase: return 0x3ECF8E;
    case DatabaseType::postgres: return 0x346791;
    case DatabaseType::mongodb: return 0x021E2C;
    case DatabaseType::sqlite: return 0xE6F0FA;
    case DatabaseType::mysql: return 0x00546B;
    }
    Q_UNREACHABLE();
}

quint32 accentColor(DatabaseType type)
{
    switch (type) {
    case DatabaseType::convex: return 0x8D2676;
    case DatabaseType::supabase: return 0x3ECF8E;
    case DatabaseType::postgres: return 0x336791;
    case DatabaseType::mongodb: return 0x00ED64;
    case DatabaseType::sqlite: return 0x003B57;
    case DatabaseType::mysql: return 0x00546B;
    }
    Q_UNREACHABLE();
}

// Four engines share "postgresql", so the scheme alone does not tell which engine a URI belongs
// to.
QString fieldURIScheme(DatabaseType type)
{
    switch (type) {
    case DatabaseType::mongodb: return QStringLiteral("mongodb");
    case DatabaseType::mysql: return QStringLiteral("mysql");
    case DatabaseType::convex:
    case DatabaseType::supabase:
    case DatabaseType::postgres:
    case DatabaseType::sqlite: return QStringLiteral("postgresql");
    }
    Q_UNREACHABLE();
}

int defaultPort(DatabaseType type)
{
    switch (type) {
    case DatabaseType::mysql: return 3306;
    // MongoDB's own port: a MongoDB URI on PostgreSQL's port would reach the wrong server.
    case DatabaseType::mongodb: return 27017;
    // The same four engines that get the "postgresql" scheme get its port, which keeps scheme and
    // port matched in a URI built from fields.
    case DatabaseType::convex:
    case DatabaseType::supabase:
    case DatabaseType::postgres:
    case DatabaseType::sqlite: return 5432;
    }
    Q_UNREACHABLE();
}

// Differs from fieldURIScheme for SQLite alone: that one returns "postgresql", this one "sqlite".
QString displayURIScheme(DatabaseType type)
{
    if (type == DatabaseType::sqlite)
        return QStringLiteral("sqlite");
    return fieldURIScheme(type);
}

bool supportsRealTime(DatabaseType type)
{
    return type == DatabaseType::convex;
}

// MongoDB, SQLite and MySQL give false.
bool listsSchemas(DatabaseType type)
{
    return type == DatabaseType::postgres || type == DatabaseType::supabase || type == DatabaseType::convex;
}

} // namespace vorn

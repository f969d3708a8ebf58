#pragma once

#include "Models/DatabaseCategory.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The engine of a saved connection and of every driver. Stored and reported by its raw value.
enum class DatabaseType { convex, supabase, postgres, mongodb, sqlite, mysql };

// Declaration order, which is also the order the engine pickers list them in.
inline constexpr std::array<DatabaseType, 6> allDatabaseTypes{
    DatabaseType::convex, DatabaseType::supabase, DatabaseType::postgres,
    DatabaseType::mongodb, DatabaseType::sqlite, DatabaseType::mysql};

// "convex", "supabase", "postgres", "MongoDB", "sqlite", "mysql".
QString rawValue(DatabaseType type);
// Exact, case-sensitive match of a raw value: "mongodb" is not one.
std::optional<DatabaseType> databaseTypeFromRawValue(QStringView text);

// The engine icon's opaque sRGB colours as 0xRRGGBB (core has no QtGui; QColor(QRgb) takes
// this form as it is, alpha set opaque).
quint32 backgroundColor(DatabaseType type);
quint32 accentColor(DatabaseType type);

// The scheme of a URI built from a connection's fields: "mongodb", "mysql" or "postgresql".
QString fieldURIScheme(DatabaseType type);
// The port a URI built from fields falls back to when the port field does not parse.
int defaultPort(DatabaseType type);
// The scheme shown in a field-form connection's display text ("sqlite" for SQLite).
QString displayURIScheme(DatabaseType type);

// Whether an engine can be chosen when setting up a connection.
enum class DatabaseTypeStatus { available, comingSoon };

// "Convex", "Supabase", "PostgreSQL", "MongoDB", "SQLite", "MySQL".
QString displayName(DatabaseType type);
// The engine's logo name, all lower case ("postgres", "mongodb", ...).
QString icon(DatabaseType type);
DatabaseCategory category(DatabaseType type);
// Supabase is coming soon; the others are available.
DatabaseTypeStatus status(DatabaseType type);

// Whether the engine delivers live table changes (Convex only).
bool supportsRealTime(DatabaseType type);
// Whether the engine's tables are listed by schema (a Convex deployment's by component). A MySQL
// database is its own namespace: its tables are listed as the connected database's, as the
// sidebar does, with no schema catalogue read.
bool listsSchemas(DatabaseType type);

inline size_t qHash(DatabaseType value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

} // namespace vorn

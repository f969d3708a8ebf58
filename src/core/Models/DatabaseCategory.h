#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vorn {

// The groups the connection-setup screen sorts engines into.
enum class DatabaseCategory { cloud, database };

inline constexpr std::array<DatabaseCategory, 2> allDatabaseCategories{
    DatabaseCategory::cloud, DatabaseCategory::database};

// "Cloud Providers" and "Database".
QString rawValue(DatabaseCategory category);
std::optional<DatabaseCategory> databaseCategoryFromRawValue(QStringView text);

inline size_t qHash(DatabaseCategory value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}

} // namespace vorn

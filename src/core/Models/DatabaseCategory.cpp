/*
 * Maps the connection-setup groups to their texts and back, the reverse lookup taking its
 * candidates from allDatabaseCategories.
 */
#include "Models/DatabaseCategory.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(DatabaseCategory category)
{
    switch (category) {
    case DatabaseCategory::cloud: return QStringLiteral("Cloud Providers");
    case DatabaseCategory::database: return QStringLiteral("Database");
    }
    // A new category needs a case above.
    Q_UNREACHABLE();
}

std::optional<DatabaseCategory> databaseCategoryFromRawValue(QStringView text)
{
    return fromRawValue(allDatabaseCategories, text);
}

} // namespace vorn

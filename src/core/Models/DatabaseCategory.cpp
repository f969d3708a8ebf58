#include "Models/DatabaseCategory.h"

namespace vorn {

QString rawValue(DatabaseCategory category)
{
    switch (category) {
    case DatabaseCategory::cloud: return QStringLiteral("Cloud Providers");
    case DatabaseCategory::database: return QStringLiteral("Database");
    }
    Q_UNREACHABLE();
}

std::optional<DatabaseCategory> databaseCategoryFromRawValue(QStringView text)
{
    for (DatabaseCategory category : allDatabaseCategories) {
        if (text == rawValue(category))
            return category;
    }
    return std::nullopt;
}

} // namespace vorn

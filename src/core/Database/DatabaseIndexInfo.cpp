#include "Database/DatabaseIndexInfo.h"

namespace vorn {

QString DatabaseIndexInfo::columnsDisplay() const
{
    return columns.join(QLatin1String(", "));
}

std::optional<QString> DatabaseIndexInfo::includeColumnsDisplay() const
{
    if (!includeColumns || includeColumns->isEmpty())
        return std::nullopt;
    return includeColumns->join(QLatin1String(", "));
}

} // namespace vorn

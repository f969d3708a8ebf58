/*
 * Finds a column by linear scan; the pointer lasts until the list changes or dies.
 */
#include "Database/DatabaseSchemaResult.h"

namespace vorn {

const DatabaseSchemaInfo *DatabaseSchemaResult::column(const QString &named) const
{
    for (const DatabaseSchemaInfo &info : columns) {
        if (info.columnName == named)
            return &info;
    }
    return nullptr;
}

} // namespace vorn

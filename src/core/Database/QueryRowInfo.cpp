/*
 * Builds a cell from a QVariant, trying a typed value first and its text second.
 */
#include "Database/QueryRowInfo.h"

namespace vorn {

QueryRowInfo QueryRowInfo::fromUntyped(const QVariant &untyped, QString dataType,
                                       std::optional<QString> format,
                                       std::optional<QueryRowMetadata> metadata)
{
    std::optional<DatabaseValue> value = DatabaseValue::fromUntyped(untyped);
    // Without a string conversion, value stays empty, which differs from holding a null value.
    if (!value && untyped.isValid() && untyped.canConvert<QString>())
        value = DatabaseValue::ofString(untyped.toString());
    return QueryRowInfo{std::move(value), std::move(dataType), std::move(format),
                        std::move(metadata)};
}

} // namespace vorn

#pragma once

#include "Drivers/Convex/ConvexValueTypes.h"

namespace vorn::convexDisplay {

// A display type name read once, so that a page's cells compare no texts.
enum class Type : quint8 { int64, float64, boolean, string, id, bytes, array, object, null, other };

Type typeOf(ConvexValue::Kind kind);
Type typeOf(QStringView name);
// Whether strings under this field name are tried as dates; read once per column.
bool dateLike(QStringView fieldName);
// ConvexValue::formatValueForDisplay with the type and the field-name test already read.
std::optional<DatabaseValue> format(const DeployLink::ConvexValue *value, QStringView fieldName, Type type, bool dateLikeName);

} // namespace vorn::convexDisplay

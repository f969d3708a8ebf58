/*
 * Gives GoogleTest PrintTo overloads, found through the vorn namespace, so failed comparisons show
 * a value's kind and text.
 */
#pragma once

#include "Database/DatabaseValue.h"

#include <ostream>

// Readable failure messages for value assertions.
namespace vorn {

inline const char *kindName(DatabaseValue::Kind kind)
{
    // Indexed by the numeric value of Kind, so the entries must follow the enum's order and a new
    // kind needs its name here.
    static constexpr const char *names[] = {"bool",   "int",  "int64",         "double",
                                            "string", "date", "data",          "uuid",
                                            "decimalString", "objectID", "array", "object",
                                            "null"};
    return names[static_cast<int>(kind)];
}

inline void PrintTo(const DatabaseValue &value, std::ostream *out)
{
    *out << kindName(value.kind()) << "(" << value.description().toStdString() << ")";
}

inline void PrintTo(const DatabaseRecordID &id, std::ostream *out)
{
    *out << id.columnName.toStdString() << " = ";
    PrintTo(id.value, out);
}

} // namespace vorn

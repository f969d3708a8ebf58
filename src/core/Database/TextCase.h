#pragma once

#include <QString>

namespace vorn {

// How sql-formatter writes keywords, data types and function names.
enum class TextCase {
    preserve,
    upper,
    lower,
};

// "preserve", "upper" or "lower": sql-formatter's own option values.
QString rawValue(TextCase textCase);

} // namespace vorn

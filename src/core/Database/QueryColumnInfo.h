#pragma once

#include <QString>

#include <optional>

namespace vorn {

// One column of a result.
struct QueryColumnInfo {
    QString name;
    // The engine's name for the column's type, as the driver reports it.
    QString dataType;
    // An engine-specific transfer format label ("text" or "binary" for PostgreSQL).
    std::optional<QString> format;
    // 0-based position in the result.
    qint64 index = 0;
};

} // namespace vorn

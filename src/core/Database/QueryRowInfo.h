#pragma once

#include "Database/DatabaseValue.h"
#include "Database/QueryRowMetadata.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace vorn {

// One cell of a result row. Built memberwise ({.value = ..., .dataType = ...}) from a value the
// driver already has, or with fromUntyped() from what a client library hands over.
struct QueryRowInfo {
    // Missing when the driver could not represent the cell at all; SQL NULL is the null value.
    std::optional<DatabaseValue> value;
    QString dataType;
    std::optional<QString> format;
    // Display data of document engines; missing for relational engines.
    std::optional<QueryRowMetadata> metadata;

    // The value's DatabaseValue form; failing that, a string of its text when QVariant has one
    // (an unsigned integer beyond 64-bit signed range, say); otherwise missing. An invalid
    // QVariant is null.
    static QueryRowInfo fromUntyped(const QVariant &untyped, QString dataType,
                                    std::optional<QString> format = std::nullopt,
                                    std::optional<QueryRowMetadata> metadata = std::nullopt);
};

} // namespace vorn

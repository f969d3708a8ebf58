#pragma once

#include "Database/DatabaseValue.h"

#include <QString>

#include <optional>

namespace vorn {

// One page of a table or collection: findDocuments({.collection = "t", .skip = 300, .limit = 300}).
struct FindDocumentsRequest {
    QString collection;
    std::optional<QString> databaseSchema;
    DatabaseValue::Object filter;
    qint64 skip = 0;
    qint64 limit = 0;
    std::optional<QString> sortBy;
    std::optional<bool> ascending;
};

} // namespace vorn

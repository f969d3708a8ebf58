#pragma once

#include "Database/MongoFormattedPrimitivePayload.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace vorn {

// One field of a formatted document, with the members of an embedded document or array.
struct MongoFormattedFieldPayload {
    QString key;
    MongoFormattedPrimitivePayload formattedValue;
    // Missing for scalar values, which is not the same as an empty list.
    std::optional<QList<MongoFormattedFieldPayload>> nestedFields;

    friend bool operator==(const MongoFormattedFieldPayload &,
                           const MongoFormattedFieldPayload &) = default;
};

size_t qHash(const MongoFormattedFieldPayload &payload, size_t seed = 0);

} // namespace vorn

/*
 * A plain value that carries what a view needs to show one BSON value, compared and hashed by
 * content.
 */
#pragma once

#include "Database/MongoFormattedColorToken.h"

#include <QString>

#include <cstddef>

namespace vorn {

// How a document formatter shows one value.
struct MongoFormattedPrimitivePayload {
    QString value;
    MongoFormattedColorToken colorToken = MongoFormattedColorToken::primary;
    bool isExpandable = false;
    QString type;

    // Covers new members by itself; qHash names its members one by one.
    friend bool operator==(const MongoFormattedPrimitivePayload &,
                           const MongoFormattedPrimitivePayload &) = default;
};

size_t qHash(const MongoFormattedPrimitivePayload &payload, size_t seed = 0);

} // namespace vorn

#pragma once

#include <QString>

#include <bson/bson.h>

namespace vorn {

// The part of a MongoDB server's buildInfo reply that the driver reports.
struct MongoBuildInfo {
    QString version;
    qint64 ok = 0;

    // Reads "ok" (a number with an integral value), then "version" (text); every other
    // member is ignored. Throws DecodingError when either is missing or of another type.
    static MongoBuildInfo fromReply(const bson_t &reply);

    bool operator==(const MongoBuildInfo &) const = default;
};

} // namespace vorn

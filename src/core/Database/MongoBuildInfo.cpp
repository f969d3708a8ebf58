/*
 * Reads the two reported members out of a buildInfo reply, checking presence first and type
 * second. Both helpers report failure by throwing, so a caller gets either a complete value or a
 * DecodingError that names the key.
 */
#include "Database/MongoBuildInfo.h"

#include "Database/DecodingError.h"

#include <cmath>
#include <limits>
#include <string>

namespace vorn {

namespace {

// The returned iterator points into `reply`, which must outlive it. A member holding BSON null
// counts as present and fails later as a type mismatch.
bson_iter_t requireMember(const bson_t &reply, const char *key)
{
    bson_iter_t member;
    if (!bson_iter_init_find(&member, &reply, key))
        throw DecodingError(DecodingError::Kind::keyNotFound,
                            std::string("No value associated with key \"") + key + "\"");
    return member;
}

[[noreturn]] void typeMismatch(const char *key, const char *expected)
{
    throw DecodingError(DecodingError::Kind::typeMismatch,
                        std::string("Expected ") + expected + " for key \"" + key + "\"");
}

} // namespace

MongoBuildInfo MongoBuildInfo::fromReply(const bson_t &reply)
{
    MongoBuildInfo info;

    bson_iter_t ok = requireMember(reply, "ok");
    switch (bson_iter_type(&ok)) {
    case BSON_TYPE_INT32: info.ok = bson_iter_int32(&ok); break;
    case BSON_TYPE_INT64: info.ok = bson_iter_int64(&ok); break;
    case BSON_TYPE_DOUBLE: {
        // Servers send ok as a double; it reads as an integer only when it is one exactly.
        const double value = bson_iter_double(&ok);
        // 1.0 passes and becomes 1, while 0.5, NaN and infinity are refused. The 9.2e18 bound lies
        // just under 2^63 (about 9.223e18), so the cast below cannot overflow.
        if (!std::isfinite(value) || std::trunc(value) != value ||
            std::fabs(value) >= 9.2e18)
            typeMismatch("ok", "an integer");
        info.ok = static_cast<qint64>(value);
        break;
    }
    default: typeMismatch("ok", "an integer");
    }

    bson_iter_t version = requireMember(reply, "version");
    if (bson_iter_type(&version) != BSON_TYPE_UTF8)
        typeMismatch("version", "text");
    std::uint32_t length = 0;
    const char *text = bson_iter_utf8(&version, &length);
    info.version = QString::fromUtf8(text, static_cast<qsizetype>(length));
    return info;
}

} // namespace vorn

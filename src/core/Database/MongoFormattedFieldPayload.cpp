/*
 * Hashes a field together with everything nested below it, by recursion.
 */
#include "Database/MongoFormattedFieldPayload.h"

#include <QHashFunctions>

namespace vorn {

size_t qHash(const MongoFormattedFieldPayload &payload, size_t seed)
{
    // The flag tells a missing list from an empty one.
    size_t h = qHashMulti(seed, payload.key, payload.formattedValue,
                          payload.nestedFields.has_value());
    if (payload.nestedFields)
        h = qHashRange(payload.nestedFields->begin(), payload.nestedFields->end(), h);
    return h;
}

} // namespace vorn

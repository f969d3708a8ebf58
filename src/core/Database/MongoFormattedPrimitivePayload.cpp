/*
 * Hashes the same four members that equality compares, so equal payloads hash alike.
 */
#include "Database/MongoFormattedPrimitivePayload.h"

#include <QHashFunctions>

namespace vorn {

size_t qHash(const MongoFormattedPrimitivePayload &payload, size_t seed)
{
    return qHashMulti(seed, payload.value, payload.colorToken, payload.isExpandable, payload.type);
}

} // namespace vorn

/*
 * Hashes the same three members that equality compares, fields in order, so equal payloads hash
 * alike.
 */
#include "Database/MongoFormattedDocumentPayload.h"

#include <QHashFunctions>

namespace vorn {

size_t qHash(const MongoFormattedDocumentPayload &payload, size_t seed)
{
    const size_t h = qHashMulti(seed, payload.id, payload.jsonString);
    return qHashRange(payload.fields.begin(), payload.fields.end(), h);
}

} // namespace vorn

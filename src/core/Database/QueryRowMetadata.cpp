/*
 * Wraps a formatted document or field in one shared variant, hands it back by type and hashes it.
 */
#include "Database/QueryRowMetadata.h"

#include <QHashFunctions>

namespace vorn {

QueryRowMetadata QueryRowMetadata::mongoDocument(MongoFormattedDocumentPayload payload)
{
    // kind() casts the variant's index to Kind, so index 0 must stay with mongoDocument and index
    // 1 with mongoField.
    return QueryRowMetadata(Payload(std::in_place_index<0>, std::move(payload)));
}

QueryRowMetadata QueryRowMetadata::mongoField(MongoFormattedFieldPayload payload)
{
    return QueryRowMetadata(Payload(std::in_place_index<1>, std::move(payload)));
}

const MongoFormattedDocumentPayload *QueryRowMetadata::documentPayload() const noexcept
{
    return std::get_if<MongoFormattedDocumentPayload>(payload_.get());
}

const MongoFormattedFieldPayload *QueryRowMetadata::fieldPayload() const noexcept
{
    return std::get_if<MongoFormattedFieldPayload>(payload_.get());
}

size_t qHash(const QueryRowMetadata &metadata, size_t seed)
{
    seed = ::qHash(static_cast<int>(metadata.kind()), seed);
    if (const auto *document = metadata.documentPayload())
        return qHash(*document, seed);
    // The variant has two alternatives, so a null document pointer means the field pointer is set.
    return qHash(*metadata.fieldPayload(), seed);
}

} // namespace vorn

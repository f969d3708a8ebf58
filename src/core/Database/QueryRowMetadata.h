#pragma once

#include "Database/MongoFormattedDocumentPayload.h"
#include "Database/MongoFormattedFieldPayload.h"

#include <cstddef>
#include <variant>

namespace vorn {

// Extra display data a document engine attaches to a cell: a whole formatted document or one
// formatted field.
class QueryRowMetadata {
public:
    enum class Kind { mongoDocument, mongoField };

    static QueryRowMetadata mongoDocument(MongoFormattedDocumentPayload payload);
    static QueryRowMetadata mongoField(MongoFormattedFieldPayload payload);

    Kind kind() const noexcept { return static_cast<Kind>(payload_.index()); }
    // The payload of that case, or null for the other case.
    const MongoFormattedDocumentPayload *documentPayload() const noexcept;
    const MongoFormattedFieldPayload *fieldPayload() const noexcept;

    friend bool operator==(const QueryRowMetadata &, const QueryRowMetadata &) = default;

private:
    using Payload = std::variant<MongoFormattedDocumentPayload, MongoFormattedFieldPayload>;
    explicit QueryRowMetadata(Payload payload) : payload_(std::move(payload)) {}

    Payload payload_;
};

size_t qHash(const QueryRowMetadata &metadata, size_t seed = 0);

} // namespace vorn

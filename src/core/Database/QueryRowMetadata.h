#pragma once

#include "Database/MongoFormattedDocumentPayload.h"
#include "Database/MongoFormattedFieldPayload.h"

#include <cstddef>
#include <memory>
#include <variant>

namespace vorn {

// Extra display data a document engine attaches to a cell: a whole formatted document or one
// formatted field.
class QueryRowMetadata {
public:
    enum class Kind { mongoDocument, mongoField };

    static QueryRowMetadata mongoDocument(MongoFormattedDocumentPayload payload);
    static QueryRowMetadata mongoField(MongoFormattedFieldPayload payload);

    Kind kind() const noexcept { return static_cast<Kind>(payload_->index()); }
    // The payload of that case, or null for the other case.
    const MongoFormattedDocumentPayload *documentPayload() const noexcept;
    const MongoFormattedFieldPayload *fieldPayload() const noexcept;

    friend bool operator==(const QueryRowMetadata &a, const QueryRowMetadata &b)
    {
        return a.payload_ == b.payload_ || *a.payload_ == *b.payload_;
    }

private:
    using Payload = std::variant<MongoFormattedDocumentPayload, MongoFormattedFieldPayload>;
    explicit QueryRowMetadata(Payload payload) : payload_(std::make_shared<const Payload>(std::move(payload))) {}

    // Shared and immutable: a cell stays small, and copying a row does not copy documents.
    std::shared_ptr<const Payload> payload_;
};

size_t qHash(const QueryRowMetadata &metadata, size_t seed = 0);

} // namespace vorn

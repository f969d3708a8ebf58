#pragma once

#include "Database/JSONDecoder.h"

#include <QByteArray>
#include <QString>

#include <bson/bson.h>

#include <utility>
#include <string_view>
#include <vector>

namespace vorn {

// Owns one heap document. Not a std::unique_ptr: through a template the pointer type loses
// bson_t's alignment attribute, and clang then warns at every libbson call.
class BSONDocumentPointer {
public:
    explicit BSONDocumentPointer(bson_t *document) noexcept : document_(document) {}
    BSONDocumentPointer(BSONDocumentPointer &&other) noexcept
        : document_(std::exchange(other.document_, nullptr))
    {
    }
    BSONDocumentPointer &operator=(BSONDocumentPointer &&other) noexcept
    {
        std::swap(document_, other.document_);
        return *this;
    }
    ~BSONDocumentPointer()
    {
        if (document_)
            bson_destroy(document_);
    }

    bson_t *get() const noexcept { return document_; }
    bson_t &operator*() const noexcept { return *document_; }

private:
    bson_t *document_;
};

// Extended JSON text, as typed in a document editor or a filter, to a BSON document in the
// text's key order. A one-member object with a known "$" marker becomes a typed value (the
// canonical and relaxed forms of every BSON kind, and {"$regex": {"pattern", "options"}}), as
// does {"$code", "$scope"}; any other "$" key (query operators) stays a document member. A
// repeated key keeps its last value, placed where the last one stands.
//
// Throws DecodingError (dataCorrupted) when the text is not a JSON object, and DatabaseError
// (operationFailed) naming the key path when a marker's value is malformed or a value has no
// BSON form, so that nothing altered reaches the database.
class ExtendedJSONDecoder {
public:
    // Object keys and array positions from the root to the value being converted.
    using KeyPath = std::vector<std::string_view>;

    static constexpr const char *failedToConvertJSONStringToData =
        "Failed to convert JSON string to data";

    static BSONDocumentPointer documentFromJSON(const QString &text);
    static BSONDocumentPointer decodeDocument(const QByteArray &data);

    // Appends the pairs to `document`.
    static void convertJSONToDocument(const JSONDecoder::Object &pairs, KeyPath &keyPath,
                                      bson_t *document);
    // Appends `value` to `parent` under `key`.
    static void convertToPrimitive(const JSONDecoder::Value &value, KeyPath &keyPath,
                                   bson_t *parent, std::string_view key);
    // Appends the value of the one-member object {marker: value} to `parent` under `key`.
    static void handleExtendedJSON(std::string_view marker, const JSONDecoder::Value &value,
                                   KeyPath &keyPath, bson_t *parent, std::string_view key);
    // Appends the code with scope of {"$code": text, "$scope": object} under `key`.
    static void appendCodeWithScope(const JSONDecoder::Object &pair, KeyPath &keyPath,
                                    bson_t *parent, std::string_view key);
};

} // namespace vorn

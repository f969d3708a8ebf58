#pragma once

#include "Database/MongoFormattedDocumentPayload.h"
#include "Database/QueryResult.h"

#include <bson/bson.h>

#include <memory>

namespace vorn {

// How the document list shows a BSON document: every value's text, colour and nesting,
// computed once per document rather than while drawing.
class MongoDocumentFormatter {
public:
    // `id` is the hexadecimal ObjectId of "_id" (empty for any other kind or none), `jsonString`
    // the document's indented Extended JSON that reads back to the same BSON (what copies and
    // editors take), `fields` one per top-level key in stored order, with their display texts.
    // Never fails.
    static MongoFormattedDocumentPayload formattedPayload(const bson_t &document);
    // The display of one value; null stands for no value at all.
    static MongoFormattedPrimitivePayload formatValuePayload(const bson_iter_t *value);
    static MongoFormattedFieldPayload formatFieldPayload(const QString &key, const bson_iter_t *value);

    // The document row: "__formattedDocument", "_id" (an objectID of the payload's id) and one
    // cell per other field holding its display text. Rows made with the same `keys` share them
    // until a row meets a key they lack.
    static QueryRow convertFormattedDocumentToRow(const MongoFormattedDocumentPayload &payload,
                                                  std::shared_ptr<const QueryRowKeys> keys = {});
};

} // namespace vorn

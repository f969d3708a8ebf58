#pragma once

#include "Database/MongoFormattedDocumentPayload.h"
#include "Database/MongoPageKeys.h"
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
    // Never fails. Fields take their keys from `page` where it has them.
    static MongoFormattedDocumentPayload formattedPayload(const bson_t &document, const MongoPageKeys *page = nullptr);
    // The display of one value; null stands for no value at all.
    static MongoFormattedPrimitivePayload formatValuePayload(const bson_iter_t *value);
    static MongoFormattedFieldPayload formatFieldPayload(const QString &key, const bson_iter_t *value);

    // The document row: "__formattedDocument", "_id" (an objectID of the payload's id) and one
    // cell per other field holding its display text. Rows made with the same `page` share its
    // row keys until a row meets a key they lack; its fields' cells take their places from it.
    static QueryRow convertFormattedDocumentToRow(MongoFormattedDocumentPayload payload,
                                                  const MongoPageKeys *page = nullptr);
};

} // namespace vorn

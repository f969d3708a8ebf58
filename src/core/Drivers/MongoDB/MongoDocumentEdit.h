#pragma once

#include "Database/DatabaseValue.h"
#include "Database/MongoPageKeys.h"
#include "Database/QueryResult.h"

#include <QString>

#include <bson/bson.h>

#include <memory>
#include <optional>

namespace vorn {

// A document card's round trip: the row it shows, the identity it saves and deletes by, and
// the changes it hands the database service.
class MongoDocumentEdit {
public:
    // The "_id" as the value that finds the document again, in its own kind: ObjectId, string,
    // integer, double, Decimal128, date, boolean, a UUID (binary of the UUID subtype, 16 bytes),
    // other binary data, an embedded document; none for kinds no value can name (a regular
    // expression, a timestamp, ...) and for a missing "_id".
    static std::optional<DatabaseValue> identityValue(const bson_iter_t *id);

    // The document row of the document list: the formatted row, with the "_id" cell holding
    // identityValue() and the type the card shows for it ("ObjectId", "String", "Int32", ...).
    // Rows made with the same `page` share its keys (MongoDocumentFormatter).
    static QueryRow documentRow(const bson_t &document, const MongoPageKeys *page = nullptr);
    // The same from the card's Extended JSON text. Throws MongoError::invalidData for text that
    // is not a document.
    static QueryRow documentRow(const QString &json);

    // The text a card's editor opens with: the document's text `json` laid out from the left
    // edge, so that each closing brace or bracket stands under the line that opens it (the
    // document's own text is indented one level for the list). Text that is not a document is
    // given back as it is.
    static QString editingText(const QString &json);

    // The document a save hands the service: every top-level field of `json`, "_id" included
    // (the server refuses a changed one), as a DatabaseValue; a field the text lacks is removed.
    // A value of a kind no DatabaseValue holds, at any depth, goes as its exact BSON
    // (MongoDBValueConverter::exactValue) where it stands as in `original`, the text the editor
    // showed; changed or new, it fails the save with "Unsupported value for field '<key>'"
    // rather than being dropped or replaced by the stored one.
    // Throws MongoError::invalidData for text that is not a document.
    static DatabaseValue::Object updateData(const QString &json, const QString &original);

    // The Extended JSON filter {"_id": id} that finds the document with that identity.
    static QString identityFilter(const DatabaseValue &id);
};

} // namespace vorn

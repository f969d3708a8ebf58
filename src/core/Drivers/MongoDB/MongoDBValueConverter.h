#pragma once

#include "Database/DatabaseValue.h"
#include "Database/ExtendedJSONDecoder.h"
#include "Database/MongoPageKeys.h"
#include "Database/QueryResult.h"

#include <QString>

#include <bson/bson.h>

#include <memory>
#include <optional>
#include <string_view>

namespace vorn {

// BSON values to and from the engine-neutral values of the MongoDB driver.
class MongoDBValueConverter {
public:
    // ObjectId, string, both integers (as `int`), double, boolean, date, Decimal128 (its text),
    // null, arrays without their unconvertible elements, and embedded documents none of whose
    // members is unconvertible; none for every other kind. Null `value` (no key) gives null.
    static std::optional<DatabaseValue> databaseValue(const bson_iter_t *value);

    // Every part of `value`: as databaseValue gives it, with the arrays and documents whole and
    // each value of a kind no DatabaseValue holds (binary, timestamp, regular expression, ...)
    // carried as its exact BSON, which appendPrimitive and appendMerged write back unchanged.
    // Null `value` gives null.
    static DatabaseValue exactValue(const bson_iter_t *value);

    // A value typed for a new place: as databaseValue, but each 32-bit integer, also inside
    // arrays and documents, carried as its exact BSON, since written as `int` it would be stored
    // as a 64-bit one.
    static std::optional<DatabaseValue> typedValue(const bson_iter_t *value);

    // Appends `value` under `key`: integers as 64-bit integers, decimalString as Decimal128,
    // data as generic binary, uuid as binary of the UUID subtype, objectID as an ObjectId, a
    // value exactValue carries as its BSON.
    // Throws MongoError::invalidData, appending nothing, for an objectID or decimalString text
    // that is not one.
    static void appendPrimitive(bson_t *parent, std::string_view key, const DatabaseValue &value);

    // Appends `value` under `key` as a save writes it over `stored` (null when new): unchanged
    // values keep their stored BSON, changed numbers and binary their stored kind where the value
    // fits it; inside documents and arrays, members and elements `value` lacks are gone.
    static void appendMerged(bson_t *parent, std::string_view key, const DatabaseValue &value, const bson_iter_t *stored);
    // The document a save stores: `stored`'s keys in their order, then new keys by name; keys
    // `data` lacks are gone, as the replacement removes them.
    static BSONDocumentPointer mergeDocument(const bson_t &stored, const DatabaseValue::Object &data);

    // The keys of `data` as a new document: "_id" first, then by name.
    static void appendDocument(bson_t *document, const DatabaseValue::Object &data);

    // The raw row of a document: each top-level key to its databaseValue; the later of two
    // equal keys wins. Rows made with the same `page` share its raw keys until a row meets a
    // key they lack.
    static RawQueryRow convertRawDocument(const bson_t &document, const MongoPageKeys *page = nullptr);

    // The type name the AI prompt's sample shows; "Unknown" for kinds outside its table.
    static QString getTypeDescription(const bson_iter_t *value);
};

} // namespace vorn

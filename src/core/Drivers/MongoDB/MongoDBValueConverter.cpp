/*
 * Converts between BSON and DatabaseValue in both directions. Reading comes in three strengths:
 * databaseValue gives up on types it has no kind for, exactValue wraps those in a carrier object
 * so nothing is lost, and typedValue also wraps 32-bit integers so their width survives. Writing
 * picks the BSON type from the value's kind alone in appendPrimitive, while appendMerged also
 * looks at the stored value to keep its type. The functions share no mutable state, but iterators
 * and static BSON views point into the caller's bytes, which must stay alive during a call.
 */
#include "Drivers/MongoDB/MongoDBValueConverter.h"

#include "Database/BSONDecimal128.h"
#include "Drivers/MongoDB/MongoError.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vorn {

namespace {

QString keyOf(const bson_iter_t *it)
{
    return QString::fromUtf8(bson_iter_key(it), bson_iter_key_len(it));
}

int keyLength(std::string_view key)
{
    // libbson takes key lengths as int. Passing the length means a key view need not end in a zero
    // byte.
    return static_cast<int>(key.size());
}

qint64 millisecondsOf(DatabaseDate date)
{
    // Rounds because seconds held as a double are often a hair off: 1.005 * 1000.0 gives
    // 1004.9999999999999, which truncation would turn into 1004 instead of 1005. This undoes the
    // division by 1000 in databaseValue.
    return static_cast<qint64>(std::llround(date.unixSeconds() * 1000.0));
}

// The one key of an object that carries a value no DatabaseValue kind holds: its data is a BSON
// document with the value under "v". Values read from a server never hold data (binary does not
// convert), so no stored document looks like one.
const QString &storedBSONKey()
{
    static const QString key = QStringLiteral("$bson");
    return key;
}

DatabaseValue storedBSON(const bson_iter_t *value)
{
    BSONDocumentPointer holder(bson_new());
    // bson_iter_value takes a non-const iterator because it fills a value slot inside it; the
    // iterator's position does not move, so the caller's loop goes on undisturbed. An int32 5
    // becomes {"$bson": bytes of {"v": 5}}, with its BSON type kept in those bytes.
    bson_append_value(holder.get(), "v", 1, bson_iter_value(const_cast<bson_iter_t *>(value)));
    // This constructor copies, so the result does not point into the holder's buffer.
    const QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(holder.get())),
                           static_cast<qsizetype>(holder.get()->len));
    return DatabaseValue::ofObject({{storedBSONKey(), DatabaseValue::ofData(bytes)}});
}

// Appends the value `value` carries (storedBSON); false, appending nothing, when it carries none.
bool appendStoredBSON(bson_t *parent, std::string_view key, const DatabaseValue &value)
{
    // A carrier has exactly one key. An object with "$bson" next to other members is treated as an
    // ordinary document.
    if (value.kind() != DatabaseValue::Kind::Object || value.asObject().size() != 1)
        return false;
    const auto carried = value.asObject().constFind(storedBSONKey());
    if (carried == value.asObject().constEnd() || carried->kind() != DatabaseValue::Kind::Data)
        return false;
    const QByteArray &bytes = carried->asData();
    bson_t holder;
    // Makes a view over the value's bytes without copying, and fails if their length prefix does
    // not match their size. The caller then goes on to write the value as the plain object it is.
    if (!bson_init_static(&holder, reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size())))
        return false;
    bson_iter_t it;
    if (!bson_iter_init_find(&it, &holder, "v"))
        return false;
    bson_append_value(parent, key.data(), keyLength(key), bson_iter_value(&it));
    return true;
}

// Object keys with "_id" first, then by name: a stable order for maps that have none.
std::vector<const QString *> orderedKeys(const DatabaseValue::Object &object)
{
    // The pointers refer to keys inside `object`, so it must outlive the result and not change
    // meanwhile.
    std::vector<const QString *> keys;
    keys.reserve(static_cast<std::size_t>(object.size()));
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        keys.push_back(&it.key());
    std::sort(keys.begin(), keys.end(), [](const QString *a, const QString *b) {
        // Decides only when exactly one of the two is "_id". Plain comparison would put capitals
        // before the underscore: Name, _id and age come out as _id, Name, age.
        if ((*a == u"_id") != (*b == u"_id"))
            return *a == u"_id";
        return *a < *b;
    });
    return keys;
}

void appendDecimal(bson_t *parent, std::string_view key, const QString &text)
{
    // Turns the parser's error into a MongoError, so bad decimals surface as the same error type
    // as bad ObjectIds.
    try {
        const bson_decimal128_t decimal = BSONDecimal128(text).toBSON();
        bson_append_decimal128(parent, key.data(), keyLength(key), &decimal);
    } catch (const BSONError::InvalidArgumentError &) {
        throw MongoError::invalidData("A decimal value is not a valid Decimal128 number.");
    }
}

void appendBinary(bson_t *parent, std::string_view key, bson_subtype_t subtype, const QByteArray &bytes)
{
    bson_append_binary(parent, key.data(), keyLength(key), subtype, reinterpret_cast<const uint8_t *>(bytes.constData()),
                       static_cast<uint32_t>(bytes.size()));
}

bool fitsInt32(qint64 value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Below this limit a double holds each whole number exactly; above it some whole numbers have no
// double of their own.
constexpr double exactDoubleLimit = 9007199254740992.0; // 2^53

// A changed number in the stored kind, when it holds the new value exactly.
bool appendNumberInKind(bson_t *parent, std::string_view key, const DatabaseValue &value, bson_type_t kind)
{
    const bool integer = value.kind() == DatabaseValue::Kind::Int || value.kind() == DatabaseValue::Kind::Int64;
    const bool floating = value.kind() == DatabaseValue::Kind::Double;
    if (!integer && !floating)
        return false;
    const double asDouble = integer ? static_cast<double>(value.asInteger()) : value.asDouble();
    // The finite test keeps out infinity, which would otherwise pass the truncation test. 7.0
    // counts as whole; 7.5 and 9007199254740992.0 do not.
    const bool whole = integer || (std::isfinite(asDouble) && std::trunc(asDouble) == asDouble
                                   && std::fabs(asDouble) < exactDoubleLimit);
    const qint64 asInteger = integer ? value.asInteger() : static_cast<qint64>(asDouble);
    switch (kind) {
    case BSON_TYPE_INT32:
        // With a stored int32, an edit to 7.0 is written as int32 7. An edit to 3000000000 is
        // refused here, and appendMerged then writes it as int64 through appendPrimitive; 7.5
        // likewise becomes a double.
        if (!whole || !fitsInt32(asInteger))
            return false;
        bson_append_int32(parent, key.data(), keyLength(key), static_cast<int32_t>(asInteger));
        return true;
    case BSON_TYPE_INT64:
        if (!whole)
            return false;
        bson_append_int64(parent, key.data(), keyLength(key), asInteger);
        return true;
    case BSON_TYPE_DOUBLE:
        if (integer && std::fabs(asDouble) > exactDoubleLimit)
            return false;
        bson_append_double(parent, key.data(), keyLength(key), asDouble);
        return true;
    case BSON_TYPE_DECIMAL128:
        // Decimal128 is built from text, so an integer's digits reach it without passing through a
        // double.
        appendDecimal(parent, key, integer ? QString::number(asInteger) : value.description());
        return true;
    default:
        return false;
    }
}

void mergeInto(bson_t *target, const bson_t &stored, const DatabaseValue::Object &data)
{
    // Stored fields come first in their stored order, then the new ones in orderedKeys order. A
    // stored field missing from `data` is dropped. Stored {b: 1, a: 2, x: 3} with data {a: 5, b:
    // 1, d: 6, c: 7} gives {b: 1, a: 5, c: 7, d: 6}.
    bson_iter_t it;
    QSet<QString> seen;
    if (bson_iter_init(&it, &stored)) {
        while (bson_iter_next(&it)) {
            const QString key = keyOf(&it);
            const std::string_view name(bson_iter_key(&it), bson_iter_key_len(&it));
            // BSON can repeat a key, while `data` holds one value for it. The first occurrence
            // takes that value and later ones are left out, so the result has the key once.
            if (seen.contains(key))
                continue;
            const auto found = data.constFind(key);
            if (found != data.constEnd()) {
                seen.insert(key);
                MongoDBValueConverter::appendMerged(target, name, *found, &it);
            }
        }
    }
    for (const QString *key : orderedKeys(data)) {
        if (seen.contains(*key))
            continue;
        // Holds the UTF-8 bytes the view points to, so it has to live until the append returns.
        const QByteArray name = key->toUtf8();
        MongoDBValueConverter::appendPrimitive(target, std::string_view(name.constData(), name.size()), data.value(*key));
    }
}

// An array or a document converted member by member with `convert`: an element it cannot
// convert is left out of an array, a member it cannot convert fails the whole document.
template <typename Convert>
std::optional<DatabaseValue> containerValue(const bson_iter_t *value, Convert convert)
{
    bson_iter_t child;
    if (bson_iter_type(value) == BSON_TYPE_ARRAY) {
        DatabaseValue::Array elements;
        if (bson_iter_recurse(value, &child)) {
            while (bson_iter_next(&child)) {
                // With databaseValue as `convert`, the array [1, binary, 3] reads as [1, 3], so
                // positions in the result can differ from the stored ones.
                if (auto element = convert(&child))
                    elements.append(std::move(*element));
            }
        }
        return DatabaseValue::ofArray(std::move(elements));
    }
    DatabaseValue::Object members;
    if (bson_iter_recurse(value, &child)) {
        while (bson_iter_next(&child)) {
            auto member = convert(&child);
            // The failure climbs through enclosing documents: {a: {b: binary}} gives no value at
            // all for the outer document. An enclosing array stops it by skipping that element.
            if (!member)
                return std::nullopt;
            members.insert(keyOf(&child), std::move(*member));
        }
    }
    return DatabaseValue::ofObject(std::move(members));
}

} // namespace

std::optional<DatabaseValue> MongoDBValueConverter::databaseValue(const bson_iter_t *value)
{
    // A null iterator gives a Null value, not an empty optional; the empty optional is kept for
    // BSON types without a conversion, such as binary, regular expressions and timestamps.
    if (!value)
        return DatabaseValue::null();
    switch (bson_iter_type(value)) {
    case BSON_TYPE_OID: {
        // 24 hexadecimal digits and the terminating zero that bson_oid_to_string writes.
        char text[25];
        bson_oid_to_string(bson_iter_oid(value), text);
        return DatabaseValue::ofObjectID(QString::fromLatin1(text, 24));
    }
    case BSON_TYPE_UTF8: {
        uint32_t length = 0;
        // The length is taken from the BSON string itself, so text with a zero character inside is
        // not cut short.
        const char *text = bson_iter_utf8(value, &length);
        return DatabaseValue::ofString(QString::fromUtf8(text, static_cast<qsizetype>(length)));
    }
    // Both integer widths become the same kind here, so a value read this way and written by
    // appendPrimitive comes back as int64. typedValue and appendMerged exist beside this path to
    // keep the width.
    case BSON_TYPE_INT64: return DatabaseValue::ofInt(bson_iter_int64(value));
    case BSON_TYPE_INT32: return DatabaseValue::ofInt(bson_iter_int32(value));
    case BSON_TYPE_DOUBLE: return DatabaseValue::ofDouble(bson_iter_double(value));
    case BSON_TYPE_BOOL: return DatabaseValue::ofBool(bson_iter_bool(value));
    case BSON_TYPE_DATE_TIME:
        return DatabaseValue::ofDate(DatabaseDate::fromUnixSeconds(static_cast<double>(bson_iter_date_time(value)) / 1000.0));
    case BSON_TYPE_DECIMAL128: {
        bson_decimal128_t decimal;
        bson_iter_decimal128(value, &decimal);
        return DatabaseValue::ofDecimalString(BSONDecimal128(decimal).description());
    }
    case BSON_TYPE_NULL: return DatabaseValue::null();
    case BSON_TYPE_ARRAY:
    case BSON_TYPE_DOCUMENT: return containerValue(value, &MongoDBValueConverter::databaseValue);
    default:
        return std::nullopt;
    }
}

DatabaseValue MongoDBValueConverter::exactValue(const bson_iter_t *value)
{
    if (!value)
        return DatabaseValue::null();
    bson_iter_t child;
    switch (bson_iter_type(value)) {
    // Containers are walked here and not through databaseValue, which would skip or fail on
    // members it can't convert. [1, binary] keeps two elements, the second a carrier, so positions
    // match the stored array, as comparing in appendMerged requires.
    case BSON_TYPE_ARRAY: {
        DatabaseValue::Array elements;
        if (bson_iter_recurse(value, &child)) {
            while (bson_iter_next(&child))
                elements.append(exactValue(&child));
        }
        return DatabaseValue::ofArray(std::move(elements));
    }
    case BSON_TYPE_DOCUMENT: {
        DatabaseValue::Object members;
        if (bson_iter_recurse(value, &child)) {
            while (bson_iter_next(&child))
                members.insert(keyOf(&child), exactValue(&child));
        }
        return DatabaseValue::ofObject(std::move(members));
    }
    default:
        // Only scalars get this far, so an empty result means the type has no DatabaseValue kind,
        // and the value is wrapped whole.
        if (auto converted = databaseValue(value))
            return std::move(*converted);
        return storedBSON(value);
    }
}

std::optional<DatabaseValue> MongoDBValueConverter::typedValue(const bson_iter_t *value)
{
    if (!value)
        return DatabaseValue::null();
    switch (bson_iter_type(value)) {
    // Wrapped although a plain conversion exists, because a plain integer would be written back as
    // int64. An int64 needs no wrapping, since that is already what appendPrimitive writes.
    case BSON_TYPE_INT32: return storedBSON(value);
    case BSON_TYPE_ARRAY:
    case BSON_TYPE_DOCUMENT: return containerValue(value, &MongoDBValueConverter::typedValue);
    default:
        return databaseValue(value);
    }
}

void MongoDBValueConverter::appendPrimitive(bson_t *parent, std::string_view key, const DatabaseValue &value)
{
    const char *name = key.data();
    const int length = keyLength(key);
    // Without a stored value to follow, the kind alone decides, so an integer 5 is written as
    // int64 even though it would fit in 32 bits. A bad decimal or ObjectId throws, possibly in the
    // middle of a nested value with earlier fields already appended, so the caller must then
    // discard the document being built.
    switch (value.kind()) {
    case DatabaseValue::Kind::Bool: bson_append_bool(parent, name, length, value.asBool()); return;
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64: bson_append_int64(parent, name, length, value.asInteger()); return;
    case DatabaseValue::Kind::Double: bson_append_double(parent, name, length, value.asDouble()); return;
    case DatabaseValue::Kind::String: {
        const QByteArray text = value.asText().toUtf8();
        bson_append_utf8(parent, name, length, text.constData(), static_cast<int>(text.size()));
        return;
    }
    case DatabaseValue::Kind::Date: bson_append_date_time(parent, name, length, millisecondsOf(value.asDate())); return;
    case DatabaseValue::Kind::Data: appendBinary(parent, key, BSON_SUBTYPE_BINARY, value.asData()); return;
    case DatabaseValue::Kind::Uuid: appendBinary(parent, key, BSON_SUBTYPE_UUID, value.asUuid().toRfc4122()); return;
    case DatabaseValue::Kind::DecimalString: appendDecimal(parent, key, value.asText()); return;
    case DatabaseValue::Kind::ObjectID: {
        const QByteArray text = value.asText().toLatin1();
        // The size is tested first because the validity check is told to read 24 characters.
        // toLatin1 gives one byte per character and puts a question mark for those it can't hold,
        // which then fails as a non-hexadecimal digit.
        if (text.size() != 24 || !bson_oid_is_valid(text.constData(), 24))
            throw MongoError::invalidData("An ObjectId is not 24 hexadecimal digits.");
        bson_oid_t oid;
        bson_oid_init_from_string(&oid, text.constData());
        bson_append_oid(parent, name, length, &oid);
        return;
    }
    case DatabaseValue::Kind::Array: {
        bson_t child;
        bson_append_array_begin(parent, name, length, &child);
        int index = 0;
        for (const DatabaseValue &element : value.asArray()) {
            // A BSON array is stored as a document whose keys are the positions in decimal, so the
            // third element has the key "2".
            const std::string position = std::to_string(index++);
            appendPrimitive(&child, position, element);
        }
        bson_append_array_end(parent, &child);
        return;
    }
    case DatabaseValue::Kind::Object: {
        // Must be tried before the ordinary object path, which would store a subdocument with a
        // "$bson" field in place of the value carried.
        if (appendStoredBSON(parent, key, value))
            return;
        bson_t child;
        bson_append_document_begin(parent, name, length, &child);
        appendDocument(&child, value.asObject());
        bson_append_document_end(parent, &child);
        return;
    }
    case DatabaseValue::Kind::Null: bson_append_null(parent, name, length); return;
    }
}

void MongoDBValueConverter::appendMerged(bson_t *parent, std::string_view key, const DatabaseValue &value,
                                         const bson_iter_t *stored)
{
    // No counterpart is stored, as for an element past the end of the stored array, so there is no
    // type to preserve.
    if (!stored) {
        appendPrimitive(parent, key, value);
        return;
    }
    const bson_type_t kind = bson_iter_type(stored);
    // Compared whole: a value that lacks an element or member the read could not convert differs.
    if (exactValue(stored) == value) {
        // An unchanged value is copied from the stored bytes, which keeps what the comparison
        // can't see, such as whether the integer 5 was an int32 or an int64.
        bson_append_value(parent, key.data(), keyLength(key), bson_iter_value(const_cast<bson_iter_t *>(stored)));
        return;
    }
    // Has to come before the document branch: a carrier is itself an Object, and over a stored
    // document it would be merged as a field named "$bson".
    if (appendStoredBSON(parent, key, value))
        return;
    if (kind == BSON_TYPE_DOCUMENT && value.kind() == DatabaseValue::Kind::Object) {
        uint32_t size = 0;
        const uint8_t *data = nullptr;
        bson_iter_document(stored, &size, &data);
        bson_t inner;
        // Views the stored bytes in place; they belong to the document `stored` walks over.
        // Merging into a fresh child then applies the same order and type rules one level down.
        bson_init_static(&inner, data, size);
        bson_t child;
        bson_append_document_begin(parent, key.data(), keyLength(key), &child);
        mergeInto(&child, inner, value.asObject());
        bson_append_document_end(parent, &child);
        return;
    }
    if (kind == BSON_TYPE_ARRAY && value.kind() == DatabaseValue::Kind::Array) {
        // The array holds every element: each keeps the stored kind of the one in its place.
        const DatabaseValue::Array &elements = value.asArray();
        bson_t child;
        bson_append_array_begin(parent, key.data(), keyLength(key), &child);
        bson_iter_t element;
        bool more = bson_iter_recurse(stored, &element);
        for (qsizetype index = 0; index < elements.size(); ++index) {
            // Once the stored array runs out, `more` stays false and the iterator is not advanced
            // again; the remaining elements are written by kind alone. Stored int32 [1, 2] with
            // the value [1, 9, 7] gives int32 1, int32 9 and int64 7. Matching is by position, so
            // after a removal the later elements are compared with their former neighbours.
            more = more && bson_iter_next(&element);
            appendMerged(&child, std::to_string(index), elements.at(index), more ? &element : nullptr);
        }
        bson_append_array_end(parent, &child);
        return;
    }
    if (appendNumberInKind(parent, key, value, kind))
        return;
    if (kind == BSON_TYPE_BINARY && value.kind() == DatabaseValue::Kind::Data) {
        bson_subtype_t subtype;
        uint32_t length = 0;
        const uint8_t *bytes = nullptr;
        bson_iter_binary(stored, &subtype, &length, &bytes);
        // A Data value has no subtype, so an edited binary takes the stored one, except for the
        // deprecated subtype, which gives way to the generic one.
        appendBinary(parent, key, subtype == BSON_SUBTYPE_BINARY_DEPRECATED ? BSON_SUBTYPE_BINARY : subtype,
                     value.asData());
        return;
    }
    // Reached when the new value can't take the stored type, such as text put in place of a
    // number; the value's own kind then decides.
    appendPrimitive(parent, key, value);
}

BSONDocumentPointer MongoDBValueConverter::mergeDocument(const bson_t &stored, const DatabaseValue::Object &data)
{
    BSONDocumentPointer document(bson_new());
    // The result is a full replacement built from scratch, so `data` must hold each field that
    // should survive. `stored` is only read. If a value is rejected, the exception passes through
    // here and no document is returned.
    mergeInto(document.get(), stored, data);
    return document;
}

void MongoDBValueConverter::appendDocument(bson_t *document, const DatabaseValue::Object &data)
{
    // Adds to whatever `document` already holds, without looking for keys already there. The sort
    // gives equal objects the same field order each time.
    for (const QString *key : orderedKeys(data)) {
        const QByteArray name = key->toUtf8();
        appendPrimitive(document, std::string_view(name.constData(), name.size()), data.value(*key));
    }
}

RawQueryRow MongoDBValueConverter::convertRawDocument(const bson_t &document, const MongoPageKeys *page)
{
    // With page keys the row starts out with that page's keys and fields are filled in by place;
    // without them it starts empty and grows by name.
    RawQueryRow row = page ? RawQueryRow(page->rawKeys()) : RawQueryRow();
    bson_iter_t it;
    if (bson_iter_init(&it, &document)) {
        qsizetype place = 0;
        while (bson_iter_next(&it)) {
            // A field the page keys don't recognise at this place is still kept, under its own
            // name. In both branches the optional is stored as it comes, so a field whose value
            // can't be converted remains in the row without a value.
            if (const MongoPageKeys::Key *known = page ? page->at(it, place) : nullptr)
                row.setAt(known->rawPlace, databaseValue(&it));
            else
                row.insert(keyOf(&it), databaseValue(&it));
            // Advances for unrecognised fields too, so it stays the field's position in the
            // document.
            ++place;
        }
    }
    return row;
}

QString MongoDBValueConverter::getTypeDescription(const bson_iter_t *value)
{
    if (!value)
        return QStringLiteral("Unknown");
    // The labels are coarser than the BSON types: both integer widths are a Number, while a
    // floating-point value is named apart as Double. A type without a label, such as binary, reads
    // the same as a null iterator.
    switch (bson_iter_type(value)) {
    case BSON_TYPE_OID: return QStringLiteral("ObjectId");
    case BSON_TYPE_UTF8: return QStringLiteral("String");
    case BSON_TYPE_INT32:
    case BSON_TYPE_INT64: return QStringLiteral("Number");
    case BSON_TYPE_DOUBLE: return QStringLiteral("Double");
    case BSON_TYPE_BOOL: return QStringLiteral("Boolean");
    case BSON_TYPE_DATE_TIME: return QStringLiteral("Date");
    case BSON_TYPE_DOCUMENT: return QStringLiteral("Object");
    case BSON_TYPE_ARRAY: return QStringLiteral("Array");
    case BSON_TYPE_NULL: return QStringLiteral("Null");
    default: return QStringLiteral("Unknown");
    }
}

} // namespace vorn

/*
 * Turns BSON documents into display payloads and then into table rows. formattedPayload walks the
 * top-level members and formats each through formatFieldPayload, which recurses into arrays and
 * objects and leaves the text, colour and type label of each value to formatValuePayload.
 * convertFormattedDocumentToRow then takes over that payload and spreads it across a document
 * cell, an id cell and one cell per remaining field. Both steps accept an optional page of known
 * keys: with it, names are reused and cells go to fixed places; without it, names are decoded and
 * cells are inserted by key.
 */
#include "Database/MongoDocumentFormatter.h"

#include "Database/BSON2JSONSerializer.h"
#include "Database/BSONDecimal128.h"
#include "Database/DatabaseValue.h"
#include "Database/EpochDate.h"

#include <QByteArray>
#include <QDate>
#include <QUuid>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vorn {

namespace {

using Token = MongoFormattedColorToken;

// Only arrays and objects that have members pass `expandable` as true.
MongoFormattedPrimitivePayload primitive(QString value, Token token, QString type, bool expandable = false)
{
    return {.value = std::move(value), .colorToken = token, .isExpandable = expandable, .type = std::move(type)};
}

// The explicit length keeps any NUL characters inside the text, which BSON strings may contain.
QString utf8(const char *text, uint32_t length)
{
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

// The text between double quotes, made in one allocation when it is ASCII (most texts are).
QString quoted(const char *text, uint32_t length)
{
    // Two extra places hold the quotes, so `ab` needs 4. Byte count equals character count only
    // for ASCII, and each place must be written because the buffer starts uninitialised.
    QString out(static_cast<qsizetype>(length) + 2, Qt::Uninitialized);
    QChar *at = out.data();
    *at++ = QLatin1Char('"');
    for (uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The first non-ASCII byte abandons the buffer and decodes the whole text as UTF-8, since
        // its length in UTF-16 is no longer known from the byte count.
        if (c >= 0x80)
            return QLatin1Char('"') + utf8(text, length) + QLatin1Char('"');
        *at++ = QLatin1Char(static_cast<char>(c));
    }
    *at = QLatin1Char('"');
    return out;
}

// As QString::number writes it, without its locale machinery.
template <typename Integer>
QString integerText(Integer value)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters. to_chars writes no
    // terminator, so the length comes from the end pointer.
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return QString::fromLatin1(digits, end - digits);
}

QString quotedEscaped(const char *text, uint32_t length)
{
    std::string out;
    BSON2JSONSerializer::appendEscapedString(out, std::string_view(text, length));
    return QString::fromStdString(out);
}

// UUID binaries never get here, because the caller handles them first. A subtype without a name
// shows its number: 128 gives "userDefined(128)".
QString subtypeName(bson_subtype_t subtype)
{
    switch (subtype) {
    case BSON_SUBTYPE_BINARY: return QStringLiteral("generic");
    case BSON_SUBTYPE_FUNCTION: return QStringLiteral("function");
    case BSON_SUBTYPE_MD5: return QStringLiteral("md5");
    default: return QStringLiteral("userDefined(%1)").arg(static_cast<int>(subtype));
    }
}

QString oidText(const bson_oid_t *oid)
{
    // 24 hex digits and the terminating NUL that libbson writes.
    char text[25];
    bson_oid_to_string(oid, text);
    return QString::fromLatin1(text, 24);
}

// ISO 8601 in UTC to the second. A BSON date spans about 292 million years either way; a year
// outside 0000 to 9999 takes the expanded form, sign and at least four digits (+10000-01-01,
// -0001-12-31 for 2 BC), where QDateTime writes nothing.
QString isoDateText(std::int64_t milliseconds)
{
    // `rest` is the time of day in milliseconds. With 45296789 it becomes 45296 seconds, which the
    // divisions below split into 12:34:56; the milliseconds are dropped.
    const auto [date, rest] = epochDate(milliseconds);
    // QDate has no year 0: its year -1 is 1 BC, ISO 8601's year 0000.
    const int year = date.year() < 0 ? date.year() + 1 : date.year();
    const auto seconds = static_cast<int>(rest / 1000);
    // In %+05d the width of 5 includes the sign, so year -1 prints as -0001 and 10000 as +10000.
    const char *format = year >= 0 && year <= 9999 ? "%04d-%02d-%02dT%02d:%02d:%02dZ" : "%+05d-%02d-%02dT%02d:%02d:%02dZ";
    char text[80];
    // snprintf returns the length written, which is used as the text's length; the longest
    // possible year leaves the buffer far from full.
    const int length = std::snprintf(text, sizeof text, format, year, date.month(), date.day(), seconds / 3600,
                                     seconds / 60 % 60, seconds % 60);
    return QString::fromLatin1(text, length);
}

// Counts direct children only, by walking them. A value that cannot be entered counts as 0 and so
// shows as not expandable.
int memberCount(const bson_iter_t *value)
{
    bson_iter_t child;
    int count = 0;
    if (bson_iter_recurse(value, &child)) {
        while (bson_iter_next(&child))
            ++count;
    }
    return count;
}

} // namespace

MongoFormattedPrimitivePayload MongoDocumentFormatter::formatValuePayload(const bson_iter_t *value)
{
    // A missing value looks the same as a BSON null.
    if (!value)
        return primitive(QStringLiteral("null"), Token::gray, QStringLiteral("Null"));
    switch (bson_iter_type(value)) {
    case BSON_TYPE_OID: {
        char hex[25];
        bson_oid_to_string(bson_iter_oid(value), hex);
        QString text;
        text.reserve(36);
        text += QLatin1String("ObjectId(\"");
        text += QLatin1String(hex, 24);
        text += QLatin1String("\")");
        return primitive(std::move(text), Token::orange, QStringLiteral("ObjectId"));
    }
    case BSON_TYPE_NULL:
        return primitive(QStringLiteral("null"), Token::gray, QStringLiteral("Null"));
    case BSON_TYPE_TIMESTAMP: {
        uint32_t seconds = 0, increment = 0;
        bson_iter_timestamp(value, &seconds, &increment);
        // The display puts the increment first, although libbson hands out the seconds first.
        return primitive(QStringLiteral("Timestamp(increment: %1, timestamp: %2)").arg(increment).arg(seconds),
                         Token::purple, QStringLiteral("Timestamp"));
    }
    case BSON_TYPE_CODE: {
        uint32_t length = 0;
        const char *code = bson_iter_code(value, &length);
        return primitive(QStringLiteral("JavaScriptCode(code: %1)").arg(quotedEscaped(code, length)), Token::cyan,
                         QStringLiteral("JavaScriptCode"));
    }
    case BSON_TYPE_BINARY: {
        bson_subtype_t subtype;
        uint32_t length = 0;
        const uint8_t *data = nullptr;
        bson_iter_binary(value, &subtype, &length, &data);
        // Borrows the iterator's bytes without copying, so `bytes` must not outlive the document.
        // Both uses below produce new data from it.
        const auto bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
        if (subtype == BSON_SUBTYPE_UUID) {
            // A UUID is exactly 16 bytes; any other length under this subtype gets the fixed text
            // instead of a conversion.
            const QString text = length == 16 ? QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper()
                                              : QStringLiteral("Invalid UUID");
            return primitive(text, Token::cyan, QStringLiteral("Binary"));
        }
        return primitive(QStringLiteral("Binary.createFromBase64(%1,  %2)")
                             .arg(QString::fromLatin1(bytes.toBase64()), subtypeName(subtype)),
                         Token::cyan, QStringLiteral("Binary"));
    }
    case BSON_TYPE_DATE_TIME:
        return primitive(isoDateText(bson_iter_date_time(value)), Token::purple, QStringLiteral("Date"));
    case BSON_TYPE_BOOL:
        return primitive(bson_iter_bool(value) ? QStringLiteral("true") : QStringLiteral("false"), Token::green,
                         QStringLiteral("Boolean"));
    case BSON_TYPE_ARRAY: {
        // The count serves both the label and the expandable flag: an empty array reads "Array
        // (0)" and cannot be opened.
        const int count = memberCount(value);
        return primitive(QStringLiteral("Array (%1)").arg(count), Token::secondary, QStringLiteral("Array"), count != 0);
    }
    case BSON_TYPE_DOCUMENT:
        return primitive(QStringLiteral("Object"), Token::secondary, QStringLiteral("Object"), memberCount(value) != 0);
    case BSON_TYPE_UTF8: {
        uint32_t length = 0;
        const char *text = bson_iter_utf8(value, &length);
        return primitive(quoted(text, length), Token::green, QStringLiteral("String"));
    }
    case BSON_TYPE_INT64:
        return primitive(integerText(bson_iter_int64(value)), Token::blue, QStringLiteral("Int"));
    case BSON_TYPE_INT32:
        return primitive(integerText(bson_iter_int32(value)), Token::blue, QStringLiteral("Int32"));
    case BSON_TYPE_DOUBLE:
        return primitive(DatabaseValue::ofDouble(bson_iter_double(value)).description(), Token::blue,
                         QStringLiteral("Double"));
    case BSON_TYPE_DECIMAL128: {
        bson_decimal128_t decimal;
        bson_iter_decimal128(value, &decimal);
        return primitive(BSONDecimal128(decimal).description(), Token::blue, QStringLiteral("Number"));
    }
    default:
        break;
    }
    // The rarer kinds: their model type's name and fields.
    QString text;
    switch (bson_iter_type(value)) {
    case BSON_TYPE_REGEX: {
        const char *options = nullptr;
        const char *pattern = bson_iter_regex(value, &options);
        // Passing both strings to one arg call substitutes them in a single pass, so a "%2" inside
        // the pattern is left as it is. Chained calls would replace it.
        text = QStringLiteral("RegularExpression(pattern: \"%1\", options: \"%2\")")
                   .arg(QString::fromUtf8(pattern), QString::fromUtf8(options));
        break;
    }
    case BSON_TYPE_MINKEY: text = QStringLiteral("MinKey()"); break;
    case BSON_TYPE_MAXKEY: text = QStringLiteral("MaxKey()"); break;
    case BSON_TYPE_CODEWSCOPE: {
        uint32_t length = 0, scopeLength = 0;
        const uint8_t *scopeData = nullptr;
        const char *code = bson_iter_codewscope(value, &length, &scopeLength, &scopeData);
        bson_t scope;
        QString scopeText;
        // The scope only borrows the iterator's bytes, so it needs no bson_destroy. If those bytes
        // do not form a document, the scope text stays empty.
        if (bson_init_static(&scope, scopeData, scopeLength)) {
            char *json = bson_as_relaxed_extended_json(&scope, nullptr);
            // libbson allocates the string, so it is copied here and then given back with
            // bson_free, which accepts null.
            scopeText = QString::fromUtf8(json ? json : "{}");
            bson_free(json);
        }
        text = QStringLiteral("JavaScriptCodeWithScope(code: %1, scope: %2)").arg(quotedEscaped(code, length), scopeText);
        break;
    }
    default: {
        // The deprecated kinds (undefined, symbol, database pointer): their Extended JSON.
        bson_t holder = BSON_INITIALIZER;
        // libbson converts whole documents only, so the value is wrapped in a temporary one under
        // the key "v".
        bson_append_value(&holder, "v", 1, bson_iter_value(const_cast<bson_iter_t *>(value)));
        bson_iter_t it;
        // Finds nothing if the append failed, in which case the text stays empty.
        if (bson_iter_init_find(&it, &holder, "v")) {
            char *json = bson_as_canonical_extended_json(&holder, nullptr);
            // {"v" : <value> }
            QString whole = QString::fromUtf8(json ? json : "");
            bson_free(json);
            // The first colon is the one after "v", because the key itself contains none. From {
            // "v" : { "$undefined" : true } } the rest is taken, the outer closing brace chopped
            // off and the spaces trimmed, leaving { "$undefined" : true }.
            const qsizetype colon = whole.indexOf(QLatin1Char(':'));
            text = colon < 0 ? whole : whole.mid(colon + 1).chopped(1).trimmed();
        }
        bson_destroy(&holder);
        break;
    }
    }
    // Shared exit of the rarer kinds: whatever the BSON type, they are labelled String and
    // coloured white.
    return primitive(text, Token::white, QStringLiteral("String"));
}

// Recursion follows the nesting of the document. For a field `a` holding [5, 6], the value reads
// "Array (2)" and the nested fields are "0" with 5 and "1" with 6, since BSON stores array
// positions as keys.
MongoFormattedFieldPayload MongoDocumentFormatter::formatFieldPayload(const QString &key, const bson_iter_t *value)
{
    MongoFormattedFieldPayload field{.key = key, .formattedValue = formatValuePayload(value), .nestedFields = {}};
    if (value && (BSON_ITER_HOLDS_DOCUMENT(value) || BSON_ITER_HOLDS_ARRAY(value))) {
        QList<MongoFormattedFieldPayload> nested;
        bson_iter_t child;
        if (bson_iter_recurse(value, &child)) {
            while (bson_iter_next(&child))
                nested.append(formatFieldPayload(QString::fromUtf8(bson_iter_key(&child), bson_iter_key_len(&child)), &child));
        }
        // Assigned for an empty container too; scalars keep the initial value from above.
        field.nestedFields = std::move(nested);
    }
    return field;
}

MongoFormattedDocumentPayload MongoDocumentFormatter::formattedPayload(const bson_t &document, const MongoPageKeys *page)
{
    MongoFormattedDocumentPayload payload;
    bson_iter_t it;
    // Only an ObjectId fills `id`. An _id of another type leaves it at its default, but still
    // appears among the fields below.
    if (bson_iter_init_find(&it, &document, "_id") && BSON_ITER_HOLDS_OID(&it))
        payload.id = oidText(bson_iter_oid(&it));
    // The search above moved the iterator, so it starts again from the first member.
    if (bson_iter_init(&it, &document)) {
        payload.fields.reserve(page ? page->fieldCount() : static_cast<qsizetype>(bson_count_keys(&document)));
        // Counts every top-level member, _id included, so it equals the member's index in
        // payload.fields. convertFormattedDocumentToRow looks up the page by that same index.
        qsizetype place = 0;
        while (bson_iter_next(&it)) {
            const MongoPageKeys::Key *known = page ? page->at(it, place) : nullptr;
            ++place;
            // A key known to the page lends its existing name; otherwise the name is decoded from
            // the document.
            payload.fields.append(formatFieldPayload(
                known ? known->name : QString::fromUtf8(bson_iter_key(&it), bson_iter_key_len(&it)), &it));
        }
    }
    payload.jsonString = QString::fromStdString(BSON2JSONSerializer::jsonString(document));
    return payload;
}

// Takes the payload by value and moves it into the row's metadata, so a caller that is done with
// it can move it in and avoid a copy.
QueryRow MongoDocumentFormatter::convertFormattedDocumentToRow(MongoFormattedDocumentPayload payload,
                                                               const MongoPageKeys *page)
{
    QueryRow row = page ? QueryRow(page->rowKeys()) : QueryRow();
    // The document cell's metadata holds the payload itself; the other cells read from it.
    QueryRowMetadata metadata = QueryRowMetadata::mongoDocument(std::move(payload));
    // This reference is still read in the loop at the end, after the metadata has moved into the
    // cell and the cell into the row. It therefore relies on the payload keeping its address
    // through those moves.
    const MongoFormattedDocumentPayload &document = *metadata.documentPayload();
    // Initialisers run in order, so the JSON text is read before the last one moves the metadata
    // away.
    QueryRowInfo documentCell{.value = DatabaseValue::ofString(document.jsonString),
                              .dataType = QueryResult::formattedDocumentDataType(),
                              .format = std::nullopt,
                              .metadata = std::move(metadata)};
    // Made for every document, even one whose _id is not an ObjectId; document.id then holds its
    // default.
    QueryRowInfo idCell{.value = DatabaseValue::ofObjectID(document.id),
                        .dataType = QStringLiteral("ObjectId"),
                        .format = std::nullopt,
                        .metadata = std::nullopt};
    if (page) {
        row.setAt(MongoPageKeys::documentPlace, std::move(documentCell));
        row.setAt(MongoPageKeys::idPlace, std::move(idCell));
    } else {
        row.insert(QueryResult::formattedDocumentKey(), std::move(documentCell));
        row.insert(QStringLiteral("_id"), std::move(idCell));
    }
    for (qsizetype place = 0; place < document.fields.size(); ++place) {
        const MongoFormattedFieldPayload &field = document.fields.at(place);
        // The id cell is already in the row, and a second one under the same key must not replace
        // it. The index still advances, keeping later fields aligned with the page.
        if (field.key == u"_id")
            continue;
        QueryRowInfo cell{.value = DatabaseValue::ofString(field.formattedValue.value),
                          .dataType = field.formattedValue.type,
                          .format = std::nullopt,
                          .metadata = QueryRowMetadata::mongoField(field)};
        // Without a page, or when the page does not know this key at this index, the cell is
        // inserted by name. Otherwise it goes to rowPlace rather than `place`, because the row
        // also holds the document cell, which is not a field.
        if (const MongoPageKeys::Key *known = page ? page->at(place, field.key) : nullptr)
            row.setAt(known->rowPlace, std::move(cell));
        else
            row.insert(field.key, std::move(cell));
    }
    return row;
}

} // namespace vorn

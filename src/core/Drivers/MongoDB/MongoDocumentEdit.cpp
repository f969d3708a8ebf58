#include "Drivers/MongoDB/MongoDocumentEdit.h"

#include "Database/DatabaseError.h"
#include "Database/ExtendedJSONDecoder.h"
#include "Database/MongoDocumentFormatter.h"
#include "Drivers/MongoDB/MongoDBValueConverter.h"
#include "Drivers/MongoDB/MongoError.h"

#include <QUuid>

namespace vorn {

namespace {

BSONDocumentPointer parsed(const QString &json)
{
    try {
        return ExtendedJSONDecoder::documentFromJSON(json);
    } catch (...) {
        // The card reports every unreadable text alike; the parser's own error is dropped.
        throw MongoError::invalidData("The text is not a valid JSON document.");
    }
}

// Whether `document` holds under `key` exactly the value `value` points at, kind and bytes.
bool sameValue(const bson_iter_t *value, const bson_t &document, const char *key)
{
    bson_iter_t stored;
    if (!bson_iter_init_find(&stored, &document, key))
        return false;
    BSONDocumentPointer a(bson_new());
    BSONDocumentPointer b(bson_new());
    bson_append_value(a.get(), "v", 1, bson_iter_value(const_cast<bson_iter_t *>(value)));
    bson_append_value(b.get(), "v", 1, bson_iter_value(&stored));
    return bson_equal(a.get(), b.get());
}

} // namespace

std::optional<DatabaseValue> MongoDocumentEdit::identityValue(const bson_iter_t *id)
{
    if (!id)
        return std::nullopt;
    switch (bson_iter_type(id)) {
    case BSON_TYPE_BINARY: {
        bson_subtype_t subtype;
        uint32_t length = 0;
        const uint8_t *bytes = nullptr;
        bson_iter_binary(id, &subtype, &length, &bytes);
        const QByteArray data(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(length));
        if (subtype == BSON_SUBTYPE_UUID && length == 16)
            return DatabaseValue::ofUuid(QUuid::fromRfc4122(data));
        // Written back as generic binary: another subtype matches nothing rather than another document.
        return DatabaseValue::ofData(data);
    }
    case BSON_TYPE_NULL:
    case BSON_TYPE_ARRAY:
        // An _id is never an array, and null names no one document.
        return std::nullopt;
    default:
        return MongoDBValueConverter::databaseValue(id);
    }
}

QueryRow MongoDocumentEdit::documentRow(const bson_t &document, const MongoPageKeys *page)
{
    MongoFormattedDocumentPayload payload = MongoDocumentFormatter::formattedPayload(document, page);
    std::optional<QueryRowInfo> identity;
    bson_iter_t id;
    if (bson_iter_init_find(&id, &document, "_id")) {
        QString type = QStringLiteral("ObjectId");
        for (const auto &field : payload.fields) {
            if (field.key == u"_id") {
                type = field.formattedValue.type;
                break;
            }
        }
        // An ObjectId's identity is the payload's id text itself.
        identity = QueryRowInfo{.value = BSON_ITER_HOLDS_OID(&id) ? DatabaseValue::ofObjectID(payload.id) : identityValue(&id),
                                .dataType = std::move(type)};
    }
    QueryRow row = MongoDocumentFormatter::convertFormattedDocumentToRow(std::move(payload), page);
    if (identity && page)
        row.setAt(MongoPageKeys::idPlace, std::move(*identity));
    else if (identity)
        row.insert(QStringLiteral("_id"), std::move(*identity));
    return row;
}

QueryRow MongoDocumentEdit::documentRow(const QString &json)
{
    const BSONDocumentPointer document = parsed(json);
    return documentRow(*document.get());
}

DatabaseValue::Object MongoDocumentEdit::updateData(const QString &json, const QString &original)
{
    const BSONDocumentPointer document = parsed(json);
    std::optional<BSONDocumentPointer> before;
    try {
        before.emplace(ExtendedJSONDecoder::documentFromJSON(original));
    } catch (...) {
    }
    DatabaseValue::Object data;
    bson_iter_t it;
    if (bson_iter_init(&it, document.get())) {
        while (bson_iter_next(&it)) {
            const QString key = QString::fromUtf8(bson_iter_key(&it), bson_iter_key_len(&it));
            if (key == u"_id")
                continue;
            if (auto value = MongoDBValueConverter::databaseValue(&it)) {
                data.insert(key, std::move(*value));
                continue;
            }
            if (!before || !sameValue(&it, *before->get(), bson_iter_key(&it)))
                throw DatabaseError::operationFailed(QStringLiteral("Unsupported value for field '") + key + u'\'');
        }
    }
    return data;
}

QString MongoDocumentEdit::identityFilter(const DatabaseValue &id)
{
    BSONDocumentPointer filter(bson_new());
    MongoDBValueConverter::appendPrimitive(filter.get(), "_id", id);
    size_t length = 0;
    char *text = bson_as_canonical_extended_json(filter.get(), &length);
    const QString json = QString::fromUtf8(text, static_cast<qsizetype>(length));
    bson_free(text);
    return json;
}

} // namespace vorn

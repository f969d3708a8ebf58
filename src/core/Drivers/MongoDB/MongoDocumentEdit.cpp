#include "Drivers/MongoDB/MongoDocumentEdit.h"

#include "Database/BSON2JSONSerializer.h"
#include "Database/DatabaseError.h"
#include "Database/ExtendedJSONDecoder.h"
#include "Database/MongoDocumentFormatter.h"
#include "Drivers/MongoDB/MongoDBValueConverter.h"
#include "Drivers/MongoDB/MongoError.h"

#include <QUuid>

#include <vector>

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

// Whether `a` and `b` are the same value, kind and bytes.
bool identical(const bson_iter_t *a, const bson_iter_t *b)
{
    BSONDocumentPointer left(bson_new());
    BSONDocumentPointer right(bson_new());
    bson_append_value(left.get(), "v", 1, bson_iter_value(const_cast<bson_iter_t *>(a)));
    bson_append_value(right.get(), "v", 1, bson_iter_value(const_cast<bson_iter_t *>(b)));
    return bson_equal(left.get(), right.get());
}

// `value` of the edited text as the save hands it on, `shown` the value in its place in the text
// the editor showed (null when there was none). A part no DatabaseValue kind holds is kept only
// where it stands as shown; an array element may also match any element shown in that array,
// since removing or moving one shifts the rest. None when a part was changed to, or added as,
// such a value.
std::optional<DatabaseValue> editedValue(const bson_iter_t *value, const bson_iter_t *shown)
{
    if (shown && identical(value, shown))
        return MongoDBValueConverter::exactValue(value);
    bson_iter_t child;
    switch (bson_iter_type(value)) {
    case BSON_TYPE_DOCUMENT: {
        const bool shownDocument = shown && BSON_ITER_HOLDS_DOCUMENT(shown);
        DatabaseValue::Object members;
        if (bson_iter_recurse(value, &child)) {
            while (bson_iter_next(&child)) {
                bson_iter_t match;
                const bool found = shownDocument && bson_iter_recurse(shown, &match)
                    && bson_iter_find_w_len(&match, bson_iter_key(&child), static_cast<int>(bson_iter_key_len(&child)));
                auto member = editedValue(&child, found ? &match : nullptr);
                if (!member)
                    return std::nullopt;
                members.insert(QString::fromUtf8(bson_iter_key(&child), bson_iter_key_len(&child)), std::move(*member));
            }
        }
        return DatabaseValue::ofObject(std::move(members));
    }
    case BSON_TYPE_ARRAY: {
        std::vector<bson_iter_t> shownElements;
        bson_iter_t element;
        if (shown && BSON_ITER_HOLDS_ARRAY(shown) && bson_iter_recurse(shown, &element)) {
            while (bson_iter_next(&element))
                shownElements.push_back(element);
        }
        DatabaseValue::Array elements;
        if (bson_iter_recurse(value, &child)) {
            for (std::size_t index = 0; bson_iter_next(&child); ++index) {
                auto kept = editedValue(&child, index < shownElements.size() ? &shownElements[index] : nullptr);
                // Removals move the rest forward: the shown ones after this place are tried first.
                for (std::size_t step = 1; !kept && step <= shownElements.size(); ++step) {
                    const std::size_t other = (index + step) % shownElements.size();
                    if (other != index)
                        kept = editedValue(&child, &shownElements[other]);
                }
                if (!kept)
                    return std::nullopt;
                elements.append(std::move(*kept));
            }
        }
        return DatabaseValue::ofArray(std::move(elements));
    }
    default:
        // A number typed over a number keeps the stored kind (the driver sees to it); anything
        // else new keeps the kind it was typed as.
        if (shown && (BSON_ITER_HOLDS_NUMBER(shown) || BSON_ITER_HOLDS_DECIMAL128(shown)))
            return MongoDBValueConverter::databaseValue(value);
        return MongoDBValueConverter::typedValue(value);
    }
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

QString MongoDocumentEdit::editingText(const QString &json)
{
    try {
        // The editable form reads back to the same BSON, so only the layout changes.
        const BSONDocumentPointer document = ExtendedJSONDecoder::documentFromJSON(json);
        return QString::fromStdString(BSON2JSONSerializer().serialize(*document.get(), false, std::nullopt, 0, false));
    } catch (...) {
        return json;
    }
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
            bson_iter_t shown;
            const bool found = before && bson_iter_init_find_w_len(&shown, before->get(), bson_iter_key(&it),
                                                                   static_cast<int>(bson_iter_key_len(&it)));
            auto value = editedValue(&it, found ? &shown : nullptr);
            if (!value)
                throw DatabaseError::operationFailed(QStringLiteral("Unsupported value for field '") + key + u'\'');
            data.insert(key, std::move(*value));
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

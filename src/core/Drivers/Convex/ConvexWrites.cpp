// The Convex driver's write side: one document per system mutation.

#include "Drivers/Convex/ConvexDriver.h"

#include "Database/DecodingError.h"
#include "DeployLink/ClientError.h"
#include "DeployLink/ConvexClient.h"
#include "Drivers/Convex/ConvexResultHelpers.h"
#include "Drivers/Convex/ConvexValueTypes.h"
#include "Utilities/DebugLog.h"

#include <cmath>

namespace vorn {

namespace {
using Value = DeployLink::ConvexValue;
using Encodable = DeployLink::ConvexEncodable;

// The "success" flag of a mutation's reply object, when it has one.
std::optional<bool> successOf(const Value &reply)
{
    // A missing member gives nullopt, not false, so callers can tell a reply without the flag from
    // a refusal: insert and delete let nullopt pass, while the patch throws on it.
    const Value *success = reply["success"];
    return success ? success->boolValue() : std::nullopt;
}
} // namespace

// Switches on the value's kind and recurses into arrays and objects. `numbers` matters only to the
// integer and double cases; the other kinds ignore it.
std::optional<Encodable> ConvexDriver::convertToConvexEncodable(const DatabaseValue &value, NumberEncoding numbers)
{
    switch (value.kind()) {
    case DatabaseValue::Kind::Bool:
        return Encodable(value.asBool());
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64: {
        // Under byValue an Int64 goes out as int64 whatever its size, while an Int does so only
        // from 2147483648 up or from -2147483648 down: 2147483647 is sent as a double, 2147483648
        // as an int64. Under float64 even an Int64 value becomes a double, to match the field's
        // schema type.
        const qint64 integer = value.asInteger();
        const bool asInt64 = numbers == NumberEncoding::int64 ||
                             (numbers == NumberEncoding::byValue &&
                              (value.kind() == DatabaseValue::Kind::Int64 || integer >= 2147483648LL || integer <= -2147483648LL));
        return asInt64 ? Encodable(std::int64_t(integer)) : Encodable(double(integer));
    }
    case DatabaseValue::Kind::Double: {
        // The range test must come before the cast, because converting a double outside the int64
        // range is undefined behaviour. For an int64 field 5.0 is sent as the integer 5, while
        // 5.5, NaN, the infinities and magnitudes from 2^63 up stay doubles.
        const double number = value.asDouble();
        // A whole number edited into an int64 field stays an int64.
        if (numbers == NumberEncoding::int64 && std::isfinite(number) && number == std::trunc(number) &&
            std::fabs(number) < 9223372036854775808.0)
            return Encodable(std::int64_t(number));
        return Encodable(number);
    }
    case DatabaseValue::Kind::String:
    case DatabaseValue::Kind::DecimalString:
    case DatabaseValue::Kind::ObjectID:
        return Encodable(value.asText());
    // The 'Z' is a quoted literal in the format and converts nothing, so toUTC() has to run first
    // or a local time would be labelled as UTC. The format has no fraction, so anything below a
    // second is dropped.
    case DatabaseValue::Kind::Date:
        return Encodable(value.asDate().toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    // Bytes travel as base64 text; base64 is pure ASCII, so reading it as Latin-1 loses nothing.
    case DatabaseValue::Kind::Data:
        return Encodable(QString::fromLatin1(value.asData().toBase64()));
    // The same spelling as in documentId(), upper case without braces, so a UUID reads alike as a
    // field and as an id.
    case DatabaseValue::Kind::Uuid:
        return Encodable(value.asUuid().toString(QUuid::WithoutBraces).toUpper());
    // Elements are converted without passing `numbers` on: a field's encoding covers its top-level
    // value, not what is nested in it. A null element is stored as nullopt, so the elements after
    // it keep their index.
    case DatabaseValue::Kind::Array: {
        Encodable::List list;
        list.reserve(std::size_t(value.asArray().size()));
        for (const DatabaseValue &element : value.asArray())
            list.push_back(convertToConvexEncodable(element));
        return Encodable(std::move(list));
    }
    // As with arrays, a null member keeps its key with a nullopt value instead of being left out.
    case DatabaseValue::Kind::Object: {
        Encodable::Map map;
        for (auto it = value.asObject().cbegin(); it != value.asObject().cend(); ++it)
            map.emplace(it.key(), convertToConvexEncodable(it.value()));
        return Encodable(std::move(map));
    }
    case DatabaseValue::Kind::Null:
        return std::nullopt;
    }
    return std::nullopt;
}

// Gives the text form of a record id that update and delete send. Text kinds pass unchanged; a
// kind with no case of its own, such as an integer, falls back to its description.
QString ConvexDriver::documentId(const DatabaseValue &value)
{
    switch (value.kind()) {
    case DatabaseValue::Kind::String:
    case DatabaseValue::Kind::DecimalString:
    case DatabaseValue::Kind::ObjectID:
        return value.asText();
    case DatabaseValue::Kind::Uuid:
        return value.asUuid().toString(QUuid::WithoutBraces).toUpper();
    default:
        return value.description();
    }
}

// Maps a table's number fields to the encoding their schema type asks for. It reads the cached
// schema only, and an absent or oddly shaped one gives an empty map, so a write still goes ahead
// with byValue for each field. With {"documentType": {"value": {"age": {"fieldType": {"type":
// "bigint"}}}}} the result is age to int64.
std::map<QString, ConvexDriver::NumberEncoding> ConvexDriver::numberEncodings(const QString &table,
                                                                            const std::optional<QString> &databaseSchema) const
{
    std::map<QString, NumberEncoding> encodings;
    const auto schema = cachedTableSchema(table, databaseSchema);
    if (!schema)
        return encodings;
    const auto documentType = schema->find("documentType");
    if (documentType == schema->end() || !documentType->is_object())
        return encodings;
    const auto fields = documentType->find("value");
    if (fields == documentType->end() || !fields->is_object())
        return encodings;
    // The try sits inside the loop so that a specification ConvexFieldType rejects costs only that
    // field its entry; the remaining fields are still read.
    for (const auto &[name, specification] : fields->items()) {
        try {
            const ConvexFieldType field(specification);
            // A union counts as its first member that is not "null", so a union of null and bigint
            // is encoded as int64. Without such a member the type stays "union", matches neither
            // branch and gets no entry.
            const QString type = field.type == QLatin1String("union") ? field.parseUnionType() : field.type;
            if (type == QLatin1String("bigint") || type == QLatin1String("int64"))
                encodings.emplace(QString::fromStdString(name), NumberEncoding::int64);
            else if (type == QLatin1String("number") || type == QLatin1String("float64"))
                encodings.emplace(QString::fromStdString(name), NumberEncoding::float64);
        } catch (const std::exception &) {
        }
    }
    return encodings;
}

// Pairs each field with its schema encoding. A field the schema does not list, or lists as
// something other than a number, is converted by value.
DeployLink::ConvexEncodable::Map ConvexDriver::convertFields(const DatabaseValue::Object &fields,
                                                             const std::map<QString, NumberEncoding> &encodings) const
{
    Encodable::Map converted;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const auto encoding = encodings.find(it.key());
        converted.emplace(it.key(), convertToConvexEncodable(it.value(), encoding == encodings.end() ? NumberEncoding::byValue
                                                                                                     : encoding->second));
    }
    return converted;
}

// Inserts one document. The parameters are taken and captured by value because the coroutine
// suspends while it waits for replies, when a caller's temporaries may be gone.
QCoro::Task<> ConvexDriver::createDocument(QString collection, std::optional<QString> databaseSchema, DatabaseValue::Object document)
{
    co_await actor_.run([this, collection, databaseSchema, document]() -> QCoro::Task<> {
        const auto client = requireClient();
        try {
            // The mutation takes a list of documents, so the single one is wrapped in a
            // one-element list.
            DeployLink::ConvexArguments args{
                {QStringLiteral("table"), Encodable(collection)},
                {QStringLiteral("documents"), Encodable(Encodable::List{Encodable(convertFields(document, numberEncodings(collection, databaseSchema)))})}};
            // The argument is added only when a component id was resolved; otherwise the key is
            // absent, not null. Awaiting inside the try also puts a ClientError from this lookup
            // through the same translation as one from the mutation.
            if (const auto componentId = co_await resolveComponentId(databaseSchema))
                args.emplace(QStringLiteral("componentId"), Encodable(*componentId));
            // The test below compares an optional with false, and nullopt does not equal false:
            // only an explicit "success": false is a refusal, and a reply without the flag counts
            // as done.
            const Value reply = co_await client->mutation<Value>(QStringLiteral("_system/frontend/addDocument"), std::move(args));
            // A refused insert must not read as done.
            if (successOf(reply) == false)
                throw DatabaseError::operationFailed(QStringLiteral("Insert operation reported failure in table '%1'").arg(collection));
        } catch (const DeployLink::ClientError &error) {
            throw convexOperationFailed(error);
        }
        debugLog(QStringLiteral("✅ Document created successfully in table '%1'").arg(collection));
    });
}

// Patches the given fields of one document. Unlike insert and delete, it insists on a boolean
// "success" in the reply.
QCoro::Task<> ConvexDriver::updateDocument(QString collection, std::optional<QString> databaseSchema, DatabaseRecordID id,
                                           DatabaseValue::Object data)
{
    co_await actor_.run([this, collection, databaseSchema, id, data]() -> QCoro::Task<> {
        const auto client = requireClient();
        // Computed once, so the request, the failure message and the log line name the same id.
        const QString documentID = documentId(id.value);
        try {
            DeployLink::ConvexArguments args{{QStringLiteral("table"), Encodable(collection)},
                                             {QStringLiteral("ids"), Encodable(Encodable::List{Encodable(documentID)})},
                                             {QStringLiteral("fields"), Encodable(convertFields(data, numberEncodings(collection, databaseSchema)))}};
            if (const auto componentId = co_await resolveComponentId(databaseSchema))
                args.emplace(QStringLiteral("componentId"), Encodable(*componentId));
            const Value reply = co_await client->mutation<Value>(QStringLiteral("_system/frontend/patchDocumentsFields"), std::move(args));
            // Three outcomes: no usable flag throws a DecodingError, false throws operationFailed,
            // and true falls through to the log line.
            const auto success = successOf(reply);
            if (!success)
                throw DecodingError(DecodingError::Kind::keyNotFound, "The patch reply has no boolean \"success\"");
            if (!*success)
                throw DatabaseError::operationFailed(
                    QStringLiteral("Patch operation reported failure for document '%1' in table '%2'").arg(documentID, collection));
        } catch (const DeployLink::ClientError &error) {
            throw convexOperationFailed(error);
        }
        debugLog(QStringLiteral("✅ Document updated successfully in table '%1' with id '%2'").arg(collection, documentID));
    });
}

// Deletes one document. Here the table name travels next to the id inside the "toDelete" entry,
// not as a "table" argument of its own as in the other two mutations.
QCoro::Task<> ConvexDriver::deleteDocument(QString collection, std::optional<QString> databaseSchema, DatabaseRecordID id)
{
    co_await actor_.run([this, collection, databaseSchema, id]() -> QCoro::Task<> {
        const auto client = requireClient();
        const QString documentID = documentId(id.value);
        try {
            Encodable::Map target{{QStringLiteral("id"), Encodable(documentID)}, {QStringLiteral("tableName"), Encodable(collection)}};
            DeployLink::ConvexArguments args{{QStringLiteral("toDelete"), Encodable(Encodable::List{Encodable(std::move(target))})}};
            if (const auto componentId = co_await resolveComponentId(databaseSchema))
                args.emplace(QStringLiteral("componentId"), Encodable(*componentId));
            const Value reply = co_await client->mutation<Value>(QStringLiteral("_system/frontend/deleteDocuments"), std::move(args));
            // Same lenient test as for an insert: a reply without the flag passes as done.
            if (successOf(reply) == false)
                throw DatabaseError::operationFailed(
                    QStringLiteral("Delete operation reported failure for document '%1' in table '%2'").arg(documentID, collection));
        } catch (const DeployLink::ClientError &error) {
            throw convexOperationFailed(error);
        }
        // Reached only when nothing above threw, so the log never reports a refused delete as
        // done.
        debugLog(QStringLiteral("🗑️ Document deleted successfully in table '%1' with id '%2'").arg(collection, documentID));
    });
}

} // namespace vorn

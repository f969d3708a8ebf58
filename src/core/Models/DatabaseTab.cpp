/*
 * Converts a DatabaseTab to its JSON form and rebuilds one from it. toJson goes down through
 * helpers for the query state, the tab type and the BSON documents, and fromJson runs the matching
 * decode helpers, so each pair has to agree on keys and shapes. Decoding failures that the helpers
 * detect go through fail() as a DecodingError, while encoding replaces a document it cannot
 * convert with an empty object. The ordered JSON type keeps keys in insertion order, which carries
 * the field order of BSON documents through the round trip.
 */
#include "Models/DatabaseTab.h"

#include "Database/DecodingError.h"

#include <bson/bson.h>

#include <array>
#include <string>

namespace vorn {

namespace {

using Json = nlohmann::ordered_json;

// decodeTabType searches this list, so a new tab type has to be added here as well as in caseName.
// Without its entry a tab would still encode but could not be decoded.
constexpr std::array<DatabaseTab::TabType, 7> allTabTypes{
    DatabaseTab::TabType::browse,  DatabaseTab::TabType::aggregate, DatabaseTab::TabType::schema,
    DatabaseTab::TabType::indexes, DatabaseTab::TabType::sqlEditor, DatabaseTab::TabType::canvas,
    DatabaseTab::TabType::functionEditor};

// Being noreturn lets callers end a branch, or a whole function with a return value, on this call.
[[noreturn]] void fail(DecodingError::Kind kind, const std::string &description)
{
    throw DecodingError(kind, description);
}

// The reference points into the object passed in, so it must not outlive that object. A key
// holding null counts as found here; rejecting null is left to the caller's type check.
const Json &required(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end())
        fail(DecodingError::Kind::keyNotFound, std::string("No value associated with key \"") + key + "\".");
    return *found;
}

template <typename T>
T requiredValue(const Json &object, const char *key)
{
    const Json &value = required(object, key);
    try {
        // A value of the wrong kind makes the JSON library throw its own exception. It is
        // translated here so that callers of fromJson see a DecodingError with the key's name.
        return value.get<T>();
    } catch (const nlohmann::json::exception &) {
        fail(DecodingError::Kind::typeMismatch, std::string("Unexpected type for key \"") + key + "\".");
    }
}

// A missing key and an explicit null both mean no value, which matches toJson leaving the key out
// when the field is unset. A value of another type is an error and is not treated as absent.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        fail(DecodingError::Kind::typeMismatch, std::string("Unexpected type for key \"") + key + "\".");
    return QString::fromStdString(found->get<std::string>());
}

// A document's coded form is its canonical Extended JSON object.
Json encodeDocument(const QByteArray &bytes)
{
    // The static document borrows the byte array without copying it, so the bytes must stay alive
    // until the text has been made. Initialisation fails when the length stored in the bytes
    // differs from the array's size, and the document is then written as {}.
    bson_t document;
    if (!bson_init_static(&document, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())))
        return Json::object();
    size_t length = 0;
    // Canonical form spells out the number types: an int32 of 5 becomes {"$numberInt":"5"}, so
    // decodeDocument gets an int32 back and not some other number type. The returned text belongs
    // to this function until bson_free.
    char *text = bson_as_canonical_extended_json(&document, &length);
    if (!text)
        return Json::object();
    // With exceptions turned off, a parse failure yields a discarded value instead of throwing
    // past bson_free. That value is not an object, so the return below turns it into {}.
    Json json = Json::parse(std::string(text, length), nullptr, false);
    bson_free(text);
    return json.is_object() ? json : Json::object();
}

// Goes back through text because libbson parses Extended JSON itself, including wrappers such as
// $numberInt. Unlike the encoding side, a document that cannot be converted throws.
QByteArray decodeDocument(const Json &json)
{
    if (!json.is_object())
        fail(DecodingError::Kind::typeMismatch, "Expected a document object.");
    const std::string text = json.dump();
    bson_error_t error;
    bson_t *document = bson_new_from_json(reinterpret_cast<const uint8_t *>(text.data()), ssize_t(text.size()), &error);
    if (!document)
        fail(DecodingError::Kind::dataCorrupted, std::string("Invalid document: ") + error.message);
    // The byte array makes its own copy, so it stays valid once the document is destroyed on the
    // next line.
    QByteArray bytes(reinterpret_cast<const char *>(bson_get_data(document)), qsizetype(document->len));
    bson_destroy(document);
    return bytes;
}

// Keeps one entry per document, in order; a document that cannot be converted still takes its
// place as {}.
Json encodeDocuments(const DatabaseTab::Documents &documents)
{
    Json list = Json::array();
    for (const auto &document : documents)
        list.push_back(encodeDocument(document));
    return list;
}

// The key is used for the error message alone. One bad element throws and abandons the whole list.
DatabaseTab::Documents decodeDocuments(const Json &json, const char *key)
{
    if (!json.is_array())
        fail(DecodingError::Kind::typeMismatch, std::string("Unexpected type for key \"") + key + "\".");
    DatabaseTab::Documents documents;
    documents.reserve(qsizetype(json.size()));
    for (const auto &element : json)
        documents.push_back(decodeDocument(element));
    return documents;
}

// Writes the payload that belongs to the kind and nothing else: an error with message "timeout"
// becomes {"type":"error","error":"timeout"}, while idle is just {"type":"idle"}.
Json encodeQueryState(const DatabaseTab::QueryState &state)
{
    Json json = Json::object();
    switch (state.kind()) {
    case DatabaseTab::QueryState::Kind::idle:
        json["type"] = "idle";
        break;
    case DatabaseTab::QueryState::Kind::loading:
        json["type"] = "loading";
        break;
    case DatabaseTab::QueryState::Kind::error:
        json["type"] = "error";
        json["error"] = state.message().toStdString();
        break;
    case DatabaseTab::QueryState::Kind::results:
        json["type"] = "results";
        json["results"] = encodeDocuments(state.documents());
        break;
    }
    return json;
}

// The "type" text decides which further key is required, so "error" without its message throws,
// whereas stray keys beside "idle" are ignored.
DatabaseTab::QueryState decodeQueryState(const Json &json)
{
    if (!json.is_object())
        fail(DecodingError::Kind::typeMismatch, "Unexpected type for key \"queryState\".");
    const auto type = requiredValue<std::string>(json, "type");
    if (type == "idle")
        return DatabaseTab::QueryState::idle();
    if (type == "loading")
        return DatabaseTab::QueryState::loading();
    if (type == "error")
        return DatabaseTab::QueryState::error(QString::fromStdString(requiredValue<std::string>(json, "error")));
    if (type == "results")
        return DatabaseTab::QueryState::results(decodeDocuments(required(json, "results"), "results"));
    fail(DecodingError::Kind::dataCorrupted, "Unknown type");
}

// Expects an object whose single key is the case name, as in {"browse":{}}. The value must be an
// object too, but its contents are not looked at.
DatabaseTab::TabType decodeTabType(const Json &json)
{
    static const std::string invalid = "Invalid number of keys found, expected one.";
    if (!json.is_object() || json.size() != 1)
        fail(DecodingError::Kind::typeMismatch, invalid);
    // Taking the first entry relies on the size check above; an empty object has no entry to read.
    const std::string &key = json.begin().key();
    const Json &value = json.begin().value();
    for (const auto type : allTabTypes) {
        if (caseName(type).toStdString() == key) {
            if (!value.is_object())
                fail(DecodingError::Kind::typeMismatch, "Unexpected type for the tab type's value.");
            return type;
        }
    }
    fail(DecodingError::Kind::typeMismatch, invalid);
}

} // namespace

// These names are keys in the coded form. Renaming one makes tabs that were encoded with the old
// name fail to decode.
QString caseName(DatabaseTab::TabType type)
{
    switch (type) {
    case DatabaseTab::TabType::browse: return QStringLiteral("browse");
    case DatabaseTab::TabType::aggregate: return QStringLiteral("aggregate");
    case DatabaseTab::TabType::schema: return QStringLiteral("schema");
    case DatabaseTab::TabType::indexes: return QStringLiteral("indexes");
    case DatabaseTab::TabType::sqlEditor: return QStringLiteral("sqlEditor");
    case DatabaseTab::TabType::canvas: return QStringLiteral("canvas");
    case DatabaseTab::TabType::functionEditor: return QStringLiteral("functionEditor");
    }
    return {};
}

// Gives each new tab a random id. Documents, view mode and selection are not parameters and start
// from the defaults in the class.
DatabaseTab::DatabaseTab(QString name, TabType type, QueryState queryState, std::optional<QString> filterColumn,
                         std::optional<QString> filterValue, bool forceFetch, std::optional<QString> databaseSchema)
    : id_(QUuid::createUuid()),
      name_(std::move(name)),
      type_(type),
      queryState_(std::move(queryState)),
      filterColumn_(std::move(filterColumn)),
      filterValue_(std::move(filterValue)),
      forceFetch_(forceFetch),
      databaseSchema_(std::move(databaseSchema))
{
}

// Qt writes UUID hex digits in lower case, so they are raised here: "a3f0" becomes "A3F0". The
// same text serves as "id" in toJson.
QString DatabaseTab::transferText() const
{
    return id_.toString(QUuid::WithoutBraces).toUpper();
}

// The selected row, initial query and function fields are not written, so they are empty in a
// decoded tab. Optional texts appear only when set.
nlohmann::ordered_json DatabaseTab::toJson() const
{
    Json json = Json::object();
    json["id"] = transferText().toStdString();
    json["name"] = name_.toStdString();
    Json type = Json::object();
    type[caseName(type_).toStdString()] = Json::object();
    json["type"] = std::move(type);
    json["queryState"] = encodeQueryState(queryState_);
    json["documents"] = encodeDocuments(documents_);
    json["hasSchemaDeviation"] = hasSchemaDeviation_;
    if (filterColumn_)
        json["filterColumn"] = filterColumn_->toStdString();
    if (filterValue_)
        json["filterValue"] = filterValue_->toStdString();
    json["forceFetch"] = forceFetch_;
    if (databaseSchema_)
        json["databaseSchema"] = databaseSchema_->toStdString();
    // Stored as the enum's number, so definition is written as 2.
    json["viewMode"] = int(viewMode_);
    return json;
}

// Decodes every field before building the tab, so a failure throws without leaving a half-filled
// object behind.
std::unique_ptr<DatabaseTab> DatabaseTab::fromJson(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        fail(DecodingError::Kind::typeMismatch, "Expected a tab object.");
    const QUuid id(QString::fromStdString(requiredValue<std::string>(json, "id")));
    // Text that does not parse as a UUID gives a null id, so this check catches malformed text and
    // the all-zero UUID alike.
    if (id.isNull())
        fail(DecodingError::Kind::dataCorrupted, "Invalid UUID for key \"id\".");
    auto name = QString::fromStdString(requiredValue<std::string>(json, "name"));
    const TabType type = decodeTabType(required(json, "type"));
    QueryState queryState = decodeQueryState(required(json, "queryState"));
    Documents documents = decodeDocuments(required(json, "documents"), "documents");
    const bool hasSchemaDeviation = requiredValue<bool>(json, "hasSchemaDeviation");
    auto filterColumn = optionalText(json, "filterColumn");
    auto filterValue = optionalText(json, "filterValue");
    const bool forceFetch = requiredValue<bool>(json, "forceFetch");
    auto databaseSchema = optionalText(json, "databaseSchema");
    const Json &viewModeJson = required(json, "viewMode");
    if (!viewModeJson.is_number_integer())
        fail(DecodingError::Kind::typeMismatch, "Unexpected type for key \"viewMode\".");
    // Read as 64 bits so the range check sees the full number. Cut to 32 bits, 4294967296 would
    // become 0 and pass as content.
    const auto viewMode = viewModeJson.get<qint64>();
    if (viewMode < 0 || viewMode > 2)
        fail(DecodingError::Kind::dataCorrupted, "Cannot initialize ViewMode from invalid Int value " + std::to_string(viewMode));

    auto tab = std::make_unique<DatabaseTab>(std::move(name), type, std::move(queryState), std::move(filterColumn),
                                             std::move(filterValue), forceFetch, std::move(databaseSchema));
    // Replaces the random id from the constructor, so the decoded tab compares equal to the one
    // that was encoded. The fields are set directly rather than through setters; nothing can be
    // connected to the new tab yet, so no signal is needed.
    tab->id_ = id;
    tab->documents_ = std::move(documents);
    tab->hasSchemaDeviation_ = hasSchemaDeviation;
    tab->viewMode_ = ViewMode(viewMode);
    return tab;
}

} // namespace vorn

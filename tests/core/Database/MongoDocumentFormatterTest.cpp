/*
 * Formats BSON documents for display and checks the text, colour and type of the fields, the tree
 * of nested fields, and the query row built from a payload. Extended JSON is parsed into a
 * Document, which is formatted into a payload; the row is then made from that payload and not from
 * the BSON. Field texts are for reading and may drop detail, whereas jsonString has to parse back
 * to an equal document.
 */
#include "Database/MongoDocumentFormatter.h"

#include "Database/ExtendedJSONDecoder.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using Token = MongoFormattedColorToken;

// Owns the parsed bson_t for the length of a scope, so the reference handed to the formatter stays
// valid there.
struct Document {
    explicit Document(const char *json)
    {
        bson_error_t error;
        bson = bson_new_from_json(reinterpret_cast<const uint8_t *>(json), -1, &error);
        EXPECT_NE(bson, nullptr) << error.message;
    }
    ~Document() { bson_destroy(bson); }
    bson_t *bson;
};

// Every kind, and nesting three levels deep, in canonical Extended JSON.
const char *everyKind = R"({
  "_id": {"$oid": "65a4f1c2b3d4e5f60718293a"},
  "null": null,
  "ts": {"$timestamp": {"t": 1700000000, "i": 7}},
  "code": {"$code": "say(\"hi\")\n"},
  "uuid": {"$binary": {"base64": "D4+tW9nLRp+hZXCGdyiVDg==", "subType": "04"}},
  "shortUuid": {"$binary": {"base64": "AAAAAAAAAAAAAAAAAAAA", "subType": "04"}},
  "bin": {"$binary": {"base64": "AQID", "subType": "00"}},
  "md5": {"$binary": {"base64": "AQID", "subType": "05"}},
  "user": {"$binary": {"base64": "AQID", "subType": "80"}},
  "when": {"$date": {"$numberLong": "1705314600123"}},
  "yes": true,
  "string": "abc",
  "long": {"$numberLong": "-42"},
  "int": {"$numberInt": "42"},
  "double": {"$numberDouble": "2.5"},
  "dec": {"$numberDecimal": "1.10"},
  "re": {"$regularExpression": {"pattern": "^a", "options": "i"}},
  "min": {"$minKey": 1},
  "max": {"$maxKey": 1},
  "emptyList": [],
  "emptyObject": {},
  "sym": {"$symbol": "s"},
  "a": {"x": {"$numberInt": "1"}, "y": [{"deep": {"z": "bottom"}}, 2]}
})";

TEST(MongoDocumentFormatterTest, FormatsEveryKindToItsTextColourAndType)
{
    const Document document(everyKind);
    const MongoFormattedDocumentPayload payload = MongoDocumentFormatter::formattedPayload(*document.bson);
    EXPECT_EQ(payload.id, u"65a4f1c2b3d4e5f60718293a");
    EXPECT_TRUE(payload.jsonString.startsWith(u"{\n"));
    // Rows follow the member order of everyKind, because they are matched by index. A 64-bit
    // integer has type Int and a 32-bit one Int32; binary subtype 80 is hexadecimal and shows as
    // 128. The decimal keeps its trailing zero, the date loses its 123 milliseconds, and shortUuid
    // has fewer than the sixteen bytes a UUID needs. Regular expressions, MinKey, MaxKey and
    // symbols are typed String although they are not strings.
    const struct {
        const char *key;
        const char *value;
        Token token;
        const char *type;
        bool expandable;
    } expected[] = {
        {"_id", R"(ObjectId("65a4f1c2b3d4e5f60718293a"))", Token::orange, "ObjectId", false},
        {"null", "null", Token::gray, "Null", false},
        {"ts", "Timestamp(increment: 7, timestamp: 1700000000)", Token::purple, "Timestamp", false},
        {"code", R"(JavaScriptCode(code: "say(\"hi\")\n"))", Token::cyan, "JavaScriptCode", false},
        {"uuid", "0F8FAD5B-D9CB-469F-A165-70867728950E", Token::cyan, "Binary", false},
        {"shortUuid", "Invalid UUID", Token::cyan, "Binary", false},
        {"bin", "Binary.createFromBase64(AQID,  generic)", Token::cyan, "Binary", false},
        {"md5", "Binary.createFromBase64(AQID,  md5)", Token::cyan, "Binary", false},
        {"user", "Binary.createFromBase64(AQID,  userDefined(128))", Token::cyan, "Binary", false},
        {"when", "2024-01-15T10:30:00Z", Token::purple, "Date", false},
        {"yes", "true", Token::green, "Boolean", false},
        {"string", "\"abc\"", Token::green, "String", false},
        {"long", "-42", Token::blue, "Int", false},
        {"int", "42", Token::blue, "Int32", false},
        {"double", "2.5", Token::blue, "Double", false},
        {"dec", "1.10", Token::blue, "Number", false},
        {"re", R"(RegularExpression(pattern: "^a", options: "i"))", Token::white, "String", false},
        {"min", "MinKey()", Token::white, "String", false},
        {"max", "MaxKey()", Token::white, "String", false},
        {"emptyList", "Array (0)", Token::secondary, "Array", false},
        {"emptyObject", "Object", Token::secondary, "Object", false},
        {"sym", R"({ "$symbol" : "s" })", Token::white, "String", false},
        {"a", "Object", Token::secondary, "Object", true},
    };
    // Stops before the loop could index past the end of the table.
    ASSERT_EQ(payload.fields.size(), std::size(expected));
    for (qsizetype i = 0; i < payload.fields.size(); ++i) {
        const auto &field = payload.fields[i];
        const auto &want = expected[i];
        SCOPED_TRACE(want.key);
        EXPECT_EQ(field.key, QString::fromUtf8(want.key));
        EXPECT_EQ(field.formattedValue.value, QString::fromUtf8(want.value));
        EXPECT_EQ(field.formattedValue.colorToken, want.token);
        EXPECT_EQ(field.formattedValue.type, QString::fromUtf8(want.type));
        EXPECT_EQ(field.formattedValue.isExpandable, want.expandable);
        // want.type is a char pointer, so string_view is needed to compare characters and not
        // addresses. Containers have a nested list even when it is empty; the other kinds have no
        // list at all.
        const bool container = want.type == std::string_view("Array") || want.type == std::string_view("Object");
        EXPECT_EQ(field.nestedFields.has_value(), container);
    }
    // Index 19 is emptyList: its nested list exists but holds nothing.
    EXPECT_TRUE(payload.fields[19].nestedFields->isEmpty());

    // Three levels down, nothing cut short.
    const auto &a = payload.fields.back();
    ASSERT_EQ(a.nestedFields->size(), 2);
    EXPECT_EQ(a.nestedFields->at(0).formattedValue.type, u"Int32");
    const auto &y = a.nestedFields->at(1);
    EXPECT_EQ(y.formattedValue.value, u"Array (2)");
    EXPECT_TRUE(y.formattedValue.isExpandable);
    ASSERT_EQ(y.nestedFields->size(), 2);
    EXPECT_EQ(y.nestedFields->at(0).key, u"0");
    EXPECT_EQ(y.nestedFields->at(1).formattedValue.value, u"2");
    // The path is a, y, element 0, deep, z. Element 0 is the object wrapped around deep, so its
    // first field is deep itself.
    const auto &deep = y.nestedFields->at(0).nestedFields->at(0);
    EXPECT_EQ(deep.key, u"deep");
    EXPECT_EQ(deep.nestedFields->at(0).formattedValue.value, u"\"bottom\"");
    EXPECT_FALSE(deep.nestedFields->at(0).nestedFields.has_value());

    // A null pointer is formatted like a stored null.
    EXPECT_EQ(MongoDocumentFormatter::formatValuePayload(nullptr),
              (MongoFormattedPrimitivePayload{.value = "null", .colorToken = Token::gray, .isExpandable = false, .type = "Null"}));
}

// The text that copies and editors take is the stored document, not what the list shows.
TEST(MongoDocumentFormatterTest, TheDocumentTextReadsBackToTheStoredDocument)
{
    // The delimiter x is needed because the code text f(x) with its closing quote would end a
    // plain raw string. small64 would fit in 32 bits and must still come back as a 64-bit integer.
    const char *rarer = R"x({"small64": {"$numberLong": "7"}, "ms": {"$date": {"$numberLong": "1705314600123"}},
        "scoped": {"$code": "f(x)", "$scope": {"x": {"$numberLong": "1"}}}, "undefined": {"$undefined": true},
        "pointer": {"$dbPointer": {"$ref": "c", "$id": {"$oid": "65a4f1c2b3d4e5f60718293a"}}}})x";
    for (const char *json : {everyKind, rarer}) {
        const Document document(json);
        const QString text = MongoDocumentFormatter::formattedPayload(*document.bson).jsonString;
        const BSONDocumentPointer back = ExtendedJSONDecoder::documentFromJSON(text);
        // bson_equal compares the encoded bytes, so a changed number type, a changed member order
        // or a lost millisecond fails here.
        EXPECT_TRUE(bson_equal(back.get(), document.bson)) << text.toStdString();
    }
}

// A BSON date spans about 292 million years either way; every one shows as a text naming it,
// expanded with a sign past four-digit years.
TEST(MongoDocumentFormatterTest, DatesOfEveryYearShowTheirISOText)
{
    // Several entries sit one millisecond either side of a change of form: the plus sign starts at
    // year 10000, and year 0000 exists, with -0001 before it. Rounding goes down and not towards
    // zero, so -1 shows the last second of 1969. The last two entries are the limits of a signed
    // 64-bit integer.
    const struct {
        const char *milliseconds;
        const char *text;
    } dates[] = {
        {"253402300799999", "9999-12-31T23:59:59Z"},
        {"253402300800000", "+10000-01-01T00:00:00Z"},
        {"-1", "1969-12-31T23:59:59Z"},
        {"-62135596800000", "0001-01-01T00:00:00Z"},
        {"-62135596800001", "0000-12-31T23:59:59Z"},
        {"-62167219200001", "-0001-12-31T23:59:59Z"},
        {"9223372036854775807", "+292278994-08-17T07:12:55Z"},
        {"-9223372036854775808", "-292275055-05-16T16:47:04Z"},
    };
    for (const auto &date : dates) {
        SCOPED_TRACE(date.milliseconds);
        const Document document(QStringLiteral(R"({"far": {"$date": {"$numberLong": "%1"}}})")
                                    .arg(QString::fromLatin1(date.milliseconds)).toUtf8().constData());
        const auto payload = MongoDocumentFormatter::formattedPayload(*document.bson);
        EXPECT_EQ(payload.fields.at(0).formattedValue,
                  (MongoFormattedPrimitivePayload{.value = QString::fromLatin1(date.text), .colorToken = Token::purple,
                                                  .isExpandable = false, .type = "Date"}));
    }
}

TEST(MongoDocumentFormatterTest, TheDocumentRowShowsTextsAndAnEmptyIDForOtherKinds)
{
    // The _id is a string, so the payload has no object id to give, and n occurs twice with
    // different types.
    const Document withString(R"({"_id": "not-an-oid", "n": {"$numberInt": "5"}, "n": "later"})");
    const auto payload = MongoDocumentFormatter::formattedPayload(*withString.bson);
    EXPECT_TRUE(payload.id.isEmpty());
    const QueryRow row = MongoDocumentFormatter::convertFormattedDocumentToRow(payload);
    // Three cells: the whole formatted document, _id, and a single n for the two members of that
    // name.
    EXPECT_EQ(row.size(), 3);
    const auto document = row.cell(QueryResult::formattedDocumentKey());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->dataType, u"FormattedDocument");
    EXPECT_EQ(*document->metadata->documentPayload(), payload);
    // The cell follows the payload's id and not the stored string, so it is of object id kind with
    // empty text, and it carries no metadata.
    EXPECT_EQ(row.cell(u"_id")->value, DatabaseValue::ofObjectID(QString()));
    EXPECT_EQ(row.cell(u"_id")->dataType, u"ObjectId");
    EXPECT_FALSE(row.cell(u"_id")->metadata);
    // The later of two equal keys wins.
    EXPECT_EQ(row.cell(u"n")->value, DatabaseValue::ofString("\"later\""));
    EXPECT_EQ(row.cell(u"n")->dataType, u"String");
    EXPECT_EQ(row.cell(u"n")->metadata->fieldPayload()->key, u"n");

    const Document noID(R"({"a": 1})");
    // A missing _id gives the same empty id as one of another kind, so an empty id does not tell
    // the two apart.
    EXPECT_TRUE(MongoDocumentFormatter::formattedPayload(*noID.bson).id.isEmpty());
}

} // namespace
} // namespace vorn

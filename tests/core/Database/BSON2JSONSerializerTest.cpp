/*
 * Pins the two texts the serializer makes from a BSON document. The document text has to give back
 * the same bytes, which the tests check by decoding it with ExtendedJSONDecoder and, for most
 * kinds, with libbson too. The display text is shorter and may lose information, so its tests
 * compare exact strings. Documents are built with libbson's append calls, and the small helpers
 * below wrap building, decoding and comparing.
 */
#include "Database/BSON2JSONSerializer.h"

#include "Database/BSONDecimal128.h"
#include "Database/ExtendedJSONDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Twenty-four hex digits, the length an ObjectId needs; bson_oid_init_from_string() expects its
// caller to have ensured that.
constexpr const char *sampleOid = "65a1b2c3d4e5f60718293a4b";

BSONDocumentPointer newDocument()
{
    return BSONDocumentPointer(bson_new());
}

BSONDocumentPointer sampleDocument()
{
    BSONDocumentPointer document = newDocument();
    bson_oid_t oid;
    bson_oid_init_from_string(&oid, sampleOid);
    BSON_APPEND_OID(document.get(), "_id", &oid);
    // A child opened with BEGIN writes into its parent's buffer, so the parent takes no other
    // append until the matching end call. Array elements are keyed by their index as text, "0"
    // here.
    bson_t tags;
    BSON_APPEND_ARRAY_BEGIN(document.get(), "tags", &tags);
    BSON_APPEND_UTF8(&tags, "0", "a");
    bson_append_array_end(document.get(), &tags);
    BSON_APPEND_INT32(document.get(), "n", 1);
    return document;
}

BSONDocumentPointer readBack(const std::string &json)
{
    return ExtendedJSONDecoder::decodeDocument(QByteArray::fromStdString(json));
}

std::string canonical(const bson_t *document)
{
    // Canonical Extended JSON names the type of each number, so an int32 1 and an int64 1 give
    // different texts. libbson allocates the buffer, so it is copied and then released with
    // bson_free().
    char *text = bson_as_canonical_extended_json(document, nullptr);
    std::string result(text);
    bson_free(text);
    return result;
}

// libbson's own reading of Extended JSON: an independent reader of the text.
BSONDocumentPointer readBackByLibbson(const std::string &json)
{
    bson_error_t error;
    bson_t *document = bson_new_from_json(reinterpret_cast<const uint8_t *>(json.data()),
                                          static_cast<ssize_t>(json.size()), &error);
    // A parse failure is recorded here without stopping the test. The empty document returned
    // below then makes the caller's comparison fail instead of dereferencing null.
    EXPECT_NE(document, nullptr) << error.message << "\n" << json;
    return BSONDocumentPointer(document ? document : bson_new());
}

// The display text of the one member "v" of `document`.
std::string displayed(const bson_t *document)
{
    bson_iter_t member;
    // Leaves the iterator on the member itself, which is the position primitiveValue() reads from.
    EXPECT_TRUE(bson_iter_init_find(&member, document, "v"));
    BSON2JSONSerializer serializer;
    serializer.form = BSON2JSONSerializer::Form::display;
    return serializer.primitiveValue(member);
}

TEST(BSON2JSONSerializerTest, SampleDocumentHasTheListLayoutAndReadsBackEqual)
{
    const BSONDocumentPointer document = sampleDocument();
    const std::string text = BSON2JSONSerializer::jsonString(*document);
    // The text is laid out as an element of a list: the opening brace has no indent, members have
    // four spaces, and the closing brace has two.
    EXPECT_EQ(text, std::string("{\n"
                                "    \"_id\": { \"$oid\": \"") + sampleOid + "\" },\n"
                                "    \"tags\": [\n"
                                "      \"a\"\n"
                                "    ],\n"
                                "    \"n\": 1\n"
                                "  }");
    EXPECT_TRUE(bson_equal(readBack(text).get(), document.get())) << text;
    // Both forms agree here because an ObjectId, a string and an int32 are written alike in each;
    // dates, regexes and code are where they part.
    EXPECT_EQ(BSON2JSONSerializer::displayJSONString(*document), text);
}

TEST(BSON2JSONSerializerTest, LayoutOfNestedAndEmptyContainers)
{
    BSONDocumentPointer document = newDocument();
    // Children are closed innermost first: "e" before "o", and both elements before "l".
    bson_t inner, empty, list, emptyList, element;
    BSON_APPEND_DOCUMENT_BEGIN(document.get(), "o", &inner);
    BSON_APPEND_BOOL(&inner, "x", true);
    BSON_APPEND_DOCUMENT_BEGIN(&inner, "e", &empty);
    bson_append_document_end(&inner, &empty);
    bson_append_document_end(document.get(), &inner);
    BSON_APPEND_ARRAY_BEGIN(document.get(), "l", &list);
    BSON_APPEND_ARRAY_BEGIN(&list, "0", &emptyList);
    bson_append_array_end(&list, &emptyList);
    BSON_APPEND_DOCUMENT_BEGIN(&list, "1", &element);
    BSON_APPEND_NULL(&element, "z");
    bson_append_document_end(&list, &element);
    bson_append_array_end(document.get(), &list);

    const std::string text = BSON2JSONSerializer::jsonString(*document);
    EXPECT_EQ(text, "{\n"
                    "    \"o\": {\n"
                    "      \"x\": true,\n"
                    "      \"e\": {\n"
                    "      }\n"
                    "    },\n"
                    "    \"l\": [\n"
                    "      [\n"
                    "      ],\n"
                    "      {\n"
                    "        \"z\": null\n"
                    "      }\n"
                    "    ]\n"
                    "  }");
    EXPECT_TRUE(bson_equal(readBack(text).get(), document.get()));
    // An empty container still puts its closing bracket on a line of its own, at the root as well
    // as nested.
    EXPECT_EQ(BSON2JSONSerializer::jsonString(*newDocument()), "{\n  }");
}

TEST(BSON2JSONSerializerTest, StringsAreEscapedAndReadBackUnchanged)
{
    BSONDocumentPointer document = newDocument();
    // The explicit length 13 counts bytes, with the last character taking two. A NUL and "end"
    // follow, making 17 bytes, so the value also tests text that goes on after a NUL.
    const std::string value = std::string("q\"b\\n\nt\tc\x01 \xc3\xa9", 13) + '\0' + "end";
    // The key's length of -1 lets libbson measure it up to its terminator. The value needs its
    // real size, or it would stop at the embedded NUL.
    bson_append_utf8(document.get(), "k\"ey", -1, value.data(), static_cast<int>(value.size()));
    const std::string text = BSON2JSONSerializer::jsonString(*document);
    // The expected piece stops at the space before the accented letter, so it does not fix how
    // that letter is written; the comparison at the end checks that it survives.
    EXPECT_NE(text.find(R"("k\"ey": "q\"b\\n\nt\tc\u0001 )"), std::string::npos) << text;
    EXPECT_NE(text.find(R"(\u0000end")"), std::string::npos) << text;
    EXPECT_TRUE(bson_equal(readBack(text).get(), document.get()));
}

TEST(BSON2JSONSerializerTest, DisplayTextOfEachKind)
{
    // The append functions are lambdas without captures, which convert to plain function pointers.
    struct Case {
        std::string expected;
        void (*append)(bson_t *);
    };
    // Several cases sit on an edge. A whole double keeps its ".0" so that it does not look like an
    // integer. Date 1704164645678 drops its 678 ms, and -1 rounds down to 23:59:59 of the day
    // before the epoch, not up to 1970. Both timestamp halves are above the signed 32-bit range
    // and would turn negative if printed as signed. The regex options "mi" come out as "im".
    const std::vector<Case> cases{
        {"-5000000000", [](bson_t *d) { BSON_APPEND_INT64(d, "v", -5000000000LL); }},
        {"7", [](bson_t *d) { BSON_APPEND_INT64(d, "v", 7); }},
        {"-3", [](bson_t *d) { BSON_APPEND_INT32(d, "v", -3); }},
        {"42.0", [](bson_t *d) { BSON_APPEND_DOUBLE(d, "v", 42.0); }},
        {"0.1", [](bson_t *d) { BSON_APPEND_DOUBLE(d, "v", 0.1); }},
        {"1e+16", [](bson_t *d) { BSON_APPEND_DOUBLE(d, "v", 1e16); }},
        {"1e-05", [](bson_t *d) { BSON_APPEND_DOUBLE(d, "v", 1e-5); }},
        {"-0.0", [](bson_t *d) { BSON_APPEND_DOUBLE(d, "v", -0.0); }},
        {R"({ "$numberDouble": "-Infinity" })",
         [](bson_t *d) { BSON_APPEND_DOUBLE(d, "v", -std::numeric_limits<double>::infinity()); }},
        {R"({ "$numberDouble": "NaN" })",
         [](bson_t *d) { BSON_APPEND_DOUBLE(d, "v", std::numeric_limits<double>::quiet_NaN()); }},
        {R"({ "$numberDecimal": "1.50" })",
         [](bson_t *d) {
             const bson_decimal128_t value = BSONDecimal128(QStringLiteral("1.50")).toBSON();
             BSON_APPEND_DECIMAL128(d, "v", &value);
         }},
        {"true", [](bson_t *d) { BSON_APPEND_BOOL(d, "v", true); }},
        {R"({ "$binary": { "base64": "AQID", "subType": "04" } })",
         [](bson_t *d) {
             // Three bytes under the UUID subtype: the subtype is shown as two hex digits and the
             // payload as it is, with no demand for a UUID's 16 bytes. Three bytes make exactly
             // four base64 characters, so there is no padding.
             const std::uint8_t bytes[] = {1, 2, 3};
             BSON_APPEND_BINARY(d, "v", BSON_SUBTYPE_UUID, bytes, 3);
         }},
        {R"({ "$date": "2024-01-02T03:04:05Z" })",
         [](bson_t *d) { BSON_APPEND_DATE_TIME(d, "v", 1704164645678LL); }},
        {R"({ "$date": "1969-12-31T23:59:59Z" })", [](bson_t *d) { BSON_APPEND_DATE_TIME(d, "v", -1); }},
        {R"({ "$timestamp": { "t": 4294967295, "i": 2147483648 } })",
         [](bson_t *d) { BSON_APPEND_TIMESTAMP(d, "v", 4294967295U, 2147483648U); }},
        {R"("/^a\"b/im")", [](bson_t *d) { BSON_APPEND_REGEX(d, "v", "^a\"b", "mi"); }},
        {R"({ "$minKey": 1 })", [](bson_t *d) { BSON_APPEND_MINKEY(d, "v"); }},
        {R"({ "$maxKey": 1 })", [](bson_t *d) { BSON_APPEND_MAXKEY(d, "v"); }},
        {R"("unsupported_type")", [](bson_t *d) { BSON_APPEND_CODE(d, "v", "f()"); }},
        {R"("unsupported_type")", [](bson_t *d) { BSON_APPEND_SYMBOL(d, "v", "s"); }},
        {R"("unsupported_type")", [](bson_t *d) { BSON_APPEND_UNDEFINED(d, "v"); }},
    };
    for (const Case &c : cases) {
        // A fresh document for each case, so that the lookup of "v" finds the member just
        // appended.
        BSONDocumentPointer document = newDocument();
        c.append(document.get());
        EXPECT_EQ(displayed(document.get()), c.expected);
    }
}

// What is copied or edited must be the document it came from: every kind reads back to the same
// bytes, here and in another Extended JSON reader.
TEST(BSON2JSONSerializerTest, TheDocumentTextReadsBackToTheSameDocument)
{
    BSONDocumentPointer document = sampleDocument();
    bson_t *d = document.get();
    // A 64-bit 7 written as a bare number would read back as an int32, so small values need the
    // $numberLong wrapper. 5000000000 does not fit 32 bits and can stay bare, as the checks
    // further down confirm.
    BSON_APPEND_INT64(d, "small64", 7);
    BSON_APPEND_INT64(d, "negative64", -1);
    BSON_APPEND_INT64(d, "big64", 5000000000LL);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is not
    // part of the literal.
    BSON_APPEND_INT32(d, "int32", -2147483647 - 1);
    BSON_APPEND_DOUBLE(d, "double", 42.0);
    // The smallest positive double, lost if the text is rounded or read without subnormals.
    BSON_APPEND_DOUBLE(d, "tiny", 5e-324);
    BSON_APPEND_DOUBLE(d, "negativeZero", -0.0);
    BSON_APPEND_DOUBLE(d, "infinity", std::numeric_limits<double>::infinity());
    // NaN is unequal to itself as a number, but the comparisons below work on text and bytes, so
    // it can be checked like the rest.
    BSON_APPEND_DOUBLE(d, "nan", std::numeric_limits<double>::quiet_NaN());
    // At the bottom of the decimal128 range, where exponents end at -6176: 1000 times 10^-6179 can
    // be stored only as 1 times 10^-6176.
    const bson_decimal128_t decimal = BSONDecimal128(QStringLiteral("-1.000E-6176")).toBSON();
    BSON_APPEND_DECIMAL128(d, "decimal", &decimal);
    BSON_APPEND_DATE_TIME(d, "withMilliseconds", 1704164645678LL);
    BSON_APPEND_DATE_TIME(d, "beforeEpoch", -1);
    // The first millisecond after year 9999. From here on, and before 0001-01-01, the text gives
    // the date as a $numberLong of milliseconds instead of an ISO string.
    BSON_APPEND_DATE_TIME(d, "yearTenThousand", 253402300800000LL);
    BSON_APPEND_DATE_TIME(d, "firstDay", -62135596800000LL); // 0001-01-01
    BSON_APPEND_DATE_TIME(d, "dayBefore", -62135596800001LL);
    BSON_APPEND_DATE_TIME(d, "latest", std::numeric_limits<std::int64_t>::max());
    BSON_APPEND_DATE_TIME(d, "earliest", std::numeric_limits<std::int64_t>::min());
    // The two halves differ by one, so swapping them would show.
    BSON_APPEND_TIMESTAMP(d, "timestamp", 4294967295U, 4294967294U);
    // The slash in the pattern would be ambiguous between slashes; the document text keeps pattern
    // and options in separate members.
    BSON_APPEND_REGEX(d, "regex", "^a/\"b", "imsx");
    BSON_APPEND_CODE(d, "code", "function () { return \"x\"; }");
    bson_t scope, scopeList;
    // The scope is a document of its own on the stack. Appending copies it into the main document,
    // so it can be destroyed straight afterwards, but its list has to be closed before that copy.
    bson_init(&scope);
    BSON_APPEND_INT64(&scope, "limit", 3);
    BSON_APPEND_ARRAY_BEGIN(&scope, "list", &scopeList);
    BSON_APPEND_DATE_TIME(&scopeList, "0", 1704164645678LL);
    bson_append_array_end(&scope, &scopeList);
    BSON_APPEND_CODE_WITH_SCOPE(d, "codeWithScope", "function () { return limit; }", &scope);
    bson_destroy(&scope);
    BSON_APPEND_SYMBOL(d, "symbol", "sym");
    BSON_APPEND_UNDEFINED(d, "undefined");
    bson_oid_t pointed;
    bson_oid_init_from_string(&pointed, sampleOid);
    BSON_APPEND_DBPOINTER(d, "pointer", "other.things", &pointed);
    const std::uint8_t bytes[] = {0, 255, 16};
    BSON_APPEND_BINARY(d, "userBinary", static_cast<bson_subtype_t>(0x80), bytes, 3);
    // This old subtype stores a second length inside its payload, which must be neither lost nor
    // doubled on the way back.
    BSON_APPEND_BINARY(d, "oldBinary", BSON_SUBTYPE_BINARY_DEPRECATED, bytes, 3);
    BSON_APPEND_MINKEY(d, "min");
    BSON_APPEND_MAXKEY(d, "max");
    BSON_APPEND_NULL(d, "null");
    bson_t nested;
    BSON_APPEND_DOCUMENT_BEGIN(d, "nested", &nested);
    // A key that begins with "$" but is ordinary data, here a query operator; the decoder must
    // keep it as a member and not reject it as a type marker.
    BSON_APPEND_INT64(&nested, "$gt", 1);
    bson_append_document_end(d, &nested);

    const std::string text = BSON2JSONSerializer::jsonString(*document);
    const BSONDocumentPointer back = readBack(text);
    // The canonical texts are compared first because a mismatch there is readable; bson_equal()
    // then demands identical bytes.
    EXPECT_EQ(canonical(back.get()), canonical(document.get())) << text;
    EXPECT_TRUE(bson_equal(back.get(), document.get()));
    // "nested" holds a key "$gt", which libbson's reader takes for an unknown marker.
    bson_t withoutOperator = BSON_INITIALIZER;
    // The noinit variant appends to a document that is already initialised, hence BSON_INITIALIZER
    // above. The list of excluded keys ends at the null pointer.
    bson_copy_to_excluding_noinit(document.get(), &withoutOperator, "nested", nullptr);
    const std::string portable = BSON2JSONSerializer::jsonString(withoutOperator);
    const BSONDocumentPointer byLibbson = readBackByLibbson(portable);
    EXPECT_EQ(canonical(byLibbson.get()), canonical(&withoutOperator)) << portable;
    bson_destroy(&withoutOperator);
    // Reading back would also succeed with other spellings, so these checks fix the text itself,
    // including the scope being written on one line.
    EXPECT_NE(text.find(R"("regex": { "$regularExpression": { "pattern": "^a/\"b", "options": "imsx" } })"), std::string::npos);
    EXPECT_NE(text.find(R"("codeWithScope": { "$code": "function () { return limit; }", "$scope": { "limit": { "$numberLong": "3" }, "list": [ { "$date": "2024-01-02T03:04:05.678Z" } ] } })"), std::string::npos);
    EXPECT_NE(text.find(R"("withMilliseconds": { "$date": "2024-01-02T03:04:05.678Z" })"), std::string::npos);
    EXPECT_NE(text.find(R"("small64": { "$numberLong": "7" })"), std::string::npos);
    EXPECT_NE(text.find(R"("big64": 5000000000)"), std::string::npos);
    EXPECT_NE(text.find(R"("yearTenThousand": { "$date": { "$numberLong": "253402300800000" } })"), std::string::npos);
    EXPECT_NE(text.find(R"("firstDay": { "$date": "0001-01-01T00:00:00Z" })"), std::string::npos);
    EXPECT_NE(text.find(R"("dayBefore": { "$date": { "$numberLong": "-62135596800001" } })"), std::string::npos);
}

// The display text is valid JSON but not a faithful copy. Reading it back turns 1704164645678 into
// 1704164645000, makes the regex a plain string "/^Jo/i", and leaves a placeholder string for the
// code.
TEST(BSON2JSONSerializerTest, DisplayedDatesAndRegexesReadBackInTheirDisplayForm)
{
    BSONDocumentPointer document = newDocument();
    BSON_APPEND_DATE_TIME(document.get(), "d", 1704164645678LL);
    BSON_APPEND_REGEX(document.get(), "r", "^Jo", "i");
    BSON_APPEND_CODE(document.get(), "c", "f()");
    const BSONDocumentPointer back = readBack(BSON2JSONSerializer::displayJSONString(*document));
    EXPECT_EQ(canonical(back.get()),
              R"({ "d" : { "$date" : { "$numberLong" : "1704164645000" } }, "r" : "/^Jo/i", "c" : "unsupported_type" })");
}

} // namespace
} // namespace vorn

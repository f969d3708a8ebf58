/*
 * Feeds JSON text to ExtendedJSONDecoder and compares the BSON it builds, or the error it throws,
 * with literal strings. Successful decodes go through canonical(), which has libbson write the
 * document back as text, so the BSON type of a value shows in the comparison and not just its
 * digits. Failing ones go through failureOf(), which reduces two exception types to one message
 * string. The cases cover integer sizing, type markers, query operators, repeated keys and text
 * that can't be decoded at all.
 */
#include "Database/ExtendedJSONDecoder.h"

#include "Database/DatabaseError.h"
#include "Database/DecodingError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// libbson's canonical Extended JSON of what we decoded: an independent, exact rendering.
std::string canonical(const char *json)
{
    // An exception here isn't caught, so a row that unexpectedly fails to decode ends its whole
    // test and the rows after it don't run.
    const BSONDocumentPointer document = ExtendedJSONDecoder::decodeDocument(QByteArray(json));
    // libbson allocates this string and it must be released with bson_free, so it is copied into
    // the std::string first. The null argument means the length isn't wanted.
    char *text = bson_as_canonical_extended_json(document.get(), nullptr);
    std::string result(text);
    bson_free(text);
    return result;
}

// Returns the message of whichever exception the decode throws. The checks on code and kind are
// EXPECTs, which record a failure but still let the message be returned, so a row can report both
// problems. A decode that succeeds returns "decoded", which matches none of the expected messages,
// so the row fails instead of passing unnoticed.
std::string failureOf(const char *json)
{
    try {
        ExtendedJSONDecoder::decodeDocument(QByteArray(json));
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.code(), DatabaseError::Code::operationFailed);
        return error.message().toStdString();
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        return error.what();
    }
    return "decoded";
}

TEST(ExtendedJSONDecoderTest, IntegersTakeTheNarrowestKindThatHoldsThem)
{
    // The rows sit on both sides of each limit: 2147483647 is the largest 32-bit value, so one
    // more becomes a $numberLong, and likewise below -2147483648. A fraction keeps 1.0 a double
    // although its value is whole. The last row is 2^64, too large even for an unsigned 64-bit
    // integer, and comes out as a double.
    const std::vector<std::pair<const char *, const char *>> cases{
        {R"({"n":2147483647})", R"({ "n" : { "$numberInt" : "2147483647" } })"},
        {R"({"n":2147483648})", R"({ "n" : { "$numberLong" : "2147483648" } })"},
        {R"({"n":-2147483648})", R"({ "n" : { "$numberInt" : "-2147483648" } })"},
        {R"({"n":-2147483649})", R"({ "n" : { "$numberLong" : "-2147483649" } })"},
        {R"({"n":9223372036854775807})", R"({ "n" : { "$numberLong" : "9223372036854775807" } })"},
        {R"({"n":1.0})", R"({ "n" : { "$numberDouble" : "1.0" } })"},
        {R"({"n":18446744073709551616})", R"({ "n" : { "$numberDouble" : "18446744073709551616.0" } })"},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(canonical(json), expected) << json;
    // Clamping to the largest 64-bit integer would store another number than the one typed.
    EXPECT_EQ(failureOf(R"({"a":[1,18446744073709551615]})"),
              R"(The integer 18446744073709551615 is larger than a 64-bit BSON integer at "a.1")");
}

TEST(ExtendedJSONDecoderTest, TypeMarkersBecomeTypedValues)
{
    // Some rows pin down details that are easy to lose. "0x1p4" is hexadecimal floating point, 1 *
    // 2^4 = 16. 04:04:05.12+01:00 is 03:04:05.12 UTC, hence 1704164645 seconds and 120
    // milliseconds. A $binary subtype is read as hexadecimal, an unknown key beside it is ignored,
    // and of two subType keys the last wins. $numberLong stays 64-bit even for 1, and $scope may
    // come before $code. Rows containing f() use the R"x( delimiter because the )" in their text
    // would otherwise end the raw string.
    const std::vector<std::pair<const char *, const char *>> cases{
        {R"({"v":{"$numberInt":"-42"}})", R"({ "v" : { "$numberInt" : "-42" } })"},
        {R"({"v":{"$numberInt":"+7"}})", R"({ "v" : { "$numberInt" : "7" } })"},
        {R"({"v":{"$numberLong":"5000000000"}})", R"({ "v" : { "$numberLong" : "5000000000" } })"},
        {R"({"v":{"$numberLong":"1"}})", R"({ "v" : { "$numberLong" : "1" } })"},
        {R"({"v":{"$numberDouble":"1.5"}})", R"({ "v" : { "$numberDouble" : "1.5" } })"},
        {R"({"v":{"$numberDouble":"0x1p4"}})", R"({ "v" : { "$numberDouble" : "16.0" } })"},
        {R"({"v":{"$numberDouble":"-infinity"}})", R"({ "v" : { "$numberDouble" : "-Infinity" } })"},
        {R"({"v":{"$numberDouble":"NaN"}})", R"({ "v" : { "$numberDouble" : "NaN" } })"},
        {R"({"v":{"$oid":"65A1B2C3D4E5F60718293A4B"}})", R"({ "v" : { "$oid" : "65a1b2c3d4e5f60718293a4b" } })"},
        {R"({"v":{"$numberDecimal":"1.50"}})", R"({ "v" : { "$numberDecimal" : "1.50" } })"},
        {R"({"v":{"$numberDecimal":"-Infinity"}})", R"({ "v" : { "$numberDecimal" : "-Infinity" } })"},
        {R"({"v":{"$date":"2024-01-02T03:04:05Z"}})", R"({ "v" : { "$date" : { "$numberLong" : "1704164645000" } } })"},
        {R"({"v":{"$date":"2024-01-02T03:04:05.678Z"}})", R"({ "v" : { "$date" : { "$numberLong" : "1704164645678" } } })"},
        {R"({"v":{"$date":"2024-01-02T04:04:05.12+01:00"}})", R"({ "v" : { "$date" : { "$numberLong" : "1704164645120" } } })"},
        {R"({"v":{"$date":{"$numberLong":"1704164645000"}}})", R"({ "v" : { "$date" : { "$numberLong" : "1704164645000" } } })"},
        {R"({"v":{"$date":{"$numberLong":"-1"}}})", R"({ "v" : { "$date" : { "$numberLong" : "-1" } } })"},
        {R"({"v":{"$timestamp":{"t":4294967295,"i":7}}})", R"({ "v" : { "$timestamp" : { "t" : 4294967295, "i" : 7 } } })"},
        {R"({"v":{"$binary":{"base64":"AQID","subType":"80","x":1}}})", R"({ "v" : { "$binary" : { "base64" : "AQID", "subType" : "80" } } })"},
        {R"({"v":{"$binary":{"base64":"","subType":"0","subType":"4"}}})", R"({ "v" : { "$binary" : { "base64" : "", "subType" : "04" } } })"},
        {R"({"v":{"$regex":{"pattern":"^a\/b","options":"i"}}})", R"({ "v" : { "$regularExpression" : { "pattern" : "^a/b", "options" : "i" } } })"},
        {R"({"v":{"$minKey":1}})", R"({ "v" : { "$minKey" : 1 } })"},
        {R"({"v":{"$maxKey":"anything"}})", R"({ "v" : { "$maxKey" : 1 } })"},
        {R"({"v":{"$code":"function(){}"}})", R"({ "v" : { "$code" : "function(){}" } })"},
        // The other canonical forms, as the document text writes them.
        {R"({"v":{"$regularExpression":{"pattern":"^a","options":"i"}}})", R"({ "v" : { "$regularExpression" : { "pattern" : "^a", "options" : "i" } } })"},
        {R"x({"v":{"$code":"f()","$scope":{"x":{"$numberLong":"1"}}}})x", R"x({ "v" : { "$code" : "f()", "$scope" : { "x" : { "$numberLong" : "1" } } } })x"},
        {R"x({"v":{"$scope":{},"$code":"f()"}})x", R"x({ "v" : { "$code" : "f()", "$scope" : { } } })x"},
        {R"({"v":{"$symbol":"s"}})", R"({ "v" : { "$symbol" : "s" } })"},
        {R"({"v":{"$undefined":true}})", R"({ "v" : { "$undefined" : true } })"},
        {R"({"v":{"$dbPointer":{"$ref":"c.d","$id":{"$oid":"65a1b2c3d4e5f60718293a4b"}}}})", R"({ "v" : { "$dbPointer" : { "$ref" : "c.d", "$id" : { "$oid" : "65a1b2c3d4e5f60718293a4b" } } } })"},
        {R"({"v":[{"$oid":"65a1b2c3d4e5f60718293a4b"}]})", R"({ "v" : [ { "$oid" : "65a1b2c3d4e5f60718293a4b" } ] })"},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(canonical(json), expected) << json;
}

// A malformed marker fails the whole decode, naming where it stands, instead of storing an
// explanatory string or NaN in the document.
TEST(ExtendedJSONDecoderTest, MalformedMarkersFailAndNameTheKeyPath)
{
    // The path names the key that holds the marker, not the marker itself; only an error inside a
    // $scope goes on through it, as in "c.$scope.x". Non-negative JSON integers are reported as
    // "unsigned integer". Boundary rows include 4294967296, one more than a 32-bit timestamp field
    // holds, and subtype "100", which is hexadecimal for 256 and exceeds one byte. Extra keys are
    // refused in a $date's $numberLong document, although $binary tolerates them.
    const std::vector<std::pair<const char *, const char *>> cases{
        {R"({"_id":{"$oid":"xyz"}})", R"(Invalid $oid format with value of type text at "_id")"},
        {R"({"a":{"b":[0,{"$oid":12}]}})", R"(Invalid $oid format with value of type unsigned integer at "a.b.1")"},
        {R"({"n":{"$numberInt":"5000000000"}})", R"(Invalid $numberInt format with value of type text at "n")"},
        {R"({"n":{"$numberInt":"1.0"}})", R"(Invalid $numberInt format with value of type text at "n")"},
        {R"({"n":{"$numberInt":"+"}})", R"(Invalid $numberInt format with value of type text at "n")"},
        {R"({"n":{"$numberLong":" 5"}})", R"(Invalid $numberLong format with value of type text at "n")"},
        {R"({"n":{"$numberLong":5}})", R"(Invalid $numberLong format with value of type unsigned integer at "n")"},
        {R"({"n":{"$numberDouble":" 1"}})", R"(Invalid $numberDouble format with value of type text at "n")"},
        {R"({"n":{"$numberDouble":"1x"}})", R"(Invalid $numberDouble format with value of type text at "n")"},
        {R"({"p":{"$numberDecimal":"abc"}})", R"(Invalid $numberDecimal format with value of type text at "p")"},
        {R"({"p":{"$numberDecimal":1.5}})", R"(Invalid $numberDecimal format with value of type double at "p")"},
        {R"({"d":{"$date":"2024-02-30T00:00:00Z"}})", R"(Invalid $date format with value of type text at "d")"},
        {R"({"d":{"$date":"2024-01-02 03:04:05Z"}})", R"(Invalid $date format with value of type text at "d")"},
        {R"({"d":{"$date":"2024-01-02T03:04:05"}})", R"(Invalid $date format with value of type text at "d")"},
        {R"({"d":{"$date":1704164645000}})", R"(Invalid $date format with value of type unsigned integer at "d")"},
        {R"({"d":{"$date":{"$numberLong":"1","x":2}}})", R"(Invalid $date format with value of type document at "d")"},
        {R"({"t":{"$timestamp":{"t":-1,"i":0}}})", R"(Invalid $timestamp format with value of type document at "t")"},
        {R"({"t":{"$timestamp":{"t":4294967296,"i":0}}})", R"(Invalid $timestamp format with value of type document at "t")"},
        {R"({"t":{"$timestamp":{"t":1}}})", R"(Invalid $timestamp format with value of type document at "t")"},
        {R"({"b":{"$binary":{"base64":"AQI","subType":"00"}}})", R"(Invalid $binary format with value of type document at "b")"},
        {R"({"b":{"$binary":{"base64":"AQ==AA==","subType":"00"}}})", R"(Invalid $binary format with value of type document at "b")"},
        {R"({"b":{"$binary":{"base64":"AQID","subType":"100"}}})", R"(Invalid $binary format with value of type document at "b")"},
        {R"({"b":{"$binary":"AQID"}})", R"(Invalid $binary format with value of type text at "b")"},
        {R"({"r":{"$regex":{"pattern":"a"}}})", R"(Invalid $regex format with value of type document at "r")"},
        {R"({"c":{"$code":null}})", R"(Invalid $code format with value of type null at "c")"},
        {R"({"c":{"$code":1,"$scope":{}}})", R"(Invalid $code format with value of type unsigned integer at "c")"},
        {R"x({"c":{"$code":"f()","$scope":[]}})x", R"x(Invalid $scope format with value of type array at "c")x"},
        {R"x({"c":{"$code":"f()","$scope":{"x":{"$oid":1}}}})x", R"x(Invalid $oid format with value of type unsigned integer at "c.$scope.x")x"},
        {R"({"s":{"$symbol":1}})", R"(Invalid $symbol format with value of type unsigned integer at "s")"},
        {R"({"u":{"$undefined":false}})", R"(Invalid $undefined format with value of type boolean at "u")"},
        {R"({"p":{"$dbPointer":{"$ref":"c"}}})", R"(Invalid $dbPointer format with value of type document at "p")"},
        {R"({"p":{"$dbPointer":{"$ref":"c","$id":"65a1b2c3d4e5f60718293a4b"}}})", R"(Invalid $dbPointer format with value of type document at "p")"},
        // Not a marker problem, but the same promise: nothing altered reaches the database.
        {"{\"a\\u0000b\":1}", R"(A key contains a NUL character, which BSON cannot store at "a)"},
    };
    // Compares only as many characters as the expected text has, because the NUL row stops at the
    // point where the key's NUL would follow. The other rows end with the closing quote of the
    // path, so they still check the path in full. A message shorter than expected fails too, since
    // substr then returns all of it.
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(failureOf(json).substr(0, std::string(expected).size()), expected) << json;

    // The reason given by the decimal conversion travels in details(), apart from the message that
    // failureOf() returns, so this case catches the exception itself. An exponent of -7000 lies
    // below the Decimal128 minimum of -6176.
    try {
        ExtendedJSONDecoder::decodeDocument(QByteArray(R"({"p":{"$numberDecimal":"1e-7000"}})"));
        FAIL() << "decoded";
    } catch (const DatabaseError &error) {
        EXPECT_EQ(error.details(), QStringLiteral("Underflow Error: 1e-7000"));
    }
}

TEST(ExtendedJSONDecoderTest, QueryOperatorsPassThroughWithTypedOperands)
{
    // An object counts as a marker only if its key and operand fit: $regex with a string stays an
    // operator, while $regex with a document becomes a regular expression in the marker test.
    // Names are case-sensitive, so $Oid is an ordinary key. A root-level $oid also stays an
    // ordinary key with a string value. Operands are still decoded at depth, so an ObjectID inside
    // $in or a date under $gte gets its BSON type.
    const std::vector<std::pair<const char *, const char *>> cases{
        {R"({"age":{"$gt":30}})", R"({ "age" : { "$gt" : { "$numberInt" : "30" } } })"},
        {R"({"name":{"$regex":"^Jo"}})", R"({ "name" : { "$regex" : "^Jo" } })"},
        {R"({"a":{"$gt":1,"$lt":5}})", R"({ "a" : { "$gt" : { "$numberInt" : "1" }, "$lt" : { "$numberInt" : "5" } } })"},
        {R"({"a":{"$Oid":"x"}})", R"({ "a" : { "$Oid" : "x" } })"},
        {R"({"_id":{"$in":[{"$oid":"65a1b2c3d4e5f60718293a4b"}]}})", R"({ "_id" : { "$in" : [ { "$oid" : "65a1b2c3d4e5f60718293a4b" } ] } })"},
        {R"({"at":{"$gte":{"$date":"2024-01-02T03:04:05Z"}}})", R"({ "at" : { "$gte" : { "$date" : { "$numberLong" : "1704164645000" } } } })"},
        {R"({"$oid":"65a1b2c3d4e5f60718293a4b"})", R"({ "$oid" : "65a1b2c3d4e5f60718293a4b" })"},
        {R"({"$or":[{"a":1},{"b":{"$exists":true}}]})", R"({ "$or" : [ { "a" : { "$numberInt" : "1" } }, { "b" : { "$exists" : true } } ] })"},
    };
    for (const auto &[json, expected] : cases)
        EXPECT_EQ(canonical(json), expected) << json;
}

TEST(ExtendedJSONDecoderTest, RepeatedKeyKeepsItsLastValueInTheLastPlace)
{
    // The first "a" disappears together with its position, so "b" now comes first.
    EXPECT_EQ(canonical(R"({"a":1,"b":2,"a":3})"),
              R"({ "b" : { "$numberInt" : "2" }, "a" : { "$numberInt" : "3" } })");
    // Nested documents follow the same rule as the root.
    EXPECT_EQ(canonical(R"({"x":{"a":true,"a":false}})"), R"({ "x" : { "a" : false } })");

    // Past the size where keys are compared directly.
    std::string json = "{";
    // Writes 40 members under 20 names, k0 to k19 twice over. The last one closes the object
    // instead of adding a comma.
    for (int i = 0; i < 40; ++i)
        json += "\"k" + std::to_string(i % 20) + "\":" + std::to_string(i) + (i < 39 ? "," : "}");
    std::string expected = "{ ";
    // Only the second round survives, in its own order: k0 holds 20, k1 holds 21, and so on up to
    // k19 with 39.
    for (int i = 20; i < 40; ++i)
        expected += "\"k" + std::to_string(i - 20) + "\" : { \"$numberInt\" : \"" +
                    std::to_string(i) + "\" }" + (i < 39 ? ", " : " }");
    EXPECT_EQ(canonical(json.c_str()), expected);
}

TEST(ExtendedJSONDecoderTest, TextThatIsNotAJSONObjectFails)
{
    // An array, a number and null are valid JSON and fail only because the root must be an object;
    // an unclosed brace and empty text fail earlier, in parsing.
    EXPECT_EQ(failureOf("[1]"), "Root is not a JSON object");
    EXPECT_EQ(failureOf("12"), "Root is not a JSON object");
    EXPECT_EQ(failureOf("null"), "Root is not a JSON object");
    EXPECT_EQ(failureOf("{"), "Failed to parse JSON");
    EXPECT_EQ(failureOf(""), "Failed to parse JSON");

    try {
        // A high surrogate without its partner has no UTF-8 form, so the failure comes from
        // converting the string to bytes, before any JSON is parsed.
        ExtendedJSONDecoder::documentFromJSON(QString(QChar(0xD800)).prepend("{\"a\":\"") + "\"}");
        FAIL() << "decoded";
    } catch (const DecodingError &error) {
        EXPECT_STREQ(error.what(), "Failed to convert JSON string to data");
    }
    // Text outside ASCII has to survive the step from QString to UTF-8, in keys as well as values.
    const auto document = ExtendedJSONDecoder::documentFromJSON(QStringLiteral(u"{\"é\":\"✓\"}"));
    char *text = bson_as_canonical_extended_json(document.get(), nullptr);
    // The expected bytes are the UTF-8 forms of the two characters. EXPECT rather than ASSERT lets
    // a mismatch still reach bson_free.
    EXPECT_STREQ(text, "{ \"\xc3\xa9\" : \"\xe2\x9c\x93\" }");
    bson_free(text);
}

} // namespace
} // namespace vorn

/*
 * Fixes how JSON text becomes a value and comes back out: the kind chosen for each literal, the
 * errors for malformed or too deeply nested text, equality and hashing, and the conversions to
 * JSON and to QVariant. A number's kind follows from its value and not from its spelling, so a
 * whole number that fits a signed 64-bit integer is read as an int and other numbers as doubles.
 * For that reason a whole double does not keep its kind when it is written and read back.
 */
#include "Services/Bedrock/JSONValue.h"

#include "Database/DecodingError.h"

#include <gtest/gtest.h>

using namespace vorn;

namespace {

TEST(JSONValueTest, ReadsEachKindInTheFixedOrder)
{
    struct Case {
        const char *json;
        JSONValue expected;
    };
    // 2.0, 1e2 and -0.0 are whole and become the ints 2, 100 and 0. 1e20 is whole too but exceeds
    // 64 bits, so it stays a double. 9223372036854775807 is the largest int; one more turns into a
    // double. Digits in quotes remain text.
    const Case cases[] = {
        {"null", JSONValue()},
        {"true", JSONValue(true)},
        {"1", JSONValue(1)},
        {"2.0", JSONValue(2)},
        {"1e2", JSONValue(100)},
        {"-0.0", JSONValue(0)},
        {"1.5", JSONValue(1.5)},
        {"1e20", JSONValue(1e20)},
        {"9223372036854775807", JSONValue(qint64(9223372036854775807))},
        {"9223372036854775808", JSONValue(9223372036854775808.0)},
        {"-9223372036854775808", JSONValue(std::numeric_limits<qint64>::min())},
        {"\"12\"", JSONValue("12")},
        {"[]", JSONValue(JSONValue::Array())},
        {"{}", JSONValue(JSONValue::Object())},
        {"[1, \"a\", [null]]", JSONValue(JSONValue::Array{1, "a", JSONValue::Array{nullptr}})},
        {"{\"a\": {\"b\": 2.5}}", JSONValue(JSONValue::Object{{"a", JSONValue::Object{{"b", 2.5}}}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const JSONValue read = JSONValue::parse(c.json);
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(read.kind(), c.expected.kind());
    }
}

TEST(JSONValueTest, UnreadableTextFailsWhole)
{
    // Empty text, an unclosed array, a misspelt literal, a byte that is not UTF-8, and a missing
    // value inside an otherwise good document. The readable part before the defect is not
    // returned.
    for (const char *json : {"", "[1, 2", "{\"a\": tru}", "\"\xff\"", "{\"a\": [1, {\"b\": }]}"}) {
        SCOPED_TRACE(json);
        try {
            JSONValue::parse(json);
            ADD_FAILURE() << "read";
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        }
    }
}

// Outside text is read to a bounded depth: deeper nesting fails as its own error, before any
// recursive walk of the value could exhaust the stack.
TEST(JSONValueTest, NestingDeeperThanTheLimitFails)
{
    // Wraps a single 1 in the given number of containers: depth 2 with brackets gives [[1]]. An
    // empty closing string leaves them all open.
    const auto nested = [](std::size_t depth, const char *open, const char *close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i)
            text += open;
        text += "1";
        for (std::size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    const std::size_t limit = JSONValue::maximumDepth;
    struct Case {
        std::string json;
        bool readable;
    };
    // The limit counts containers and not the number inside them: exactly maximumDepth is
    // readable, one more is not, for arrays and objects alike. The unclosed text must also fail
    // with the depth error, so the depth has to be noticed before the end of the text is reached.
    const Case cases[] = {
        {nested(limit, "[", "]"), true},
        {nested(limit, "{\"a\":", "}"), true},
        {nested(limit + 1, "[", "]"), false},
        {nested(limit + 1, "{\"a\":", "}"), false},
        {"{\"x\": " + nested(25000, "[", "]") + "}", false},
        {nested(25000, "[", ""), false}, // never closed
    };
    for (const Case &c : cases) {
        // The trace shows only the first 40 characters and the size, as the text can be tens of
        // thousands of characters long.
        SCOPED_TRACE(c.json.substr(0, 40) + "... " + std::to_string(c.json.size()));
        if (c.readable) {
            // The deepest accepted values also go through both conversions, which have to cope
            // with the same nesting.
            const JSONValue value = JSONValue::parse(c.json);
            EXPECT_FALSE(value.toSendable().isNull());
            EXPECT_FALSE(value.toJSON().is_null());
            continue;
        }
        EXPECT_THROW(JSONValue::parse(c.json), JSONDepthError);
    }
}

TEST(JSONValueTest, EqualityAndHashIgnoreMemberOrderButKeepIntAndDoubleApart)
{
    const JSONValue a = JSONValue::parse(R"({"x": 1, "y": [true, null], "z": {"k": "v"}})");
    const JSONValue b = JSONValue::parse(R"({"z": {"k": "v"}, "y": [true, null], "x": 1})");
    EXPECT_EQ(a, b);
    // Equal values must have equal hashes, so the hash may not depend on the order in which
    // members were written.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_NE(JSONValue(JSONValue::Array{1, 2}), JSONValue(JSONValue::Array{2, 1}));
    EXPECT_NE(JSONValue(true), JSONValue(1));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    // The two zeros compare equal but differ in their sign bit, so a hash of the raw bits would
    // break hashed lookups.
    EXPECT_EQ(qHash(JSONValue(0.0)), qHash(JSONValue(-0.0)));
}

TEST(JSONValueTest, WrittenAndReadBackEqualsTheValue)
{
    // 0.25 has an exact binary form and is not whole, so it returns as the same double.
    const JSONValue value(JSONValue::Object{
        {"type", "object"}, {"n", 3}, {"d", 0.25}, {"none", nullptr}, {"list", JSONValue::Array{false, "s"}}});
    EXPECT_EQ(JSONValue::parse(value.toJSON().dump()), value);
    // A whole double in range comes back as an int.
    EXPECT_EQ(JSONValue::parse(JSONValue(4.0).toJSON().dump()), JSONValue(4));
}

TEST(JSONValueTest, SendableValuesAnswerOnlyToTheirOwnKind)
{
    const QVariant plain = JSONValue::parse(R"({"n": 3, "d": 3.5, "b": true, "s": "t", "none": null, "l": [1, null]})").toSendable();
    ASSERT_EQ(plain.typeId(), QMetaType::QVariantMap);
    const QVariantMap map = plain.toMap();
    // The type is checked before the value because QVariant converts on request: toLongLong()
    // would also give 3 for the text "3".
    EXPECT_EQ(map["n"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(map["n"].toLongLong(), 3);
    EXPECT_EQ(map["d"].typeId(), QMetaType::Double);
    EXPECT_EQ(map["b"].typeId(), QMetaType::Bool);
    EXPECT_EQ(map["s"].typeId(), QMetaType::QString);
    // The key is present and holds the null marker, which is no text.
    ASSERT_TRUE(map.contains("none"));
    EXPECT_EQ(map["none"].typeId(), QMetaType::Nullptr);
    const QVariantList list = map["l"].toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].typeId(), QMetaType::Nullptr);
}

} // namespace

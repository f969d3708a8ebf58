/*
 * Decodes JSON texts and compares the result with the decoder's value model or, for refused texts,
 * with the message of the error. Constructing a decoder from a bad text does not throw; the
 * failure is kept and surfaces as a DecodingError when the pairs are asked for. A valid text whose
 * root is no object fails at that second step, with a different message.
 */
#include "Database/JSONDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Value = JSONDecoder::Value;
using Object = JSONDecoder::Object;
using Array = JSONDecoder::Array;

// Returns the message of the error thrown for the pairs, or a text of its own when nothing is
// thrown, so that a comparison fails with a readable difference.
std::string failureOf(const JSONDecoder &decoder)
{
    try {
        decoder.jsonKeyValuePairs();
    } catch (const DecodingError &error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        return error.what();
    }
    return "no error";
}

TEST(JSONDecoderTest, KeepsMemberOrderAndEveryDuplicateKey)
{
    const JSONDecoder ordered(QByteArray(R"({"b":1,"a":2})"));
    EXPECT_EQ(ordered.jsonKeyValuePairs(),
              (Object{{"b", Value{std::uint64_t(1)}}, {"a", Value{std::uint64_t(2)}}}));

    const JSONDecoder duplicates(QByteArray(R"({"a":1,"a":2})"));
    EXPECT_EQ(duplicates.jsonKeyValuePairs(),
              (Object{{"a", Value{std::uint64_t(1)}}, {"a", Value{std::uint64_t(2)}}}));
}

TEST(JSONDecoderTest, ConvertsEveryKindIntoTheValueModel)
{
    // Numbers pick their type by spelling and range: whole numbers without a sign are unsigned,
    // negative ones signed, and a fraction or exponent gives a double. big is one above the
    // largest unsigned 64-bit value and neg one below the smallest signed one, so both become
    // doubles, while max and min still fit.
    const JSONDecoder decoder(QByteArray(
        R"({"u":1,"s":-1,"f":1.0,"e":1e2,"big":18446744073709551616,"neg":-9223372036854775809,)"
        R"("max":18446744073709551615,"min":-9223372036854775808,"t":"h\u00e9\n","b":true,)"
        R"("z":null,"a":[1,[],{}],"o":{"x":"y"}})"));
    ASSERT_FALSE(decoder.error());
    const Object expected{
        {"u", Value{std::uint64_t(1)}},
        {"s", Value{std::int64_t(-1)}},
        {"f", Value{1.0}},
        {"e", Value{100.0}},
        {"big", Value{18446744073709551616.0}},
        {"neg", Value{-9223372036854775809.0}},
        {"max", Value{std::uint64_t(18446744073709551615ULL)}},
        {"min", Value{std::int64_t(std::numeric_limits<std::int64_t>::min())}},
        {"t", Value{std::string("h\xc3\xa9\n")}},
        {"b", Value{true}},
        {"z", Value{nullptr}},
        {"a", Value{Array{Value{std::uint64_t(1)}, Value{Array{}}, Value{Object{}}}}},
        {"o", Value{Object{{"x", Value{std::string("y")}}}}},
    };
    EXPECT_EQ(decoder.jsonKeyValuePairs(), expected);
}

TEST(JSONDecoderTest, RootThatIsNotAnObjectParsesButHasNoPairs)
{
    for (const char *text : {"[1]", R"("x")", "true", "null", "12"}) {
        SCOPED_TRACE(text);
        const JSONDecoder decoder{QByteArray(text)};
        EXPECT_TRUE(decoder.parsedResult());
        EXPECT_FALSE(decoder.error());
        EXPECT_EQ(failureOf(decoder), "Root is not a JSON object");
    }
}

TEST(JSONDecoderTest, RefusesAnythingButStrictStandardJSON)
{
    // Empty and blank texts count as failures too, and so does a second root after the first. The
    // last entry nests one array deeper than maximumDepth.
    const std::vector<QByteArray> texts{
        R"({"a":1,})", "{a:1}", R"({"a":NaN})", R"({"a":Infinity})", "{\"a\":1} // note",
        "/* c */ {\"a\":1}", "", "   ", "{", R"({"a":1} {"b":2})", R"({"a":'x'})",
        R"({"a":01})", R"({"a":"tab	inside"})",
        // Ill-formed UTF-8: a lone continuation byte, an overlong form, a surrogate.
        "{\"a\":\"\x80\"}", "{\"a\":\"\xc0\xaf\"}", "{\"a\":\"\xed\xa0\x80\"}",
        QByteArray(std::string(JSONDecoder::maximumDepth + 1, '[').c_str()) +
            QByteArray(std::string(JSONDecoder::maximumDepth + 1, ']').c_str()),
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const JSONDecoder decoder(text);
        EXPECT_FALSE(decoder.parsedResult());
        EXPECT_EQ(failureOf(decoder), "Failed to parse JSON");
    }
}

TEST(JSONDecoderTest, NestingUpToTheLimitParses)
{
    // The object is the first level, so maximumDepth - 1 arrays inside it reach the limit exactly.
    const QByteArray text = QByteArray(JSONDecoder::maximumDepth - 1, '[').prepend("{\"a\":") +
                            QByteArray(JSONDecoder::maximumDepth - 1, ']') + "}";
    EXPECT_FALSE(JSONDecoder(text).error());
}

} // namespace
} // namespace vorn

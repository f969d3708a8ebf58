/*
 * These tests hold ConvexEncodable and ConvexValue to the npm convex package. The encoding test
 * builds wire text from C++ values, the decoding test reads text that the package wrote, and both
 * send their table to officialCheck as one batch. That helper passes the batch to a Node script
 * through standard input and parses the JSON it prints; the tests match reply i to table row i.
 * The last test needs no Node process and covers tags, accessors, equality and error kinds.
 */
#include "support/TestPaths.h"
#include "Database/DecodingError.h"
#include "DeployLink/ConvexEncodable.h"
#include "DeployLink/ConvexValue.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorn;
using namespace vorn::DeployLink;

namespace {

// Runs tests/peers/convex/values-check.cjs with the npm `convex` package of the build.
nlohmann::json officialCheck(const nlohmann::json &cases)
{
    QProcess node;
    auto environment = QProcessEnvironment::systemEnvironment();
    // The script lies under tests/peers, and Node's own lookup climbs through the parent
    // directories of the script, which never leads into build/node_modules. NODE_PATH adds that
    // directory.
    environment.insert("NODE_PATH", vorn::test::sourcePath(QStringLiteral("/build/node_modules")));
    node.setProcessEnvironment(environment);
    node.start("node", {vorn::test::sourcePath(QStringLiteral("/tests/peers/convex/values-check.cjs"))});
    node.write(QByteArray::fromStdString(cases.dump()));
    // Closing the channel sends end of input, which a reader that collects the whole batch waits
    // for. Without it such a script would sit there until the 30 seconds below run out.
    node.closeWriteChannel();
    // Expectations that do not return are used because gtest's ASSERT macros need a function
    // returning void. After a failed run, output that is not JSON makes the parse below throw,
    // which gtest reports as a failure of the calling test.
    EXPECT_TRUE(node.waitForFinished(30000));
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    return nlohmann::json::parse(node.readAllStandardOutput().toStdString());
}

} // namespace

TEST(ConvexValue, ArgumentsEncodeAsTheOfficialClientReadsThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        ConvexEncodable value;
        std::string text;
        std::string js; // the same value for convex/values
    };
    // Integers travel as a tagged base64 text, so they stay apart from doubles: 3.0 is written as
    // 3, while the integer 1 gets a "$integer" object. The 32-bit -1 must give the same text as
    // the 64-bit one, so it is sign-extended first. 0.1f widened to double would print as
    // 0.10000000149011612. Map keys come out sorted whatever their insertion order, here b, a, c,
    // and an empty optional becomes null.
    const std::vector<Case> cases = {
        {std::int64_t(0), R"({"$integer":"AAAAAAAAAAA="})", "0n"},
        {std::int64_t(1), R"({"$integer":"AQAAAAAAAAA="})", "1n"},
        {std::int64_t(-1), R"({"$integer":"//////////8="})", "-1n"},
        {std::int32_t(-1), R"({"$integer":"//////////8="})", "-1n"},
        {std::int64_t(1) << 53, R"({"$integer":"AAAAAAAAIAA="})", "2n**53n"},
        {std::numeric_limits<std::int64_t>::min(), R"({"$integer":"AAAAAAAAAIA="})", "-(2n**63n)"},
        {2.5, "2.5", "2.5"},
        {3.0, "3", "3"},
        {-0.0, "-0", "-0"},
        {inf, R"({"$float":"AAAAAAAA8H8="})", "Infinity"},
        {-inf, R"({"$float":"AAAAAAAA8P8="})", "-Infinity"},
        {0.1f, "0.1", "0.1"}, // a 32-bit value in its own shortest form
        {true, "true", "true"},
        {QString("a\"b/é\n"), R"("a\"b/é\n")", R"("a\"b/é\n")"},
        {ConvexEncodable::Map{{"b", ConvexEncodable(std::int64_t(1))},
                              {"a", ConvexEncodable(ConvexEncodable::Map{{"z", true}, {"y", false}})},
                              {"c", std::nullopt},
                              {"q\"uote", QString("x")}},
         R"({"a":{"y":false,"z":true},"b":{"$integer":"AQAAAAAAAAA="},"c":null,"q\"uote":"x"})",
         R"({b: 1n, a: {z: true, y: false}, c: null, 'q"uote': "x"})"},
        {ConvexEncodable::List{ConvexEncodable(1.5), std::nullopt, ConvexEncodable("s")}, R"([1.5,null,"s"])",
         R"([1.5, null, "s"])"},
    };
    nlohmann::json input = nlohmann::json::array();
    for (const auto &c : cases) {
        EXPECT_EQ(c.value.convexEncode(), c.text) << c.js;
        // The script gets the JavaScript expression and our text together and reports in "same"
        // whether they agree, so the expected text in the table is itself checked against the
        // package.
        input.push_back({{"js", c.js}, {"ours", c.value.convexEncode()}});
    }
    // Keys beyond the BMP sort after U+FFFD by code point, before it by UTF-16 unit.
    EXPECT_EQ(ConvexEncodable(ConvexEncodable::Map{{QString::fromUtf8("\xF0\x9F\x98\x80"), true},
                                                   {QString::fromUtf8("\xEF\xBF\xBD"), false}})
                  .convexEncode(),
              "{\"\xEF\xBF\xBD\":false,\"\xF0\x9F\x98\x80\":true}");

    const auto checked = officialCheck(input);
    // The loop indexes the reply by table row, so a shorter reply has to end the test here.
    ASSERT_EQ(checked.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(checked[i].value("same", false)) << cases[i].js << " -> " << cases[i].text << " "
                                                     << checked[i].dump();
}

TEST(ConvexValue, DecodesWhatTheOfficialClientWrites)
{
    struct Case {
        std::string js;
        std::string description;
    };
    // The descriptions are display text and not JSON: a quote inside a string is not escaped,
    // negative zero shows as 0, and byte buffers show just their length. Object keys appear in
    // sorted order.
    const std::vector<Case> cases = {
        {"0n", "0"},
        {"2n**53n + 1n", "9007199254740993"}, // exact, not the nearest double
        {"2n**63n - 1n", "9223372036854775807"},
        {"-(2n**63n)", "-9223372036854775808"},
        {"42", "42"},
        {"-0", "0"},
        {"1e15", "1e+15"},
        {"0.1", "0.1"},
        {"NaN", "nan"},
        {"-Infinity", "-inf"},
        {"new Uint8Array([1,2,3,4,5]).buffer", "<5 bytes>"},
        {R"({b: "x\"y", a: [true, null, 1.5]})", R"({"a": [true, null, 1.5], "b": "x"y"})"},
        {"{}", "{}"},
        {"null", "null"},
    };
    nlohmann::json input = nlohmann::json::array();
    for (const auto &c : cases)
        input.push_back({{"js", c.js}});
    const auto checked = officialCheck(input);
    ASSERT_EQ(checked.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string text = checked[i]["official"];
        EXPECT_EQ(ConvexValue::fromJSON(text).description(), cases[i].description) << cases[i].js << ": " << text;
    }
    // This index relies on 2n**53n + 1n staying the second row of the table. The integer accessors
    // keep 9007199254740993, but a double cannot hold it: it lies halfway between two doubles and
    // rounds to the even one, 9007199254740992.
    const auto big = ConvexValue::fromJSON(checked[1]["official"].get<std::string>());
    EXPECT_EQ(big.intValue(), 9007199254740993);
    EXPECT_EQ(big.anyValue().toLongLong(), 9007199254740993);
    EXPECT_EQ(big.numberValue(), 9007199254740992.0);
}

TEST(ConvexValue, TagsAccessorsAndFailures)
{
    EXPECT_EQ(ConvexValue::fromJSON(R"({"$integer":"AQAAAAAAAAA="})").intValue(), 1);
    EXPECT_EQ(ConvexValue::fromJSON(R"({"$integer":""})").intValue(), 0);
    EXPECT_EQ(ConvexValue::fromJSON(R"({"$integer":"AQ=="})").intValue(), 1); // short payload
    // A space is outside the base64 alphabet, so this is not taken as a tag. The value stays an
    // ordinary object whose key happens to be "$integer", and no error is raised.
    const auto notBase64 = ConvexValue::fromJSON(R"({"$integer":"A A"})");
    ASSERT_EQ(notBase64.kind(), ConvexValue::Kind::Object);
    EXPECT_EQ(notBase64["$integer"]->stringValue(), "A A");
    // With both tags present the integer wins, although "$bytes" comes first in the text. The next
    // line shows that an unrelated key beside a tag does not stop it from being recognised.
    EXPECT_EQ(ConvexValue::fromJSON(R"({"$bytes":"AQI=","$integer":"AgAAAAAAAAA="})").intValue(), 2);
    EXPECT_EQ(ConvexValue::fromJSON(R"({"x":1,"$bytes":"AQI="})").bytesValue(), QByteArray("\x01\x02"));
    EXPECT_TRUE(ConvexValue::fromJSON("null").isNull());
    EXPECT_EQ(ConvexValue::fromJSON("{}").objectValue()->size(), 0u);

    EXPECT_EQ(ConvexValue::ofNumber(2.0).intValue(), 2);
    // A double converts to an integer only when nothing is lost. 9223372036854775808.0 is 2^63,
    // one above the largest 64-bit value, while -2^63 below is exactly the smallest and is
    // accepted.
    for (double notInt : {2.5, std::nan(""), 9223372036854775808.0})
        EXPECT_FALSE(ConvexValue::ofNumber(notInt).intValue()) << notInt;
    EXPECT_EQ(ConvexValue::ofNumber(-9223372036854775808.0).intValue(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ConvexValue::ofNumber(1e15).description(), "1e+15");
    EXPECT_EQ(ConvexValue::ofNumber(999999999999999.0).description(), "999999999999999");

    const auto array = ConvexValue::fromJSON(R"([1,"a"])");
    EXPECT_EQ(array[qsizetype(1)]->stringValue(), "a");
    // An index past the end, a negative index and a string key on an array all give a null
    // pointer, so callers must check before dereferencing.
    EXPECT_EQ(array[qsizetype(2)], nullptr);
    EXPECT_EQ(array[qsizetype(-1)], nullptr);
    EXPECT_EQ(array["a"], nullptr);
    // A plain JSON 1 equals an explicit integer 1. NaN stays unequal to itself, and the composed é
    // equals e followed by a combining accent, so strings are not compared byte by byte.
    EXPECT_EQ(ConvexValue::fromJSON("[1]"), ConvexValue::ofArray({ConvexValue::ofInteger(1)}));
    EXPECT_FALSE(ConvexValue::ofNumber(std::nan("")) == ConvexValue::ofNumber(std::nan("")));
    EXPECT_EQ(ConvexValue::ofString("\xC3\xA9"), ConvexValue::ofString("e\xCC\x81"));
    EXPECT_TRUE(ConvexValue().anyValue().canConvert<std::nullptr_t>());

    // 1e400 is well-formed JSON but exceeds the range of a double, so it counts as a type
    // mismatch. Nested in an array inside an object, it still fails the whole decode.
    for (const char *bad : {R"({"a":[1e400]})", "1e400"}) {
        try {
            ConvexValue::fromJSON(bad);
            ADD_FAILURE() << bad;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
            EXPECT_STREQ(error.what(), "Cannot decode ConvexValue");
        }
    }
    // Text that does not parse as JSON gets a different kind, dataCorrupted, which lets callers
    // tell a broken reply from an unrepresentable value.
    for (const char *notJSON : {"", "{", "<html>", "[1,]"}) {
        try {
            ConvexValue::fromJSON(notJSON);
            ADD_FAILURE() << notJSON;
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted) << notJSON;
        }
    }
}

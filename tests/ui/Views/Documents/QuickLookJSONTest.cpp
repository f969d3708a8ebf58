#include "Views/Documents/TabContent/QuickLook/QuickLookJSON.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::QuickLookJSON;

namespace {

TEST(QuickLookJSONTest, LayoutAndMinifyKeepTheTokensAsWritten)
{
    struct Case {
        QString text;
        QString pretty;
        QString compact;
    };
    const QList<Case> cases{
        // Sorted in the layout; the minified form keeps the order written.
        {" {\"b\":1, \"a\" : 2} ", "{\n  \"a\" : 2,\n  \"b\" : 1\n}", "{\"b\":1,\"a\":2}"},
        // Big integers, decimals, exponents and escapes are the user's own.
        {"{\"n\": 12345678901234567890, \"d\": 1.10, \"e\": 1E+3, \"u\": \"a\\/b\\u00e9\"}",
         "{\n  \"d\" : 1.10,\n  \"e\" : 1E+3,\n  \"n\" : 12345678901234567890,\n  \"u\" : \"a\\/b\\u00e9\"\n}",
         "{\"n\":12345678901234567890,\"d\":1.10,\"e\":1E+3,\"u\":\"a\\/b\\u00e9\"}"},
        {"[1, [], {}, [true, null]]", "[\n  1,\n  [],\n  {},\n  [\n    true,\n    null\n  ]\n]", "[1,[],{},[true,null]]"},
        // Not JSON: unchanged both ways.
        {"[1, 2", "[1, 2", "[1, 2"},
        {"{word}", "{word}", "{word}"},
        {"{\"a\": NaN}", "{\"a\": NaN}", "{\"a\": NaN}"},
        {"{\"a\": 01}", "{\"a\": 01}", "{\"a\": 01}"},
        {"plain text", "plain text", "plain text"},
        {"{\"a\": 1]", "{\"a\": 1]", "{\"a\": 1]"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(prettyJSON(c.text), c.pretty) << c.text.toStdString();
        EXPECT_EQ(compactJSON(c.text), c.compact) << c.text.toStdString();
    }
    // Minifying the layout keeps the tokens too.
    EXPECT_EQ(compactJSON(prettyJSON("{\"b\": 12345678901234567890, \"a\": 1.10}")),
              "{\"a\":1.10,\"b\":12345678901234567890}");
    EXPECT_TRUE(shouldHighlightAsJSON("  [1, 2"));
    EXPECT_FALSE(looksLikeJSON("{1]"));
}

TEST(QuickLookJSONTest, ScannerTokenSpans)
{
    using K = TokenKind;
    struct Case {
        QString text;
        QList<TokenSpan> spans;
    };
    const QList<Case> cases{
        {"{\"a\" : \"b\"}", {{0, 1, K::symbol}, {1, 3, K::keyString}, {5, 1, K::colon}, {7, 3, K::valueString}, {10, 1, K::symbol}}},
        // Bad numbers: a lone minus, a leading zero, a trailing point, an empty exponent, a letter after.
        {"- 01 1. 1e 1e+ 1a", {{3, 1, K::number}}},
        {"-0.5e-3 truex true", {{0, 7, K::number}, {14, 4, K::literal}}},
        // An escaped quote does not end a string; an unterminated one runs to the end.
        {"\"a\\\"b\" \"open", {{0, 6, K::valueString}, {7, 5, K::valueString}}},
        // After an emoji (two UTF-16 units, one character) the spans stay in place.
        {"[\"😀\", 12]", {{0, 1, K::symbol}, {1, 4, K::valueString}, {5, 1, K::symbol}, {7, 2, K::number}, {9, 1, K::symbol}}},
        {"abc12 null", {{3, 2, K::number}, {6, 4, K::literal}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tokenSpans(c.text), c.spans) << c.text.toStdString();
}

} // namespace

/*
 * Checks how query text is sorted into JavaScript, JSON specification or neither, and how a
 * readable message is cut out of a Convex client error, both as tables of input and expected
 * result.
 */
#include "Drivers/Convex/ConvexQueryText.h"

#include <gtest/gtest.h>

using namespace vorn;
using DeployLink::ClientError;

TEST(ConvexQueryText, Recognisers)
{
    // A text is executable when it is JavaScript or a JSON object with a "table". An object with a
    // table stays JSON even if a string in it contains "ctx.db.get(", while an array holding such
    // a call counts as JavaScript. Matching is case-sensitive.
    struct Case {
        std::optional<QString> text;
        bool javaScript;
        bool executable;
    } cases[] = {
        {std::nullopt, false, false},
        {QStringLiteral("   \n "), false, false},
        {QStringLiteral(R"({"clauses": []})"), false, false},
        {QStringLiteral(R"( {"table": "t"} )"), false, true},
        {QStringLiteral(R"({"table": "t", "x": "ctx.db.get("})"), false, true},
        {QStringLiteral("const d = await ctx.db.get(id);"), true, true},
        {QStringLiteral("export default query({ handler: async (ctx) => 1 })"), true, true},
        {QStringLiteral("Export Default Query"), false, false},
        {QStringLiteral(R"(["ctx.db.query("])"), true, true},
        {QStringLiteral("hello"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(isJavaScriptQuery(c.text), c.javaScript);
        EXPECT_EQ(isExecutableRawQuery(c.text), c.executable);
    }
}

TEST(ConvexQueryText, ErrorMessages)
{
    // For server and internal errors a first line followed by a newline is dropped, the rest is
    // trimmed, and one "Uncaught Error: " prefix goes; hence "only line\n" yields nothing.
    // ConvexError data is unwrapped when it is a JSON string.
    struct Case {
        ClientError error;
        const char *message;
    } cases[] = {
        {ClientError::ServerError("[Request ID: 1] Server Error\nUncaught Error: boom\n  at handler"), "boom\n  at handler"},
        {ClientError::InternalError("Uncaught Error: boom"), "boom"},
        {ClientError::InternalError("only line\n"), ""},
        {ClientError::InternalError("plain"), "plain"},
        {ClientError::ServerError("a\n  Uncaught Error: Uncaught Error: x  "), "Uncaught Error: x"},
        {ClientError::ConvexError(R"("quoted")"), "quoted"},
        {ClientError::ConvexError(R"({"code":1})"), R"({"code":1})"},
        {ClientError::ConvexError("not json"), "not json"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(extractConvexErrorMessage(c.error), QString::fromUtf8(c.message)) << c.error.text();
}

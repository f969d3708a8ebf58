/*
 * Runs JavaScript through the formatter in two ways: with the embedded js-beautify, to pin real
 * output, and with small scripts given to the constructor, to pin how a script is loaded, called
 * and replaced by a fallback. A script that does not load, or a call without a usable answer, must
 * give the input back unchanged.
 */
#include "Database/JSFormatter.h"

#include "FormatterTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <optional>
#include <tuple>
#include <vector>

using namespace vorn;

namespace {

// Stands in for js-beautify and echoes the options object, to show what the wrapper passes.
const QString echoingScript = QStringLiteral(
    "var js_beautify = function(code, options) { return JSON.stringify(options) + '|' + code; };");

// Builds the text echoingScript answers with, up to the bar before the code. JSON.stringify writes
// members in the order they were added, so the order of the options is pinned too. indentChar must
// come escaped for JSON: a tab is passed as a backslash and a t.
QString echoedOptions(int indentSize, const char *indentChar, int maxPreserveNewlines)
{
    return QStringLiteral("{\"indent_size\":%1,\"indent_char\":\"%2\",\"max_preserve_newlines\":%3,"
                          "\"preserve_newlines\":true,\"keep_array_indentation\":false,"
                          "\"break_chained_methods\":false,\"space_before_conditional\":true,"
                          "\"unescape_strings\":false,\"jslint_happy\":false,\"end_with_newline\":true,"
                          "\"wrap_line_length\":0,\"e4x\":false,\"comma_first\":false,"
                          "\"operator_position\":\"before-newline\"}|")
        .arg(indentSize)
        .arg(QLatin1String(indentChar))
        .arg(maxPreserveNewlines);
}

} // namespace

TEST(JSFormatterTest, EmbeddedScriptLoads)
{
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/js-beautify.min")));
    EXPECT_TRUE(JSFormatter::shared().isLoaded());
}

TEST(JSFormatterTest, FormatsWithTheEmbeddedScript)
{
    struct Case {
        const char *name;
        QString input;
        JSFormatOptions options;
        QString expected;
    };
    // maxPreserveNewlines counts newline characters, not empty lines: the five newlines between
    // a() and b() shrink to two by default, leaving one empty line, and to four with the option at
    // 4, leaving three.
    const std::vector<Case> cases{
        {"function", "function f(a){return a+1}", {}, "function f(a) {\n  return a + 1\n}\n"},
        {"tabs", "function f(a){return a+1}", {.indentSize = 1, .useTabs = true},
         "function f(a) {\n\treturn a + 1\n}\n"},
        {"indent size", "if(x){y()}", {.indentSize = 4}, "if (x) {\n    y()\n}\n"},
        {"query", "db.users.find({name:\"a\",age:{$gt:1}}).sort({age:-1})", {},
         "db.users.find({\n  name: \"a\",\n  age: {\n    $gt: 1\n  }\n}).sort({\n  age: -1\n})\n"},
        {"quotes, backslashes and comment ends", "var s = \"a\\\"b\\\\c */\"; // 'x'", {},
         "var s = \"a\\\"b\\\\c */\"; // 'x'\n"},
        {"blank lines kept up to two", "a();\n\n\n\n\nb()", {}, "a();\n\nb()\n"},
        {"blank lines kept up to four", "a();\n\n\n\n\nb()", {.maxPreserveNewlines = 4}, "a();\n\n\n\nb()\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JSFormatter::format(c.input, c.options), c.expected);
    }
}

TEST(JSFormatterTest, GivesTheInputBackWithoutAWorkingScript)
{
    const QString input = QStringLiteral("function f(a){return a+1}");
    // The flag is the expected isLoaded. Loading needs a callable js_beautify once the script has
    // run, whatever that function would answer, so the last three scripts load and fail when
    // called.
    const std::vector<std::tuple<const char *, std::optional<QString>, bool>> scripts{
        {"missing resource", std::nullopt, false},
        {"script that throws while loading", QStringLiteral("throw new Error('broken');"), false},
        {"script without js_beautify", QStringLiteral("var beautifier = {};"), false},
        {"js_beautify that is not a function", QStringLiteral("var js_beautify = 1;"), false},
        {"js_beautify that throws", QStringLiteral("var js_beautify = function() { throw new Error('x'); };"), true},
        {"js_beautify that answers null", QStringLiteral("var js_beautify = function() { return null; };"), true},
        {"js_beautify that answers undefined", QStringLiteral("var js_beautify = function() {};"), true},
    };
    for (const auto &[name, script, loaded] : scripts) {
        SCOPED_TRACE(name);
        JSFormatter formatter(script);
        EXPECT_EQ(formatter.isLoaded(), loaded);
        EXPECT_EQ(formatter.formatJS(input, {}), input);
    }
}

TEST(JSFormatterTest, FindsAFormatterPublishedOnGlobal)
{
    // How the browser build of js-beautify publishes itself without window or module system.
    JSFormatter formatter(QStringLiteral("(function() { global.js_beautify = function(c) { return c + '!'; }; })();"));
    // Assigning to a member of global throws in JavaScript unless that object exists, so loading
    // succeeds because the wrapper supplies one.
    EXPECT_TRUE(formatter.isLoaded());
    EXPECT_EQ(formatter.formatJS(QStringLiteral("x"), {}), QStringLiteral("x!"));
}

TEST(JSFormatterTest, PassesInputOnlyThroughTheGlobalAndOptionsInOrder)
{
    JSFormatter formatter(echoingScript);
    // Quotes, a comment end, a template placeholder, a backslash and characters beyond ASCII would
    // change or break the call if the input were pasted into script source.
    const QString hostile = QStringLiteral("x'); throw 1; /* \\' \" */ `${1}` \u00e9\U0001F600");
    EXPECT_EQ(formatter.formatJS(hostile, {}), echoedOptions(2, " ", 2) + hostile);
    EXPECT_EQ(formatter.formatJS(QStringLiteral("q"), {.indentSize = 1, .useTabs = true, .maxPreserveNewlines = 5}),
              echoedOptions(1, "\\t", 5) + QStringLiteral("q"));
}

TEST(JSFormatterTest, SerialisesCallersOnDifferentThreads)
{
    test::expectCorrectFromTwoThreads(
        200,
        [](const QString &name, int round) {
            // Name and round are both in the input, so round 3 of alpha must give alpha(3) and a
            // newline, and a result swapped between the threads shows.
            return JSFormatter::format(QStringLiteral("%1(%2)").arg(name).arg(round), {});
        },
        [](const QString &name, int round) { return QStringLiteral("%1(%2)\n").arg(name).arg(round); });
}

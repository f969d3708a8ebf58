/*
 * Checks the text form an agent reply is kept in, and the labels shown for its tool calls. The
 * first test builds replies from a thinking section and tool-call lines, then strips them again
 * and joins messages into a transcript. Both directions run on the same strings, so a change to
 * the written tags that the stripping pattern doesn't follow shows up here. The other two tests
 * are tables of cases for the thinking duration and for the text and icon derived from a tool's
 * name and arguments.
 */
#include "Services/Agent/AgentReplyMarkup.h"
#include "Services/Agent/ToolMetadata.h"

#include <gtest/gtest.h>

using namespace vorn;
namespace Markup = vorn::AgentReplyMarkup;

TEST(AgentReplyMarkupTest, StrippingRemovesToolLinesThenThinkingAndKeepsTheRest)
{
    // The section ends in one line break of its own, so with the two added here three stand before
    // the answer. The "<b>" inside shows that thinking text is written unescaped.
    QString reply = Markup::thinkingSection(QStringLiteral("plan\n<b>"), 3) + QStringLiteral("\n\n  Answer");
    // The reply doesn't end in a line break yet, so this call puts one after "Answer"; the second
    // call finds one already there and adds no blank line.
    Markup::appendToolCallLine(reply, QStringLiteral("run_query"), QStringLiteral("SELECT 1"));
    Markup::appendToolCallLine(reply, QStringLiteral("run_query"), QStringLiteral("a < b"));
    EXPECT_EQ(reply, QStringLiteral("<thinking duration=\"3\">\nplan\n<b>\n</thinking>\n\n\n  Answer\n<tool_call name=\"run_query\">SELECT 1</tool_call>\n"
                                    "<tool_call name=\"run_query\">a < b</tool_call>\n"));
    // A display text holding "<" is no tool-call line for the pattern and stays as text.
    EXPECT_EQ(Markup::stripSerializedTags(reply), QStringLiteral("  Answer\n<tool_call name=\"run_query\">a < b</tool_call>\n"));
    // User text is trimmed and nothing more: a tag typed by the user is content, not markup.
    EXPECT_EQ(Markup::normalizedMessageContent(AgentMessageRole::user, QStringLiteral("  <tool_call name=\"x\">y</tool_call>\n")),
              QStringLiteral("<tool_call name=\"x\">y</tool_call>"));

    // A reply of nothing but markup normalizes to an empty string.
    QString onlyMarkup = Markup::thinkingSection(QStringLiteral("why"), 1);
    Markup::appendToolCallLine(onlyMarkup, QStringLiteral("list_tables"), QStringLiteral("Listing all tables"));
    EXPECT_EQ(Markup::normalizedMessageContent(AgentMessageRole::assistant, onlyMarkup), QString());
    // The message that normalizes to nothing leaves no "Assistant:" line behind, and the last one
    // shrinks to "Done." before it is joined.
    EXPECT_EQ(Markup::buildTranscript({{AgentMessageRole::user, QStringLiteral(" Show sales ")},
                                       {AgentMessageRole::assistant, onlyMarkup},
                                       {AgentMessageRole::assistant, onlyMarkup + QStringLiteral("Done.")}}),
              QStringLiteral("User: Show sales\nAssistant: Done."));
    EXPECT_EQ(Markup::buildTranscript({}), QString());
}

TEST(AgentReplyMarkupTest, ThinkingDurationCountsWholeSecondsAndAtLeastOne)
{
    // One fixed end time for all the cases keeps the elapsed times exact; reading the clock again
    // could push 1900 ms over the next second.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Part seconds are dropped, not rounded: 1900 ms gives 1 and 4700 ms gives 4. At 400 ms the
    // division gives 0, which is raised to 1, and an unknown start gives 1 as well.
    const struct {
        std::optional<qint64> elapsedMs;
        int duration;
    } cases[] = {{std::nullopt, 1}, {400, 1}, {1900, 1}, {2000, 2}, {3400, 3}, {4700, 4}};
    for (const auto &c : cases) {
        const std::optional<QDateTime> start = c.elapsedMs ? std::optional(now.addMSecs(-*c.elapsedMs)) : std::nullopt;
        // A failure message showing -1 means the case without a start time.
        EXPECT_EQ(Markup::thinkingDuration(start, now), c.duration) << c.elapsedMs.value_or(-1);
    }
}

TEST(ToolMetadataTest, DescribesCallsFromTheirArguments)
{
    // Values of the wrong type count as absent: schema_name 5 gives the text for all tables, and a
    // block that is a number isn't counted. An empty title is different, since it is a string and
    // gives an empty text. Names without an entry of their own are split at underscores and
    // capitalized, so "do_SOMETHING" becomes "Do Something" with the gear icon.
    const struct {
        const char *name;
        const char *arguments;
        const char *text;
        const char *icon;
    } cases[] = {
        {"run_query", "{\"query\": \"  SELECT *\\n  FROM\\tt  \"}", "SELECT * FROM t", "rectangle.and.text.magnifyingglass"},
        {"run_query", "{\"query\": \"" "SELECT aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" "\"}",
         "SELECT aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...", "rectangle.and.text.magnifyingglass"},
        {"run_query", "not json", "Running query", "rectangle.and.text.magnifyingglass"},
        {"list_tables", "{\"schema_name\": \"public\"}", "Listing tables in public", "tablecells"},
        {"list_tables", "{\"schema_name\": 5}", "Listing all tables", "tablecells"},
        {"arrange_dashboard", "{\"blocks\": [{}, {}, {}]}", "Arranging 3 blocks", "rectangle.3.group"},
        {"arrange_dashboard", "{\"blocks\": [1]}", "Arranging 0 blocks", "rectangle.3.group"},
        {"create_chart_block", "{\"title\": \"\"}", "", "chart.bar"},
        {"update_text_block", "{\"title\": \"Notes\"}", "Updating: Notes", "text.append"},
        {"get_convex_query_guide", "{}", "Get Convex Query Guide", "gearshape"},
        {"do_SOMETHING", "{}", "Do Something", "gearshape"},
    };
    for (const auto &c : cases) {
        const ToolMetadata::DisplayInfo info = ToolMetadata::displayInfo(QString::fromUtf8(c.name), QString::fromUtf8(c.arguments));
        EXPECT_EQ(info.text, QString::fromUtf8(c.text)) << c.name << " " << c.arguments;
        EXPECT_EQ(info.icon, QString::fromUtf8(c.icon)) << c.name;
    }
    // The block kind drops out of the key, and the key is itself accepted where a tool name is, as
    // the icon lookup on the next line shows.
    EXPECT_EQ(ToolMetadata::groupKey(QStringLiteral("update_text_block")), QStringLiteral("update_block"));
    EXPECT_EQ(ToolMetadata::icon(QStringLiteral("update_block")), QStringLiteral("pencil"));
    EXPECT_EQ(ToolMetadata::groupHeader(QStringLiteral("create_block")), QStringLiteral("Building visualizations"));
    EXPECT_EQ(ToolMetadata::pillIcon(QStringLiteral("run_query")), QStringLiteral("magnifyingglass"));
}

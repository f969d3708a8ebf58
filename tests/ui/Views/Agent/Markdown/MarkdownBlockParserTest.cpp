/*
 * Runs the Markdown parser over a table of named texts and compares the blocks it returns with the
 * expected ones. Each text is parsed whole, and then once more for every possible cut, joining the
 * finished blocks of the prefix with a parse from its resume point. The second pass covers text
 * that arrives piece by piece. The print functions make failures and case names readable, and a
 * last test feeds in a long mixed reply.
 */
#include "Views/Agent/Markdown/MarkdownBlock.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vorn {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// block type. Without it a mismatch may be printed as raw bytes.
void PrintTo(const MarkdownBlock &block, std::ostream *out)
{
    *out << "{kind " << int(block.kind) << " text \"" << block.text.toStdString() << "\" level " << block.level
         << " lang \"" << block.language.toStdString() << "\" items [";
    // A task item is followed by x when checked and o when open; a plain item has neither.
    for (const ListItem &item : block.items)
        *out << "\"" << item.text.toStdString() << "\"" << (item.isTask ? (item.isChecked ? "x" : "o") : "") << ",";
    *out << "] headers [" << block.headers.join(u',').toStdString() << "] rows " << block.rows.size() << " duration "
         << (block.duration ? std::to_string(*block.duration) : "none") << " calls [";
    for (const ToolCallInfo &call : block.toolCalls)
        *out << call.name.toStdString() << ":" << call.displayText.toStdString() << ",";
    *out << "]}";
}

namespace {

using B = MarkdownBlock;

struct ParseCase {
    const char *name;
    QString text;
    QList<MarkdownBlock> expected;
};

// Prints the name alone, which keeps long texts and block lists out of the test output.
void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << c.name;
}

// Decoded as UTF-8 because some expected items contain bullets and check marks.
ListItem item(const char *text) { return ListItem{QString::fromUtf8(text)}; }
ListItem task(const char *text, bool checked) { return ListItem{QString::fromUtf8(text), true, checked}; }
ToolCallInfo call(const char *name, const char *text) { return ToolCallInfo{name, text}; }

class MarkdownBlockParserCases : public testing::TestWithParam<ParseCase> {};

TEST_P(MarkdownBlockParserCases, ParsesIntoBlocks)
{
    EXPECT_EQ(MarkdownBlockParser::parse(GetParam().text), GetParam().expected);
}

// Cut anywhere, the text parsed again from the prefix's resume point gives the whole parse.
TEST_P(MarkdownBlockParserCases, ResumesFromAnyCut)
{
    const QString &text = GetParam().text;
    // Includes both ends: a cut at 0 parses an empty prefix, and one at the full size leaves no
    // further text.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        MarkdownBlockParser::ResumePoint resume;
        // Fills in the resume point: an offset into the text and the number of leading blocks that
        // later text can't change.
        const auto prefix = MarkdownBlockParser::parse(QStringView(text).first(cut), &resume);
        // Both bounds must hold before the slices below are taken, since first() requires a length
        // within the list.
        ASSERT_LE(resume.offset, cut);
        ASSERT_LE(resume.blockCount, prefix.size());
        // Blocks after that count are dropped, because the second parse produces them again from
        // the resume offset. Keeping them would give duplicates.
        auto resumed = prefix.first(resume.blockCount);
        resumed += MarkdownBlockParser::parse(QStringView(text).mid(resume.offset), nullptr);
        EXPECT_EQ(resumed, GetParam().expected) << "cut at " << cut;
    }
}

// Cases that are easy to break: the first dot in a line decides on numbering, so "1) see fig. 2"
// stays a paragraph. Bullets indented below a numbered item become lines of that item's text. Any
// line that starts with a fence closes an open code block, so "```js" ends it and "b" is a
// paragraph. Tool calls after a thinking block belong to it, otherwise they form a group. The
// duration "-2" is accepted as a number, while "x1" gives none. GoogleTest needs the case names to
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Texts, MarkdownBlockParserCases,
    testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"BlankLinesOnly", "\n  \n\t\n", {}},
        ParseCase{"Headings", "# One\n## Two\n### Three", {B::heading(1, "One"), B::heading(2, "Two"), B::heading(3, "Three")}},
        ParseCase{"NotHeadings", "#### Four\n\n#Tight", {B::paragraph("#### Four"), B::paragraph("#Tight")}},
        ParseCase{"DecimalIsParagraph", "1.5 litres", {B::paragraph("1.5 litres")}},
        ParseCase{"DigitsAndDotAlone", "3.", {B::orderedList({item("")})}},
        ParseCase{"ParenthesisNumbering", "1) first\n2) second", {B::orderedList({item("first"), item("second")})}},
        ParseCase{"FirstDotDecides", "1) see fig. 2", {B::paragraph("1) see fig. 2")}},
        ParseCase{"UnicodeDigits", "٣. three", {B::orderedList({item("three")})}},
        ParseCase{"TaskBoxes", "- [x] done\n- [X] also\n- [ ] open", {B::unorderedList({task("done", true), task("also", true), task("open", false)})}},
        ParseCase{"EmptyTaskBoxIsBullet", "- [ ] ", {B::unorderedList({item("[ ]")})}},
        ParseCase{"NumberedAbsorbsBullets", "1. Step\n   - sub a\n   - [x] sub b\n2. Next",
                  {B::orderedList({item("Step\n• sub a\n☑ sub b"), item("Next")})}},
        ParseCase{"BulletListsSplitByBlankLine", "- a\n\n- b", {B::unorderedList({item("a")}), B::unorderedList({item("b")})}},
        ParseCase{"BulletsThenNumbered", "- a\n1. b", {B::unorderedList({item("a")}), B::orderedList({item("b")})}},
        ParseCase{"LineContinuesItem", "- a\nmore", {B::unorderedList({item("a\nmore")})}},
        ParseCase{"RuleAfterParagraph", "Text\n---", {B::paragraph("Text"), B::horizontalRule()}},
        ParseCase{"Rules", "- - -\n***\n___\n--\n-*-", {B::horizontalRule(), B::horizontalRule(), B::horizontalRule(), B::paragraph("--\n-*-")}},
        ParseCase{"QuotesStaySeparate", "> one\n>two", {B::blockquote("one"), B::blockquote("two")}},
        ParseCase{"TableHeaderOnly", "| a | b |", {B::table({"a", "b"}, {})}},
        ParseCase{"TableSeparatorDroppedAnywhere", "| a | b |\n|---|:-:|\n| 1 | 2 |\n| -- | : |\n|3||",
                  {B::table({"a", "b"}, {{"1", "2"}, {"3", ""}})}},
        ParseCase{"SpacedDashesAreARow", "| a |\n| - - |", {B::table({"a"}, {{"- -"}})}},
        ParseCase{"RaggedTableKeepsCells", "| a | b |\n| 1 |\n| 1 | 2 | 3 |", {B::table({"a", "b"}, {{"1"}, {"1", "2", "3"}})}},
        ParseCase{"ParagraphEndsTable", "| a |\nafter", {B::table({"a"}, {}), B::paragraph("after")}},
        ParseCase{"ParagraphJoinsLines", "one\n  two  ", {B::paragraph("one\ntwo")}},
        ParseCase{"CodeFence", "```sql\n  SELECT 1\n```", {B::codeBlock("  SELECT 1", "sql")}},
        ParseCase{"UnclosedFence", "text\n```py\nx = 1\n", {B::paragraph("text"), B::codeBlock("x = 1\n", "py")}},
        ParseCase{"FenceWithLanguageCloses", "```\na\n```js\nb", {B::codeBlock("a", ""), B::paragraph("b")}},
        ParseCase{"ThinkingWithTools",
                  "<thinking duration=\"3\">\n  why\n</thinking>\n\n<tool_call name=\"run_query\">Ran a</tool_call>\n<tool_call name=\"list_tables\">Listed</tool_call>\nDone.",
                  {B::thinkingBlock("  why", 3, {call("run_query", "Ran a"), call("list_tables", "Listed")}), B::paragraph("Done.")}},
        ParseCase{"ToolsWithoutThinking", "Hi\n<tool_call name=\"x\">one</tool_call>\n<tool_call name=\"y\">two</tool_call>",
                  {B::paragraph("Hi"), B::toolCallGroup({call("x", "one"), call("y", "two")})}},
        ParseCase{"ToolLineWithTrailingText", "<tool_call name=\"x\">one</tool_call> extra", {B::paragraph("<tool_call name=\"x\">one</tool_call> extra")}},
        ParseCase{"UnclosedThinking", "<thinking duration=\"7\">\nstill thinking", {B::thinkingBlock("still thinking", 7)}},
        ParseCase{"ThinkingDurations", "<thinking>\na\n</thinking>\n<thinking duration=\"x1\">\nb\n</thinking>\n<thinking duration=\"-2\">\nc\n</thinking>",
                  {B::thinkingBlock("a", std::nullopt), B::thinkingBlock("b", std::nullopt), B::thinkingBlock("c", -2)}},
        ParseCase{"ClosingTagWithTextDoesNotClose", "<thinking duration=\"1\">\na </thinking> b\nc", {B::thinkingBlock("a </thinking> b\nc", 1)}},
        ParseCase{"HtmlIsText", "<div>hi</div>", {B::paragraph("<div>hi</div>")}}),
    [](const testing::TestParamInfo<ParseCase> &info) { return info.param.name; });

TEST(MarkdownBlockParser, SurvivesALongReply)
{
    QString text;
    // The pattern repeats every 35 lines with 5 table rows, 6 fences and 24 bullets; where both
    // divisors fit, as at 0, the table row wins. Blocks thus open and close thousands of times
    // without a blank line between them.
    for (int i = 0; i < 10000; ++i)
        text += (i % 7 == 0 ? QStringLiteral("| a | b |\n") : i % 5 == 0 ? QStringLiteral("```\n") : QStringLiteral("- line\n"));
    // The exact result is left open; the point is that the parse returns and finds something.
    const auto blocks = MarkdownBlockParser::parse(text);
    EXPECT_FALSE(blocks.isEmpty());
}

} // namespace
} // namespace vorn

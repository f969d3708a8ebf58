/*
 * Checks the Markdown styling and the tracking of code fences as plain data, without an editor.
 * The styling tests turn each styled range into a short string through golden() and describe() and
 * compare whole lists, so the order of the ranges counts as much as their content. The tracker
 * tests compare fence pairs and the lines inside them, and for replaced lines use a tracker built
 * afresh on the new text as the reference.
 */
#include "Views/Notebook/Text/MarkdownParser.h"

#include <gtest/gtest.h>

#include <set>

using namespace vorn;

namespace {

using Color = MarkdownAttributes::Color;

QString colorName(Color color)
{
    switch (color) {
    case Color::label: return "label";
    case Color::secondaryLabel: return "secondary";
    case Color::tertiaryLabel: return "tertiary";
    case Color::quaternaryLabel: return "quaternary";
    case Color::controlAccent: return "accent";
    case Color::systemPink: return "pink";
    case Color::systemTeal: return "teal";
    case Color::clear: return "clear";
    }
    // Reached only by a value that has no case above. With no default label, the compiler can
    // point out an enumerator that is added later.
    return {};
}

// "location+length", then what the range sets: a compact golden form.
QString describe(const MarkdownStyledRange &range)
{
    // The parts are appended in a fixed order, which the expected strings must follow: location 0,
    // length 2, a marker with the tertiary colour reads "0+2 marker tertiary". Attributes that are
    // not set add nothing.
    QString text = QStringLiteral("%1+%2").arg(range.location).arg(range.length);
    const MarkdownAttributes &a = range.attributes;
    if (range.isMarker)
        text += " marker";
    if (a.font) {
        // Counts as mono only if the two families differ. Where the system font and the monospaced
        // font share a family, the range is described as "sys".
        const bool mono = a.font->family() == MarkdownParser::monospacedFont(12).family()
                          && a.font->family() != MarkdownParser::systemFont(12).family();
        text += QStringLiteral(" %1%2").arg(mono ? "mono" : "sys").arg(a.font->pointSizeF());
        if (a.font->weight() == QFont::Bold)
            text += " bold";
        else if (a.font->weight() == QFont::DemiBold)
            text += " semibold";
        if (a.font->italic())
            text += " italic";
    }
    if (a.foreground)
        text += " " + colorName(*a.foreground);
    if (a.background)
        text += " on " + colorName(*a.background);
    // Paragraph spacing is printed only along with line spacing, and as 0 when it is not set.
    if (a.lineSpacing)
        text += QStringLiteral(" spacing %1/%2").arg(*a.lineSpacing).arg(a.paragraphSpacing.value_or(0));
    if (a.strikethroughStyle)
        text += " struck";
    if (a.underlineStyle)
        text += " underlined";
    return text;
}

// The base font has 14 points, which explains the sizes in the expectations: quotes and bold text
// keep 14, table rows and inline code are given 13, and headings have 24, 20 or 16.
QStringList golden(const QString &text)
{
    QStringList result;
    for (const auto &range : MarkdownParser::styledRanges(text, MarkdownParser::systemFont(14)))
        result << describe(range);
    return result;
}

} // namespace

// One line of text per case. An empty list means that the parser must leave the line unstyled.
TEST(MarkdownParserTest, BlockLevelRules)
{
    struct Case {
        QString text;
        QStringList expected;
    };
    // The range for the line comes first, then its markers. In "  ## Title" the style covers all
    // 10 characters, while the marker starts after the indent at 2 and takes "## ", 3 characters.
    // Inline markup still applies inside a quote but not inside a heading or a table row, where
    // bold adds no range.
    const std::vector<Case> cases{
        {"", {}},
        {"\n", {}},
        {"# Title", {"0+7 sys24 bold spacing 6/8", "0+2 marker tertiary"}},
        {"  ## Title", {"0+10 sys20 semibold spacing 6/8", "2+3 marker tertiary"}},
        {"### Three", {"0+9 sys16 semibold spacing 6/8", "0+4 marker tertiary"}},
        // Not headings: plain lines.
        {"#### Four", {}},
        {"#Tight", {}},
        {"#", {}},
        {"# **not bold**", {"0+14 sys24 bold spacing 6/8", "0+2 marker tertiary"}},
        {"---", {"0+3 tertiary"}},
        {"***", {"0+3 tertiary"}},
        {"___", {"0+3 tertiary"}},
        {"- - -", {"0+5 tertiary"}},
        {" * * * ", {"0+7 tertiary"}},
        {"--", {}},
        {"-*-", {}},
        {"--x", {}},
        {"> quote", {"0+7 sys14 italic secondary", "0+2 marker tertiary"}},
        {">quote", {"0+6 sys14 italic secondary", "0+1 marker tertiary"}},
        {"   > quote", {"0+10 sys14 italic secondary", "3+2 marker tertiary"}},
        {"> **b**", {"0+7 sys14 italic secondary", "0+2 marker tertiary", "2+5 sys14 bold", "2+2 marker tertiary", "5+2 marker tertiary"}},
        {"```sql", {"0+6 marker mono14 tertiary"}},
        {"````", {"0+4 marker mono14 tertiary"}},
        {"- [ ] task", {"0+6 tertiary"}},
        {"- [x] done", {"0+6 accent"}},
        {"- [X] done", {"0+6 accent"}},
        {"- [y] x", {"0+2 secondary"}},
        {"  * item", {"0+4 secondary"}},
        {"+ item", {"0+2 secondary"}},
        {"1. one", {"0+3 secondary"}},
        {"2) two", {"0+3 secondary"}},
        {"10.\tten", {"0+4 secondary"}},
        {"1.one", {}},
        {"| a | b |", {"0+9 mono13", "0+1 tertiary", "4+1 tertiary", "8+1 tertiary"}},
        {"| **a** |", {"0+9 mono13", "0+1 tertiary", "8+1 tertiary"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(golden(c.text), c.expected) << c.text.toStdString();
}

TEST(MarkdownParserTest, InlinePasses)
{
    struct Case {
        QString text;
        QStringList expected;
    };
    // Ranges come out pass by pass and not by position, and within a pass each span is followed by
    // its markers. In "**bold** and *it*" the bold span fills 0 to 7 and " and " takes five more,
    // so the italic span starts at 13.
    const std::vector<Case> cases{
        {"**bold** and *it*", {"0+8 sys14 bold", "0+2 marker tertiary", "6+2 marker tertiary",
                               "13+4 sys14 italic", "13+1 marker tertiary", "16+1 marker tertiary"}},
        {"***both***", {"0+10 sys14 bold italic", "0+3 marker tertiary", "7+3 marker tertiary"}},
        {"~~gone~~", {"0+8 struck", "0+2 marker tertiary", "6+2 marker tertiary"}},
        {"`x`", {"0+3 mono13 pink on quaternary", "0+1 marker tertiary", "2+1 marker tertiary"}},
        {"[docs](notes.md)", {"1+4 accent underlined", "0+1 marker tertiary", "5+2 marker tertiary",
                              "7+8 marker tertiary", "15+1 marker tertiary"}},
        // An image with a description also matches the link pass; the image pass colours it all.
        {"![a](p.png)", {"2+1 accent underlined", "1+1 marker tertiary", "3+2 marker tertiary", "5+5 marker tertiary",
                         "10+1 marker tertiary", "0+11 teal"}},
        {"![](p.png)", {"0+10 teal"}},
        {"- **x**", {"0+2 secondary", "2+5 sys14 bold", "2+2 marker tertiary", "5+2 marker tertiary"}},
        // A bold span that reaches into a bold-italic one, from before, from inside or over its
        // end, is not bold; one clear of them is.
        {"**a ***b*** c** ***d*** **e**", {"4+7 sys14 bold italic", "4+3 marker tertiary", "8+3 marker tertiary",
                                             "16+7 sys14 bold italic", "16+3 marker tertiary", "20+3 marker tertiary",
                                             "24+5 sys14 bold", "24+2 marker tertiary", "27+2 marker tertiary"}},
        // Inline constructs never cross lines; unbalanced markup styles nothing.
        {"**a\nb**", {}},
        {"**open", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(golden(c.text), c.expected) << c.text.toStdString();
}

TEST(MarkdownParserTest, RangesAreUtf16AndLinesEndAtEveryTerminator)
{
    // A decomposed é is two code units; the emoji is a surrogate pair.
    EXPECT_EQ(golden(QStringLiteral("e\u0301 **b**")), (QStringList{"3+5 sys14 bold", "3+2 marker tertiary", "6+2 marker tertiary"}));
    // The emoji takes two code units and the space one, so the span starts at 3. Only the first
    // range is looked at here.
    EXPECT_EQ(golden(QStringLiteral("\U0001F600 *i*")).value(0), "3+3 sys14 italic");

    // CR LF counts once; CR, LF, U+0085, U+2028 and U+2029 each end a line.
    const QString mixed = QStringLiteral("# a\r\n# b\r# c\n# d\u0085# e\u2028# f\u2029# g\r\n");
    QStringList headingStarts;
    // Each heading gives a range for the line and one for its marker at the same start, so markers
    // are skipped to count a line once. "# a" with CR LF is 5 units long, and the later headings
    // are 3 units plus one terminator, hence 5, 9, 13 and so on.
    for (const auto &range : MarkdownParser::styledRanges(mixed, MarkdownParser::systemFont(14)))
        if (!range.isMarker)
            headingStarts << QString::number(range.location);
    EXPECT_EQ(headingStarts, (QStringList{"0", "5", "9", "13", "17", "21", "25"}));
    const auto lines = MarkdownParser::lines(mixed);
    ASSERT_EQ(lines.size(), 7u) << "a final terminator opens no line";
    EXPECT_EQ(lines[0].next, 5);
    EXPECT_EQ(MarkdownParser::lineIndexForLocation(lines, 5), 1) << "a line's start belongs to it";
    // Location 4 is the LF of the CR LF pair, and a terminator belongs to the line that it ends.
    EXPECT_EQ(MarkdownParser::lineIndexForLocation(lines, 4), 0);
}

TEST(MarkdownParserTest, CodeFencesPairInOrder)
{
    MarkdownCodeBlockTracker tracker;
    tracker.update(QStringLiteral("```\ncode\n```\ntext\n```sql\nopen"));
    EXPECT_EQ(tracker.codeBlockRanges(), (std::vector<MarkdownCodeBlockTracker::Block>{{0, 2}}));
    EXPECT_FALSE(tracker.isInsideCodeBlock(0));
    EXPECT_TRUE(tracker.isInsideCodeBlock(1));
    EXPECT_FALSE(tracker.isInsideCodeBlock(2));
    EXPECT_FALSE(tracker.isInsideCodeBlock(5)) << "an unclosed fence opens no block";
    tracker.update(QStringLiteral("text"));
    EXPECT_TRUE(tracker.codeBlockRanges().empty()) << "each update starts afresh";
}

// Lines replaced in a tracked text leave it as tracking the new text afresh would, and the
// lines outside the new ones that went into or out of a code block are named, no others.
TEST(MarkdownParserTest, ReplacedLinesMoveTheFencesAndNameTheLinesThatChangedSides)
{
    struct Case {
        QString before;
        // Line numbers in the text before the change: removed lines go from first on, and the
        // added ones take their place. A count of 0 is a pure insertion.
        int first, removed;
        QStringList added;
    };
    const std::vector<Case> cases{
        {"a\nb\n```\nc\nd", 0, 0, {"```"}},           // a fence above pairs with the one below
        {"```\na\n```\nb\n```\nc\n```", 0, 1, {}},   // the first fence goes: the pairs shift
        {"```\na\nb", 3, 0, {"```"}},                  // an open fence closed at the end
        {"```\na\n```\nb", 1, 1, {"x", "y"}},         // inside a block, no fence moves
        {"a\n```\nb\n```\nc", 4, 1, {"```", "d", "```"}}, // a block of its own after the others
        {"```\na\n```\nb\n```", 1, 3, {"c"}},        // a fence pair taken together with a line
        {"```\na\n```", 0, 3, {"x", "```", "y"}},      // everything
        {"x", 1, 0, {"```", "y", "```"}},                // appended
    };
    for (const Case &c : cases) {
        // The new text is made by plain list editing, without the tracker, so it can serve as an
        // independent reference.
        QStringList after = c.before.split(u'\n');
        after.remove(c.first, c.removed);
        for (int i = 0; i < int(c.added.size()); ++i)
            after.insert(c.first + i, c.added[i]);
        const QString text = after.join(u'\n');
        SCOPED_TRACE(text.toStdString());
        // Positions of fences counted from the first added line and not from the start of the
        // text: adding a fence, "d" and a fence gives 0 and 2.
        std::vector<int> fences;
        for (int i = 0; i < int(c.added.size()); ++i)
            if (MarkdownParser::isFence(c.added[i]))
                fences.push_back(i);

        // Three roles: before stays as it was, to tell which side a line used to be on, tracker
        // takes the replacement, and fresh reads the new text from scratch.
        MarkdownCodeBlockTracker before, tracker, fresh;
        before.update(c.before);
        tracker.update(c.before);
        fresh.update(text);
        std::set<int> named;
        // The returned ranges include from and leave out to. They may also cover added lines,
        // which are dropped here because only the lines that stayed are compared.
        for (const auto &[from, to] : tracker.replaceLines(c.first, c.removed, int(c.added.size()), fences))
            for (int line = from; line < to; ++line)
                if (line < c.first || line >= c.first + int(c.added.size()))
                    named.insert(line);
        EXPECT_EQ(tracker.codeBlockRanges(), fresh.codeBlockRanges());
        std::set<int> changed;
        for (int line = 0; line < int(after.size()); ++line) {
            const bool added = line >= c.first && line < c.first + int(c.added.size());
            const int old = line < c.first ? line : line - int(c.added.size()) + c.removed;
            EXPECT_EQ(tracker.isInsideCodeBlock(line), fresh.isInsideCodeBlock(line)) << line;
            if (!added && before.isInsideCodeBlock(old) != fresh.isInsideCodeBlock(line))
                changed.insert(line);
        }
        EXPECT_EQ(named, changed);
    }
}

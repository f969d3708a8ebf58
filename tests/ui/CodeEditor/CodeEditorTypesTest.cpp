/*
 * Checks the editor's plain value types without building an editor view. Most tests walk a table
 * of inputs with the exact result expected. The stored text forms are tried in both directions:
 * what a value writes, and what reading gives for damaged or odd text. The remaining tests turn
 * selections into a summary through a LineMap, and check when two themes count as equal and which
 * font a theme's font name yields.
 */
#include "CodeEditor/CodeEditorTypes.h"
#include "CodeEditor/Theme.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;
using namespace vorn::CodeEditorTypes;

TEST(CodeEditorTypesTest, PositionTextForms)
{
    // A default position holds one empty selection at 0, not an empty list. A whole scroll value
    // keeps its ".0", and a very large one goes over to exponent form.
    EXPECT_EQ(Position().rawValue(), "0:0|0.0");
    EXPECT_EQ(Position({{12, 5}, {40, 0}}, 153.5).rawValue(), "12:5;40:0|153.5");
    EXPECT_EQ(Position({}, 1e16).rawValue(), "|1e+16");
    EXPECT_EQ(Position::fromRawValue("0:0|0.0"), Position());

    struct Case {
        QString text;
        std::vector<TextRange> selections;
        double scroll;
    };
    // Text without exactly one bar is rejected whole and reads as the default position. With one
    // bar, bad pieces are dropped one by one: "1:2;x;3:4|y" keeps both good ranges and only the
    // scroll falls back to 0. An empty left side gives no selections at all, and a number too
    // large for its type costs only its own range.
    const std::vector<Case> cases = {
        {"", {{0, 0}}, 0}, {"1:2", {{0, 0}}, 0}, {"1:2|3|4", {{0, 0}}, 0},
        {"|5", {}, 5},
        {"1:2;x;3:4|y", {{1, 2}, {3, 4}}, 0},
        {"1:2:3|0", {}, 0},
        {"-1:0|0", {{-1, 0}}, 0},
        {"+3:4| 1", {{3, 4}}, 0},
        {"99999999999999999999:1|0", {}, 0},
    };
    for (const Case &c : cases) {
        const Position position = Position::fromRawValue(c.text);
        EXPECT_EQ(position.selections, c.selections) << c.text.toStdString();
        EXPECT_EQ(position.verticalScrollPosition, c.scroll) << c.text.toStdString();
    }
    // NaN is unequal to itself, so comparing the doubles with plain == would make the last check
    // here fail.
    const Position notANumber = Position::fromRawValue("0:0|nan");
    EXPECT_TRUE(std::isnan(notANumber.verticalScrollPosition));
    EXPECT_EQ(notANumber.rawValue(), "0:0|nan");
    EXPECT_EQ(notANumber, Position::fromRawValue("0:0|nan"));
}

TEST(CodeEditorTypesTest, ConfigurationTextForms)
{
    // The form is read by position: the first character sets the first flag, the second the other.
    // A missing one or an "x" reads as false, and characters past the second are ignored.
    EXPECT_EQ(LayoutConfiguration::fromRawValue(""), std::nullopt);
    EXPECT_EQ(LayoutConfiguration::fromRawValue("t"), (LayoutConfiguration{true, false}));
    EXPECT_EQ(LayoutConfiguration::fromRawValue("xt"), (LayoutConfiguration{false, true}));
    EXPECT_EQ(LayoutConfiguration::fromRawValue("tttt"), (LayoutConfiguration{true, true}));
    EXPECT_NE((LayoutConfiguration{true, true}), (LayoutConfiguration{true, false}));

    using P = IndentationConfiguration::Preference;
    using K = IndentationConfiguration::TabKey;
    EXPECT_EQ(IndentationConfiguration::fromRawValue("s,2,2,w,t"), IndentationConfiguration::standard());
    EXPECT_EQ(IndentationConfiguration::fromRawValue("t,4,4,a,f"), (IndentationConfiguration{P::preferTabs, 4, 4, K::indentsAlways, false}));
    // The doubled comma leaves no field behind: the pieces are s, x, 3, q and t, which makes the
    // five that are required. The unreadable "x" and "q" then take the standard width 2 and the
    // standard tab key, while 3 becomes the indent width.
    EXPECT_EQ(IndentationConfiguration::fromRawValue("s,x,,3,q,t"), (IndentationConfiguration{P::preferSpaces, 2, 3, K::identsInWhitespace, true}));
    EXPECT_EQ(IndentationConfiguration::fromRawValue("s,2,2,w"), std::nullopt);
    EXPECT_EQ(IndentationConfiguration::fromRawValue("s,2,2,w,t,x"), std::nullopt);

    // Every configuration reads back as itself, field by field, from its exact text form.
    struct RoundTrip {
        IndentationConfiguration configuration;
        QString text;
    };
    // Widths are written and read back unchecked, so 0 and -1 survive the trip. Code that uses a
    // width has to cope with them itself.
    const std::vector<RoundTrip> roundTrips = {
        {IndentationConfiguration::standard(), "s,2,2,w,t"},
        {{P::preferSpaces, 2, 2, K::identsInWhitespace, false}, "s,2,2,w,f"},
        {{P::preferTabs, 4, 4, K::indentsAlways, true}, "t,4,4,a,t"},
        {{P::preferTabs, 8, 3, K::insertsTab, false}, "t,8,3,t,f"},
        {{P::preferSpaces, 1, 12, K::insertsTab, true}, "s,1,12,t,t"},
        {{P::preferSpaces, -1, 0, K::indentsAlways, false}, "s,-1,0,a,f"},
    };
    for (const RoundTrip &c : roundTrips) {
        EXPECT_EQ(c.configuration.rawValue(), c.text);
        const auto read = IndentationConfiguration::fromRawValue(c.configuration.rawValue());
        ASSERT_TRUE(read) << c.text.toStdString();
        EXPECT_EQ(read->preference, c.configuration.preference) << c.text.toStdString();
        EXPECT_EQ(read->tabWidth, c.configuration.tabWidth) << c.text.toStdString();
        EXPECT_EQ(read->indentWidth, c.configuration.indentWidth) << c.text.toStdString();
        EXPECT_EQ(read->tabKey, c.configuration.tabKey) << c.text.toStdString();
        EXPECT_EQ(read->indentOnReturn, c.configuration.indentOnReturn) << c.text.toStdString();
    }

    // Six columns at a tab width of 4 make one tab, and the remaining two columns are filled with
    // spaces.
    IndentationConfiguration tabs{P::preferTabs, 4, 4, K::identsInWhitespace, true};
    EXPECT_EQ(tabs.indentation(6), "\t  ");
    EXPECT_EQ(IndentationConfiguration::standard().indentation(6), "      ");
    EXPECT_EQ(tabs.indentation(0), "");
    // With the width at 0, two columns come out as two tabs, the same as for a width of 1.
    tabs.tabWidth = 0; // never divides by zero
    EXPECT_EQ(tabs.indentation(2), "\t\t");
    EXPECT_EQ(tabs.indentation(-3), "");
    // A tab counts as one character here, not as its width in columns: two spaces and a tab give
    // 3.
    EXPECT_EQ(IndentationConfiguration::currentIndentation(u"  \tx"), 3);
    EXPECT_EQ(IndentationConfiguration::startOfText(u"  \tx"), 3);
    EXPECT_EQ(IndentationConfiguration::startOfText(u"   \n"), std::nullopt);
}

TEST(CodeEditorTypesTest, SelectionSummaries)
{
    const LineMap<LineInfo> map(QString("first\nsecond\nthird line\nfourth\n"));
    using S = SelectionSummary;
    struct Case {
        std::vector<TextRange> selections;
        S expected;
    };
    const std::vector<Case> cases = {
        {{{0, 0}}, {S::InsertionPoint{1, 1}}},
        {{{13 + 4, 0}}, {S::InsertionPoint{3, 5}}},
        {{{2, 2}}, {S::Characters{2}}},
        {{{8, 18}}, {S::Lines{3}}},
        {{{0, 6}}, {S::Lines{2}}},
        {{{0, 0}, {3, 0}, {7, 0}}, {S::Ranges{3}}},
        {{}, {S::InsertionPoint{1, 1}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S::of(c.selections, map), c.expected);
}

TEST(CodeEditorTypesTest, ThemeIdentityAndFont)
{
    Theme theme = Theme::defaultLight();
    EXPECT_EQ(theme, Theme::defaultLight());
    // Equality follows the theme's identity, not its contents: setting the size it already has is
    // enough to make it a different theme.
    theme.setFontSize(theme.fontSize());
    EXPECT_NE(theme, Theme::defaultLight());
    EXPECT_NE(Theme::defaultDark(), Theme::defaultLight());

    theme.setFontName("SFMono-Semibold");
    theme.setFontSize(12);
    // The weight comes from the name's suffix. "Oblique" names no weight, so it gives Normal.
    EXPECT_EQ(theme.font().weight(), QFont::DemiBold);
    EXPECT_EQ(theme.font().pointSizeF(), 12);
    EXPECT_TRUE(QFontInfo(theme.font()).fixedPitch());
    theme.setFontName("SFMono-Oblique");
    EXPECT_EQ(theme.font().weight(), QFont::Normal);
    theme.setFontName("No Such Font Anywhere");
    // QFontInfo describes the font really chosen, so this holds only if an unknown family still
    // falls back to a fixed-pitch one.
    EXPECT_TRUE(QFontInfo(theme.font()).fixedPitch());
}

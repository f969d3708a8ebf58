/*
 * Tests the widgets that each show one kind of Markdown block, from lists and tables to code,
 * headings, quotes and paragraphs. The tests build a view from literal content, read its state
 * through accessors and often call update on the same object to see that new content replaces the
 * old. Where widths or real fonts matter, a window is shown and its exposure awaited first. The
 * palette is shared by the whole process, so the test that switches the appearance puts it back.
 */
#include "Views/Agent/Markdown/MarkdownBlockViews.h"

#include "Views/Agent/Markdown/MarkdownTextField.h"

#include "Shared/Palette.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vorn {
namespace {

QStringList markersOf(const char *markdown)
{
    // Only the first block is read, so the text must parse to at least one.
    const auto blocks = MarkdownBlockParser::parse(QString::fromUtf8(markdown));
    const MarkdownBlock &block = blocks.at(0);
    return MarkdownListView(block.items, block.kind == MarkdownBlock::Kind::orderedList).markers();
}

TEST(MarkdownListView, NumbersItemsByPosition)
{
    EXPECT_EQ(markersOf("1. a\n2. b\n3. c"), (QStringList{"1.", "2.", "3."}));
    // Numbers typed in the source are ignored: an item's position decides, so 5 and 6 become 1 and
    // 2.
    EXPECT_EQ(markersOf("5. a\n6. b"), (QStringList{"1.", "2."}));
    EXPECT_EQ(markersOf("- a\n- [x] b\n- [ ] c"), (QStringList{"•", "☑", "☐"}));
    // A task in the middle of a numbered list keeps its box and still counts a position.
    MarkdownListView list({ListItem{"a"}, ListItem{"b", true, false}, ListItem{"c"}}, true);
    EXPECT_EQ(list.markers(), (QStringList{"1.", "☐", "3."}));
    // The two flags mean task and checked: true, false gave ☐ above and true, true gives ☑.
    list.update({ListItem{"x", true, true}}, false);
    EXPECT_EQ(list.markers(), QStringList{"☑"});
    EXPECT_FALSE(list.isOrdered());
}

TEST(MarkdownTableView, PadsOrCutsRowsToTheHeaderAndKeepsColumnsEqual)
{
    QWidget window;  // a block view lives inside a reply, never as a window of its own
    // Against a header of three, the rows are two cells short, one cell too long, and right in
    // count but too wide. The window owns the table as its parent.
    auto &table = *new MarkdownTableView({"a", "b", "c"}, {{"1"}, {"1", "2", "3", "4"}, {"**x**", "`y`", "a very long cell that cannot fit in its column at all"}}, &window);
    window.resize(300, 200);
    table.setGeometry(0, 0, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto cells = table.cellLabels();
    // The header is row 0, so the three body rows sit at 1 to 3.
    ASSERT_EQ(cells.size(), 4);
    for (const auto &row : cells)
        EXPECT_EQ(row.size(), 3);
    EXPECT_EQ(cells[1][1]->text(), QString());
    EXPECT_EQ(cells[2][2]->text(), QStringLiteral("3"));
    EXPECT_EQ(cells[3][0]->text(), QStringLiteral("**x**"));  // cells are plain text
    // The label's own text is shortened to end in an ellipsis, which depends on the column's
    // laid-out width.
    EXPECT_TRUE(cells[3][2]->text().endsWith(QChar(0x2026)));
    const int width = cells[0][0]->width();
    for (const auto &row : cells) {
        for (QLabel *label : row)
            EXPECT_NEAR(label->width(), width, 1);
    }
    EXPECT_TRUE(cells[0][0]->font().bold());
    EXPECT_FALSE(cells[1][0]->font().bold());

    table.update({"only"}, {{"1", "2"}});
    ASSERT_EQ(table.cellLabels().size(), 2);
    EXPECT_EQ(table.cellLabels()[1].size(), 1);
}

// The cells are small and monospaced under the message list's style sheet, also when a switch
// between light and dark builds the table again.
TEST(MarkdownTableView, KeepsItsCellFontAcrossAnAppearanceSwitch)
{
    // Kept as an optional, so an unset choice can be restored as well as light or dark.
    const std::optional<bool> before = Palette::shared().applicationAppearance();
    // As in the agent's message list: under a scroll area with a style sheet of its own.
    QScrollArea window;
    window.setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    window.setWidgetResizable(true);
    auto &table = *new MarkdownTableView({"Country", "Total"}, {{"USA", "523.06"}, {"Canada", "303.96"}}, &window);
    window.setWidget(&table);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto fontsOf = [&] {
        QList<QFont> fonts;
        for (const auto &row : table.cellLabels())
            for (QLabel *label : row)
                fonts.append(label->font());
        return fonts;
    };
    const QList<QFont> shown = fontsOf();
    ASSERT_EQ(shown.size(), 6);
    // Index 2 is the first body cell, after two header cells. QFontInfo tells which font was
    // really matched, not just the one asked for.
    EXPECT_TRUE(QFontInfo(shown[2]).fixedPitch());
    // Both values are computed before the first pass, so the loop goes to the opposite mode and
    // then back to the starting one.
    for (const bool dark : {!Palette::shared().isDarkMode(), Palette::shared().isDarkMode()}) {
        Palette::shared().setApplicationAppearance(dark);
        Palette::applyToApplication();
        table.update({"Country", "Total"}, {{"USA", "523.06"}, {"Canada", "303.96"}});
        QApplication::processEvents();
        EXPECT_EQ(fontsOf(), shown) << "dark " << dark;
    }
    // The loop checks with EXPECT, so a mismatch still gets here and later tests keep their
    // appearance.
    Palette::shared().setApplicationAppearance(before);
    Palette::applyToApplication();
}

TEST(CodeBlockView, CopiesExactlyTheCodeAndFlashesTheButton)
{
    CodeBlockView view(QStringLiteral("SELECT 1;\n  -- two"), QString());
    EXPECT_EQ(view.languageText(), QStringLiteral("code"));
    view.update(QStringLiteral("SELECT 1;\n  -- two\n"), QStringLiteral("sql"));
    EXPECT_EQ(view.languageText(), QStringLiteral("sql"));

    const QColor before = view.copyTint();
    QApplication::clipboard()->setText(QStringLiteral("stale"));
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("SELECT 1;\n  -- two\n"));
    EXPECT_EQ(view.copyTint(), Palette::shared().color(NamedColor::controlAccent));
    // The accent tint must go away by itself; the wait ends as soon as the old tint is back, or
    // fails after 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.copyTint() == before; }, 2000));
}

TEST(MarkdownTextBlockView, UsesTheHeadingStyleOfItsLevel)
{
    const std::tuple<int, int, QFont::Weight> cases[] = {
        {1, 24, QFont::Bold}, {2, 20, QFont::DemiBold}, {3, 16, QFont::DemiBold}, {4, 16, QFont::DemiBold}};
    for (const auto &[level, size, weight] : cases) {
        const auto text = MarkdownTextBlockView::attributedString(QStringLiteral("Title"), MarkdownTextBlockView::Style::heading(level));
        EXPECT_EQ(text.formats[0].format.font().pointSize(), size) << level;
        EXPECT_EQ(text.formats[0].format.font().weight(), weight) << level;
    }
    // The text splits into two runs: "a " takes the quote style and "b" adds bold.
    const auto quote = BlockquoteView::renderText(QStringLiteral("a **b**"));
    EXPECT_TRUE(quote.formats[0].format.font().italic());
    EXPECT_EQ(quote.formats[0].format.foreground().color(), Palette::shared().color(NamedColor::secondaryLabel));
    EXPECT_TRUE(quote.formats[1].format.font().bold());
}

TEST(MarkdownTextBlockView, GrowsWithItsTextAtItsWidth)
{
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word ");
    MarkdownTextBlockView view(QStringLiteral("short"), MarkdownTextBlockView::Style::paragraph());
    view.resize(200, 10);
    const int oneLine = view.textField()->heightForWidth(200);
    view.update(longText, MarkdownTextBlockView::Style::paragraph());
    // Sixty words of five characters make 300, which must wrap at 200 pixels and add height.
    EXPECT_GT(view.textField()->heightForWidth(200), 3 * oneLine);
    // Shown text is read only: typing into it changes nothing.
    QTest::keyClicks(view.textField(), QStringLiteral("typed"));
    EXPECT_EQ(view.textField()->toPlainText(), longText);
}

} // namespace
} // namespace vorn

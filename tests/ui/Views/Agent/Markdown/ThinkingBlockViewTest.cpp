/*
 * Checks a collapsible section that shows a model's reasoning as Markdown, with tool calls grouped
 * under it. Most tests build a view from a text and an optional duration, push it through
 * streaming changes and read back its header, expansion, spinners and heights. A missing duration
 * means the section is still thinking; a given one, or the end of streaming, finishes it and fixes
 * the header. The scrolling and click tests put the view in a shown window, because they depend on
 * real layout.
 */
#include "Views/Agent/Markdown/ThinkingBlockView.h"

#include "Views/Agent/Markdown/MarkdownContentView.h"

#include "Shared/Palette.h"

#include <QLabel>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(ThinkingBlockView, PlaceholderShowsOnlyTheThinkingHeader)
{
    ThinkingBlockView view(QString(), std::nullopt);
    EXPECT_EQ(view.headerText(), QStringLiteral("Thinking..."));
    EXPECT_TRUE(view.isShimmering());
    EXPECT_FALSE(view.isChevronShown());
    EXPECT_FALSE(view.isExpanded());
    EXPECT_FALSE(view.isBulletShown());
    EXPECT_EQ(view.contentHeight(), 0);
}

TEST(ThinkingBlockView, FinishedHeaderNamesTheThinkingTime)
{
    // Zero and the negative duration both drop the time, and 1 takes the singular: 2 gives
    // "Thought for 2 seconds", -3 just "Thought".
    const std::pair<int, const char *> cases[] = {
        {0, "Thought"}, {1, "Thought for 1 second"}, {2, "Thought for 2 seconds"}, {-3, "Thought"}};
    for (const auto &[duration, header] : cases) {
        ThinkingBlockView view(QStringLiteral("reasoning"), duration);
        EXPECT_EQ(view.headerText(), QString::fromUtf8(header)) << duration;
        EXPECT_TRUE(view.isChevronShown());
        EXPECT_FALSE(view.isShimmering());
        EXPECT_FALSE(view.isExpanded());
    }
}

TEST(ThinkingBlockView, StreamedSectionRoundsItsTimeUpToOneSecond)
{
    // A section finished without ever streaming has no measured time, so its header carries none.
    ThinkingBlockView never(QStringLiteral("a"), std::nullopt);
    never.finishAll();
    EXPECT_EQ(never.headerText(), QStringLiteral("Thought"));

    ThinkingBlockView view(QStringLiteral("a"), std::nullopt);
    view.setActivelyStreaming(true);
    EXPECT_TRUE(view.isExpanded());
    EXPECT_TRUE(view.isChevronShown());
    // The 400 ms wait is well under a second, yet the header must read 1 second: a measured time
    // is rounded up and doesn't vanish as 0 would.
    QTest::qWait(400);
    // The end of streaming finishes the section by itself, without finishAll(), and collapses it.
    view.setActivelyStreaming(false);
    EXPECT_EQ(view.headerText(), QStringLiteral("Thought for 1 second"));
    EXPECT_FALSE(view.isExpanded());
    EXPECT_FALSE(view.isShimmering());
    view.setActivelyStreaming(true);  // finished is final
    EXPECT_FALSE(view.isExpanded());
}

TEST(ThinkingBlockView, TakesItsTitleFromAnOpeningBoldLine)
{
    struct Case {
        const char *text;
        std::optional<QString> title;
        const char *stripped;
    };
    // A title needs its bold marks at the very start and a closing pair. Line breaks go with the
    // title when they follow it directly, but a space after the marks stays along with what
    // follows it. An unclosed "**ab" gives no title and strips to nothing, so a half-arrived title
    // doesn't show up as prose. "****prose" has an empty title: the marks go, and no title is
    // reported.
    const Case cases[] = {
        {"**Plan**\n\nThe prose", QStringLiteral("Plan"), "The prose"},
        {"**Plan** \r\nkeep", QStringLiteral("Plan"), " \r\nkeep"},
        {"**ab", std::nullopt, ""},
        {"**a**", QStringLiteral("a"), ""},
        {"****prose", std::nullopt, "prose"},
        {"**still coming", std::nullopt, ""},
        {" **x** y", std::nullopt, " **x** y"},
        {"plain", std::nullopt, "plain"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ThinkingBlockView::extractTitle(QString::fromUtf8(c.text)), c.title) << c.text;
        EXPECT_EQ(ThinkingBlockView::stripTitle(QString::fromUtf8(c.text)), QString::fromUtf8(c.stripped)) << c.text;
    }

    ThinkingBlockView view(QStringLiteral("**Checking the schema**\n\nFirst I look."), std::nullopt);
    // The title is known from the start, but the header keeps "Thinking..." until the section
    // finishes; meanwhile the body already leaves the title out.
    EXPECT_EQ(view.headerText(), QStringLiteral("Thinking..."));
    EXPECT_EQ(view.markdownView()->plainText(), QStringLiteral("First I look."));
    EXPECT_TRUE(view.isBulletShown());
    view.finishAll();
    EXPECT_EQ(view.headerText(), QStringLiteral("Checking the schema"));

    // An opening title that is still arriving strips to empty text, which counts as no reasoning
    // and gets no bullet.
    ThinkingBlockView arriving(QStringLiteral("**Check"), std::nullopt);
    EXPECT_FALSE(arriving.hasReasoning());
    EXPECT_FALSE(arriving.isBulletShown());
}

TEST(ThinkingBlockView, GroupsToolCallsByKindInOrderOfFirstAppearance)
{
    // Whitespace alone is no reasoning either, so the bullet stays hidden below even with tool
    // calls present.
    ThinkingBlockView view(QStringLiteral("  \n"), 0);
    // The last argument tells whether the call is already complete; "b" is added unfinished and
    // shows a spinner further down.
    view.addToolCall(QStringLiteral("a"), QStringLiteral("create_chart_block"), QStringLiteral("Chart"), true);
    view.addToolCall(QStringLiteral("b"), QStringLiteral("run_query"), QStringLiteral("Query"), false);
    view.addToolCall(QStringLiteral("c"), QStringLiteral("create_text_block"), QStringLiteral("Text"), true);
    const auto groups = view.toolGroups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].key, QStringLiteral("create_block"));
    EXPECT_EQ(groups[0].header, QStringLiteral("Building visualizations"));
    // "a" and "c" come from different tools but share the key "create_block". "c" joins the first
    // group although "b" arrived between them, so a group's place is set by its first call.
    EXPECT_EQ(groups[0].rowIds, (QStringList{"a", "c"}));
    EXPECT_EQ(groups[1].key, QStringLiteral("run_query"));
    EXPECT_EQ(groups[1].header, QStringLiteral("Querying data"));
    EXPECT_FALSE(view.isBulletShown());

    auto running = view.toolCallRow(QStringLiteral("b"));
    EXPECT_TRUE(running->spinnerShown);
    EXPECT_FALSE(running->iconShown);
    view.markToolCallComplete(QStringLiteral("b"), QStringLiteral("Queried 3 rows"));
    // Completing an id that was never added must neither fail nor create a row, as the last check
    // confirms.
    view.markToolCallComplete(QStringLiteral("unknown"), QStringLiteral("x"));
    auto done = view.toolCallRow(QStringLiteral("b"));
    EXPECT_FALSE(done->spinnerShown);
    EXPECT_TRUE(done->iconShown);
    EXPECT_EQ(done->text, QStringLiteral("Queried 3 rows"));
    EXPECT_TRUE(view.containsToolCall(QStringLiteral("c")));
    EXPECT_FALSE(view.containsToolCall(QStringLiteral("unknown")));
}

// The tool groups' and pills' icons are drawn in the appearance's colours: a switch between light
// and dark draws them again, as it does the chevron.
TEST(ThinkingBlockView, DrawsItsIconsAgainForANewAppearance)
{
    // The palette is shared by the whole process, so its setting is kept here to be put back
    // afterwards.
    const std::optional<bool> before = Palette::shared().applicationAppearance();
    Palette::shared().setApplicationAppearance(false);
    ThinkingBlockView view(QStringLiteral("Looking"), 2);
    view.addToolCall(QStringLiteral("a"), QStringLiteral("list_tables"), QStringLiteral("Listing all tables"), true);
    view.addToolCall(QStringLiteral("b"), QStringLiteral("run_query"), QStringLiteral("select 1"), true);
    // Reads the labels anew on each call, so the second list holds what is drawn after the switch;
    // labels without a pixmap are skipped.
    const auto icons = [&] {
        QList<QImage> images;
        for (QLabel *label : view.findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                images.append(label->pixmap().toImage());
        return images;
    };
    const QList<QImage> light = icons();
    ASSERT_EQ(light.size(), 5);  // the chevron, two group icons, two pill icons
    Palette::shared().setApplicationAppearance(true);
    const QList<QImage> dark = icons();
    // Restored ahead of the size check, since a failing ASSERT leaves the test at once and would
    // pass the dark appearance on to later tests.
    Palette::shared().setApplicationAppearance(before);
    ASSERT_EQ(dark.size(), light.size());
    for (qsizetype i = 0; i < light.size(); ++i)
        EXPECT_NE(dark[i], light[i]) << "icon " << i;
}

QString longReasoning(int lines)
{
    QString text;
    // The blank line makes each entry a paragraph of its own. A longer text begins with the whole
    // of a shorter one, so going from 40 to 41 lines acts like streamed text growing at its end.
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("Reasoning line %1\n\n").arg(i);
    return text;
}

TEST(ThinkingBlockView, CapsItsAreasAndFollowsTheNewestLinesUntilTheUserScrollsAway)
{
    QWidget window;
    window.resize(400, 600);
    // The window is the parent and deletes the view.
    auto *view = new ThinkingBlockView(longReasoning(40), std::nullopt, &window);
    view->setGeometry(0, 0, 400, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->setActivelyStreaming(true);
    view->update(longReasoning(41));
    QScrollBar *bar = view->reasoningScrollArea()->verticalScrollBar();
    EXPECT_EQ(view->reasoningScrollArea()->height(), 178);
    EXPECT_EQ(view->contentHeight(), 178);
    // The range must exceed 100 so that scrolling up by 100 below lands on a real position and
    // isn't clamped at the top.
    ASSERT_GT(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), bar->maximum());

    for (int i = 0; i < 20; ++i)
        view->addToolCall(QString::number(i), QStringLiteral("run_query"), QStringLiteral("Query"), true);
    EXPECT_EQ(view->toolScrollArea()->height(), 178);
    // Both areas reach their cap of 178, and with 16 more the content is 372 high.
    EXPECT_EQ(view->contentHeight(), 178 + 178 + 16);

    QTest::qWait(10);  // the anchor's own scrolling settles
    bar->setValue(bar->maximum() - 100);  // the user scrolls up
    const int held = bar->value();
    view->update(longReasoning(42));
    // New text lengthens the range, but the position the user chose must stay put.
    EXPECT_EQ(bar->value(), held);

    // Announcing streaming again, though it never stopped, takes up following the newest lines
    // once more.
    view->setActivelyStreaming(true);
    view->update(longReasoning(43));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(ThinkingBlockView, ClickCollapsesUntilTheNextStreamedChange)
{
    QWidget window;
    auto &view = *new ThinkingBlockView(QStringLiteral("short"), std::nullopt, &window);
    window.resize(300, 200);
    view.setGeometry(0, 0, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view.setActivelyStreaming(true);
    ASSERT_TRUE(view.isExpanded());
    view.toggleExpanded();
    EXPECT_FALSE(view.isExpanded());
    // The repeated call isn't ignored as unchanged: it opens the section the user had just
    // collapsed.
    view.setActivelyStreaming(true);
    EXPECT_TRUE(view.isExpanded());
    EXPECT_GT(view.contentHeight(), 0);
}

} // namespace
} // namespace vorn

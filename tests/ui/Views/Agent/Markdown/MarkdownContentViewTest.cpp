#include "Views/Agent/Markdown/MarkdownContentView.h"

#include "Views/Agent/Markdown/MarkdownBlockViews.h"
#include "Views/Agent/Markdown/ThinkingBlockView.h"

#include "Views/Agent/Markdown/MarkdownTextField.h"

#include "Shared/Palette.h"

#include <QPointer>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace vorn {
namespace {

QList<QPointer<QWidget>> tracked(const MarkdownContentView &view)
{
    QList<QPointer<QWidget>> result;
    for (QWidget *w : view.blockViews())
        result.append(w);
    return result;
}

TEST(MarkdownContentView, KeepsViewsWhileAReplyStreams)
{
    MarkdownContentView view;
    view.update(QStringLiteral("Hello"));
    ASSERT_EQ(view.blockViews().size(), 1);
    QPointer<QWidget> first = view.blockViews()[0];

    view.update(QStringLiteral("Hello world"));  // the last block grew: updated in place
    ASSERT_EQ(view.blockViews().size(), 1);
    EXPECT_EQ(view.blockViews()[0], first.data());

    view.update(QStringLiteral("Hello world\n\nNext"));  // a new block: appended
    ASSERT_EQ(view.blockViews().size(), 2);
    EXPECT_EQ(view.blockViews()[0], first.data());
    QPointer<QWidget> second = view.blockViews()[1];

    view.update(QStringLiteral("Hello world\n\nNext"));  // same text: nothing made or removed
    EXPECT_EQ(tracked(view), (QList<QPointer<QWidget>>{first, second}));

    view.update(QStringLiteral("Hello world\n\n-"));  // a lone "-" is still a paragraph
    EXPECT_EQ(view.blockViews()[1], second.data());
    view.update(QStringLiteral("Hello world\n\n- item"));  // now a bullet: its view is replaced
    ASSERT_EQ(view.blockViews().size(), 2);
    EXPECT_TRUE(second.isNull());
    EXPECT_NE(qobject_cast<MarkdownListView *>(view.blockViews()[1]), nullptr);
    EXPECT_EQ(view.blockViews()[0], first.data());
}

TEST(MarkdownContentView, ReplacesEveryViewFromTheFirstChangedBlock)
{
    MarkdownContentView view;
    view.update(QStringLiteral("A\n\nB\n\nC"));
    const auto before = tracked(view);
    view.update(QStringLiteral("A\n\nB2\n\nC"));
    ASSERT_EQ(view.blockViews().size(), 3);
    EXPECT_EQ(view.blockViews()[0], before[0].data());
    EXPECT_TRUE(before[1].isNull());
    EXPECT_TRUE(before[2].isNull());
}

TEST(MarkdownContentView, ShorteningToAPrefixRemovesOnlyTheTail)
{
    MarkdownContentView view;
    view.update(QStringLiteral("A\n\nB\n\nC"));
    const auto before = tracked(view);
    view.update(QStringLiteral("A\n\nB"));
    EXPECT_EQ(tracked(view), before.mid(0, 2));
    EXPECT_TRUE(before[2].isNull());
}

TEST(MarkdownContentView, BlankTextClearsEverything)
{
    MarkdownContentView view;
    view.update(QStringLiteral("# T\n\ntext"));
    view.update(QStringLiteral("\n \n"));
    EXPECT_TRUE(view.blockViews().isEmpty());
    EXPECT_TRUE(view.currentBlocks().isEmpty());
    EXPECT_EQ(view.plainText(), QString());
}

TEST(MarkdownContentView, JoinsTheCopyTextOfItsBlocks)
{
    const std::pair<const char *, const char *> cases[] = {
        {"# Title\n- a\n- b\n---", "Title\n\na\nb\n\n---"},
        {"| a | b |", "a\tb\n"},
        {"| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |", "a\tb\n1\t2\n3\t4"},
        {"```sql\nSELECT 1\n```\n> *quoted*", "SELECT 1\n\n*quoted*"},
        {"<thinking duration=\"2\">\nwhy\n</thinking>\n<tool_call name=\"x\">T</tool_call>\nafter", "why\n\nafter"},
        {"<tool_call name=\"x\">one</tool_call>\n<tool_call name=\"y\">two</tool_call>", "one\ntwo"},
    };
    for (const auto &[markdown, copy] : cases) {
        MarkdownContentView view;
        view.update(QString::fromUtf8(markdown));
        EXPECT_EQ(view.plainText(), QString::fromUtf8(copy)) << markdown;
    }
}

TEST(MarkdownContentView, ShowsStoredThinkingAsFinishedBlocks)
{
    MarkdownContentView view;
    view.update(QStringLiteral("<thinking>\nreasoning\n</thinking>\n<tool_call name=\"run_query\">Ran</tool_call>\n"
                               "<tool_call name=\"list_tables\">Listed</tool_call>\n\nText\n\n<tool_call name=\"run_query\">Again</tool_call>"));
    ASSERT_EQ(view.blockViews().size(), 3);
    auto *thinking = qobject_cast<ThinkingBlockView *>(view.blockViews()[0]);
    ASSERT_NE(thinking, nullptr);
    EXPECT_TRUE(thinking->isFinished());
    EXPECT_EQ(thinking->headerText(), QStringLiteral("Thought"));
    EXPECT_TRUE(thinking->containsToolCall(QStringLiteral("persisted-0")));
    EXPECT_TRUE(thinking->containsToolCall(QStringLiteral("persisted-1")));
    EXPECT_TRUE(thinking->toolCallRow(QStringLiteral("persisted-1"))->iconShown);
    auto *group = qobject_cast<ThinkingBlockView *>(view.blockViews()[2]);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isFinished());
    EXPECT_FALSE(group->hasReasoning());
    EXPECT_EQ(group->toolCallRow(QStringLiteral("persisted-0"))->text, QStringLiteral("Again"));
    // Tool calls alone are not a thought: the header says what the call did, as its row does,
    // and several calls are named by their first group.
    EXPECT_EQ(group->headerText(), QStringLiteral("Again"));
    MarkdownContentView several;
    several.update(QStringLiteral("Text\n\n<tool_call name=\"run_query\">Ran</tool_call>\n"
                                  "<tool_call name=\"list_tables\">Listed</tool_call>"));
    ASSERT_EQ(several.blockViews().size(), 2);
    auto *calls = qobject_cast<ThinkingBlockView *>(several.blockViews()[1]);
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls->headerText(), QStringLiteral("Querying data"));
}

TEST(MarkdownContentView, SurvivesBadInput)
{
    MarkdownContentView view;
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("line %1 <b>html</b> | ragged |\n").arg(i);
    view.update(text + QStringLiteral("```\nunclosed"));
    ASSERT_EQ(view.blockViews().size(), 2);
    // Markup in a reply is text, never interpreted as rich text.
    EXPECT_TRUE(view.blockViews()[0]->findChild<MarkdownTextField *>()->toPlainText().startsWith(QStringLiteral("line 0 <b>html</b> | ragged |")));
    view.update(QStringLiteral("<thinking duration=\"9\">\nopen\n| a |\n|"));
    EXPECT_EQ(view.blockViews().size(), 1);
}

TEST(MarkdownContentView, RendersItsTextAgainWhenTheAppearanceChanges)
{
    const auto previous = Palette::shared().applicationAppearance();
    Palette::shared().setApplicationAppearance(false);
    MarkdownContentView view;
    view.update(QStringLiteral("Readable text\n\n- item"));
    const auto colour = [&](int index) {
        QWidget *block = view.blockViews()[index];
        QTextCursor cursor(block->findChild<MarkdownTextField *>()->document());
        cursor.setPosition(1);
        return cursor.charFormat().foreground().color();
    };
    EXPECT_EQ(colour(0), Palette::color(NamedColor::label, false));
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(colour(0), Palette::color(NamedColor::label, true));
    EXPECT_EQ(colour(1), Palette::color(NamedColor::label, true));
    Palette::shared().setApplicationAppearance(previous);
}

} // namespace
} // namespace vorn

#include "Views/Agent/Markdown/MarkdownContentView.h"

#include "Views/Agent/Markdown/MarkdownBlockViews.h"
#include "Views/Agent/Markdown/ThinkingBlockView.h"

#include "Views/Agent/Markdown/MarkdownTextField.h"

#include "Shared/Palette.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <utility>
#include <vector>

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

// Everything a reader sees of a widget tree: each widget's class, geometry and visibility, the
// text of labels, and every run of text with its whole format, in order.
using Shown = std::vector<std::pair<QString, QTextFormat>>;

void describe(const QWidget *widget, Shown &out)
{
    const QRect g(widget->mapTo(widget->window(), QPoint()), widget->size());
    out.emplace_back(QStringLiteral("%1 %2,%3 %4x%5 %6")
                         .arg(QString::fromLatin1(widget->metaObject()->className()))
                         .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                         .arg(widget->isVisibleTo(widget->window())),
                     QTextFormat());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        out.emplace_back(QStringLiteral("label ") + label->text(), QTextFormat());
    if (const auto *field = qobject_cast<const MarkdownTextField *>(widget)) {
        for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next()) {
            out.emplace_back(QStringLiteral("block"), block.blockFormat());
            out.emplace_back(QStringLiteral("block characters"), block.charFormat());
            for (auto it = block.begin(); !it.atEnd(); ++it)
                out.emplace_back(it.fragment().text(), it.fragment().charFormat());
        }
    }
    for (const QObject *child : widget->children()) {
        if (const auto *w = qobject_cast<const QWidget *>(child); w && !w->isWindow())
            describe(w, out);
    }
}

// A content view in a shown window, laid out after every change as on screen.
struct ShownContent {
    QWidget window;
    MarkdownContentView *view = new MarkdownContentView;

    ShownContent()
    {
        auto *stack = new QVBoxLayout(&window);
        stack->addWidget(view);
        stack->addStretch(1);
        window.resize(420, 900);
        window.show();
    }
    // Shown as a reader of the view would see it: the change is shown now, not at the frame's end.
    void show(const QString &text)
    {
        view->update(text);
        view->applyPendingContent();
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    Shown described() const
    {
        Shown out;
        describe(&window, out);
        return out;
    }
};

// The texts of the view's fields as they are on screen, in order: read from the widgets, not
// through the view, which would show what is pending first.
QStringList shownTexts(const MarkdownContentView &view)
{
    QStringList texts;
    for (const MarkdownTextField *field : view.findChildren<MarkdownTextField *>())
        texts.append(field->toPlainText());
    return texts;
}

// Counts the widgets made in the object it watches.
struct ChildrenMade : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++count;
        return false;
    }
};

// Deltas arriving within one frame are shown once, at the frame's end; whoever reads the view
// meanwhile sees the newest text at once.
TEST(MarkdownContentView, ABurstOfUpdatesInOneFrameIsShownOnceYetReadsBackTheNewestText)
{
    ShownContent shown;
    shown.view->update(QStringLiteral("First"));  // after an idle spell: shown at once
    EXPECT_FALSE(shown.view->hasPendingContent());
    EXPECT_EQ(shownTexts(*shown.view), QStringList{QStringLiteral("First")});
    ChildrenMade made;
    shown.view->blockViews()[0]->parentWidget()->installEventFilter(&made);

    // Shown one by one, the lone "-" would make a paragraph, the list replace it, and the last
    // paragraph be made and then grow in place.
    for (const char *text : {"First\n\n-", "First\n\n- item", "First\n\n- item\n\nSecond", "First\n\n- item\n\nSecond and third"})
        shown.view->update(QString::fromUtf8(text));
    EXPECT_TRUE(shown.view->hasPendingContent());
    EXPECT_EQ(shownTexts(*shown.view), QStringList{QStringLiteral("First")});
    EXPECT_EQ(made.count, 0);

    EXPECT_EQ(shown.view->plainText(), QStringLiteral("First\n\nitem\n\nSecond and third"));
    EXPECT_FALSE(shown.view->hasPendingContent());
    EXPECT_EQ(shownTexts(*shown.view), (QStringList{QStringLiteral("First"), QStringLiteral("item"), QStringLiteral("Second and third")}));
    EXPECT_EQ(made.count, 2);  // the list and the last paragraph, each made once
    ASSERT_EQ(shown.view->blockViews().size(), 3);
    EXPECT_NE(qobject_cast<MarkdownListView *>(shown.view->blockViews()[1]), nullptr);
    shown.view->blockViews()[0]->parentWidget()->removeEventFilter(&made);
}

// With nobody reading it, the view settles on the last text it was given by itself: a burst's
// newest text, and a backlog longer than a frame makes views for, shown over the next frames.
TEST(MarkdownContentView, SettlesOnTheLastTextWithoutFurtherInput)
{
    ShownContent shown;
    shown.view->update(QStringLiteral("Start"));
    QString text = QStringLiteral("Start");
    QStringList expected{text};
    for (int i = 0; i < 400; ++i) {
        const QString paragraph = QStringLiteral("Paragraph %1 with **bold** text").arg(i);
        text += QStringLiteral("\n\n") + paragraph;
        expected.append(QStringLiteral("Paragraph %1 with bold text").arg(i));
        shown.view->update(text);
    }
    EXPECT_TRUE(shown.view->hasPendingContent());
    const auto settled = [&] {
        const QList<MarkdownTextField *> fields = shown.view->findChildren<MarkdownTextField *>();
        return !shown.view->hasPendingContent() && shownTexts(*shown.view) == expected
            && fields.last()->isVisibleTo(&shown.window) && fields.last()->height() > 0;
    };
    EXPECT_TRUE(QTest::qWaitFor(settled, 10000));
    EXPECT_EQ(shownTexts(*shown.view).size(), expected.size());
    EXPECT_EQ(shown.view->currentBlocks().size(), 401);
}

struct StreamCase {
    const char *name;
    const char *text;
};

// A reply streamed a few characters at a time shows exactly what the finished reply shows when
// rendered at once: the same blocks, the same formatted text, the same sizes. Every cut falls
// somewhere awkward (inside a fence, a list item, a table row, an emphasis marker, a tag).
TEST(MarkdownContentView, AStreamedReplyShowsWhatTheFinishedReplyShows)
{
    const StreamCase cases[] = {
        {"fence", "Intro **bold**\n\n```sql\nSELECT 1\n  FROM t\n```\nafter the fence with `code`"},
        {"list", "1. First *step*\n   - detail\n2. Second\n\n- a\n- [x] done\n- [ ] open\nmore of open"},
        {"table", "| status | count |\n|---|---|\n| paid | 10 |\n| open | 3 | extra |\n\nText after"},
        {"emphasis", "Some ***strong*** and **bold** and *it* ~~gone~~ [a link](https://example.com) `x` **unclosed"},
        {"thinking", "<thinking duration=\"2\">\nwhy\n</thinking>\n<tool_call name=\"q\">Ran</tool_call>\n\n"
                     "<tool_call name=\"r\">Again</tool_call>\n# Heading\n> quote *it*\n---\nend"},
        {"long paragraph", "A paragraph that runs on and on so that it wraps over several lines at this width, "
                           "with **bold words** and `chips` in it, and keeps going a while longer.\nA second line."},
    };
    for (const StreamCase &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        ShownContent once;
        once.show(text);
        const Shown expected = once.described();
        for (const int step : {1, 3, 7}) {
            ShownContent streamed;
            for (qsizetype end = 0; end < text.size(); end += step)
                streamed.show(text.first(end));
            streamed.show(text);
            const Shown actual = streamed.described();
            EXPECT_EQ(streamed.view->currentBlocks(), once.view->currentBlocks()) << c.name << " step " << step;
            ASSERT_EQ(actual.size(), expected.size()) << c.name << " step " << step;
            for (size_t i = 0; i < actual.size(); ++i) {
                EXPECT_EQ(actual[i].first, expected[i].first) << c.name << " step " << step << " at " << i;
                EXPECT_TRUE(actual[i].second == expected[i].second) << c.name << " step " << step << " format of " << actual[i].first.toStdString();
            }
        }
    }
}

} // namespace
} // namespace vorn

/*
 * Drives a CodeEditorViewController with its real view inside a window and compares what the
 * delegate hears with what the controller holds. Changes come from two sides: assignments through
 * the controller, which stand for the host program, and key events sent to the view, which stand
 * for the user. Text and selections the host assigns must stay unreported, while the user's edits
 * are reported. Many reports arrive through the event loop, so a test lets it run before it
 * checks, also when it expects nothing to have arrived.
 */
#include "CodeEditor/CodeEditorViewController.h"
#include "CodeEditor/CodeView.h"

#include "CodeEditorTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::CodeEditorTypes;
using namespace std::chrono_literals;

namespace {

// Records every report, in order.
struct RecordingDelegate : CodeEditorViewControllerDelegate {
    // The lists only grow unless a test clears them, so a test either notes a size beforehand or
    // clears the list before the step it watches.
    std::vector<QString> texts;
    std::vector<std::vector<TextRange>> selections;
    std::vector<double> scrolls;
    std::vector<Info> infos;
    std::vector<Actions> actions;

    void codeEditorDidChangeText(CodeEditorViewController *, const QString &text) override { texts.push_back(text); }
    void codeEditorDidChangeSelection(CodeEditorViewController *, const std::vector<TextRange> &s) override
    {
        selections.push_back(s);
    }
    void codeEditorDidScroll(CodeEditorViewController *, double position) override { scrolls.push_back(position); }
    void codeEditorDidUpdateInfo(CodeEditorViewController *, const Info &info) override { infos.push_back(info); }
    void codeEditorDidUpdateActions(CodeEditorViewController *, const Actions &a) override { actions.push_back(a); }
};

// The member order matters, since members are destroyed in reverse: the controller goes first,
// then the window, which is the parent of the view, and last the delegate, to which the controller
// was given a bare pointer.
struct Host {
    RecordingDelegate delegate;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::unique_ptr<CodeEditorViewController> controller;

    explicit Host(LanguageDefinition language = test::bracesLanguage())
    {
        controller = std::make_unique<CodeEditorViewController>(std::move(language), Theme::defaultLight(),
                                                                LayoutConfiguration::standard(),
                                                                IndentationConfiguration::standard());
        // Set before the window is shown, so that the reports made on first appearance are
        // recorded too.
        controller->setDelegate(&delegate);
        auto *box = new QVBoxLayout(window.get());
        box->addWidget(controller->view());
        window->resize(500, 300);
    }
    void show()
    {
        window->show();
        QApplication::processEvents();
    }
    CodeView &view() { return *controller->codeView(); }
};

// Runs several passes because handling one event may queue another, such as a report that is
// posted later. It does not wait for time to pass, so anything with a delay or an uncertain
// arrival needs runEventLoopUntil instead.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(CodeEditorViewControllerTest, ProgrammaticChangesAreSilentAndUserChangesReportOnce)
{
    Host host;
    host.show();
    // Appearing gives exactly one info report, and the actions are reported by then as well.
    EXPECT_EQ(host.delegate.infos.size(), 1u);
    EXPECT_EQ(host.delegate.infos.front().language, "Braces");
    ASSERT_FALSE(host.delegate.actions.empty());
    EXPECT_EQ(host.delegate.actions.back().language.name, "Braces");

    host.controller->setText("let a = 1\nlet b = 2");
    host.controller->setSelections({{4, 1}});
    // Without this, a report still waiting in the queue would be missed and the emptiness checks
    // would pass for the wrong reason.
    settle();
    EXPECT_TRUE(host.delegate.texts.empty());
    EXPECT_TRUE(host.delegate.selections.empty());
    EXPECT_EQ(host.controller->text(), "let a = 1\nlet b = 2");
    EXPECT_EQ(host.controller->selections(), (std::vector<TextRange>{{4, 1}}));

    host.view().setFocus();
    QTest::keyClicks(&host.view(), "x");
    settle();
    ASSERT_EQ(host.delegate.texts.size(), 1u);
    EXPECT_EQ(host.delegate.texts.front(), "let x = 1\nlet b = 2");
    ASSERT_FALSE(host.delegate.selections.empty());
    EXPECT_EQ(host.delegate.selections.back(), (std::vector<TextRange>{{5, 0}}));
    const auto summary = host.delegate.infos.back().selectionSummary.value;
    // Checked first because std::get throws when the variant holds another kind of summary.
    ASSERT_TRUE(std::holds_alternative<SelectionSummary::InsertionPoint>(summary));
    EXPECT_EQ(std::get<SelectionSummary::InsertionPoint>(summary), (SelectionSummary::InsertionPoint{1, 6}));
}

TEST(CodeEditorViewControllerTest, EqualValuesAreNoOps)
{
    Host host;
    host.show();
    host.controller->setText("a\nb");
    auto &delegate = host.view().codeStorageDelegate();
    // The flag is cleared by hand and the revision noted, so that an assignment which went through
    // to the storage could be noticed afterwards.
    delegate.skipNextChangeNotificationToLanguageService = false;
    const int revision = delegate.revision();

    // The same text, also written with CRLF, leaves the storage and its flags alone.
    host.controller->setText("a\nb");
    host.controller->setText("a\r\nb");
    EXPECT_FALSE(delegate.skipNextChangeNotificationToLanguageService);
    EXPECT_EQ(delegate.revision(), revision);

    // A theme with the same id is never reapplied, whatever its colours; a new id is.
    Theme theme = host.controller->theme();
    const QUuid shown = theme.id();
    // A copy keeps the id, so assigning it changes nothing. The colour setter further down gives
    // the copy a new id, and only then does the controller take it.
    Theme recoloured = theme;
    host.controller->setTheme(recoloured);
    EXPECT_EQ(host.controller->theme().id(), shown);
    recoloured.setBackgroundColour(Qt::red);
    host.controller->setTheme(recoloured);
    EXPECT_EQ(host.controller->theme().id(), recoloured.id());

    // An equal definition (same name, same service) changes nothing.
    const size_t actions = host.delegate.actions.size();
    host.controller->setLanguage(test::bracesLanguage());
    settle();
    EXPECT_EQ(host.delegate.actions.size(), actions);
    EXPECT_EQ(host.controller->language().name, "Braces");

    // Selections equal to the shown ones, an empty list, and scrolls within 0.0001 do nothing.
    host.controller->setSelections({{1, 0}});
    host.controller->setSelections({{1, 0}});
    host.controller->setSelections({});
    EXPECT_EQ(host.controller->selections(), (std::vector<TextRange>{{1, 0}}));
    host.controller->setVerticalScrollPosition(0.00005);
    EXPECT_EQ(host.controller->verticalScrollPosition(), 0);
    EXPECT_TRUE(host.delegate.selections.empty());

    // Values that do differ reach the view: wrapText turns into the wrap mode of the text widget,
    // and the indentation arrives in the view's own member.
    LayoutConfiguration layout = host.controller->layout();
    layout.wrapText = false;
    host.controller->setLayout(layout);
    EXPECT_EQ(host.view().lineWrapMode(), QPlainTextEdit::NoWrap);
    IndentationConfiguration indentation;
    indentation.indentWidth = 4;
    host.controller->setIndentation(indentation);
    EXPECT_EQ(host.view().indentation.indentWidth, 4);
}

TEST(CodeEditorViewControllerTest, SelectionsAreClampedToTheText)
{
    Host host;
    host.show();
    host.controller->setText("abc");
    struct Case {
        std::vector<TextRange> assigned;
        std::vector<TextRange> shown;
    };
    // The text is 3 long. The location is brought into 0 to 3 first, then the length into what is
    // left after it: {1, 50} keeps its start and is cut to 2, and a negative length becomes 0.
    const std::vector<Case> cases = {
        {{{10, 4}}, {{3, 0}}},              // a stale position from a longer text
        {{{-1, 0}}, {{0, 0}}},              // "-1:0" as the text form reads it
        {{{1, 50}}, {{1, 2}}},
        {{{2, -3}}, {{2, 0}}},
        {{{3, 0}, {0, 1}}, {{0, 1}, {3, 0}}}, // put in text order
    };
    for (const Case &c : cases) {
        host.controller->setSelections(c.assigned);
        EXPECT_EQ(host.controller->selections(), c.shown);
        // clampedToText must agree with what setSelections really shows, including the sorting.
        EXPECT_EQ(host.controller->clampedToText(c.assigned), c.shown);
    }
    EXPECT_TRUE(host.delegate.selections.empty());
}

TEST(CodeEditorViewControllerTest, ScrollIsReportedAfterTheFact)
{
    Host host;
    QStringList lines;
    // 200 lines are far more than a window 300 pixels high can show, so there is something to
    // scroll.
    for (int i = 0; i < 200; ++i)
        lines << QString("line %1").arg(i);
    host.controller->setText(lines.join('\n'));
    host.show();
    settle();
    // Drops whatever showing and filling the view reported, so that the count below belongs to the
    // one assignment.
    host.delegate.scrolls.clear();
    // Far past the end on purpose: the view stops at its furthest position, so the test reads back
    // the value reached and expects the report to carry that, not 1e9.
    host.controller->setVerticalScrollPosition(1e9);
    const double reached = host.controller->verticalScrollPosition();
    EXPECT_GT(reached, 0);
    EXPECT_TRUE(host.delegate.scrolls.empty()); // not while the assignment runs
    settle();
    ASSERT_EQ(host.delegate.scrolls.size(), 1u);
    EXPECT_EQ(host.delegate.scrolls.front(), reached);

    // Sideways too, with wrapping off.
    host.delegate.scrolls.clear();
    host.controller->setLayout(LayoutConfiguration{false, false});
    // One line of 2000 characters is wider than the window, which gives the horizontal bar a range
    // to move in once wrapping is off.
    host.controller->setText(QString(2000, u'x'));
    settle();
    // Cleared again because the new layout and text may themselves have moved the view.
    host.delegate.scrolls.clear();
    host.view().horizontalScrollBar()->setValue(200);
    settle();
    EXPECT_EQ(host.delegate.scrolls.size(), 1u);

    // Hidden, nothing is reported.
    host.window->hide();
    host.delegate.scrolls.clear();
    host.controller->setVerticalScrollPosition(0);
    settle();
    EXPECT_TRUE(host.delegate.scrolls.empty());
}

TEST(CodeEditorViewControllerTest, BreakingUndoCoalescingStartsANewUndoStep)
{
    // Each round builds its own Host and so starts with an empty undo history. Without the break,
    // "abcd" is one step and a single undo empties the text; with it, undo takes back "cd" alone.
    for (const bool breaks : {false, true}) {
        Host host;
        host.show();
        host.view().setFocus();
        QTest::keyClicks(&host.view(), "ab");
        if (breaks)
            host.controller->breakUndoCoalescing();
        QTest::keyClicks(&host.view(), "cd");
        host.view().undo();
        EXPECT_EQ(host.controller->text(), breaks ? "ab" : "") << breaks;
    }
}

TEST(CodeEditorViewControllerTest, MessagesAndExtraActionsFromTheService)
{
    auto service = std::make_shared<test::ScriptedLanguageService>();
    bool ran = false;
    // Sent before the controller exists, so the controller has to pick up a value the service
    // already holds, not just later ones. The action refers to the local flag, which must stay
    // alive as long as the action can be run.
    service->extraActions.send({ExtraAction{"Explain", QStringLiteral("e"), [&ran] { ran = true; }}});
    Host host(test::bracesLanguage(service));
    host.controller->setText("let a\nlet b");
    host.show();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !host.controller->currentActions().language.extraActions.empty(); }, 2s));
    EXPECT_EQ(host.delegate.actions.back().language.extraActions.front().title, "Explain");
    // Runs the action from the delegate's copy, which shows that the callable itself travels with
    // the report and not only its title.
    host.delegate.actions.back().language.extraActions.front().action();
    EXPECT_TRUE(ran);

    // Diagnostics are shown and kept, never reported.
    LocatedMessage message{{1, 0}, EditorMessage{}};
    message.entity.summary = "unknown";
    const size_t infos = host.delegate.infos.size();
    service->diagnostics.send({message});
    // The message arrives through the event loop, so its arrival is waited for, with a limit of
    // two seconds.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return host.controller->messages().size() == 1; }, 2s));
    EXPECT_EQ(host.view().messageViews().size(), 1u);
    EXPECT_EQ(host.delegate.infos.size(), infos);

    // A definition with another name but the same service switches the language quietly; the
    // reports keep the first name.
    const size_t actions = host.delegate.actions.size();
    LanguageDefinition renamed = test::bracesLanguage(service);
    renamed.name = "Other";
    host.controller->setLanguage(renamed);
    settle();
    EXPECT_EQ(host.controller->language().name, "Other");
    EXPECT_EQ(host.delegate.actions.size(), actions);
    EXPECT_EQ(host.controller->currentActions().language.name, "Braces");

    // Another service: the old list is reported first, then the new service's.
    auto other = std::make_shared<test::ScriptedLanguageService>();
    other->extraActions.send({ExtraAction{"Format", std::nullopt, {}}});
    host.controller->setLanguage(test::bracesLanguage(other));
    // No events run between the assignment and this check, so the first report must be made inside
    // setLanguage, still with the old list. The check also guards the index used next. The new
    // service's list comes later and is waited for.
    ASSERT_GT(host.delegate.actions.size(), actions);
    EXPECT_EQ(host.delegate.actions[actions].language.extraActions.front().title, "Explain");
    ASSERT_TRUE(test::runEventLoopUntil([&] {
        return host.delegate.actions.back().language.extraActions.front().title == "Format";
    }, 2s));
}

TEST(CodeEditorViewControllerTest, AutoFocusRunsOnceWhenTheViewEntersAWindow)
{
    Host host;
    // Has to be set before the window is shown, because the view's entry into the window is what
    // triggers the one attempt.
    host.controller->autoFocusOnAppear = true;
    // A second widget that can hold the focus. It is a child of the window but lives on the stack;
    // declared after the host, it is destroyed first and leaves its parent in time. In the other
    // order the window would delete it as well.
    QLineEdit other(host.window.get());
    host.show();
    host.window->activateWindow();
    // Asks for the window's own focus widget instead of hasFocus(), which would also need the
    // platform to make the window active.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return host.window->focusWidget() == &host.view(); }, 2s));

    // A second appearance does not try again.
    other.setFocus();
    host.window->hide();
    host.window->show();
    // An attempt that must not happen cannot be waited for, so a late one is given a fixed 100 ms
    // to show itself.
    QTest::qWait(100);
    EXPECT_NE(host.window->focusWidget(), &host.view());
}

TEST(CodeEditorViewControllerTest, ReadOnlyRefusesTypingButTakesTheHostsText)
{
    Host host;
    host.controller->setReadOnly(true);
    host.show();
    host.controller->setText("let a");
    host.view().setFocus();
    host.controller->setSelections({{5, 0}});
    // A letter, a bracket, Return, Tab and Backspace must all be refused. One that got through
    // would alter the text or leave a report behind.
    QTest::keyClicks(&host.view(), "x(");
    QTest::keyClick(&host.view(), Qt::Key_Return);
    QTest::keyClick(&host.view(), Qt::Key_Tab);
    QTest::keyClick(&host.view(), Qt::Key_Backspace);
    EXPECT_EQ(host.controller->text(), "let a");
    EXPECT_TRUE(host.delegate.texts.empty());
    // Read-only binds the user alone; the host can still replace the text.
    host.controller->setText("let b");
    EXPECT_EQ(host.controller->text(), "let b");
    host.controller->setReadOnly(false);
    // Places the caret at the end explicitly, so the result does not depend on where replacing the
    // text left it.
    host.controller->setSelections({{5, 0}});
    QTest::keyClicks(&host.view(), "x");
    EXPECT_EQ(host.controller->text(), "let bx");
}

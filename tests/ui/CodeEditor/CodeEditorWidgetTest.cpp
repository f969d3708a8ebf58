/*
 * Runs the editor widget against a host made of plain variables behind three bindings and checks
 * what crosses in each direction. A Screen fills the state, builds the widget on it, shows it and
 * drains the event loop. A test then either types into the view and looks at what was written, or
 * changes the state, calls notifyChanged and settles before it looks at the view. Some tests call
 * updateViewController themselves, which takes the state over at once. The write counters and
 * recorded infos show whether an update was echoed back.
 */
#include "CodeEditor/CodeEditorWidget.h"
#include "CodeEditor/CodeView.h"

#include "CodeEditorTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::CodeEditorTypes;
using namespace std::chrono_literals;

namespace {

// A host's state behind the three bindings, counting every write.
struct HostState {
    QString text;
    Position position;
    std::vector<LocatedMessage> messages;
    int textWrites = 0;
    int positionWrites = 0;
    std::vector<Info> infos;
    std::vector<Actions> actions;

    // The lambdas hold this, so the state must stay at its address for as long as a binding made
    // from it is in use.
    Binding<QString> textBinding()
    {
        return {[this] { return text; }, [this](const QString &t) { text = t; ++textWrites; }};
    }
    Binding<Position> positionBinding()
    {
        return {[this] { return position; }, [this](const Position &p) { position = p; ++positionWrites; }};
    }
    // Message writes are not counted: a write back would show in the messages themselves.
    Binding<std::vector<LocatedMessage>> messagesBinding()
    {
        return {[this] { return messages; }, [this](const std::vector<LocatedMessage> &m) { messages = m; }};
    }
};

// The editor is declared last and so destroyed first, while the state its callbacks append to
// still exists. Those callbacks capture this, so a Screen must not be moved.
struct Screen {
    HostState state;
    Binding<QString> text;
    Binding<Position> position;
    Binding<std::vector<LocatedMessage>> messages;
    std::unique_ptr<CodeEditorWidget> editor;

    explicit Screen(QString initial, LanguageDefinition language = test::bracesLanguage(),
                    LayoutConfiguration layout = LayoutConfiguration::standard(),
                    std::optional<CodeEditorWidget::UndoCoalescingSignal> undo = std::nullopt)
    {
        // The initial text goes into the state directly and not through the binding, so textWrites
        // is still 0 when a test begins.
        state.text = std::move(initial);
        text = state.textBinding();
        position = state.positionBinding();
        messages = state.messagesBinding();
        editor = std::make_unique<CodeEditorWidget>(text, position, messages, std::move(language), undo, false);
        // Both callbacks are in place before the first update, so that whatever it reports is
        // recorded.
        editor->setSetInfo({[this](const Info &info) { state.infos.push_back(info); }});
        editor->setSetActions({[this](const Actions &actions) { state.actions.push_back(actions); }});
        editor->setLayoutConfiguration(layout);
        editor->updateViewController();
        editor->resize(500, 300);
        editor->show();
        settle();
    }
    CodeView &view() { return *editor->controller()->codeView(); }
    // One pass is not enough, since handling an event may post another. This waits for no timer or
    // service: tests that depend on one use runEventLoopUntil.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
};

} // namespace

TEST(CodeEditorWidgetTest, TypingWritesTheBindingOnceAndTheUpdateChangesNothing)
{
    Screen screen("let a");
    EXPECT_EQ(screen.view().text(), "let a");
    EXPECT_EQ(screen.state.textWrites, 0);
    screen.view().setFocus();
    screen.editor->controller()->setSelections({{5, 0}});
    // Later compared with revision + 1: the keystroke accounts for one revision, and the update
    // that follows it must add none.
    const int revision = screen.view().codeStorageDelegate().revision();

    QTest::keyClicks(&screen.view(), "b");
    EXPECT_EQ(screen.state.textWrites, 1);
    EXPECT_EQ(screen.state.text, "let ab");
    EXPECT_EQ(screen.state.position.selections, (std::vector<TextRange>{{6, 0}}));
    // The update the write schedules neither replaces the text nor breaks coalescing.
    Screen::settle();
    EXPECT_EQ(screen.view().codeStorageDelegate().revision(), revision + 1);
    QTest::keyClicks(&screen.view(), "c");
    // One undo goes from "let abc" to "let a", so "b" and "c" are still one step although an
    // update ran between them.
    screen.view().undo();
    EXPECT_EQ(screen.view().text(), "let a");
    EXPECT_EQ(screen.state.textWrites, 3); // "c", then the undo, both the user's
    // The undo moved the caret; settling afterwards must not write that position a second time.
    const int positionWrites = screen.state.positionWrites;
    Screen::settle();
    EXPECT_EQ(screen.state.positionWrites, positionWrites);
}

TEST(CodeEditorWidgetTest, AHostChangeReachesTheEditorAndNothingComesBack)
{
    Screen screen("one");
    const Theme themeBefore = screen.editor->controller()->theme();
    screen.view().setFocus();
    screen.editor->controller()->setSelections({{3, 0}});
    QTest::keyClicks(&screen.view(), "x"); // an undo step the replacement must not join
    const int writes = screen.state.textWrites;

    // Text and position change together before a single notification. The range {4, 5} is "lines"
    // and fits only the new text, so the update has to set the text before the selection.
    screen.state.text = "two\nlines";
    screen.state.position = Position({{4, 5}}, 0);
    screen.text.notifyChanged();
    Screen::settle();
    EXPECT_EQ(screen.view().text(), "two\nlines");
    EXPECT_EQ(screen.editor->controller()->selections(), (std::vector<TextRange>{{4, 5}}));
    EXPECT_EQ(screen.state.textWrites, writes);
    EXPECT_EQ(screen.state.position, Position({{4, 5}}, 0));
    ASSERT_FALSE(screen.state.infos.empty());
    EXPECT_EQ(std::get<SelectionSummary::Characters>(screen.state.infos.back().selectionSummary.value).count, 5);
    // The typed "x" survives, which shows that the replacement is a step of its own.
    screen.view().undo();
    EXPECT_EQ(screen.view().text(), "onex");
    Q_UNUSED(themeBefore)

    // The same text again, with CRLF, settles without writing or replacing.
    screen.view().redo();
    // The editor holds its text with plain line feeds, so the host's CRLF text has to count as
    // equal to it. Otherwise each update would replace the text again.
    const int revision = screen.view().codeStorageDelegate().revision();
    screen.state.text = "two\r\nlines";
    screen.text.notifyChanged();
    Screen::settle();
    EXPECT_EQ(screen.view().codeStorageDelegate().revision(), revision);
    EXPECT_EQ(screen.state.text, "two\r\nlines");

    // A stale position selects inside the text, and a later update does not ask again.
    screen.state.position = Position({{50, 3}}, 0);
    // The text has 9 characters, so {50, 3} ends up as a caret at 9 with nothing left to select.
    screen.position.notifyChanged();
    Screen::settle();
    EXPECT_EQ(screen.editor->controller()->selections(), (std::vector<TextRange>{{9, 0}}));
    // The host still holds {50, 3}, which differs from the clamped selection. The next update must
    // not take that difference for a new request.
    const size_t infos = screen.state.infos.size();
    screen.editor->updateViewController();
    EXPECT_EQ(screen.state.infos.size(), infos);

    // An empty selection list is not applied.
    screen.state.position = Position({}, 0);
    screen.editor->updateViewController();
    EXPECT_EQ(screen.editor->controller()->selections(), (std::vector<TextRange>{{9, 0}}));
}

TEST(CodeEditorWidgetTest, ThemeAndLanguageFollowTheEnvironment)
{
    Screen screen("a");
    Theme dark = Theme::defaultDark();
    screen.editor->setTheme(dark);
    Screen::settle();
    EXPECT_EQ(screen.view().theme().id(), dark.id());
    // Themes are compared by id. A changed colour is noticed because the setter also renews the
    // id.
    dark.setBackgroundColour(Qt::transparent); // a fresh id: applied again
    screen.editor->setTheme(dark);
    Screen::settle();
    EXPECT_EQ(screen.view().theme().id(), dark.id());

    // A language change with the same (no) service updates the info, not the actions.
    const size_t actions = screen.state.actions.size();
    LanguageDefinition other = test::bracesLanguage();
    other.name = "Other";
    screen.editor->setLanguage(other);
    Screen::settle();
    EXPECT_EQ(screen.view().language().name, "Other");
    EXPECT_EQ(screen.state.infos.back().language, "Other");
    EXPECT_EQ(screen.state.actions.size(), actions);

    // A new service: its extra actions arrive through the coordinator's own subscription.
    auto service = std::make_shared<test::ScriptedLanguageService>();
    // Sent before the editor knows the service, so the wait below ends only if a later subscriber
    // still receives the value.
    service->extraActions.send({ExtraAction{"Explain", std::nullopt, {}}});
    screen.editor->setLanguage(test::bracesLanguage(service));
    ASSERT_TRUE(test::runEventLoopUntil([&] {
        return !screen.state.actions.empty() && !screen.state.actions.back().language.extraActions.empty();
    }, 2s));
    EXPECT_EQ(screen.editor->coordinator().actions().language.extraActions.front().title, "Explain");
}

TEST(CodeEditorWidgetTest, DynamicHeightFollowsTheLines)
{
    // The second flag of the layout turns the dynamic height on.
    Screen screen("a\nb\nc", test::bracesLanguage(), LayoutConfiguration{true, true});
    const double line = lineHeight(screen.view().font());
    ASSERT_GT(line, 0);
    struct Case {
        QString text;
        int lines;
    };
    const std::vector<Case> cases = {
        {"a\nb\nc", 3},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 10},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", 11}, // a final line break is one more line
        {"", 1},
    };
    for (const Case &c : cases) {
        screen.state.text = c.text;
        screen.editor->updateViewController();
        // The height has a floor of 100 and is rounded up. With a line height of 16.5, 3 lines
        // need 49.5 and give 100, while 11 lines need 181.5 and give 182.
        const int expected = int(std::ceil(std::max(100.0, line * c.lines)));
        EXPECT_EQ(screen.editor->dynamicHeight(), expected) << c.text.toStdString();
        EXPECT_EQ(screen.editor->controller()->view()->height(), expected);
    }
    // Turned off, the last height stays; on again, it follows.
    const int kept = *screen.editor->dynamicHeight();
    screen.editor->setLayoutConfiguration(LayoutConfiguration{true, false});
    // Thirty line breaks make 31 lines, counting the empty one at the end.
    screen.state.text = QString("x\n").repeated(30);
    screen.editor->updateViewController();
    EXPECT_EQ(screen.editor->controller()->view()->height(), kept);
    screen.editor->setLayoutConfiguration(LayoutConfiguration{true, true});
    screen.editor->updateViewController();
    // No floor is needed here: 31 lines pass 100 with any font whose lines are at least 4 pixels
    // high.
    EXPECT_EQ(screen.editor->controller()->view()->height(), int(std::ceil(line * 31)));
}

TEST(CodeEditorWidgetTest, MessagesFromTheBindingReplaceTheServicesAtTheNextUpdate)
{
    auto service = std::make_shared<test::ScriptedLanguageService>();
    Screen screen("a\nb", test::bracesLanguage(service));
    LocatedMessage fromService{{0, 0}, EditorMessage{}};
    service->diagnostics.send({fromService});
    ASSERT_TRUE(test::runEventLoopUntil([&] { return screen.editor->controller()->messages().size() == 1; }, 2s));
    EXPECT_TRUE(screen.state.messages.empty()); // never written back

    // It sits on another line than the service's message, so the comparison can tell the two
    // apart.
    LocatedMessage fromHost{{1, 0}, EditorMessage{}};
    screen.state.messages = {fromHost};
    screen.messages.notifyChanged();
    Screen::settle();
    ASSERT_EQ(screen.editor->controller()->messages().size(), 1u);
    EXPECT_EQ(screen.editor->controller()->messages().front(), fromHost);
}

TEST(CodeEditorWidgetTest, TheUndoSignalEndsCoalescing)
{
    // The widget receives a copy, yet what is sent on this one reaches it: copies share one
    // channel.
    CodeEditorWidget::UndoCoalescingSignal signal;
    Screen screen("", test::bracesLanguage(), LayoutConfiguration::standard(), signal);
    screen.view().setFocus();
    QTest::keyClicks(&screen.view(), "ab");
    signal.send({});
    // The signal has to arrive before the next key. Without this turn of the event loop "abcd"
    // could still be one undo step.
    Screen::settle();
    QTest::keyClicks(&screen.view(), "cd");
    screen.view().undo();
    EXPECT_EQ(screen.view().text(), "ab");
    signal.close();
}

TEST(CodeEditorWidgetTest, ReadOnlyEditorRefusesTyping)
{
    Screen screen("{}");
    screen.editor->setReadOnly(true);
    screen.view().setFocus();
    QTest::keyClicks(&screen.view(), "x");
    EXPECT_EQ(screen.view().text(), "{}");
    EXPECT_EQ(screen.state.textWrites, 0);
    // Read-only stops the user's keys, not the host: a text set through the binding still arrives.
    screen.state.text = "{\"a\": 1}";
    screen.text.notifyChanged();
    Screen::settle();
    EXPECT_EQ(screen.view().text(), "{\"a\": 1}");
}

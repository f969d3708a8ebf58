/*
 * Checks the agent panel's widgets and static helpers one at a time, with no store or service
 * behind them. Streaming tests hand over the whole part list on every update, as a growing reply
 * would, and then check which child views survived by comparing pointers. Pure rules such as
 * segmentation, rating, date grouping and title folding are called directly with tables of inputs.
 * The input view's tests share a fixture whose callbacks record sends and stops and whose scripted
 * menu runner picks the item. Tests of motion first force the reduced-motion setting, because it
 * decides whether an effect exists at all.
 */
#include "Models/AgentChat.h"
#include "Models/Connection.h"
#include "Views/Notebook/Agent/AgentChatHistoryPopoverController.h"
#include "Views/Notebook/Agent/AgentChatInputView.h"
#include "Views/Notebook/Agent/AgentMessageRowView.h"
#include "Views/Agent/Markdown/MarkdownContentView.h"
#include "Views/Agent/Markdown/MarkdownTextField.h"
#include "Views/Agent/Markdown/ThinkingBlockView.h"
#include "Views/Notebook/Agent/MessageActionBars.h"
#include "Views/Notebook/Agent/ShimmerLayer.h"
#include "Views/Notebook/Agent/StreamingPartsView.h"
#include "support/TestSupport.h"
#include "ui/Shared/MotionProbe.h"
#include "Views/Notebook/Agent/AgentAnimations.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsEffect>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;
using Type = StreamingPartsView::Section::Type;
using Kind = StreamingPartsView::Section::Kind;

namespace {

StreamingPart thinking(const char *text) { return StreamingPart::thinking(QString::fromUtf8(text)); }
StreamingPart text(const char *text) { return StreamingPart::text(QString::fromUtf8(text)); }
// A call is unfinished unless told otherwise. Passing the same id again with complete set stands
// for that call finishing, which must update its row instead of adding another.
StreamingPart call(const char *id, int round, bool complete = false, const char *display = "Listing all tables")
{
    return StreamingPart::toolCall({.id = id, .name = "list_tables", .displayText = display, .isComplete = complete, .round = round});
}

// Reduces sections to their kinds, so one comparison covers both the order and the number of
// sections; the parts inside them are compared separately by count.
QList<Kind> kinds(const QList<StreamingPartsView::Section> &sections)
{
    QList<Kind> result;
    for (const auto &section : sections)
        result.append(section.kind);
    return result;
}

// Each call makes a new object and only the name varies, so menu tests choose by name and
// selection tests keep the pointers they passed in.
std::shared_ptr<Connection> connection(const char *name)
{
    return std::make_shared<Connection>(DatabaseType::postgres, QStringLiteral("postgresql://localhost/db"), QString::fromUtf8(name),
                                        ConnectionColor::blue, ConnectionEnvironment::local, QStringLiteral("db"));
}

void pressReturn(QWidget *widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(widget, Qt::Key_Return, modifiers); }

} // namespace

// A tool call joins the thinking section before it or the tool group already open, and opens a
// group otherwise. A group carries the round of its first call, even when calls of later rounds
// join it.
TEST(StreamingPartsViewTest, PartsGroupIntoReasoningTextAndToolGroups)
{
    // The two expected lists run in parallel: partCounts[i] is the number of parts in the section
    // whose kind is kinds[i].
    struct Case {
        const char *label;
        StreamingParts parts;
        QList<Kind> kinds;
        QList<qsizetype> partCounts;
    };
    // In the first row the two calls join the reasoning, giving 3 parts, and the text stands alone
    // with 1. In the third, "ab" takes the place of "a", so one part remains, not two. In the
    // last, rounds 1 and 2 share a group that is labelled 1 and holds 2 parts.
    const Case cases[] = {
        {"tool calls during reasoning stay in its block", {thinking("t"), call("A", 1), call("B", 1), text("x")},
         {{Type::thinking}, {Type::text}}, {3, 1}},
        {"tool calls after text open one group of the first round", {text("x"), call("A", 2), call("B", 3), thinking("t")},
         {{Type::text}, {Type::toolGroup, 2}, {Type::thinking}}, {1, 2, 1}},
        {"a longer reasoning replaces the shorter one", {thinking("a"), thinking("ab")}, {{Type::thinking}}, {1}},
        {"reasoning after tool calls opens a new block", {thinking("a"), call("A", 1), thinking("b")},
         {{Type::thinking}, {Type::thinking}}, {2, 1}},
        {"a tool call first opens a group", {call("A", 1), call("B", 2)}, {{Type::toolGroup, 1}}, {2}},
    };
    for (const Case &testCase : cases) {
        // Names the table row in any failure below, since all rows run through the same
        // expectations.
        SCOPED_TRACE(testCase.label);
        const auto sections = StreamingPartsView::segmentParts(testCase.parts);
        EXPECT_EQ(kinds(sections), testCase.kinds);
        QList<qsizetype> counts;
        for (const auto &section : sections)
            counts.append(section.parts.size());
        EXPECT_EQ(counts, testCase.partCounts);
    }
}

// Views must be reused from update to update: a replaced block would lose its state and flicker
// while the reply grows. The same pointers are therefore compared after every step.
TEST(StreamingPartsViewTest, AGrowingReplyKeepsItsViewsAndOnlyTheLastBlockStreams)
{
    StreamingPartsView view;
    view.showPlaceholder();
    ASSERT_TRUE(view.placeholder());

    view.updateParts({thinking("Look")});
    // The first real part removes the placeholder; no separate call is needed.
    EXPECT_FALSE(view.placeholder());
    ASSERT_EQ(view.entryViews().size(), 1);
    auto *block = qobject_cast<ThinkingBlockView *>(view.entryViews().first());
    ASSERT_TRUE(block);
    EXPECT_EQ(view.activeThinkingView(), block);
    EXPECT_FALSE(block->isFinished());

    // The call belongs to the thinking section, so the entry count stays at 1 and the call appears
    // as a row inside the block.
    view.updateParts({thinking("Look at the tables"), call("A", 1)});
    // The same id arrives completed with a new display text. The existing row takes over the text
    // and drops its spinner.
    view.updateParts({thinking("Look at the tables"), call("A", 1, true, "Listing tables in public")});
    ASSERT_EQ(view.entryViews().size(), 1);
    EXPECT_EQ(view.entryViews().first(), block);
    const auto row = block->toolCallRow("A");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->spinnerShown);
    EXPECT_EQ(row->text, "Listing tables in public");

    view.updateParts({thinking("Look at the tables"), call("A", 1, true), text("The")});
    view.updateParts({thinking("Look at the tables"), call("A", 1, true), text("The answer")});
    ASSERT_EQ(view.entryViews().size(), 2);
    EXPECT_EQ(view.entryViews().first(), block);
    auto *answer = qobject_cast<MarkdownContentView *>(view.entryViews()[1]);
    ASSERT_TRUE(answer);
    // No event loop turn has run since the two text updates, yet plainText already has to give the
    // newest text.
    EXPECT_EQ(answer->plainText(), "The answer");
    // Answer text collapses the reasoning.
    EXPECT_TRUE(block->isFinished());
    EXPECT_EQ(view.activeThinkingView(), nullptr);

    // Reasoning after the answer opens a new running block; the earlier one stays finished.
    view.updateParts({thinking("Look at the tables"), call("A", 1, true), text("The answer"), thinking("More")});
    ASSERT_EQ(view.entryViews().size(), 3);
    EXPECT_EQ(view.entryViews()[1], answer);
    // The active block is the last entry, not the first thinking block: entries are now the
    // finished block, the answer and the new block.
    EXPECT_EQ(view.activeThinkingView(), view.entryViews()[2]);

    // An empty list removes the entries but does not bring the placeholder back; that takes
    // another showPlaceholder call.
    view.updateParts({});
    EXPECT_TRUE(view.entryViews().isEmpty());
    EXPECT_FALSE(view.placeholder());
}

// Pressing the thumb that is already chosen clears the rating, and pressing the other one switches
// to it directly.
TEST(MessageActionBarsTest, ThumbsToggleAndReportTheResultingRating)
{
    using F = AgentMessageFeedback;
    // Columns are the current rating, the pressed thumb and the result: up pressed on up gives no
    // rating, down pressed on up gives down.
    const std::tuple<std::optional<F>, F, std::optional<F>> table[] = {
        {std::nullopt, F::up, F::up}, {F::up, F::up, std::nullopt}, {F::up, F::down, F::down},
        {std::nullopt, F::down, F::down}, {F::down, F::down, std::nullopt}, {F::down, F::up, F::up},
    };
    for (const auto &[current, pressed, expected] : table)
        EXPECT_EQ(AssistantMessageActionBar::feedbackAfterPress(current, pressed), expected);

    AssistantMessageActionBar bar;
    QList<std::optional<F>> reported;
    // The callbacks carry no value and ask the bar instead, so the bar has to hold the new rating
    // before it calls them.
    bar.onThumbsUp = [&] { reported.append(bar.resolvedFeedback()); };
    bar.onThumbsDown = [&] { reported.append(bar.resolvedFeedback()); };
    // Setting the rating from code selects the thumb but must not report, or loading a stored
    // rating would look like a press.
    bar.setFeedback(F::down);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(bar.thumbsDownButton()->isSelected());

    // Starting from down, the first click gives up and the second clears it. The earlier down does
    // not come back, so neither thumb ends up selected.
    QTest::mouseClick(bar.thumbsUpButton(), Qt::LeftButton);
    QTest::mouseClick(bar.thumbsUpButton(), Qt::LeftButton);
    EXPECT_EQ(reported, (QList<std::optional<F>>{F::up, std::nullopt}));
    EXPECT_FALSE(bar.thumbsUpButton()->isSelected());
    EXPECT_FALSE(bar.thumbsDownButton()->isSelected());
}

// The last argument of userTextSize is the width available to the row, not to the text; the text
// gets four fifths of it less 24.
TEST(AgentMessageRowViewTest, UserBubblesWrapAtFourFifthsLessTheInsetsAndNeverVanish)
{
    QFont font;
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const QSize word = AgentMessageRowView::userTextSize("Hello", font, 400);
    // One pixel of tolerance absorbs rounding between the font metrics and the text layout.
    EXPECT_NEAR(word.width(), metrics.horizontalAdvance("Hello"), 1);
    EXPECT_GE(word.height(), metrics.height());
    EXPECT_LT(word.height(), 2 * metrics.height());

    const QString longText = QString("word ").repeated(60).trimmed();
    const QSize wrapped = AgentMessageRowView::userTextSize(longText, font, 300);
    // For a row of 300 the limit is 300 * 0.8 - 24 = 216, and the sixty words need several lines
    // at that width.
    EXPECT_LE(wrapped.width(), int(300 * 0.8 - 24));
    EXPECT_GT(wrapped.height(), 2 * metrics.height());

    // A width of 30 leaves 30 * 0.8 - 24 = 0 and a width of 0 leaves -24. With no room for text
    // the size is held at 1 by 1, so the bubble never gets an empty or negative size.
    EXPECT_EQ(AgentMessageRowView::userTextSize("Hello", font, 30), QSize(1, 1));
    EXPECT_EQ(AgentMessageRowView::userTextSize("Hello", font, 0), QSize(1, 1));
}

TEST(AgentMessageRowViewTest, CopyPutsThePlainTextOfAReplyAndTheUserTextAsTyped)
{
    // A stored reply keeps its reasoning and tool calls as tagged blocks within the text. The copy
    // must carry the readable text without those tags.
    const QString stored = "<thinking duration=\"3\">\nChecking the tables\n</thinking>\n"
                           "<tool_call name=\"list_tables\">Listing tables in public</tool_call>\nThere are 11 tables.";
    AgentMessageRowView reply(AgentMessageRole::assistant, stored, QDateTime::currentDateTimeUtc(), std::nullopt, false);
    // The clipboard is shared by the whole application, so it is emptied first; text left by
    // something else cannot satisfy the checks.
    QApplication::clipboard()->clear();
    QTest::mouseClick(reply.assistantActionBar()->copyButton(), Qt::LeftButton);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, reply.contentView()->plainText());
    EXPECT_FALSE(copied.contains("<thinking"));
    EXPECT_FALSE(copied.contains("<tool_call"));
    EXPECT_TRUE(copied.contains("There are 11 tables."));
    EXPECT_TRUE(reply.assistantActionBar()->copyButton()->isShowingCheckmark());

    // Leading spaces, the line break and the trailing space all have to survive, because a user's
    // message is copied without trimming or rendering.
    AgentMessageRowView user(AgentMessageRole::user, "  two\nlines ", QDateTime::currentDateTimeUtc(), std::nullopt, false);
    QTest::mouseClick(user.userActionBar()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "  two\nlines ");
}

TEST(AgentMessageRowViewTest, ALiveRowTurnsIntoTheStoredReplyInPlace)
{
    // The last argument makes this a live row: it starts with a placeholder and has no action bar
    // until it is finalised.
    AgentMessageRowView row(AgentMessageRole::assistant, QString(), QDateTime::currentDateTimeUtc(), std::nullopt, true);
    ASSERT_TRUE(row.streamingPartsView());
    EXPECT_TRUE(row.streamingPartsView()->placeholder());
    EXPECT_FALSE(row.actionBar());
    row.updateParts({text("Partial")});
    row.updateParts({text("Partial ans")});  // a delta in the same frame: shown at the frame's end
    // A QPointer turns null when its widget is deleted, so the later check can tell a view that
    // was kept from a new one. value(0) gives null on an empty list instead of asserting.
    const QPointer<QWidget> streamed = row.streamingPartsView()->entryViews().value(0);
    // Starts at up so that a reported empty rating can be told apart from a callback that never
    // ran.
    std::optional<AgentMessageFeedback> reported = AgentMessageFeedback::up;
    row.onFeedbackChanged = [&](std::optional<AgentMessageFeedback> feedback) { reported = feedback; };

    row.markFinalized("Partial answer", QDateTime::currentDateTimeUtc(), AgentMessageFeedback::down);
    EXPECT_FALSE(row.isStreamingRow());
    EXPECT_FALSE(row.streamingPartsView());
    ASSERT_TRUE(row.assistantActionBar());
    EXPECT_TRUE(row.assistantActionBar()->thumbsDownButton()->isSelected());
    // The stored text shows at once, never a frame late behind the last streamed delta.
    EXPECT_FALSE(row.contentView()->hasPendingContent());
    const QList<MarkdownTextField *> fields = row.contentView()->findChildren<MarkdownTextField *>();
    // Exactly one field means the streamed text was replaced, not left standing beside a second
    // copy of the stored text.
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0]->toPlainText(), "Partial answer");
    EXPECT_EQ(row.contentView()->plainText(), "Partial answer");
    // The view that showed the streamed text stays, showing the stored text.
    ASSERT_TRUE(streamed);
    EXPECT_EQ(row.contentView(), streamed.data());
    // The row was finalised with down, so pressing down again clears the rating and reports an
    // empty one.
    QTest::mouseClick(row.assistantActionBar()->thumbsDownButton(), Qt::LeftButton);
    EXPECT_EQ(reported, std::nullopt);
}

// Holds one input view that starts without connections. The callbacks write into the fields below,
// which the tests read instead of needing a panel or a chat.
class AgentChatInputViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        input = std::make_unique<AgentChatInputView>(AgentConnections{});
        input->resize(320, 120);
        input->onSend = [this](const QString &text) { sent.append(text); };
        input->onStop = [this] { ++stops; };
        // Stands in for running the menu: returning an action counts as choosing it and returning
        // null as dismissing the menu. It runs inside the key press, so tests can check the result
        // straight after typing "@".
        input->runMenu = [this](QMenu &menu, const QPoint &) -> QAction * {
            ++menusRun;
            // While the menu is up, Return does nothing.
            outcomeWhileOpen = input->returnOutcome();
            // An empty answer dismisses the menu, and so does a text that no item has. The cast
            // gives both returns of the inner lambda the same type, which its deduced return type
            // requires.
            return answer.isEmpty() ? nullptr : [&] {
                for (QAction *action : menu.actions())
                    if (action->text() == answer)
                        return action;
                return static_cast<QAction *>(nullptr);
            }();
        };
    }

    std::unique_ptr<AgentChatInputView> input;
    QStringList sent;
    int stops = 0;
    int menusRun = 0;
    // Text of the item to choose. Set it before typing "@"; it stays in force for later menus
    // until changed.
    QString answer;
    // Sampled while the menu runs, because the state it captures is gone once the key press
    // returns. Empty until a menu has run.
    std::optional<AgentChatInputView::ReturnOutcome> outcomeWhileOpen;
};

TEST_F(AgentChatInputViewTest, AtOpensThePickerOnlyWithConnectionsAndReturnNeverSendsFromIt)
{
    // No connections: "@" stays and nothing opens.
    QTest::keyClicks(input->textView(), "a@");
    EXPECT_EQ(input->text(), "a@");
    EXPECT_EQ(menusRun, 0);

    input->setText(QString());
    // A refresh with nothing selected picks the first connection, here Chinook. Choosing Sales
    // must therefore replace the selection, not add to it, which is why the size below is 1.
    input->updateAvailableConnections({connection("Chinook"), connection("Sales")});
    answer = "Sales";
    QTest::keyClick(input->textView(), '@');
    EXPECT_EQ(menusRun, 1);
    EXPECT_EQ(outcomeWhileOpen, AgentChatInputView::ReturnOutcome::ignored);
    // The "@" that opened the picker is taken out again. A chosen connection alone does not
    // activate the send button; that needs text.
    EXPECT_EQ(input->text(), "");
    EXPECT_TRUE(input->isPlaceholderVisible());
    EXPECT_FALSE(input->sendButton()->isActive());
    ASSERT_EQ(input->selectedConnections().size(), 1u);
    EXPECT_EQ(input->selectedConnections().front()->name(), "Sales");

    // The Return that chose the item is swallowed; one turn later Return works again.
    QTest::keyClicks(input->textView(), "top artists");
    EXPECT_EQ(menusRun, 1);
    pressReturn(input->textView());
    EXPECT_TRUE(sent.isEmpty());
    // This turn ends the swallowing. The swallowed Return leaves the typed text alone, since the
    // next one sends it whole.
    QCoreApplication::processEvents();
    pressReturn(input->textView());
    EXPECT_EQ(sent, QStringList{"top artists"});
    EXPECT_TRUE(input->isPlaceholderVisible());

    // Clicking the chosen connection in the picker clears the choice.
    QTest::keyClick(input->textView(), '@');
    EXPECT_TRUE(input->selectedConnections().empty());
    EXPECT_EQ(input->connectionButton()->shownText(), "Connection");
}

// Whether there is something to send is judged on the trimmed text, but what is sent is the text
// as typed.
TEST_F(AgentChatInputViewTest, ReturnSendsUntrimmedShiftReturnBreaksTheLineAndStreamingStops)
{
    pressReturn(input->textView());
    QTest::keyClicks(input->textView(), "   ");
    // Three spaces count as text for the placeholder, but not for the send button or Return.
    EXPECT_FALSE(input->isPlaceholderVisible());
    EXPECT_FALSE(input->sendButton()->isActive());
    pressReturn(input->textView());
    EXPECT_TRUE(sent.isEmpty());

    input->setText(QString());
    QTest::keyClicks(input->textView(), " hi");
    pressReturn(input->textView(), Qt::ShiftModifier);
    EXPECT_EQ(input->text(), " hi\n");
    EXPECT_TRUE(input->sendButton()->isActive());
    pressReturn(input->textView());
    // The leading space and the line break from Shift+Return are both sent, and sending empties
    // the field.
    EXPECT_EQ(sent, QStringList{" hi\n"});
    EXPECT_EQ(input->text(), "");

    // While a reply streams, Return and the button both stop it: two stops, no further send, and
    // the draft stays in the field.
    input->setIsStreaming(true);
    QTest::keyClicks(input->textView(), "next");
    pressReturn(input->textView());
    QTest::mouseClick(input->sendButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(input->text(), "next");
}

// A refresh keeps a selection that is still offered, falls back to the first connection when it is
// gone, and clears it when none are left.
TEST_F(AgentChatInputViewTest, ARefreshRepairsTheSelection)
{
    QList<AgentConnections> reported;
    input->onConnectionsChanged = [&](const AgentConnections &connections) { reported.append(connections); };
    const auto a = connection("A"), b = connection("B");
    input->updateAvailableConnections({a, b});
    ASSERT_EQ(input->selectedConnections(), AgentConnections{a});
    input->setSelectedConnections({b});
    input->updateAvailableConnections({a, b});
    EXPECT_EQ(input->selectedConnections(), AgentConnections{b});
    input->updateAvailableConnections({a});
    EXPECT_EQ(input->selectedConnections(), AgentConnections{a});
    input->updateAvailableConnections({});
    EXPECT_TRUE(input->selectedConnections().empty());
    // The selection changes four times: to a, to b, back to a and to nothing. The refresh that
    // leaves b selected must not report.
    EXPECT_EQ(reported.size(), 4);
}

TEST(AgentButtonsTest, TheSendButtonIsActiveWhenEnabledOrStoppingAndHoversOnlyThen)
{
    AgentSendButton button;
    int actions = 0;
    button.action = [&] { ++actions; };
    button.setEnabled(false);
    EXPECT_FALSE(button.isActive());
    // The enter event is sent by hand, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
    EXPECT_FALSE(button.isHovering());

    button.setEnabled(true);
    // The first enter was ignored while the button was disabled, so another one is needed to start
    // hovering.
    QApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovering());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(actions, 1);

    button.setMode(AgentSendButton::Mode::stop);
    EXPECT_TRUE(button.isActive());

    AgentChatConnectionButton connectionButton;
    EXPECT_EQ(connectionButton.shownText(), "Connection");
    const auto longName = connection("A connection whose name is much longer than the button may grow");
    connectionButton.update({longName});
    // The width stops growing at the name limit plus a fixed 26, and the name is cut with an
    // ellipsis character.
    EXPECT_EQ(connectionButton.width(), AgentChatConnectionButton::maximumNameWidth + 26);
    EXPECT_TRUE(connectionButton.shownText().endsWith(QChar(0x2026)));
}

TEST(AgentChatHistoryTest, ChatsFallIntoLocalCalendarDaySections)
{
    // The current time is passed in, so the sections do not depend on the day the test runs.
    const QDate today(2026, 3, 31);
    const QDateTime now(today, QTime(15, 30));
    const QDateTime startOfToday = today.startOfDay();
    const QUuid notebook = QUuid::createUuid();
    auto chat = [&](const QDateTime &updatedAt) {
        auto made = std::make_shared<AgentChat>(notebook, "c");
        made->setUpdatedAt(updatedAt);
        return made;
    };
    // Each section includes its first instant. With today at 31 March, the 7-day section starts at
    // midnight on 24 March and the 30-day one on 1 March; one second earlier falls into the next
    // section. A time in the future counts as today. Limits come from startOfDay rather than
    // multiples of 24 hours, so a clock change does not move them.
    const std::pair<QDateTime, const char *> table[] = {
        {now.addDays(2), "Today"},
        {startOfToday, "Today"},
        {startOfToday.addSecs(-1), "Yesterday"},
        {today.addDays(-1).startOfDay(), "Yesterday"},
        {today.addDays(-7).startOfDay(), "Previous 7 Days"},
        {today.addDays(-7).startOfDay().addSecs(-1), "Previous 30 Days"},
        {today.addDays(-30).startOfDay(), "Previous 30 Days"},
        {today.addDays(-30).startOfDay().addSecs(-1), "Older"},
    };
    for (const auto &[updatedAt, section] : table) {
        SCOPED_TRACE(updatedAt.toString(Qt::ISODate).toStdString());
        const auto groups = AgentChatHistoryPopoverController::groupChatsByDate({chat(updatedAt)}, now);
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups.first().title, QString::fromUtf8(section));
    }

    // Sections in their fixed order, chats in the given order inside them.
    const auto older = chat(now.addDays(-40)), first = chat(now), second = chat(now.addSecs(-60)), yesterday = chat(now.addDays(-1));
    const auto groups = AgentChatHistoryPopoverController::groupChatsByDate({older, first, yesterday, second}, now);
    // Five sections are possible, but the two without chats are left out.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].title, "Today");
    EXPECT_EQ(groups[0].chats, (QList<std::shared_ptr<AgentChat>>{first, second}));
    EXPECT_EQ(groups[1].title, "Yesterday");
    EXPECT_EQ(groups[2].title, "Older");
}

// Each run of white space becomes one space and the ends are trimmed. That includes a CR LF pair
// and the Unicode line separators, which would otherwise break the row. A title with nothing left
// shows the default name.
TEST(AgentChatHistoryTest, TitlesShowOnOneLine)
{
    const std::pair<QString, QString> table[] = {
        {"Top\nartists", "Top artists"},
        {"  spaced \t out  ", "spaced out"},
        {"a\r\n\r\nb", "a b"},
        {QString("x") + QChar(0x2028) + "y" + QChar(0x0085) + "z", "x y z"},
        {"\n \t\n", "New Chat"},
        {"", "New Chat"},
    };
    for (const auto &[title, shown] : table)
        EXPECT_EQ(ChatHistoryRowView::singleLineTitle(title), shown);
}

TEST(AgentChatHistoryTest, ARowChoosesOnReleaseInsideAndDeletesFromItsMenuAction)
{
    auto current = std::make_shared<AgentChat>(QUuid::createUuid(), "Current");
    auto other = std::make_shared<AgentChat>(QUuid::createUuid(), "Other");
    // The second argument marks the open chat, whose row is then shown as selected.
    AgentChatHistoryPopoverController history({current, other}, current->id());
    ASSERT_EQ(history.rows().size(), 2);
    EXPECT_TRUE(history.rows()[0]->isSelected());
    EXPECT_FALSE(history.rows()[1]->isSelected());
    std::shared_ptr<AgentChat> chosen, deleted;
    history.onSelectChat = [&](const std::shared_ptr<AgentChat> &chat) { chosen = chat; };
    history.onDeleteChat = [&](const std::shared_ptr<AgentChat> &chat) { deleted = chat; };
    QTest::mouseClick(history.rows()[1], Qt::LeftButton);
    EXPECT_EQ(chosen, other);
    // Calls what the menu action would, so no menu has to open.
    history.rows()[0]->handleDelete();
    EXPECT_EQ(deleted, current);
    EXPECT_GE(history.height(), AgentChatHistoryPopoverController::minimumHeight);
    EXPECT_LE(history.height(), AgentChatHistoryPopoverController::maximumHeight);
}

TEST(ShimmerLayerTest, StartsOnceStopsCleanlyAndStaysOffUnderReducedMotion)
{
    QWidget label;
    ShimmerLayer shimmer;
    // The override is static and outlives this object. It is cleared at the end so that later
    // tests do not inherit it.
    ShimmerLayer::overrideReducedMotion(false);
    shimmer.start(&label, -24);
    QGraphicsEffect *effect = label.graphicsEffect();
    ASSERT_TRUE(effect);
    shimmer.start(&label, -24);
    // A second start must leave the running effect in place; a new one would delete the old and
    // restart the sweep.
    EXPECT_EQ(label.graphicsEffect(), effect);
    shimmer.stop(&label);
    EXPECT_FALSE(label.graphicsEffect());
    EXPECT_FALSE(shimmer.isRunning());

    ShimmerLayer::overrideReducedMotion(true);
    shimmer.start(&label, -24);
    EXPECT_FALSE(label.graphicsEffect());
    ShimmerLayer::overrideReducedMotion(std::nullopt);
}

TEST(StreamingPartsViewTest, LaterSectionsFadeInSlidingUpSixPointsUnlessMotionIsReduced)
{
    for (const bool reduced : {false, true}) {
        // Forces the setting for this pass only, since the guard goes out of scope with the loop
        // body.
        ReducedMotion motion(reduced);
        StreamingPartsView view;
        view.show();
        view.updateParts({thinking("Look")});
        EXPECT_FALSE(view.entryViews().first()->graphicsEffect()) << "the first section shows without animation";
        view.updateParts({thinking("Look"), text("The answer")});
        // Null means there is no effect or one of another type, so a single cast serves both
        // branches.
        auto *effect = dynamic_cast<AgentAnimations::SlideInEffect *>(view.entryViews()[1]->graphicsEffect());
        if (reduced) {
            EXPECT_EQ(effect, nullptr);
            continue;
        }
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->offset(), 6);
        EXPECT_EQ(effect->animation()->duration(), 250);
        EXPECT_EQ(effect->animation()->easingCurve().type(), QEasingCurve::OutCubic);
        ASSERT_TRUE(pumpUntil([&] { return effect->progress() > 0; }));
        EXPECT_LT(effect->currentOffset(), 6) << "moving up";
        // The effect removes itself when the slide is over, leaving the section drawn at its
        // laid-out position.
        ASSERT_TRUE(pumpUntil([&] { return !view.entryViews()[1]->graphicsEffect(); })) << "ends where it is laid out";
    }
}

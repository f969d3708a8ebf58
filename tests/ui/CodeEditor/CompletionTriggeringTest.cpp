#include "CodeEditor/CodeEditorViewController.h"
#include "CodeEditor/CodeView.h"

#include "CodeEditorTestSupport.h"
#include "support/TestSupport.h"
#include "support/VirtualClock.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLoggingCategory>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::CodeEditorTypes;
using namespace std::chrono_literals;

namespace {

using Kind = CompletionDisplayInfo::Kind;

struct Editor {
    std::shared_ptr<test::ScriptedCompletionService> service = std::make_shared<test::ScriptedCompletionService>();
    test::VirtualClock clock;
    std::unique_ptr<CodeView> view;
    QString reported;

    explicit Editor(bool withService = true)
    {
        view = std::make_unique<CodeView>(
            LanguageDefinition::sql(withService ? service : nullptr), LayoutConfiguration::standard(),
            IndentationConfiguration::standard(), Theme::defaultLight(), [this](const QString &t) { reported = t; },
            nullptr);
        view->setCompletionClock(clock);
        view->resize(600, 400);
        view->show();
        view->setFocus();
        // Every request answers with the tables whose name starts with the word before it.
        service->answer = [this](const test::ScriptedCompletionService::Request &request) {
            CompletionList list;
            int rank = 0;
            const QString word = wordBefore(request.text, request.position);
            for (const QString &table : {QStringLiteral("users"), QStringLiteral("user_roles"), QStringLiteral("orders")}) {
                if (table.startsWith(word, Qt::CaseInsensitive))
                    list.items.push_back(test::rankedItem(*service, 100 + rank, rank, table, Kind::table));
                ++rank;
            }
            return list;
        };
        settle();
    }
    static QString wordBefore(const QString &text, int position)
    {
        int s = position;
        while (s > 0 && (text[s - 1].isLetterOrNumber() || text[s - 1] == u'_'))
            --s;
        return text.mid(s, position - s);
    }
    void type(const QString &keys)
    {
        for (QChar c : keys) {
            QTest::keyClicks(view.get(), QString(c));
            settle();
        }
    }
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    CompletionPanel &panel() { return *view->completionPanel(); }
    size_t requests() const { return service->requests.size(); }
};

// Collects the completion log's messages while it lives, debug ones included.
class CodeActionsLog {
public:
    CodeActionsLog()
    {
        current_ = this;
        QLoggingCategory::setFilterRules(QStringLiteral("CodeActions.debug=true"));
        previous_ = qInstallMessageHandler(&CodeActionsLog::handle);
    }
    ~CodeActionsLog()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        current_ = nullptr;
    }
    QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (current_ && context.category && QLatin1String(context.category) == QLatin1String("CodeActions"))
            current_->messages << message;
        else if (current_ && current_->previous_)
            current_->previous_(type, context, message);
    }
    static inline CodeActionsLog *current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST(CompletionTriggeringTest, TriggerCharactersAskAtOnceShortWordsWait)
{
    Editor editor;
    editor.view->setText("SELECT u");
    editor.view->setSelectedRanges({{8, 0}});
    editor.settle();
    editor.advance(1000ms);
    EXPECT_EQ(editor.requests(), 0u); // a replaced text asks nothing

    // "." asks after the 16 ms wait, with the character as reason and the whole text handed over.
    editor.type(".");
    editor.advance(15ms);
    EXPECT_EQ(editor.requests(), 0u);
    editor.advance(1ms);
    ASSERT_EQ(editor.requests(), 1u);
    EXPECT_EQ(editor.service->requests[0].trigger, CompletionTrigger::character);
    EXPECT_EQ(editor.service->requests[0].character, ".");
    EXPECT_EQ(editor.service->requests[0].position, 9);
    EXPECT_EQ(editor.service->requests[0].text, "SELECT u.");

    // A space too.
    editor.type(" ");
    editor.advance(16ms);
    ASSERT_EQ(editor.requests(), 2u);
    EXPECT_EQ(editor.service->requests[1].character, " ");
    ASSERT_TRUE(editor.panel().isVisible()); // every table matches an empty word

    // With the panel open a letter asks after 16 ms, refining.
    editor.type("o");
    editor.advance(16ms);
    ASSERT_EQ(editor.requests(), 3u);
    EXPECT_EQ(editor.service->requests[2].trigger, CompletionTrigger::incomplete);
    EXPECT_EQ(editor.panel().completions().items.size(), 1u);

    // Closed, the first and second letters wait 0.2 s more; the third does not.
    editor.panel().close();
    editor.view->setText("");
    editor.settle();
    editor.type("u");
    editor.advance(200ms);
    EXPECT_EQ(editor.requests(), 3u);
    editor.advance(16ms);
    ASSERT_EQ(editor.requests(), 4u);
    EXPECT_EQ(editor.service->requests[3].trigger, CompletionTrigger::standard);
    editor.panel().close();
    editor.type("s");
    editor.advance(215ms);
    EXPECT_EQ(editor.requests(), 4u);
    editor.advance(1ms);
    EXPECT_EQ(editor.requests(), 5u);
    editor.panel().close();
    editor.type("e");
    editor.advance(16ms);
    EXPECT_EQ(editor.requests(), 6u);
}

TEST(CompletionTriggeringTest, KeysWithin16msGiveOneRequestAndLateAnswersAreDropped)
{
    CodeActionsLog log;
    Editor editor;
    editor.type("sel");
    editor.advance(10ms);
    editor.type("e");
    editor.advance(10ms);
    editor.type("c");
    editor.advance(10ms);
    EXPECT_EQ(editor.requests(), 0u);
    editor.advance(6ms);
    ASSERT_EQ(editor.requests(), 1u);
    EXPECT_EQ(editor.service->requests[0].text, "selec");

    // An answer that arrives after a newer edit is dropped; the newer one is shown, even when
    // the older arrives last.
    editor.service->hold = true;
    editor.view->setText("FROM ");
    editor.view->setSelectedRanges({{5, 0}});
    editor.type("u");
    editor.advance(216ms);
    ASSERT_EQ(editor.service->heldCount(), 1u);
    editor.type("s");
    editor.advance(216ms);
    ASSERT_EQ(editor.service->heldCount(), 2u);
    editor.service->release(1);
    editor.settle();
    ASSERT_TRUE(editor.panel().isVisible());
    EXPECT_EQ(editor.panel().completions().items.size(), 2u);
    editor.type("e");
    editor.service->release(0); // "u": older than two edits
    editor.settle();
    EXPECT_EQ(editor.panel().completions().items.size(), 2u);
    editor.advance(16ms);
    editor.service->release(2);
    editor.settle();
    EXPECT_EQ(editor.panel().completions().items.front().insertText, "users");
    // Requests ended by newer keys, before or after the service answered, are no failures.
    EXPECT_EQ(log.messages, QStringList());

    // A failure or an empty answer shows nothing and closes the panel.
    editor.service->hold = false;
    editor.service->fail = true;
    editor.type("r");
    editor.advance(16ms);
    EXPECT_TRUE(editor.panel().isVisible()); // the failure changed nothing
    EXPECT_EQ(log.messages, QStringList{"Completion action failed: no completions"});
    editor.service->fail = false;
    editor.type("x");
    editor.advance(16ms);
    EXPECT_FALSE(editor.panel().isVisible());
}

TEST(CompletionTriggeringTest, TheChosenItemReplacesTheIdentifierBeforeTheCaret)
{
    struct Case {
        QString before;
        Qt::Key key;
        QString after;
    };
    const std::vector<Case> cases = {
        {"SELECT * FROM us", Qt::Key_Tab, "SELECT * FROM users"},
        {"SELECT * FROM us", Qt::Key_Return, "SELECT * FROM users"},
        {"x my_var$", Qt::Key_Tab, "x users"},
        {QString::fromUtf8("x 😀us"), Qt::Key_Tab, QString::fromUtf8("x 😀users")},
    };
    for (const Case &c : cases) {
        Editor editor;
        editor.service->answer = [&editor](const test::ScriptedCompletionService::Request &) {
            CompletionList list;
            CompletionItem item = test::rankedItem(*editor.service, 1, 0, "users", Kind::table);
            item.insertRange = TextRange{0, 1}; // ignored
            list.items.push_back(item);
            return list;
        };
        editor.view->setText(c.before);
        editor.view->setSelectedRanges({{int(c.before.size()), 0}});
        editor.view->completionAction();
        editor.advance(16ms);
        ASSERT_TRUE(editor.panel().isVisible()) << c.before.toStdString();
        EXPECT_EQ(editor.service->requests.back().trigger, CompletionTrigger::standard);
        QTest::keyClick(editor.view.get(), c.key);
        editor.settle();
        EXPECT_EQ(editor.view->text(), c.after) << c.before.toStdString();
        EXPECT_EQ(editor.reported, c.after);
        EXPECT_FALSE(editor.panel().isVisible());
        editor.view->undo();
        EXPECT_EQ(editor.view->text(), c.before); // one undo step
    }
}

TEST(CompletionTriggeringTest, ThePanelFollowsEditsKeysAndTheCommand)
{
    Editor editor;
    editor.type("FROM ");
    editor.advance(16ms);
    ASSERT_TRUE(editor.panel().isVisible());
    ASSERT_EQ(editor.panel().completions().items.size(), 3u);

    // Up and Down move the selection; Escape closes.
    EXPECT_EQ(editor.panel().selectedItemID(), 100);
    QTest::keyClick(editor.view.get(), Qt::Key_Down);
    QTest::keyClick(editor.view.get(), Qt::Key_Down);
    QTest::keyClick(editor.view.get(), Qt::Key_Down);
    EXPECT_EQ(editor.panel().selectedRow(), 2);
    QTest::keyClick(editor.view.get(), Qt::Key_Up);
    EXPECT_EQ(editor.panel().selectedRow(), 1);
    EXPECT_EQ(editor.view->text(), "FROM ");
    QTest::keyClick(editor.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(editor.panel().isVisible());

    // Deleting back into a word asks again (incomplete); deleting its last letter closes.
    editor.type("us");
    editor.advance(216ms);
    ASSERT_TRUE(editor.panel().isVisible());
    const size_t before = editor.requests();
    QTest::keyClick(editor.view.get(), Qt::Key_Backspace);
    editor.settle();
    editor.advance(16ms);
    EXPECT_EQ(editor.requests(), before + 1);
    EXPECT_EQ(editor.service->requests.back().trigger, CompletionTrigger::incomplete);
    QTest::keyClick(editor.view.get(), Qt::Key_Backspace);
    editor.settle();
    EXPECT_FALSE(editor.panel().isVisible());

    // "(" with the panel hidden asks nothing.
    editor.type("(");
    editor.advance(300ms);
    EXPECT_EQ(editor.requests(), before + 1);

    // Pasting never opens the panel.
    QApplication::clipboard()->setText("users u");
    editor.view->paste();
    editor.settle();
    editor.advance(300ms);
    EXPECT_EQ(editor.requests(), before + 1);

    // The command toggles, and closing cancels a pending request.
    editor.view->completionAction();
    editor.advance(16ms);
    EXPECT_TRUE(editor.panel().isVisible());
    editor.type("s");
    editor.view->completionAction();
    EXPECT_FALSE(editor.panel().isVisible());
    const size_t afterToggle = editor.requests();
    editor.advance(300ms);
    EXPECT_EQ(editor.requests(), afterToggle);

    // A click in the text closes the panel.
    editor.view->completionAction();
    editor.advance(16ms);
    ASSERT_TRUE(editor.panel().isVisible());
    QTest::mouseClick(editor.view->viewport(), Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_FALSE(editor.panel().isVisible());
}

// The host dismisses when it is done with the text (a run): the open panel closes, and nothing
// typed before, whether asked for already or still to be checked, opens it afterwards.
TEST(CompletionTriggeringTest, ADismissalEndsTheOpenPanelAndEveryEarlierEdit)
{
    Editor editor;
    editor.type("FROM ");
    editor.advance(16ms);
    ASSERT_TRUE(editor.panel().isVisible());
    editor.view->dismissCompletions();
    EXPECT_FALSE(editor.panel().isVisible());

    struct Case {
        const char *typed;
        bool settleFirst; // the edit's check ran and its request waits; else the check is still queued
    };
    for (const Case c : {Case{"use", true}, Case{"us", true}, Case{"use", false}, Case{".", false}}) {
        const size_t before = editor.requests();
        QTest::keyClicks(editor.view.get(), QString::fromLatin1(c.typed));
        if (c.settleFirst)
            editor.settle();
        editor.view->dismissCompletions();
        editor.settle(); // a queued check runs here, before the clock moves on
        editor.advance(300ms);
        EXPECT_EQ(editor.requests(), before) << c.typed << " " << c.settleFirst;
        EXPECT_FALSE(editor.panel().isVisible()) << c.typed << " " << c.settleFirst;
    }
    // Typing afterwards asks again.
    editor.type(" u");
    editor.advance(216ms);
    EXPECT_TRUE(editor.panel().isVisible());
}

// Escape closes the open panel for the keys typed before it too: a request they started, whether
// still waiting to be sent or sent and not yet answered, opens nothing once it is done.
TEST(CompletionTriggeringTest, EscapeEndsTheRequestsOfTheKeysBeforeIt)
{
    Editor editor;
    for (const bool sent : {false, true}) {
        editor.view->setText("FROM ");
        editor.view->setSelectedRanges({{5, 0}});
        editor.view->completionAction();
        editor.advance(16ms);
        ASSERT_TRUE(editor.panel().isVisible()) << sent;
        editor.service->hold = sent;
        editor.type("u");
        if (sent) {
            editor.advance(16ms);
            ASSERT_EQ(editor.service->heldCount(), 1u);
        }
        QTest::keyClick(editor.view.get(), Qt::Key_Escape);
        editor.settle();
        EXPECT_FALSE(editor.panel().isVisible()) << sent;
        if (sent)
            editor.service->release(0);
        editor.advance(300ms);
        EXPECT_FALSE(editor.panel().isVisible()) << "the answer for the keys before Escape opened the panel again, sent: " << sent;
        editor.service->hold = false;
    }
    // Typing afterwards asks again.
    editor.type("s");
    editor.advance(216ms);
    EXPECT_TRUE(editor.panel().isVisible());
}

TEST(CompletionTriggeringTest, WithoutAServiceNothingIsAsked)
{
    Editor editor(false);
    editor.type("SELECT u.");
    editor.view->completionAction();
    editor.view->infoAction();
    editor.advance(1000ms);
    EXPECT_EQ(editor.requests(), 0u);
    EXPECT_FALSE(editor.panel().isVisible());
    EXPECT_EQ(editor.view->infoPopover(), nullptr);
}

TEST(CompletionTriggeringTest, InfoPopoverShowsTheAnswerUnderItsAnchor)
{
    Editor editor;
    editor.view->setText("SELECT users");
    editor.view->setSelectedRanges({{7, 5}});
    // No answer, or a failure: nothing is shown.
    editor.view->infoAction();
    editor.service->failInfo = true;
    editor.view->infoAction();
    editor.settle();
    EXPECT_EQ(editor.view->infoPopover(), nullptr);
    ASSERT_EQ(editor.service->infoRequests, (std::vector<int>{7, 7}));

    editor.service->failInfo = false;
    editor.service->infoAnswer = InfoAnswer{[] { return new QLabel("users: 2 columns"); }, std::nullopt};
    editor.view->infoAction();
    editor.settle();
    QPointer<InfoPopover> popover = editor.view->infoPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->width(), 450); // 0.75 x the 600-point window
    EXPECT_EQ(popover->height(), 495);
    const QRectF line = editor.view->firstRectForCharacterRange({7, 5});
    EXPECT_EQ(popover->pos(), QPoint(int(line.left()), int(line.bottom()) + 1));

    // A wide window gives at most 500; a new popover replaces the old one.
    editor.view->resize(1000, 400);
    editor.service->infoAnswer->anchor = TextRange{0, 6};
    editor.view->infoAction();
    editor.settle();
    EXPECT_TRUE(popover.isNull());
    ASSERT_NE(editor.view->infoPopover(), nullptr);
    EXPECT_EQ(editor.view->infoPopover()->width(), 500);
    EXPECT_EQ(editor.view->infoPopover()->pos().x(), int(editor.view->firstRectForCharacterRange({0, 6}).left()));
    editor.view->infoPopover()->close();
}

TEST(CompletionTriggeringTest, TheControllersActionsRunTheCommands)
{
    auto service = std::make_shared<test::ScriptedCompletionService>();
    service->answer = [service](const test::ScriptedCompletionService::Request &) {
        CompletionList list;
        list.items.push_back(test::rankedItem(*service, 1, 0, "users", Kind::table));
        return list;
    };
    service->infoAnswer = InfoAnswer{[] { return new QLabel("users"); }, std::nullopt};
    CodeEditorViewController controller(LanguageDefinition::sql(service), Theme::defaultLight(),
                                        LayoutConfiguration::standard(), IndentationConfiguration::standard());
    controller.view()->resize(600, 300);
    controller.view()->show();
    test::VirtualClock clock;
    controller.codeView()->setCompletionClock(clock);
    controller.setText("SELECT * FROM us");
    controller.setSelections({{16, 0}});
    ASSERT_TRUE(controller.currentActions().completions && controller.currentActions().info);
    controller.currentActions().completions();
    clock.advance(16ms);
    EXPECT_TRUE(controller.codeView()->completionPanel()->isVisible());
    controller.currentActions().completions(); // toggles
    EXPECT_FALSE(controller.codeView()->completionPanel()->isVisible());
    controller.currentActions().info();
    ASSERT_NE(controller.codeView()->infoPopover(), nullptr);
    controller.codeView()->infoPopover()->close();
}

/*
 * Drives a notebook's empty prompt with synthetic keys and clipboard data, then checks what
 * reaches the controller. Tests that need connections store them first, then call open() and build
 * the prompt on the controller it returns, since the starting selection comes from what that
 * controller holds. Text goes in through the real text view, and a sent request is read back from
 * the controller's pending message and connections. Menus are answered from a timer, because the
 * call that opens one returns after the menu has closed.
 */
#include "Views/Notebook/EmptyState/NotebookEmptyStateController.h"

#include "Models/Connection.h"
#include "Shared/Palette.h"

#include "support/TestSupport.h"
#include "ui/Views/Notebook/NotebookStoreFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using namespace vorn;

namespace {

// Runs several passes, because handling one batch of events can post another, such as a layout
// after a resize. It does not wait for time to pass, so a timer that is not yet due stays pending.
void settle()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

class NotebookEmptyStateTest : public test::NotebookStoreFixture {
protected:
    std::shared_ptr<Connection> storeConnection(const QString &name)
    {
        auto connection = std::make_shared<Connection>(DatabaseType::postgres, QStringLiteral("postgresql://u@127.0.0.1:5432/") + name,
                                                       name, ConnectionColor::blue, ConnectionEnvironment::local, std::nullopt);
        // Saved at once, so that a controller opened afterwards finds the connection in the store.
        writer->insert(connection);
        writer->save();
        return connection;
    }
    void showPrompt(NotebookEmptyStateController &prompt)
    {
        prompt.resize(800, 600);
        prompt.show();
        // Keyboard focus takes effect in an active window, so the activation and its events come
        // before the text view asks for focus.
        prompt.activateWindow();
        settle();
        prompt.inputTextView()->textView()->setFocus();
    }
    QTextEdit *input(NotebookEmptyStateController &prompt) { return prompt.inputTextView()->textView(); }

    // While the next menu is open, picks its `index`th item with the keyboard: Down, then Return.
    static void pickWithReturnWhenMenuOpens(int index, bool *opened)
    {
        // Has to be armed before the menu is opened, as it fires while the opening call is still
        // running. The flag is written from there and must outlive the timer; it stays false if no
        // menu is up after 50 ms.
        QTimer::singleShot(50, [index, opened] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            *opened = menu != nullptr;
            if (!menu)
                return;
            // A freshly opened menu has no current item, so reaching an item takes index + 1
            // presses: for index 1 the first Down lands on item 0, the second on item 1.
            for (int i = 0; i <= index; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
};

TEST_F(NotebookEmptyStateTest, SendingHandsTheTrimmedRequestAndConnectionToTheAgentPanel)
{
    auto sales = storeConnection(QStringLiteral("Sales"));
    auto controller = open();
    NotebookEmptyStateController prompt(*controller);
    showPrompt(prompt);
    // The selection starts at the most recently opened connection.
    ASSERT_EQ(prompt.selectedConnections().size(), 1u);
    EXPECT_EQ(prompt.connectionButton()->shownName(), QStringLiteral("Sales"));

    // Blanks are not sent; Shift+Return breaks the line.
    QTest::keyClicks(input(prompt), QStringLiteral("   "));
    QTest::keyClick(input(prompt), Qt::Key_Return);
    EXPECT_FALSE(controller->pendingAgentMessage().has_value());
    QTest::keyClicks(input(prompt), QStringLiteral("top tracks"));
    QTest::keyClick(input(prompt), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(input(prompt), QStringLiteral("by sales  "));
    EXPECT_EQ(prompt.inputMessage(), QStringLiteral("   top tracks\nby sales  "));
    EXPECT_TRUE(prompt.sendButton()->isActive());

    QTest::keyClick(input(prompt), Qt::Key_Return);
    // Trimming touches the two ends: the three leading and two trailing blanks go, the line break
    // in the middle stays.
    EXPECT_EQ(controller->pendingAgentMessage(), QStringLiteral("top tracks\nby sales"));
    ASSERT_TRUE(controller->pendingAgentConnections().has_value());
    ASSERT_EQ(controller->pendingAgentConnections()->size(), 1u);
    EXPECT_EQ(controller->pendingAgentConnections()->front()->keychainId(), sales->keychainId());
    EXPECT_TRUE(controller->isRightSidebarVisible());
    EXPECT_TRUE(prompt.inputContainer()->isHidden());
    EXPECT_EQ(prompt.inputMessage(), QString());
    EXPECT_TRUE(prompt.showsPlaceholder());
    EXPECT_TRUE(prompt.selectedConnections().empty());
    EXPECT_FALSE(prompt.sendButton()->isActive());
}

TEST_F(NotebookEmptyStateTest, TheInputGrowsToItsLimitAndPastesPlainText)
{
    auto controller = open();
    NotebookEmptyStateController prompt(*controller);
    showPrompt(prompt);
    const int oneLine = prompt.inputTextView()->height();
    EXPECT_EQ(oneLine, prompt.inputTextView()->singleLineHeight());

    QMimeData rich;
    rich.setHtml(QStringLiteral("<b>bold</b> text"));
    rich.setText(QStringLiteral("bold text"));
    // The clipboard takes ownership of the object it is given, so this one is on the heap and is
    // not deleted here.
    auto *copied = new QMimeData;
    copied->setHtml(rich.html());
    copied->setText(rich.text());
    QApplication::clipboard()->setMimeData(copied);
    input(prompt)->paste();
    EXPECT_EQ(prompt.inputMessage(), QStringLiteral("bold text"));
    QTextCursor pasted(input(prompt)->document());
    // At position 2 the cursor reports the format of the character before it, the "o" of "bold",
    // which the HTML marks as bold.
    pasted.setPosition(2);
    EXPECT_LT(pasted.charFormat().fontWeight(), int(QFont::Bold)) << "pasted without its styling";

    // Three breaks give four lines, hence a height above three single lines. The forty further
    // breaks below go far past the limit, where the height must equal the maximum exactly.
    for (int line = 0; line < 3; ++line)
        QTest::keyClick(input(prompt), Qt::Key_Return, Qt::ShiftModifier);
    settle();
    EXPECT_GT(prompt.inputTextView()->height(), oneLine * 3);
    for (int line = 0; line < 40; ++line)
        QTest::keyClick(input(prompt), Qt::Key_Return, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(prompt.inputTextView()->height(), EmptyStateInputTextView::maximumHeight);
}

TEST_F(NotebookEmptyStateTest, AtStaysACharacterWithoutConnections)
{
    auto controller = open();
    NotebookEmptyStateController prompt(*controller);
    showPrompt(prompt);
    QTest::keyClicks(input(prompt), QStringLiteral("a@b"));
    EXPECT_EQ(prompt.inputMessage(), QStringLiteral("a@b"));
    EXPECT_FALSE(prompt.isConnectionMenuOpen());
    EXPECT_EQ(prompt.connectionButton()->shownName(), QStringLiteral("Connection"));
    prompt.connectionButtonTapped(); // nothing to pick: no menu, returns at once
    EXPECT_FALSE(prompt.suppressesNextReturnSend());
}

TEST_F(NotebookEmptyStateTest, AtOpensThePickerAboveItsButtonAndTheReturnThatPicksNeverSends)
{
    storeConnection(QStringLiteral("Sales"));
    auto inventory = storeConnection(QStringLiteral("Inventory"));
    auto controller = open();
    ASSERT_EQ(controller->connections().size(), 2u);
    NotebookEmptyStateController prompt(*controller);
    showPrompt(prompt);
    // Read from the controller, so the test does not depend on how its list is ordered.
    const QString first = controller->connections()[0]->name();
    const QString second = controller->connections()[1]->name();

    // An "@" inside a word opens the picker and is removed; Return picks the second item.
    QTest::keyClicks(input(prompt), QStringLiteral("mail"));
    bool opened = false;
    pickWithReturnWhenMenuOpens(1, &opened);
    QTest::keyClicks(input(prompt), QStringLiteral("@"));
    EXPECT_TRUE(opened);
    EXPECT_EQ(prompt.inputMessage(), QStringLiteral("mail"));
    EXPECT_FALSE(controller->pendingAgentMessage().has_value()) << "the picking Return sent nothing";
    EXPECT_EQ(prompt.connectionButton()->shownName(), second);
    // Global y grows downwards, so the menu's recorded position must lie more than 6 pixels above
    // the button's top, with the same x.
    const QPoint buttonTop = prompt.connectionButton()->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(prompt.lastMenuPosition().x(), buttonTop.x());
    EXPECT_LT(prompt.lastMenuPosition().y(), buttonTop.y() - 6);

    // Picking the selected connection again clears the selection.
    pickWithReturnWhenMenuOpens(1, &opened);
    prompt.connectionButtonTapped();
    EXPECT_TRUE(prompt.selectedConnections().empty());
    EXPECT_EQ(prompt.connectionButton()->shownName(), QStringLiteral("Connection"));

    // Picking another connection makes it the only one.
    pickWithReturnWhenMenuOpens(0, &opened);
    prompt.connectionButtonTapped();
    ASSERT_EQ(prompt.selectedConnections().size(), 1u);
    EXPECT_EQ(prompt.selectedConnections().front()->name(), first);
    // Runs what closing the menu left in the queue, so that the next Return counts as a new one
    // and not as the one that picked.
    settle();
    QTest::keyClick(input(prompt), Qt::Key_Return);
    EXPECT_TRUE(controller->pendingAgentMessage().has_value()) << "a later Return sends";
    Q_UNUSED(inventory)
}

TEST_F(NotebookEmptyStateTest, LongConnectionNamesKeepTheButtonAtMost146Wide)
{
    storeConnection(QStringLiteral("A very long connection name that goes on and on"));
    auto controller = open();
    NotebookEmptyStateController prompt(*controller);
    EXPECT_EQ(prompt.connectionButton()->width(), 146);
}

// The prompt's placeholder and its badge take the colours of an appearance chosen after the
// prompt was made, both ways.
TEST_F(NotebookEmptyStateTest, ThePlaceholderAndBadgeFollowAChangeOfAppearance)
{
    auto controller = open();
    // Each prompt first sees a change away from the appearance it was made in, then the change
    // back: one made light goes dark, then light.
    for (const bool madeDark : {false, true}) {
        SCOPED_TRACE(madeDark ? "made dark" : "made light");
        Palette::shared().setApplicationAppearance(madeDark);
        NotebookEmptyStateController prompt(*controller);
        QLabel *placeholder = nullptr;
        QLabel *badge = nullptr;
        for (QLabel *label : prompt.findChildren<QLabel *>()) {
            if (label->text() == u"Ask a data question...")
                placeholder = label;
            if (label->text() == u"BETA")
                badge = label;
        }
        ASSERT_TRUE(placeholder && badge);
        for (const bool dark : {!madeDark, madeDark}) {
            Palette::shared().setApplicationAppearance(dark);
            // A label paints its text with WindowText, so the placeholder colour is expected in
            // that role and not under PlaceholderText.
            EXPECT_EQ(placeholder->palette().color(QPalette::WindowText),
                      Palette::widgetPalette(dark).color(QPalette::PlaceholderText)) << (dark ? "dark" : "light");
            EXPECT_EQ(badge->palette().color(QPalette::WindowText), Color::primaryButton(dark)) << (dark ? "dark" : "light");
        }
    }
    // The palette is shared by the whole process, so the forced appearance is dropped here, or
    // later tests would inherit it.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace

/*
 * Checks the keyboard shortcuts card from its text through to its use. The listed sections are
 * compared with a fixed table, a selection of those shortcuts is sent through the keymap as key
 * events, and the pane must show one badge per listed row. The last test opens the whole settings
 * window and reaches and scrolls the card with keys alone. A changed shortcut therefore has to be
 * updated in the table here and, where it is listed, among the key events.
 */
#include "Shared/FocusRing.h"
#include "Shared/Keymap.h"
#include "Views/Settings/KeymapSettingsContent.h"
#include "Views/Settings/KeymapSettingsView.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsSplitViewController.h"
#include "Views/Settings/SettingsWindowController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vorn;

TEST(KeymapSettingsContent, ListsTheCardAsTheKeymapBindsItHere)
{
    // Written out in full and in display order, so a moved, renamed or rebound row fails.
    const std::vector<KeymapShortcutSection> expected{
        {"Query Execution", {{"Run Query", "Ctrl+Return"}, {"Refresh", "Ctrl+R"}}},
        {"Data Table",
         {{"Insert Row", "Ctrl+I"},
          {"Delete Row", "Backspace"},
          {"Edit / Quick Look", "Ctrl+Return"},
          {"Save Changes", "Ctrl+S"},
          {"Copy", "Ctrl+C"}}},
        {"Navigation",
         {{"Switch Connection", "Ctrl+Shift+K"},
          {"Switch Database", "Ctrl+K"},
          {"Window 1-9", "Ctrl+Alt+1-9"},
          {"Next Window", "Ctrl+`"},
          {"Previous Window", "Ctrl+Shift+`"},
          {"Find Tables", "Ctrl+P"},
          {"New Connection", "Ctrl+Shift+N"},
          {"Close Tab or Connection", "Ctrl+W"},
          {"Previous Tab", "Ctrl+Shift+[ or Ctrl+Alt+Left"},
          {"Next Tab", "Ctrl+Shift+] or Ctrl+Alt+Right"},
          {"Previous Page", "Ctrl+Left"},
          {"Next Page", "Ctrl+Right"}}},
        {"View", {{"Toggle Sidebar", "Ctrl+["}, {"Toggle Row Details", "Ctrl+]"}, {"Enter Full Screen", "F11"}}},
        {"AI", {{"AI Command in Query Editor", "Ctrl+L"}}},
    };
    const auto &sections = KeymapSettingsContent::sections();
    // The sizes are ASSERTs because the loops index both lists by the expected length.
    ASSERT_EQ(sections.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sections[i].title, expected[i].title);
        ASSERT_EQ(sections[i].items.size(), expected[i].items.size()) << sections[i].title.toStdString();
        for (size_t j = 0; j < expected[i].items.size(); ++j) {
            EXPECT_EQ(sections[i].items[j].action, expected[i].items[j].action);
            EXPECT_EQ(sections[i].items[j].shortcut, expected[i].items[j].shortcut) << expected[i].items[j].action.toStdString();
        }
    }
}

TEST(KeymapSettingsContent, ShownKeysAreTheKeysThatWork)
{
    // Each shown text, pressed as the person reads it, is the command's own key.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyCommand command;
    };
    // With Shift held, the key event carries the shifted character: what is shown as Ctrl+Shift+[
    // arrives as a left brace. The backquote with Shift is listed both as a tilde and as itself,
    // and either form must trigger previousWindow.
    const Case cases[] = {
        {Qt::Key_BraceLeft, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::previousTabAlternate},
        {Qt::Key_BracketLeft, Qt::ControlModifier, KeyCommand::toggleSidebar},
        {Qt::Key_BracketRight, Qt::ControlModifier, KeyCommand::toggleRowDetails},
        {Qt::Key_Comma, Qt::ControlModifier, KeyCommand::showSettings},
        {Qt::Key_QuoteLeft, Qt::ControlModifier, KeyCommand::nextWindow},
        {Qt::Key_AsciiTilde, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::previousWindow},
        {Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::previousWindow},
        {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::newConnection},
        {Qt::Key_P, Qt::ControlModifier, KeyCommand::commandPalette},
        {Qt::Key_F11, Qt::NoModifier, KeyCommand::toggleFullScreen},
    };
    for (const Case &c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_TRUE(Keymap::matches(&event, c.command)) << Keymap::binding(c.command).documentedKeys;
    }
    // The opposite direction: a brace is shown as Shift with its bracket, although no Shift
    // modifier was passed in.
    EXPECT_EQ(Keymap::displayText(Qt::ControlModifier | Qt::Key_BraceRight), "Ctrl+Shift+]");
}

TEST(KeymapSettingsView, ShowsEachSectionWithOneBadgePerRow)
{
    KeymapSettingsView view;
    QStringList titles;
    // Each card carries its section title as its object name, and the order found must be that of
    // the list.
    for (const auto *card : view.findChildren<SettingsFormSection *>())
        titles << card->objectName();
    EXPECT_EQ(titles, (QStringList{"Query Execution", "Data Table", "Navigation", "View", "AI"}));
    QStringList badges;
    for (const auto *badge : view.findChildren<KeymapShortcutBadge *>())
        badges << badge->text();
    // The rows of the five sections together: 2 + 5 + 12 + 3 + 1. A row with two shortcuts, joined
    // by "or", still has a single badge.
    EXPECT_EQ(badges.size(), 23);
    EXPECT_TRUE(badges.contains("Ctrl+Shift+[ or Ctrl+Alt+Left"));
}

// By keyboard alone: the pane chosen in the list with the arrows, Tab reaches the card (ringed,
// as the application rings focus), and Page Down scrolls it to its last row and Up back.
TEST(KeymapSettingsView, TheCardScrollsByKeyboard)
{
    FocusRing::install();
    // Declared before the controller, so the window is destroyed first and the focus ring is
    // uninstalled after it, even when an ASSERT ends the test early.
    const auto uninstall = qScopeGuard([] { FocusRing::uninstall(); });
    SettingsWindowController controller;
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QApplication::setActiveWindow(controller.window());
    QListWidget *panes = controller.splitViewController()->sidebar();
    panes->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panes->hasFocus(); }));
    // Two steps down from General, past Account, to Keymap.
    QTest::keyClick(panes, Qt::Key_Down);
    QTest::keyClick(panes, Qt::Key_Down);
    SettingsForm *card = nullptr;
    // The condition also fills in card, so once it holds the pane is visible and the pointer is
    // set.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto *pane = controller.window()->findChild<KeymapSettingsView *>();
        return pane && pane->isVisible() && (card = pane->findChild<SettingsForm *>()) != nullptr;
    }));
    QScrollBar *scroll = card->verticalScrollBar();
    // The scroll range is known only after layout. Without a range the card could not move, and
    // the scrolling checks below would mean nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->maximum() > 0; })) << "the card is taller than the window";

    QTest::keyClick(panes, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->hasFocus(); })) << QApplication::focusWidget()->objectName().toStdString();
    EXPECT_NE(FocusRing::ringOver(card), nullptr);
    QTest::keyClick(card, Qt::Key_PageDown);
    EXPECT_GT(scroll->value(), 0);
    // One page may not reach the end, so it keeps paging, but at most ten more times so that a
    // card that doesn't move can't loop forever.
    for (int i = 0; i < 10 && scroll->value() < scroll->maximum(); ++i)
        QTest::keyClick(card, Qt::Key_PageDown);
    EXPECT_EQ(scroll->value(), scroll->maximum());
    const int bottom = scroll->value();
    QTest::keyClick(card, Qt::Key_Up);
    // Up must move away from the last row, by however little.
    EXPECT_LT(scroll->value(), bottom);
    controller.window()->close();
}

/*
 * Tests the shortcut table twice over: first for collisions between its own entries, then by
 * sending hand-made key presses through the lookups and comparing the answers. The key events come
 * from one helper, and the tests keep no state between them, so they can run in any order.
 */
#include "Shared/Keymap.h"

#include <QKeyEvent>
#include <QSet>

#include <gtest/gtest.h>

namespace vorn {
namespace {

QKeyEvent press(int key, Qt::KeyboardModifiers modifiers)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers);
}

TEST(Keymap, NoTwoCommandsShareAKeyInOneScopeAndApplicationKeysAreUnique)
{
    QSet<int> commands;
    for (const KeyBinding &a : Keymap::bindings()) {
        EXPECT_FALSE(commands.contains(int(a.command))) << a.documentedKeys << " bound twice";
        commands.insert(int(a.command));
        // One chord per binding: a two-step sequence or an empty one ends the test here, because
        // the comparison below takes two equal sequences as the same key press.
        ASSERT_EQ(a.sequence.count(), 1) << a.documentedKeys;
        for (const KeyBinding &b : Keymap::bindings()) {
            // The address comparison skips an entry meeting itself, which works while both loops
            // walk the same stored table; with a fresh copy per call an entry would clash with its
            // own twin.
            if (&a == &b || a.sequence != b.sequence)
                continue;
            EXPECT_NE(a.scope, b.scope) << a.documentedKeys << " and " << b.documentedKeys;
            // Pairs are met in both orders, so testing a's scope also covers b.
            EXPECT_NE(a.scope, KeyScope::application) << a.documentedKeys << " also in another scope";
        }
    }
}

TEST(Keymap, EventsMatchTheirCommands)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyCommand command;
        bool matches;
    };
    // Modifiers have to match exactly: Ctrl+K is switchDatabase, adding Shift makes it goHome, and
    // adding Alt stops it matching switchDatabase. The keypad flag is the exception, since
    // Ctrl+Enter on the keypad still runs the query.
    const Case cases[] = {
        {Qt::Key_K, Qt::ControlModifier, KeyCommand::switchDatabase, true},
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::switchDatabase, false},
        {Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::goHome, true},
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, KeyCommand::switchDatabase, false},
        // Shift+[ arrives as {: Command-Shift-[ is pressed as Ctrl+Shift+{.
        {Qt::Key_BraceLeft, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::previousTabAlternate, true},
        {Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::nextTabAlternate, true},
        {Qt::Key_3, Qt::ControlModifier | Qt::AltModifier, KeyCommand::selectWindow3, true},
        {Qt::Key_3, Qt::ControlModifier, KeyCommand::selectWindow3, false},
        {Qt::Key_3, Qt::ControlModifier, KeyCommand::selectTab3, true},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, KeyCommand::runQuery, true},
        {Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::clearFilter, true},
        {Qt::Key_Escape, Qt::NoModifier, KeyCommand::dismissSheet, true},
    };
    for (const Case &c : cases) {
        const QKeyEvent event = press(c.key, c.modifiers);
        EXPECT_EQ(Keymap::matches(&event, c.command), c.matches)
            << Keymap::binding(c.command).documentedKeys << " by " << QKeySequence(Keymap::combination(&event)).toString().toStdString();
    }
    // The scope picks the command: Ctrl+K matched switchDatabase above, yet emptyState gives its
    // own command, and dataGrid gives null instead of falling back to another scope.
    const QKeyEvent k = press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_NE(Keymap::find(&k, KeyScope::emptyState), nullptr);
    EXPECT_EQ(Keymap::find(&k, KeyScope::emptyState)->command, KeyCommand::emptyStateSwitchDatabase);
    EXPECT_EQ(Keymap::find(&k, KeyScope::dataGrid), nullptr);
}

TEST(Keymap, LinuxEditingKeysWinInTextInputs)
{
    const std::pair<int, Qt::KeyboardModifiers> editing[] = {
        {Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier},
        {Qt::Key_Backspace, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Home, Qt::NoModifier}};
    for (const auto &[key, modifiers] : editing) {
        const QKeyEvent event = press(key, modifiers);
        EXPECT_TRUE(Keymap::isTextEditingKey(&event)) << QKeySequence(key | modifiers).toString().toStdString();
    }
    // Alt tips the balance: Ctrl+Left above belongs to the text input, while Ctrl+Alt+Left is left
    // to the commands.
    const std::pair<int, Qt::KeyboardModifiers> commands[] = {
        {Qt::Key_K, Qt::ControlModifier}, {Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_1, Qt::ControlModifier | Qt::AltModifier}, {Qt::Key_W, Qt::ControlModifier}};
    for (const auto &[key, modifiers] : commands) {
        const QKeyEvent event = press(key, modifiers);
        EXPECT_FALSE(Keymap::isTextEditingKey(&event)) << QKeySequence(key | modifiers).toString().toStdString();
    }
}

} // namespace
} // namespace vorn

/*
 * Holds one table of key bindings and answers from it which command a key event presses and how a
 * key is written for people. Events first pass through combination(), which folds keypad and
 * layout differences into the form the table is written in; only then are they compared with a
 * row. Rows are found by command or by scope, in scans from the front that stop at the first hit.
 * The table is built on first use and not changed afterwards, so references and pointers to its
 * rows stay valid while the program runs.
 */
#include "Shared/Keymap.h"

#include <QKeyEvent>
#include <QStringList>

#include <array>
#include <cstdlib>

namespace vorn::Keymap {

namespace {

using enum KeyCommand;
using enum KeyScope;

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;

// Taking a QKeyCombination means every row holds a sequence of exactly one chord, which the code
// reading element 0 relies on. The text is kept as a bare pointer, so it must outlive the table;
// string literals do.
KeyBinding bind(KeyCommand command, KeyScope scope, QKeyCombination keys, const char *documentedKeys)
{
    return {command, scope, QKeySequence(keys), documentedKeys};
}

const std::vector<KeyBinding> &table()
{
    // The lambda runs once, on the first call. Later calls return the same vector, which must not
    // grow after that, or row addresses already handed out would dangle.
    static const std::vector<KeyBinding> rows = [] {
        std::vector<KeyBinding> r{
            bind(quit, application, Ctrl | Qt::Key_Q, "Command-Q"),
            bind(goHome, application, Ctrl | Shift | Qt::Key_K, "Command-Shift-K"),
            bind(showSettings, application, Ctrl | Qt::Key_Comma, "Command-,"),
            bind(toggleSidebar, application, Ctrl | Qt::Key_BracketLeft, "Command-["),
            bind(toggleRowDetails, application, Ctrl | Qt::Key_BracketRight, "Command-]"),
            // Windows in the order they were made, round from the last to the first.
            bind(nextWindow, application, Ctrl | Qt::Key_QuoteLeft, "Command-`"),
            bind(previousWindow, application, Ctrl | Qt::Key_AsciiTilde, "Command-Shift-`"),
            bind(newConnection, application, Ctrl | Shift | Qt::Key_N, "Command-Shift-N"),
            // The desktop's own full-screen key, in place of Control-Command-F.
            bind(toggleFullScreen, application, QKeyCombination(Qt::Key_F11), "Control-Command-F"),
            bind(switchDatabase, connectionWindow, Ctrl | Qt::Key_K, "Command-K"),
            bind(closeWindowOrConnection, connectionWindow, Ctrl | Qt::Key_W, "Command-W"),
            bind(closeTab, documentTabs, Ctrl | Qt::Key_W, "Command-W"),
            bind(closeNotebookWindow, notebookWindow, Ctrl | Qt::Key_W, "Command-W"),
            bind(toggleAgentPanel, notebookWindow, Ctrl | Qt::Key_E, "Command-E"),
            bind(newQueryTab, documentTabs, Ctrl | Qt::Key_T, "Command-T"),
            bind(previousTab, documentTabs, Ctrl | Alt | Qt::Key_Left, "Command-Option-Left"),
            bind(nextTab, documentTabs, Ctrl | Alt | Qt::Key_Right, "Command-Option-Right"),
            bind(previousTabAlternate, documentTabs, Ctrl | Qt::Key_BraceLeft, "Command-Shift-["),
            bind(nextTabAlternate, documentTabs, Ctrl | Qt::Key_BraceRight, "Command-Shift-]"),
            // This desktop's own tab keys, beside the designed ones.
            bind(previousTabDesktop, documentTabs, Ctrl | Shift | Qt::Key_Tab, "Control-Shift-Tab"),
            bind(nextTabDesktop, documentTabs, Ctrl | Qt::Key_Tab, "Control-Tab"),
            bind(previousTabPage, documentTabs, Ctrl | Qt::Key_PageUp, "Control-Page Up"),
            bind(nextTabPage, documentTabs, Ctrl | Qt::Key_PageDown, "Control-Page Down"),
            bind(emptyStateSwitchDatabase, emptyState, Ctrl | Qt::Key_K, "Command-K"),
            bind(emptyStateNewQueryTab, emptyState, Ctrl | Qt::Key_T, "Command-T"),
            bind(commit, tableTab, Ctrl | Qt::Key_S, "Command-S"),
            bind(refresh, tableTab, Ctrl | Qt::Key_R, "Command-R"),
            bind(toggleFilter, tableTab, Ctrl | Qt::Key_F, "Command-F"),
            bind(newRecord, tableTab, Ctrl | Qt::Key_I, "Command-I"),
            bind(commandPalette, tableTab, Ctrl | Qt::Key_P, "Command-P"),
            bind(aiSearch, tableTab, Ctrl | Qt::Key_L, "Command-L"),
            bind(switchViewMode, tableTab, Ctrl | Qt::Key_E, "Command-E"),
            // Command-Shift-N is New Connection in every window; a field is inserted as a row is,
            // with Shift.
            bind(newField, tableTab, Ctrl | Shift | Qt::Key_I, "Command-Shift-N"),
            bind(clearFilter, tableTab, Ctrl | Shift | Qt::Key_Backspace, "Command-Shift-Delete"),
            // A focused text input keeps these for moving by word.
            bind(previousPage, tableTab, Ctrl | Qt::Key_Left, "Command-Left"),
            bind(nextPage, tableTab, Ctrl | Qt::Key_Right, "Command-Right"),
            bind(gridCopy, dataGrid, Ctrl | Qt::Key_C, "Command-C"),
            bind(gridPaste, dataGrid, Ctrl | Qt::Key_V, "Command-V"),
            bind(gridUndo, dataGrid, Ctrl | Qt::Key_Z, "Command-Z"),
            bind(gridQuickLook, dataGrid, Ctrl | Qt::Key_Return, "Command-Return"),
            bind(findTables, sidebar, Ctrl | Shift | Qt::Key_F, "Shift-Command-F"),
            // Shift-Command-N is New Connection in every window.
            bind(sidebarAdd, sidebar, Ctrl | Alt | Qt::Key_N, "Shift-Command-N"),
            bind(searchWorkspace, home, Ctrl | Qt::Key_F, "Command-F"),
            bind(runQuery, sqlEditor, Ctrl | Qt::Key_Return, "Command-Return"),
            bind(formatQuery, sqlEditor, Ctrl | Qt::Key_I, "Command-I"),
            bind(openAICommandPrompt, sqlEditor, Ctrl | Qt::Key_L, "Command-L"),
            bind(editorSwitchDatabase, sqlEditor, Ctrl | Qt::Key_K, "Command-K"),
            bind(rejectAISuggestion, sqlEditor, QKeyCombination(Qt::Key_Escape), "Escape"),
            bind(generateCommand, aiPrompt, Ctrl | Qt::Key_Return, "Command-Return"),
            bind(dismissAICommandPrompt, aiPrompt, QKeyCombination(Qt::Key_Escape), "Escape"),
            bind(saveFunction, functionEditor, Ctrl | Qt::Key_S, "Command-S"),
            bind(dismissSheet, sheet, QKeyCombination(Qt::Key_Escape), "Escape"),
            bind(wordLeft, textInput, Ctrl | Qt::Key_Left, "Option-Left"),
            bind(wordRight, textInput, Ctrl | Qt::Key_Right, "Option-Right"),
            bind(deleteWordBackward, textInput, Ctrl | Qt::Key_Backspace, "Option-Delete"),
            bind(lineStart, textInput, QKeyCombination(Qt::Key_Home), "Command-Left"),
            bind(lineEnd, textInput, QKeyCombination(Qt::Key_End), "Command-Right"),
        };
        // Option-Command-1 to 9 pick a window, Command-1 to 9 a document tab.
        for (int n = 0; n < 9; ++n) {
            // Qt numbers the digit keys consecutively, so n = 4 gives Key_5, and the same n picks
            // the matching text from the arrays below.
            const auto digit = Qt::Key(Qt::Key_1 + n);
            static const std::array<const char *, 9> windowNames{
                "Option-Command-1", "Option-Command-2", "Option-Command-3", "Option-Command-4",
                "Option-Command-5", "Option-Command-6", "Option-Command-7", "Option-Command-8",
                "Option-Command-9"};
            static const std::array<const char *, 9> tabNames{
                "Command-1", "Command-2", "Command-3", "Command-4", "Command-5",
                "Command-6", "Command-7", "Command-8", "Command-9"};
            // Relies on selectWindow1 to selectWindow9 standing next to each other in the enum: n
            // = 2 gives selectWindow3 on Ctrl+Alt+3. An enumerator inserted between them would
            // still compile but shift the commands.
            r.push_back(bind(KeyCommand(int(selectWindow1) + n), application, Ctrl | Alt | digit,
                             windowNames[size_t(n)]));
            // The same arithmetic needs selectTab1 to selectTab9 in one run. Alt is all that
            // separates these keys from the window keys above.
            r.push_back(bind(KeyCommand(int(selectTab1) + n), documentTabs, Ctrl | digit,
                             tabNames[size_t(n)]));
        }
        return r;
    }();
    return rows;
}

// Keys whose character is typed with Shift on common layouts: Shift chose the character.
bool isShiftedSymbol(int key)
{
    switch (key) {
    case Qt::Key_BraceLeft: case Qt::Key_BraceRight: case Qt::Key_Bar: case Qt::Key_Colon:
    case Qt::Key_QuoteDbl: case Qt::Key_Less: case Qt::Key_Greater: case Qt::Key_Question:
    case Qt::Key_AsciiTilde: case Qt::Key_Exclam: case Qt::Key_At: case Qt::Key_NumberSign:
    case Qt::Key_Dollar: case Qt::Key_Percent: case Qt::Key_AsciiCircum: case Qt::Key_Ampersand:
    case Qt::Key_Asterisk: case Qt::Key_ParenLeft: case Qt::Key_ParenRight: case Qt::Key_Underscore:
    case Qt::Key_Plus:
        return true;
    // Letters, digits, Tab and the arrows keep their Shift, so Ctrl+Shift+K stays distinct from
    // Ctrl+K.
    default:
        return false;
    }
}

} // namespace

std::span<const KeyBinding> bindings()
{
    return table();
}

// Ends the program when the command has no row, so a new enumerator and its row belong in the same
// change.
const KeyBinding &binding(KeyCommand command)
{
    for (const KeyBinding &row : table()) {
        if (row.command == command)
            return row;
    }
    std::abort(); // every command has a row: a test walks them all
}

QKeySequence sequence(KeyCommand command)
{
    return binding(command).sequence;
}

// Comparison with the table is exact, so any difference left in here makes a binding miss. The
// Shift step at the end must stay last, because the bracket step before it still reads Shift.
QKeyCombination combination(const QKeyEvent *event)
{
    // Keypad keys carry an extra flag that no row has; with it, Ctrl+Enter on the keypad would not
    // equal Ctrl+Return.
    Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    int key = event->key();
    // Enter on the keypad is Return for every binding.
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // Shift+Tab arrives as Backtab.
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    // Some layouts report the unshifted key with Shift held: Ctrl+Shift+` is Ctrl+~.
    if (modifiers & Qt::ShiftModifier) {
        // Covers the three shifted characters the table binds. Ctrl+Shift with BracketLeft becomes
        // BraceLeft here and loses Shift below, giving the Ctrl+{ of previousTabAlternate; a
        // layout that reports the brace itself ends at the same value.
        if (key == Qt::Key_QuoteLeft)
            key = Qt::Key_AsciiTilde;
        else if (key == Qt::Key_BracketLeft)
            key = Qt::Key_BraceLeft;
        else if (key == Qt::Key_BracketRight)
            key = Qt::Key_BraceRight;
    }
    // Tab is not a shifted symbol, so Ctrl+Shift+Backtab ends as Ctrl+Shift+Tab, the form of
    // previousTabDesktop.
    if (isShiftedSymbol(key))
        modifiers &= ~Qt::ShiftModifier;
    return QKeyCombination(modifiers, Qt::Key(key));
}

// Scope is not looked at: Ctrl+W matches closeTab, closeNotebookWindow and closeWindowOrConnection
// alike, so the caller must know which of them applies where it stands.
bool matches(const QKeyEvent *event, KeyCommand command)
{
    const QKeySequence keys = sequence(command);
    return keys.count() == 1 && keys[0] == combination(event);
}

// Searches the given scope alone, with no step out to a wider one. Ctrl+K gives switchDatabase in
// connectionWindow and editorSwitchDatabase in sqlEditor, but null in sheet. The first hit is
// enough because a scope does not repeat a key.
const KeyBinding *find(const QKeyEvent *event, KeyScope scope)
{
    const QKeyCombination pressed = combination(event);
    for (const KeyBinding &row : table()) {
        if (row.scope == scope && row.sequence.count() == 1 && row.sequence[0] == pressed)
            return &row;
    }
    return nullptr;
}

QString displayText(QKeyCombination keys)
{
    Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    int key = keys.key();
    // Undoes for display what combination() does for matching: the table's Ctrl+{ turns into the
    // bracket key plus Shift and reads "Ctrl+Shift+[". Shift has to be added before the parts are
    // collected.
    if (key == Qt::Key_BraceLeft || key == Qt::Key_BraceRight || key == Qt::Key_AsciiTilde) {
        key = key == Qt::Key_BraceLeft ? Qt::Key_BracketLeft : key == Qt::Key_BraceRight ? Qt::Key_BracketRight : Qt::Key_QuoteLeft;
        modifiers |= Qt::ShiftModifier;
    }
    // The fixed order of these tests sets the order of the text, however the modifiers were
    // combined.
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("Meta");
    // Only the key is passed, as the modifiers are already in the list. PortableText keeps the
    // key's name independent of platform and language.
    parts << QKeySequence(key).toString(QKeySequence::PortableText);
    return parts.join(QLatin1Char('+'));
}

QString displayText(KeyCommand command)
{
    // Element 0 exists because bind() gives each row one chord.
    return displayText(sequence(command)[0]);
}

// Asks Qt's standard editing keys first, then the textInput rows of the table, and is true if
// either knows the key.
bool isTextEditingKey(const QKeyEvent *event)
{
    static const std::array standardKeys{
        QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
        QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord, QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord, QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine, QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument};
    // These get the event as it came, not the folded combination, and Qt compares it with the
    // platform's own keys for each action.
    for (const QKeySequence::StandardKey key : standardKeys) {
        if (event->matches(key))
            return true;
    }
    const QKeyCombination pressed = combination(event);
    for (const KeyBinding &row : table()) {
        // Ctrl+Left is wordLeft here and previousPage in tableTab, so a window has to ask this
        // function before acting on its own binding if the text input is to keep the key.
        if (row.scope == KeyScope::textInput && row.sequence[0] == pressed)
            return true;
    }
    return false;
}

} // namespace vorn::Keymap

#pragma once

#include <QKeySequence>
#include <QString>

#include <span>

class QKeyEvent;

namespace vorn {

// Where a key binding applies. Keys of different scopes may repeat; one scope never repeats
// a key, and a key of `application` is unique everywhere.
enum class KeyScope {
    application,     // any managed window
    connectionWindow,
    documentTabs,    // the connection window's tab strip
    emptyState,
    tableTab,        // the floating action bar of a table tab
    dataGrid,
    sidebar,
    sqlEditor,
    functionEditor,
    aiPrompt,
    sheet,
    textInput,       // the platform's editing keys inside text inputs
    home,            // the home screen
    notebookWindow,  // a notebook window, exactly these modifiers
};

// The commands that have a key. Later screens add theirs here.
enum class KeyCommand {
    quit,
    goHome,
    selectWindow1, selectWindow2, selectWindow3, selectWindow4, selectWindow5,
    selectWindow6, selectWindow7, selectWindow8, selectWindow9,
    nextWindow, previousWindow, newConnection, toggleFullScreen,
    switchDatabase,
    closeWindowOrConnection,
    closeTab,
    newQueryTab,
    previousTab, nextTab,
    previousTabAlternate, nextTabAlternate,
    previousTabDesktop, nextTabDesktop, previousTabPage, nextTabPage,
    selectTab1, selectTab2, selectTab3, selectTab4, selectTab5,
    selectTab6, selectTab7, selectTab8, selectTab9,
    emptyStateSwitchDatabase, emptyStateNewQueryTab,
    commit, refresh, toggleFilter, newRecord, commandPalette, aiSearch, switchViewMode, newField,
    clearFilter,
    previousPage, nextPage,
    gridCopy, gridPaste, gridUndo, gridQuickLook,
    findTables, sidebarAdd,
    searchWorkspace,
    runQuery, formatQuery, openAICommandPrompt, editorSwitchDatabase, rejectAISuggestion,
    generateCommand, dismissAICommandPrompt,
    saveFunction,
    dismissSheet,
    wordLeft, wordRight, deleteWordBackward, lineStart, lineEnd,
    closeNotebookWindow, toggleAgentPanel,
    showSettings, toggleSidebar, toggleRowDetails,
};

struct KeyBinding {
    KeyCommand command;
    KeyScope scope;
    // As Qt reports the key here: Command is Ctrl, Option is Alt, and a key typed with Shift is
    // the shifted character (Command-Shift-[ is Ctrl+{).
    QKeySequence sequence;
    // The key as the design names it (Command, Option), for reading the table.
    const char *documentedKeys;
};

// The one table from the designed keys to the keys pressed here.
namespace Keymap {

std::span<const KeyBinding> bindings();
const KeyBinding &binding(KeyCommand command);
QKeySequence sequence(KeyCommand command);

// The event as one key combination: Keypad dropped, Shift dropped where it only chose the
// character (Ctrl+Shift+[ arrives as Ctrl+Shift+{ and matches Ctrl+{).
QKeyCombination combination(const QKeyEvent *event);
bool matches(const QKeyEvent *event, KeyCommand command);
// The binding of `scope` that the event presses, if any.
const KeyBinding *find(const QKeyEvent *event, KeyScope scope);

// The key as the keymap card and tooltips show it: "Ctrl+Alt+Shift+K"; a character typed with
// Shift ({, } and ~) is shown as Shift with its key ([, ] and `).
QString displayText(QKeyCombination keys);
QString displayText(KeyCommand command);

// True for the keys a focused text input uses for editing here (word moves, word deletion,
// clipboard, undo, select all): inside a text input these win over window commands.
bool isTextEditingKey(const QKeyEvent *event);

} // namespace Keymap

} // namespace vorn

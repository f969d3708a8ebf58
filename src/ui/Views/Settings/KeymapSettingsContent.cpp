/*
 * Makes the shortcut card's table of titled sections, with the key texts coming from
 * Keymap::displayText. The table is built on the first call of sections and kept until the program
 * ends, so later calls return the same object and do not ask the keymap again.
 */
#include "Views/Settings/KeymapSettingsContent.h"

#include "Shared/Keymap.h"

namespace vorn::KeymapSettingsContent {

namespace {

QString shortcutOf(KeyCommand command)
{
    return Keymap::displayText(command);
}

// For an action with two bindings; the first argument is shown first, giving a text of the form "A
// or B".
QString either(KeyCommand first, KeyCommand second)
{
    return shortcutOf(first) + QStringLiteral(" or ") + shortcutOf(second);
}

} // namespace

const std::vector<KeymapShortcutSection> &sections()
{
    using enum KeyCommand;
    // The lambda is called on the spot to initialise the static, so it runs once, and callers may
    // keep the returned reference.
    static const std::vector<KeymapShortcutSection> table = [] {
        // "1-9" stands for the nine digits of one binding family.
        QString windows = shortcutOf(selectWindow1);
        // Only the last character is replaced, which relies on the first window's text ending in
        // its single digit: a text such as Ctrl+1 becomes Ctrl+1-9.
        windows.replace(windows.size() - 1, 1, QStringLiteral("1-9"));
        return std::vector<KeymapShortcutSection>{
            {QStringLiteral("Query Execution"),
             {{QStringLiteral("Run Query"), shortcutOf(runQuery)}, {QStringLiteral("Refresh"), shortcutOf(refresh)}}},
            {QStringLiteral("Data Table"),
             {{QStringLiteral("Insert Row"), shortcutOf(newRecord)},
              // The grid deletes the selected rows on Backspace (and Delete), outside the keymap.
              {QStringLiteral("Delete Row"), Keymap::displayText(QKeyCombination(Qt::Key_Backspace))},
              {QStringLiteral("Edit / Quick Look"), shortcutOf(gridQuickLook)},
              {QStringLiteral("Save Changes"), shortcutOf(commit)},
              {QStringLiteral("Copy"), shortcutOf(gridCopy)}}},
            {QStringLiteral("Navigation"),
             {{QStringLiteral("Switch Connection"), shortcutOf(goHome)},
              {QStringLiteral("Switch Database"), shortcutOf(switchDatabase)},
              {QStringLiteral("Window 1-9"), windows},
              {QStringLiteral("Next Window"), shortcutOf(nextWindow)},
              {QStringLiteral("Previous Window"), shortcutOf(previousWindow)},
              // Tables are found through the command palette.
              {QStringLiteral("Find Tables"), shortcutOf(commandPalette)},
              {QStringLiteral("New Connection"), shortcutOf(newConnection)},
              {QStringLiteral("Close Tab or Connection"), shortcutOf(closeWindowOrConnection)},
              {QStringLiteral("Previous Tab"), either(previousTabAlternate, previousTab)},
              {QStringLiteral("Next Tab"), either(nextTabAlternate, nextTab)},
              {QStringLiteral("Previous Page"), shortcutOf(previousPage)},
              {QStringLiteral("Next Page"), shortcutOf(nextPage)}}},
            {QStringLiteral("View"),
             {{QStringLiteral("Toggle Sidebar"), shortcutOf(toggleSidebar)},
              {QStringLiteral("Toggle Row Details"), shortcutOf(toggleRowDetails)},
              {QStringLiteral("Enter Full Screen"), shortcutOf(toggleFullScreen)}}},
            {QStringLiteral("AI"), {{QStringLiteral("AI Command in Query Editor"), shortcutOf(openAICommandPrompt)}}},
        };
    }();
    return table;
}

} // namespace vorn::KeymapSettingsContent

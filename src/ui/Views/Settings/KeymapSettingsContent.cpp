#include "Views/Settings/KeymapSettingsContent.h"

#include "Shared/Keymap.h"

#include <QStringList>

namespace vorn::KeymapSettingsContent {

namespace {

QString shortcutOf(KeyCommand command)
{
    return displayText(Keymap::sequence(command)[0]);
}

QString either(KeyCommand first, KeyCommand second)
{
    return shortcutOf(first) + QStringLiteral(" or ") + shortcutOf(second);
}

} // namespace

QString displayText(QKeyCombination keys)
{
    Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    int key = keys.key();
    if (key == Qt::Key_BraceLeft || key == Qt::Key_BraceRight) {
        key = key == Qt::Key_BraceLeft ? Qt::Key_BracketLeft : Qt::Key_BracketRight;
        modifiers |= Qt::ShiftModifier;
    }
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("Meta");
    parts << QKeySequence(key).toString(QKeySequence::PortableText);
    return parts.join(QLatin1Char('+'));
}

const std::vector<KeymapShortcutSection> &sections()
{
    using enum KeyCommand;
    static const std::vector<KeymapShortcutSection> table = [] {
        // "1-9" stands for the nine digits of one binding family.
        QString windows = shortcutOf(selectWindow1);
        windows.replace(windows.size() - 1, 1, QStringLiteral("1-9"));
        return std::vector<KeymapShortcutSection>{
            {QStringLiteral("Query Execution"),
             {{QStringLiteral("Run Query"), shortcutOf(runQuery)}, {QStringLiteral("Refresh"), shortcutOf(refresh)}}},
            {QStringLiteral("Data Table"),
             {{QStringLiteral("Insert Row"), shortcutOf(newRecord)},
              // The grid deletes the selected rows on Backspace (and Delete), outside the keymap.
              {QStringLiteral("Delete Row"), displayText(QKeyCombination(Qt::Key_Backspace))},
              {QStringLiteral("Edit / Quick Look"), shortcutOf(gridQuickLook)},
              {QStringLiteral("Save Changes"), shortcutOf(commit)},
              {QStringLiteral("Copy"), shortcutOf(gridCopy)}}},
            {QStringLiteral("Navigation"),
             {{QStringLiteral("Switch Connection"), shortcutOf(goHome)},
              {QStringLiteral("Switch Database"), shortcutOf(switchDatabase)},
              {QStringLiteral("Window 1-9"), windows},
              {QStringLiteral("Next Window"), displayText(Qt::ControlModifier | Qt::Key_QuoteLeft)},
              {QStringLiteral("Previous Window"), displayText(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_QuoteLeft)},
              {QStringLiteral("Find Tables"), shortcutOf(findTables)},
              {QStringLiteral("New Connection"), displayText(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_N)},
              {QStringLiteral("Close Tab or Connection"), shortcutOf(closeWindowOrConnection)},
              {QStringLiteral("Previous Tab"), either(previousTabAlternate, previousTab)},
              {QStringLiteral("Next Tab"), either(nextTabAlternate, nextTab)},
              {QStringLiteral("Previous Page"), shortcutOf(previousPage)},
              {QStringLiteral("Next Page"), shortcutOf(nextPage)}}},
            {QStringLiteral("View"),
             {{QStringLiteral("Toggle Sidebar"), shortcutOf(toggleSidebar)},
              {QStringLiteral("Toggle Row Details"), shortcutOf(toggleRowDetails)},
              // The desktop's own full-screen key.
              {QStringLiteral("Enter Full Screen"), displayText(QKeyCombination(Qt::Key_F11))}}},
            {QStringLiteral("AI"), {{QStringLiteral("AI Command in Query Editor"), shortcutOf(openAICommandPrompt)}}},
        };
    }();
    return table;
}

} // namespace vorn::KeymapSettingsContent

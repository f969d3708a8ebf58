#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

namespace vorn {

struct KeymapShortcutItem {
    QString action;
    // The key combination as shown, in this platform's words (Ctrl, Alt, Shift).
    QString shortcut;
    friend bool operator==(const KeymapShortcutItem &, const KeymapShortcutItem &) = default;
};

struct KeymapShortcutSection {
    QString title;
    std::vector<KeymapShortcutItem> items;
    friend bool operator==(const KeymapShortcutSection &, const KeymapShortcutSection &) = default;
};

// The Keymap pane's reference card. Each row's text is made from the keymap table's binding,
// so the card shows the keys that work here.
namespace KeymapSettingsContent {

const std::vector<KeymapShortcutSection> &sections();

// One key combination as the card shows it: "Ctrl+Alt+Shift+K"; a character typed with Shift
// ({ and }) is shown as Shift with its key ([ and ]).
QString displayText(QKeyCombination keys);

} // namespace KeymapSettingsContent

} // namespace vorn

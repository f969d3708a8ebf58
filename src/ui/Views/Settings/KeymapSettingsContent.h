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

} // namespace KeymapSettingsContent

} // namespace vorn

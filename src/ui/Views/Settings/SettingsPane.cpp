/*
 * Maps each pane to its label and icon name, and a label back to its pane.
 */
#include "Views/Settings/SettingsPane.h"

namespace vorn::SettingsPanes {

QString rawValue(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general: return QStringLiteral("General");
    case SettingsPane::account: return QStringLiteral("Account");
    case SettingsPane::keymap: return QStringLiteral("Keymap");
    case SettingsPane::about: return QStringLiteral("About");
    }
    // Reached only by a value outside the enumeration; with no default case, compilers can warn
    // when a new pane is not handled.
    return {};
}

const char *icon(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general: return "gear";
    case SettingsPane::account: return "person.crop.circle";
    case SettingsPane::keymap: return "keyboard";
    case SettingsPane::about: return "info.circle";
    }
    return "gear";
}

// Compares against rawValue, so the labels are written once. A pane left out of allCases would not
// be found.
std::optional<SettingsPane> fromRawValue(const QString &text)
{
    for (const SettingsPane pane : allCases) {
        if (rawValue(pane) == text)
            return pane;
    }
    return std::nullopt;
}

} // namespace vorn::SettingsPanes

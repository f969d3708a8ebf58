#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vorn {

// The settings window's panes, in the sidebar's order. The raw value is the sidebar label and
// the window title.
enum class SettingsPane { general, account, keymap, about };

namespace SettingsPanes {

inline constexpr std::array<SettingsPane, 4> allCases{SettingsPane::general, SettingsPane::account,
                                                      SettingsPane::keymap, SettingsPane::about};

QString rawValue(SettingsPane pane);
// The symbol name of the pane's sidebar icon.
const char *icon(SettingsPane pane);
// Exactly the four raw values, case-sensitive; none for any other text.
std::optional<SettingsPane> fromRawValue(const QString &text);

} // namespace SettingsPanes

} // namespace vorn

#pragma once

#include <QColor>

#include <optional>

namespace vorn {

// The effective appearance and the two system colours the window background uses.
namespace ShellAppearance {

// The person's choice (light false, dark true) or none to follow the desktop.
void setApplicationAppearance(std::optional<bool> dark);
bool isDarkMode();
QColor windowBackgroundColor(bool dark);
QColor controlBackgroundColor(bool dark);

} // namespace ShellAppearance

} // namespace vorn

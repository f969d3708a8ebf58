/*
 * Combines the person's choice with the desktop's setting into one dark or light answer, kept as
 * process-wide state. Setting a choice also replaces the application palette and announces a
 * change of the effective appearance. The background colours depend on their argument alone, so a
 * caller passes isDarkMode() to follow the current state.
 */
#include "Core/Windows/ShellAppearance.h"

#include "Platform/Appearance.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace vorn::ShellAppearance {

namespace {
std::optional<bool> chosen;

QPalette paletteFor(bool dark)
{
    QPalette palette = QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette();
    if (!dark)
        return palette;
    const QColor window(0x1E, 0x1E, 0x1E), base(0x28, 0x28, 0x28), text(0xE8, 0xE8, 0xE8);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    // Without a group, setColor writes the active, inactive and disabled colours, so the dimmed
    // disabled ones below must come after it.
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, base);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x8A, 0x8A));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x70, 0x70, 0x70));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x70, 0x70, 0x70));
    return palette;
}
} // namespace

void setApplicationAppearance(std::optional<bool> dark)
{
    // Read before the choice is stored; otherwise the comparison below could never see a
    // difference.
    const bool before = isDarkMode();
    chosen = dark;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setPalette(paletteFor(isDarkMode()));
    // Choosing dark on a dark desktop changes nothing visible and posts nothing. The palette is
    // already in place when observers run.
    if (before != isDarkMode())
        NotificationCenter::shared().post(NotificationNames::appAppearanceDidChange);
}

bool isDarkMode()
{
    // Tests whether a choice exists, not its value: an explicit light choice wins over a dark
    // desktop.
    return chosen ? *chosen : Appearance::shared().isDarkMode();
}

QColor windowBackgroundColor(bool dark)
{
    return dark ? QColor(0x32, 0x32, 0x32) : QColor(0xEC, 0xEC, 0xEC);
}

QColor controlBackgroundColor(bool dark)
{
    return dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xFF, 0xFF, 0xFF);
}

} // namespace vorn::ShellAppearance

#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

#include "Utilities/AppearanceColors.h"

#include <functional>
#include <initializer_list>
#include <optional>

class QWidget;

namespace vorn {

// The system colours the screens name, one value per appearance; what the platform's dynamic
// colours resolve to there. Later screens add the colours they need here.
enum class NamedColor {
    label,
    secondaryLabel,
    tertiaryLabel,
    quaternaryLabel,
    separator,
    control,
    controlBackground,
    textBackground,
    windowBackground,
    underPageBackground,
    systemGray,
    controlAccent,
    // A material is a translucent fill here: nothing behind a window is blurred.
    thinMaterial,
    regularMaterial,
    // The named system colours.
    systemRed,
    systemOrange,
    systemGreen,
    systemMint,
    systemTeal,
    systemCyan,
    systemBlue,
    systemIndigo,
    systemPurple,
    systemPink,
};

// The application's effective appearance and the colours resolved for it. The appearance is
// the user's choice (light or dark) or, when none is set, the desktop's. Every change of the
// effective appearance posts appAppearanceDidChange, after which views repaint. Main thread only.
class Palette : public QObject {
    Q_OBJECT
public:
    // Created on first use; lives as long as the process.
    static Palette &shared();

    // True when the effective appearance is dark.
    bool isDarkMode() const;
    // Light (false), dark (true) or none to follow the desktop.
    std::optional<bool> applicationAppearance() const { return applicationAppearance_; }
    void setApplicationAppearance(std::optional<bool> dark);

    static QColor color(NamedColor name, bool dark);
    QColor color(NamedColor name) const { return color(name, isDarkMode()); }

    // `color` with its alpha multiplied by `opacity` (the design's "black 30%").
    static QColor withOpacity(QColor color, double opacity);
    // A colour of the core's per-appearance table, resolved for an appearance.
    static QColor resolved(const DynamicColor &color, bool dark);
    // Fixed colours: white and black at an opacity.
    static QColor white(double opacity = 1.0) { return withOpacity(Qt::white, opacity); }
    static QColor black(double opacity = 1.0) { return withOpacity(Qt::black, opacity); }

    // The palette standard widgets get for an appearance.
    static QPalette widgetPalette(bool dark);

    // Gives the application and every widget, shown or hidden, the palette of the effective
    // appearance.
    static void applyToApplication();

    // Runs `apply` now and on every appAppearanceDidChange while `owner` lives: for colours a
    // widget is given (a palette role, a style sheet, a tint) rather than reads when painting.
    static void styleForAppearance(QObject *owner, std::function<void()> apply);
    // styleForAppearance for a style that changes with the view's state: a later call for the
    // same `owner` and `key` replaces the earlier `apply` instead of adding a second follower.
    static void restyleForAppearance(QObject *owner, const QString &key, std::function<void()> apply);
    // Sets `roles` of `widget`'s own palette to `name` (at `opacity`), now and on every change of
    // appearance while the widget lives; set again, a role takes the new colour.
    static void setWidgetColor(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles, NamedColor name,
                               double opacity = 1.0);
    // The same for a colour of the caller's, given the appearance (a fixed one ignores it).
    static void setWidgetColor(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles,
                               std::function<QColor(bool dark)> color);

    // Repaints `widget` on every appAppearanceDidChange while it lives.
    static void repaintOnAppearanceChange(QWidget *widget);

private:
    Palette();

    std::optional<bool> applicationAppearance_;
};

// The accent of the filled primary buttons (the declarative framework's `Color.primaryButton`).
namespace Color {
QColor primaryButton(bool dark);
inline QColor primaryButton() { return primaryButton(Palette::shared().isDarkMode()); }
} // namespace Color

} // namespace vorn

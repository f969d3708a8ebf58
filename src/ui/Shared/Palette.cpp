/*
 * Resolves named and dynamic colours for light or dark and keeps widgets in step with the
 * appearance. An application override wins over the system's answer, and a notification goes out
 * when setting it changes the effective result. Styling closures run once at registration and
 * again on each such notification, while small child objects of the styled widget or owner hold
 * replaceable closures, so that repeated calls do not pile up observers.
 */
#include "Shared/Palette.h"

#include "Platform/Appearance.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/AppearanceColors.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace vorn {

namespace {

QColor fromSRGB(SRGBColor color)
{
    // fromRgb ignores any alpha in the number and gives an opaque colour, so the alpha is set
    // separately.
    QColor result = QColor::fromRgb(color.rgb);
    result.setAlphaF(static_cast<float>(color.alpha));
    return result;
}

struct NamedColorValue {
    SRGBColor light;
    SRGBColor dark;
};

// Each row holds the light value, then the dark one, as RGB with an optional alpha. The switch has
// no default, which lets the compiler warn about an enumerator without a row.
NamedColorValue valueOf(NamedColor name)
{
    switch (name) {
    case NamedColor::label: return {{0x000000, 0.85}, {0xFFFFFF, 0.85}};
    case NamedColor::secondaryLabel: return {{0x000000, 0.50}, {0xFFFFFF, 0.55}};
    case NamedColor::tertiaryLabel: return {{0x000000, 0.26}, {0xFFFFFF, 0.25}};
    case NamedColor::quaternaryLabel: return {{0x000000, 0.10}, {0xFFFFFF, 0.10}};
    case NamedColor::separator: return {{0x000000, 0.10}, {0xFFFFFF, 0.10}};
    case NamedColor::control: return {{0xFFFFFF}, {0xFFFFFF, 0.25}};
    case NamedColor::controlBackground: return {{0xFFFFFF}, {0x1E1E1E}};
    case NamedColor::textBackground: return {{0xFFFFFF}, {0x1E1E1E}};
    case NamedColor::windowBackground: return {{0xECECEC}, {0x323232}};
    case NamedColor::underPageBackground: return {{0x969696, 0.90}, {0x282828}};
    case NamedColor::systemGray: return {{0x8E8E93}, {0x8E8E93}};
    case NamedColor::controlAccent: return {{0x007AFF}, {0x0A84FF}};
    case NamedColor::thinMaterial: return {{0xF6F6F6, 0.60}, {0x2A2A2A, 0.60}};
    case NamedColor::regularMaterial: return {{0xF0F0F0, 0.80}, {0x262626, 0.80}};
    case NamedColor::systemRed: return {{0xFF3B30}, {0xFF453A}};
    case NamedColor::systemOrange: return {{0xFF9500}, {0xFF9F0A}};
    case NamedColor::systemGreen: return {{0x34C759}, {0x30D158}};
    case NamedColor::systemMint: return {{0x00C7BE}, {0x63E6E2}};
    case NamedColor::systemTeal: return {{0x30B0C7}, {0x40CBE0}};
    case NamedColor::systemCyan: return {{0x32ADE6}, {0x64D2FF}};
    case NamedColor::systemBlue: return {{0x007AFF}, {0x0A84FF}};
    case NamedColor::systemIndigo: return {{0x5856D6}, {0x5E5CE6}};
    case NamedColor::systemPurple: return {{0xAF52DE}, {0xBF5AF2}};
    case NamedColor::systemPink: return {{0xFF2D55}, {0xFF375F}};
    }
    return {};
}

// The desktop's palette is dark when its window colour is darker than its text.
bool systemPaletteLooksDark()
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace

Palette &Palette::shared()
{
    // Allocated once and never deleted, so the reference stays valid while other static objects
    // are destroyed at exit.
    static Palette *const palette = new Palette;
    return *palette;
}

Palette::Palette()
{
    // Passes the function itself and not its result, so the desktop's palette is not read here.
    Appearance::shared().setFallback(systemPaletteLooksDark);
}

bool Palette::isDarkMode() const
{
    if (applicationAppearance_)
        return *applicationAppearance_;
    return Appearance::shared().isDarkMode();
}

void Palette::setApplicationAppearance(std::optional<bool> dark)
{
    if (applicationAppearance_ == dark)
        return;
    // Compares the effective appearance, not the stored override: going from no override to dark
    // on a system that is already dark stores the value but posts nothing, as no colour would
    // change.
    const bool before = isDarkMode();
    applicationAppearance_ = dark;
    if (isDarkMode() != before)
        NotificationCenter::shared().post(NotificationNames::appAppearanceDidChange);
}

QColor Palette::color(NamedColor name, bool dark)
{
    const NamedColorValue value = valueOf(name);
    return fromSRGB(dark ? value.dark : value.light);
}

QColor Palette::resolved(const DynamicColor &color, bool dark)
{
    const SRGBColor value = color.resolved(dark);
    QColor resolved = QColor::fromRgb(value.rgb);
    resolved.setAlphaF(static_cast<float>(value.alpha));
    return resolved;
}

QColor Palette::withOpacity(QColor color, double opacity)
{
    // Scales the alpha the colour already has instead of replacing it: 0.50 at opacity 0.5 becomes
    // 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QPalette Palette::widgetPalette(bool dark)
{
    QPalette palette;
    const QColor window = color(NamedColor::windowBackground, dark);
    const QColor base = color(NamedColor::textBackground, dark);
    const QColor text = dark ? QColor(0xDD, 0xDD, 0xDD) : QColor(0x26, 0x26, 0x26);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, dark ? QColor(0x28, 0x28, 0x28) : QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, dark ? QColor(0x3C, 0x3C, 0x3C) : QColor(0xFF, 0xFF, 0xFF));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, Qt::black);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, color(NamedColor::tertiaryLabel, dark));
    palette.setColor(QPalette::Highlight, fromSRGB(AppearanceColors::primaryButton.resolved(dark)));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group writes the role for every group, so the Disabled entries must come
    // after the general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, color(NamedColor::tertiaryLabel, dark));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, color(NamedColor::tertiaryLabel, dark));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, color(NamedColor::tertiaryLabel, dark));
    return palette;
}

namespace {

// Qt hands a new application palette down from each window to its children but stops at a widget
// with a style sheet: the style sheet gave it a palette of its own, built from the one it had then,
// which it keeps (with its children) until told the application's palette changed. Parents
// first, so that each widget resolves against its parent's new palette.
void resolveStyleSheetPalettes(QWidget *widget)
{
    if (widget->testAttribute(Qt::WA_StyleSheet)) {
        QEvent change(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(widget, &change);
    }
    // Descends through widgets without a style sheet too, since one that has a style sheet may sit
    // at any depth below them.
    for (QObject *child : widget->children()) {
        if (auto *childWidget = qobject_cast<QWidget *>(child))
            resolveStyleSheetPalettes(childWidget);
    }
}

// What restyleForAppearance runs for one key of an owner; a child of the owner, so it goes (and
// stops following) with it.
class AppearanceFollower final : public QObject {
public:
    AppearanceFollower(QObject *owner, const QString &key) : QObject(owner) { setObjectName(key); }
    std::function<void()> apply;
};

// The colours a widget's own palette roles follow: one per widget, however many roles, so that
// a change of appearance sets its palette once.
class WidgetColors final : public QObject {
public:
    // The object name is what setWidgetColor searches for to find the instance a widget already
    // has.
    explicit WidgetColors(QWidget *widget) : QObject(widget), widget_(widget) { setObjectName(key()); }

    static QString key() { return QStringLiteral("vorn.widgetColors"); }

    void set(QPalette::ColorRole role, const std::function<QColor(bool)> &color)
    {
        // A role set again replaces its colour function, so each role has one entry and the latest
        // call wins.
        for (auto &entry : entries_) {
            if (entry.first == role) {
                entry.second = color;
                return;
            }
        }
        entries_.emplace_back(role, color);
    }

    void apply() const
    {
        const bool dark = Palette::shared().isDarkMode();
        // Starts from the widget's current palette, so roles not listed here keep their colours. A
        // listed role is set for all groups, Disabled included.
        QPalette palette = widget_->palette();
        for (const auto &[role, color] : entries_)
            palette.setColor(role, color(dark));
        widget_->setPalette(palette);
    }

private:
    // A plain pointer is enough because this object is the widget's child and is deleted along
    // with it.
    QWidget *widget_;
    std::vector<std::pair<QPalette::ColorRole, std::function<QColor(bool)>>> entries_;
};

} // namespace

void Palette::setWidgetColor(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles, NamedColor name, double opacity)
{
    setWidgetColor(widget, roles, [name, opacity](bool dark) { return withOpacity(color(name, dark), opacity); });
}

void Palette::setWidgetColor(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles, std::function<QColor(bool dark)> color)
{
    // The class has no Q_OBJECT macro, so findChild cannot look for its type: the search goes by
    // name as a QObject and dynamic_cast checks the result. Direct children only, or a nested
    // widget's colours could be taken for this one's.
    auto *colors = dynamic_cast<WidgetColors *>(widget->findChild<QObject *>(WidgetColors::key(), Qt::FindDirectChildrenOnly));
    const bool following = colors;
    if (!following)
        colors = new WidgetColors(widget);
    for (const QPalette::ColorRole role : roles)
        colors->set(role, color);
    // Only the first call for a widget registers an observer. Later calls add their roles to the
    // same object and apply the palette once, after all of them are in.
    if (following)
        colors->apply();
    else
        styleForAppearance(colors, [colors] { colors->apply(); });
}

// Runs the closure at once and on later changes of appearance. A second call with the same owner
// and key swaps the closure in the existing follower; the registered observer calls through the
// follower, so it picks up the new one without another registration.
void Palette::restyleForAppearance(QObject *owner, const QString &key, std::function<void()> apply)
{
    if (auto *follower = dynamic_cast<AppearanceFollower *>(owner->findChild<QObject *>(key, Qt::FindDirectChildrenOnly))) {
        follower->apply = std::move(apply);
        follower->apply();
        return;
    }
    auto *follower = new AppearanceFollower(owner, key);
    follower->apply = std::move(apply);
    styleForAppearance(follower, [follower] { follower->apply(); });
}

void Palette::applyToApplication()
{
    // The application palette is set first, because the walk below makes style-sheet widgets
    // rebuild their palettes from what they now inherit.
    QApplication::setPalette(widgetPalette(shared().isDarkMode()));
    for (QWidget *window : QApplication::topLevelWidgets())
        resolveStyleSheetPalettes(window);
}

// Every call registers one more observer, so code that runs repeatedly for one owner should use
// restyleForAppearance, which replaces the closure instead.
void Palette::styleForAppearance(QObject *owner, std::function<void()> apply)
{
    // Must come before the registration, which moves the closure away and leaves nothing
    // dependable to call here.
    apply();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, owner,
                                             [apply = std::move(apply)](const NotificationCenter::Notification &) { apply(); });
}

// For widgets that look up their colours while painting: nothing is stored or restyled, and update
// only schedules a repaint. The guard turns the callback into a no-op once the widget is gone.
void Palette::repaintOnAppearanceChange(QWidget *widget)
{
    NotificationCenter::shared().addObserver(
        NotificationNames::appAppearanceDidChange, nullptr, widget,
        [guard = QPointer<QWidget>(widget)](const NotificationCenter::Notification &) {
            if (guard)
                guard->update();
        });
}

namespace Color {

// The same source as the Highlight role in widgetPalette, so custom-painted buttons and selections
// share one colour.
QColor primaryButton(bool dark)
{
    return fromSRGB(AppearanceColors::primaryButton.resolved(dark));
}

} // namespace Color

} // namespace vorn

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QDBusVariant;

namespace vorn {

class NotificationCenter;

// Whether the desktop prefers a dark appearance, from the desktop portal's "color-scheme"
// setting (Qt 6.4 has no colour-scheme API). Posts appAppearanceDidChange when the portal
// reports a change. Main thread only.
class Appearance : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The portal's bus name; the path and interfaces are the portal's own.
        QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        // Long enough for a portal that answers, short enough not to stall a first paint.
        std::chrono::milliseconds timeout{300};
        // The answer when no portal answers; light when not given. The interface layer sets
        // one that judges the palette's lightness.
        std::function<bool()> fallback;
    };

    // On the session bus; created on first use and never destroyed.
    static Appearance &shared();

    Appearance(QDBusConnection bus, Options options, NotificationCenter &center,
               QObject *parent = nullptr);

    bool isDarkMode();
    void setFallback(std::function<bool()> fallback);

private Q_SLOTS:
    void settingChanged(const QString &settingNamespace, const QString &key,
                        const QDBusVariant &value);

private:
    std::optional<bool> readPortal();

    QDBusConnection bus_;
    Options options_;
    NotificationCenter &center_;
    bool asked_ = false;
    // The portal's answer; none while no portal has answered.
    std::optional<bool> portalDark_;
};

} // namespace vorn

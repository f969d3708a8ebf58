/*
 * Answers whether the desktop is dark from a cached portal value, with a fallback when there is
 * none. The first isDarkMode() call reads the portal synchronously; after that the SettingChanged
 * signal keeps the cache current and posts a notification when the effective answer flips.
 */
#include "Platform/Appearance.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariant>

namespace vorn {

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// 0 is no preference, 1 prefers dark, 2 prefers light. Read wraps the value in one more variant
// than SettingChanged does, so unwrap as far as needed.
std::optional<bool> isDarkScheme(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    // No preference (0) and light (2) both become false, not an empty result, so they count as the
    // portal's answer and the fallback is not consulted.
    return scheme == 1;
}

} // namespace

Appearance &Appearance::shared()
{
    static Appearance *const appearance =
        new Appearance(QDBusConnection::sessionBus(), Options{}, NotificationCenter::shared());
    return *appearance;
}

Appearance::Appearance(QDBusConnection bus, Options options, NotificationCenter &center,
                       QObject *parent)
    : QObject(parent), bus_(std::move(bus)), options_(std::move(options)), center_(center)
{
    if (bus_.isConnected()) {
        // The slot is matched by its signature text at run time, so these argument types must stay
        // in step with settingChanged().
        bus_.connect(options_.service, portalPath, settingsInterface,
                     QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
}

bool Appearance::isDarkMode()
{
    if (!asked_) {
        // Set whatever the outcome, so a portal that does not answer costs at most one timeout and
        // is not asked again; a later signal can still fill the value.
        asked_ = true;
        portalDark_ = readPortal();
    }
    if (portalDark_)
        return *portalDark_;
    return options_.fallback ? options_.fallback() : false;
}

void Appearance::setFallback(std::function<bool()> fallback)
{
    options_.fallback = std::move(fallback);
}

std::optional<bool> Appearance::readPortal()
{
    if (!bus_.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(options_.service, portalPath,
                                                       settingsInterface, QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    const QDBusMessage reply =
        bus_.call(call, QDBus::Block, static_cast<int>(options_.timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return isDarkScheme(reply.arguments().constFirst());
}

void Appearance::settingChanged(const QString &settingNamespace, const QString &key,
                                const QDBusVariant &value)
{
    if (settingNamespace != appearanceNamespace || key != colorSchemeKey)
        return;
    const std::optional<bool> dark = isDarkScheme(value.variant());
    if (!dark)
        return;
    // Taken before the cache is overwritten, and from the fallback if the portal never answered,
    // so a first signal that agrees with the fallback posts nothing.
    const bool before = isDarkMode();
    asked_ = true;
    // Stored before posting, so an observer that calls isDarkMode() gets the new value.
    portalDark_ = dark;
    if (*dark != before)
        center_.post(NotificationNames::appAppearanceDidChange);
}

} // namespace vorn

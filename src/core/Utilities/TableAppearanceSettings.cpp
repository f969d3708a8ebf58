#include "Utilities/TableAppearanceSettings.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Utilities/NotificationNames.h"

#include <QSettings>
#include <QString>

#include <optional>

namespace vorn {

namespace {

const QString alternatingRowColorsKey = QStringLiteral("alternatingRowColors");

struct State {
    std::optional<bool> alternatingRowColors;
    bool observing = false;
};

// The setting's one process-wide copy; touched on the main thread only.
State &state()
{
    static State instance;
    return instance;
}

bool readDefault()
{
    return QSettings().value(alternatingRowColorsKey, true).toBool();
}

void postReload()
{
    NotificationCenter::shared().post(NotificationNames::tableReloadData);
}

} // namespace

void TableAppearanceSettings::initialize()
{
    State &s = state();
    if (s.observing)
        return;
    s.observing = true;
    // Every appearance change reloads, whether or not the setting changed.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr,
                                             nullptr, [](const auto &) { postReload(); });
    QObject::connect(&UserDefaults::shared(), &UserDefaults::changed, &UserDefaults::shared(),
                     [](const QString &) { userDefaultsDidChange(); });
}

bool TableAppearanceSettings::alternatingRowColors()
{
    State &s = state();
    if (!s.alternatingRowColors)
        s.alternatingRowColors = readDefault();
    return *s.alternatingRowColors;
}

void TableAppearanceSettings::setAlternatingRowColors(bool enabled)
{
    QSettings().setValue(alternatingRowColorsKey, enabled);
    userDefaultsDidChange();
}

void TableAppearanceSettings::userDefaultsDidChange()
{
    // Compared with the value grids have seen; loading it first means nobody saw an older one.
    const bool seen = alternatingRowColors();
    const bool current = readDefault();
    if (seen == current)
        return;
    state().alternatingRowColors = current;
    postReload();
}

} // namespace vorn

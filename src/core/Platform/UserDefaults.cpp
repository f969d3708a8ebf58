#include "Platform/UserDefaults.h"

#include <QSettings>

namespace vorn {

UserDefaults &UserDefaults::shared()
{
    static auto *instance = new UserDefaults;
    return *instance;
}

QVariant UserDefaults::value(const QString &key) const
{
    return QSettings().value(key);
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    QSettings settings;
    const QVariant before = settings.value(key);
    // The file holds text ("true" reads back as text), so compare as the file would.
    if (before.isValid() && before.toString() == value.toString())
        return;
    settings.setValue(key, value);
    settings.sync();
    Q_EMIT changed(key);
}

} // namespace vorn

// ctest runs the widget tests as parallel processes under one home folder: each process keeps
// its settings (window frames, consents, appearance) in a folder of its own.
#include <QSettings>
#include <QTemporaryDir>

namespace {

struct IsolatedSettings {
    IsolatedSettings()
    {
        if (folder.isValid())
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    }
    QTemporaryDir folder;
};

const IsolatedSettings isolatedSettings;

} // namespace

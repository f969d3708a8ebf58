/*
 * Connects the Updater to the application: the manager owns it, is its delegate, and sets it up
 * from the stored preference and the build's constants. The constructor applies the settings and
 * then starts the updater, which calls back into the manager for the feed address, the channels
 * and permission to check.
 */
#include "Services/UpdaterManager.h"

#include "BuildConfiguration.h"
#include "Models/UpdateChannel.h"

#include <QSettings>

namespace vorn {

Q_LOGGING_CATEGORY(lcUpdater, "doc.vorn.Vorn.UpdaterManager")

UpdaterManager &UpdaterManager::shared()
{
    // Never deleted, so it stays usable while the process shuts down.
    static UpdaterManager *manager = new UpdaterManager(buildOptions());
    return *manager;
}

Updater::Options UpdaterManager::buildOptions()
{
    return {.currentVersion = QString::fromUtf8(BuildConfiguration::buildNumber),
            .publicKey = QString::fromUtf8(BuildConfiguration::updatePublicKey)};
}

UpdaterManager::UpdaterManager(Updater::Options options, std::optional<QUrl> feedURL, QObject *parent)
    : QObject(parent), feedURL_(std::move(feedURL))
{
    updaterController_ = std::make_unique<Updater>(std::move(options), this);
    // Settings kept in a text file come back as strings, so "true" and "false" are accepted as
    // well as a real Boolean. A stored "false" turns checks off, while a number such as 0 falls to
    // the default, on.
    const QVariant stored = QSettings().value(QStringLiteral("autoCheckForUpdates"));
    // Only a stored Boolean counts; anything else is the default.
    const bool automatic = stored.typeId() == QMetaType::Bool ? stored.toBool()
        : stored.typeId() == QMetaType::QString && (stored.toString() == u"false" || stored.toString() == u"true")
        ? stored.toString() == u"true"
        : true;
    // All three settings go in before start(), which arms the timer with them.
    updaterController_->setAutomaticallyChecksForUpdates(automatic);
    updaterController_->setAutomaticallyDownloadsUpdates(automatic);
    updaterController_->setUpdateCheckInterval(std::chrono::seconds(21600));
    qCInfo(lcUpdater) << "Updater initialized; automatic checks" << (automatic ? "on" : "off");
    QString error;
    // start() calls feedURLString() on this object during construction, so feedURL_ must already
    // be set, as the initializer list ensures.
    if (!updaterController_->start(&error))
        qCCritical(lcUpdater) << "Failed to start updater:" << error;
}

void UpdaterManager::checkForUpdates()
{
    if (!updaterController_) {
        qCCritical(lcUpdater) << "Cannot check for updates: updater not initialized";
        return;
    }
    updaterController_->checkForUpdates();
    qCInfo(lcUpdater) << "Manual update check initiated";
}

QString UpdaterManager::feedURLString() const
{
    return (feedURL_ ? *feedURL_ : appcastURL(UpdateChannels::current)).toString(QUrl::FullyEncoded);
}

QSet<QString> UpdaterManager::allowedChannels() const
{
    return {QString(), QStringLiteral("prerelease")};
}

} // namespace vorn
